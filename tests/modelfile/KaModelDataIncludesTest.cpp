// The includes of sectioned model files (modelfile/KaModelDataIncludes.cpp
// with the reader of modelfile/KaModelDataFile.h): reading every include
// before merging any, nesting, names as given, the cache, the includes
// refused: missing files, files that are not regular, cycles, suffixes that
// would make body names no file holds, and merges that clash; chains of any
// depth, the result of merging each file into the one above it, and a main
// path that is no regular file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaMergeModelData.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

using kttest::MessagesOldestFirst;
using kttest::Show;
using Texts = std::vector<std::string>;

class KaResolveModelIncludesTest : public kttest::DirTest {
protected:
    void TearDown() override {
        KaSetModelDataCache(nullptr);
        DirTest::TearDown();
    }

    // Writes the data as a model file, with include records after it.
    void Write(const std::string& name, const KaModelData& data, const std::string& includes = "") {
        std::ostringstream out;
        ASSERT_TRUE(KaWriteModelText(data, out));
        ASSERT_TRUE(kttest::WriteFile(dir / name, out.str() + includes));
    }
};

std::string Include(const std::string& file, int offset = 0, const std::string& suffix = "") {
    return "INCLUDE {\n  FILE_NAME: " + file + "\n  BODY_ID_OFFSET: " + std::to_string(offset) +
           "\n  BODY_NAME_SUFFIX: " + suffix + "\n}\n";
}

// "name:id<parent" of every body.
std::string Bodies(const KaModelData& d) {
    std::string text;
    for (int i = 0; i < d.bodies.count(); ++i)
        text += (text.empty() ? "" : " ") + Show(d.bodies[i]->name) + ":" +
                (d.bodies[i]->id.unset ? std::string("-") : std::to_string(d.bodies[i]->id.value)) + "<" +
                Show(d.bodies[i]->parentName);
    return text;
}

// A limb: arm (id 1) below torso, hand (id 2) below arm, the arm's set
// named after it and the hand's not.
KaModelData Limb() {
    KaModelData d;
    d.addBody(kttest::Body("arm", "GLOBAL", 1));
    d.addBody(kttest::Body("hand", "arm", 2));
    d.addMaterial(kttest::Material("skin"));
    d.addVertices(kttest::Vertices("arm_vertices", 3));
    d.addVertices(kttest::Vertices("palm", 3));
    d.addGeometry(kttest::Geometry("arm", "arm_vertices", {"skin"}));
    d.addGeometry(kttest::Geometry("hand", "palm", {"skin"}));
    return d;
}

KaModelData Named(const char* body, int id) {
    KaModelData d;
    d.addBody(kttest::Body(body, "GLOBAL", id));
    return d;
}

TEST_F(KaResolveModelIncludesTest, OneFileIncludedTwice) {
    Write("limb.mdl", Limb());
    Write("top.mdl", Named("torso", 50), Include(dir / "limb.mdl") + Include(dir / "limb.mdl", 100, "_b"));
    KaModelData d;
    ASSERT_TRUE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Bodies(d), "torso:50<GLOBAL arm:1<GLOBAL hand:2<arm arm_b:101<GLOBAL hand_b:102<arm_b");
    // Sets named after their body follow it; others keep their name and
    // their geometry.
    std::string geometry;
    for (int i = 0; i < d.geometry.count(); ++i)
        geometry += Show(d.geometry[i]->bodyName) + "/" + Show(d.geometry[i]->verticesName) + " ";
    EXPECT_EQ(geometry, "arm/arm_vertices hand/palm arm_b/arm_b_vertices hand_b/palm ");
    EXPECT_EQ(d.vertices.count(), 4);
    EXPECT_EQ(d.materials.count(), 1);
    EXPECT_EQ(d.includes.count(), 0);

    // A stream read resolves them alike.
    std::ifstream in(dir / "top.mdl");
    KaModelData streamed;
    ASSERT_TRUE(KaReadModelDataWithHeader(streamed, in, KtStr("."), true));
    EXPECT_EQ(kttest::Lines(streamed), kttest::Lines(d));

    // Resolving again does nothing.
    const Texts before = kttest::Lines(d);
    KaResolveModelIncludes(d);
    EXPECT_EQ(kttest::Lines(d), before);
    EXPECT_EQ(MessagesOldestFirst(), Texts{});

    // Without includes nothing changes and nothing is said.
    KaModelData plain = Named("x", 1);
    KaResolveModelIncludes(plain);
    EXPECT_EQ(Bodies(plain), "x:1<GLOBAL");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(KaResolveModelIncludesTest, NestedOffsetsAndSuffixesAddUp) {
    Write("leaf.mdl", Named("finger", 1));
    Write("mid.mdl", Named("hand", 1), Include(dir / "leaf.mdl", 10, "_in"));
    Write("top.mdl", Named("torso", 1), Include(dir / "mid.mdl", 100, "_out"));
    KaModelData d;
    ASSERT_TRUE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Bodies(d), "torso:1<GLOBAL hand_out:101<GLOBAL finger_in_out:111<GLOBAL");
}

TEST_F(KaResolveModelIncludesTest, NamesAsGivenRelativeToTheCurrentDirectory) {
    kttest::TempDir elsewhere;
    ASSERT_TRUE(elsewhere.ok());
    Write("rel.mdl", Named("here", 5));
    // A file of the same name beside the including file is not the one read.
    std::ostringstream beside;
    ASSERT_TRUE(KaWriteModelText(Named("beside", 6), beside));
    ASSERT_TRUE(kttest::WriteFile(elsewhere / "rel.mdl", beside.str()));
    setenv("KT_MODEL_INCLUDE_TEST_DIR", dir.path().c_str(), 1);
    std::ostringstream top;
    ASSERT_TRUE(KaWriteModelText(Named("torso", 1), top));
    ASSERT_TRUE(kttest::WriteFile(
        elsewhere / "top.mdl",
        top.str() + Include("rel.mdl", 10) + Include("$KT_MODEL_INCLUDE_TEST_DIR/rel.mdl", 20, "_abs")));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    KaModelData d;
    const bool read = KaReadModelDataFile(d, (elsewhere / "top.mdl").c_str(), true);
    ASSERT_EQ(chdir(cwd), 0);
    unsetenv("KT_MODEL_INCLUDE_TEST_DIR");
    ASSERT_TRUE(read);
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Bodies(d), "torso:1<GLOBAL here:15<GLOBAL here_abs:25<GLOBAL");
}

TEST_F(KaResolveModelIncludesTest, AFailedReadLeavesTheTargetAsItWas) {
    KaDefaultModelDataCache cache;
    KaSetModelDataCache(&cache);
    Write("first.mdl", Named("a", 1));
    Write("third.mdl", Named("c", 3));
    const std::string missing = dir / "missing.mdl";
    KaModelData d = Named("torso", 50);
    d.addInclude(KaMDInclude{KtStr((dir / "first.mdl").c_str()), 0, ""});
    d.addInclude(KaMDInclude{KtStr(missing.c_str()), 0, ""});
    d.addInclude(KaMDInclude{KtStr((dir / "third.mdl").c_str()), 0, ""});
    const Texts before = kttest::Lines(d);
    KaResolveModelIncludes(d);
    // The opening's own messages, then the include's.
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"File does not exist.", "Unable to open \"" + missing + "\".",
                                            "Unable to include sub-model."}));
    EXPECT_EQ(kttest::Lines(d), before);
    // The first was read, the third never was.
    EXPECT_EQ(cache.entries.count(KtStr((dir / "first.mdl").c_str())), 1u);
    EXPECT_EQ(cache.entries.count(KtStr((dir / "third.mdl").c_str())), 0u);
}

// A suffix that would give a body a name the format refuses fails the
// resolution before anything is merged: the target keeps its records and its
// include records, whatever the includes before it would have merged.
TEST_F(KaResolveModelIncludesTest, ASuffixThatWouldMakeAnUnreadableBodyNameMergesNothing) {
    Write("first.mdl", Named("a", 1));
    Write("limb.mdl", Limb());
    const std::string limb = dir / "limb.mdl";
    const auto refused = [&limb](const std::string& suffix, const std::string& body) {
        return "INCLUDE \"" + limb + "\" cannot be resolved: its BODY_NAME_SUFFIX \"" + suffix +
               "\" would give body \"" + body + "\" the name \"" + body + suffix +
               "\", which a model file cannot hold.";
    };
    const char* const suffixes[] = {"_left side", "_l\tr",  "_l\x7f", "_l\x01",
                                    "_x{",        "_x{ #c", " _l",    "_l\v"};
    for (const char* suffix : suffixes) {
        SCOPED_TRACE(suffix);
        KtGlobalStatus.clear();
        KaModelData d = Named("torso", 50);
        d.addInclude(KaMDInclude{KtStr((dir / "first.mdl").c_str()), 10, "_ok"});
        d.addInclude(KaMDInclude{KtStr(limb.c_str()), 100, suffix});
        const Texts before = kttest::Lines(d);
        KaResolveModelIncludes(d);
        EXPECT_EQ(MessagesOldestFirst(), (Texts{refused(suffix, "arm"), "Unable to include sub-model."}));
        EXPECT_EQ(kttest::Lines(d), before);
    }

    // Read from a file, the suffix is the one its INCLUDE wrote; at a level
    // below, the levels above fail as a read that fails makes them.
    KtGlobalStatus.clear();
    Write("mid.mdl", Named("hand", 5), Include(limb, 10, "_left side"));
    Write("top.mdl", Named("torso", 50), Include(dir / "mid.mdl", 100, "_m"));
    KaModelData d;
    EXPECT_FALSE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{refused("_left side", "arm"), "Unable to include sub-model.",
                     "Unable to read '" + dir / "mid.mdl" + "'.", "Unable to include sub-model.",
                     "Unable to read '" + dir / "top.mdl" + "'."}));
    EXPECT_EQ(Bodies(d), "torso:50<GLOBAL");
    EXPECT_EQ(d.includes.count(), 1);

    // A file without bodies of its own is judged by those its includes
    // bring, under their own suffixes.
    KtGlobalStatus.clear();
    Write("empty.mdl", KaModelData(), Include(limb, 10, "_in"));
    Write("top.mdl", Named("torso", 50), Include(dir / "empty.mdl", 100, "_a b"));
    KaModelData nested;
    EXPECT_FALSE(KaReadModelDataFile(nested, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(
        MessagesOldestFirst(),
        (Texts{"INCLUDE \"" + dir / "empty.mdl" +
                   "\" cannot be resolved: its BODY_NAME_SUFFIX \"_a b\" would give body \"arm_in\" the "
                   "name \"arm_in_a b\", which a model file cannot hold.",
               "Unable to include sub-model.", "Unable to read '" + dir / "top.mdl" + "'."}));
    EXPECT_EQ(Bodies(nested), "torso:50<GLOBAL");
    EXPECT_EQ(nested.includes.count(), 1);
}

// Where a suffix lands on no body it does no harm, and one of punctuation
// makes names the format holds.
TEST_F(KaResolveModelIncludesTest, ASuffixThatMakesNoUnreadableNameIsMerged) {
    KaModelData skin;
    skin.addMaterial(kttest::Material("skin"));
    Write("skin.mdl", skin);
    Write("limb.mdl", Limb());
    Write("top.mdl", Named("torso", 50),
          Include(dir / "skin.mdl", 0, "_left side") + Include(dir / "limb.mdl", 100, "_l.{2}-#"));
    KaModelData d;
    ASSERT_TRUE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    EXPECT_EQ(Bodies(d), "torso:50<GLOBAL arm_l.{2}-#:101<GLOBAL hand_l.{2}-#:102<arm_l.{2}-#");
    EXPECT_EQ(d.materials.count(), 1);
    EXPECT_EQ(d.includes.count(), 0);
}

TEST_F(KaResolveModelIncludesTest, EachFailedMergeIsReportedOnce) {
    Write("clash1.mdl", Named("torso", 7));
    Write("good.mdl", Named("arm", 8));
    Write("clash2.mdl", Named("leg", 50));
    Write("top.mdl", Named("torso", 50),
          Include(dir / "clash1.mdl") + Include(dir / "good.mdl") + Include(dir / "clash2.mdl"));
    KaModelData d;
    EXPECT_FALSE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Duplicate body name torso.", "Unable to include file " + dir / "clash1.mdl" + ".",
                     "Duplicate body id 50.", "Unable to include file " + dir / "clash2.mdl" + ".",
                     "Unable to read '" + dir / "top.mdl" + "'."}));
    EXPECT_EQ(Bodies(d), "torso:50<GLOBAL arm:8<GLOBAL");
    EXPECT_EQ(d.includes.count(), 0);
}

TEST_F(KaResolveModelIncludesTest, CyclesAreRefusedWithAndWithoutCache) {
    const std::string self = dir / "self.mdl", a = dir / "a.mdl", b = dir / "b.mdl";
    Write("self.mdl", Named("s", 1), Include(self, 10));
    Write("a.mdl", Named("a", 1), Include(b, 10));
    Write("b.mdl", Named("b", 1), Include(dir / "./a.mdl", 10));
    struct Case {
        const char* name;
        std::string path;
        Texts messages;
    };
    const Case cases[] = {
        {"self",
         self,
         {"Include cycle: '" + self + "' is already being read.", "Unable to include sub-model.",
          "Unable to read '" + self + "'."}},
        {"through another file, by another name",
         a,
         {"Include cycle: '" + dir / "./a.mdl" + "' is already being read.", "Unable to include sub-model.",
          "Unable to read '" + b + "'.", "Unable to include sub-model.", "Unable to read '" + a + "'."}},
    };
    KaDefaultModelDataCache cache;
    for (bool cached : {false, true, true}) {
        KaSetModelDataCache(cached ? &cache : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cached ? " cached" : ""));
            KtGlobalStatus.clear();
            KaModelData d;
            EXPECT_FALSE(KaReadModelDataFile(d, c.path.c_str(), true));
            EXPECT_EQ(MessagesOldestFirst(), c.messages);
            // The target keeps its own records and its include.
            EXPECT_EQ(d.includes.count(), 1);
            EXPECT_EQ(d.bodies.count(), 1);
        }
    }
    // A file included twice side by side is no cycle.
    KtGlobalStatus.clear();
    Write("twice.mdl", Named("t", 1), Include(dir / "leaf.mdl", 10) + Include(dir / "leaf.mdl", 20, "_2"));
    Write("leaf.mdl", Named("leaf", 1));
    KaModelData d;
    EXPECT_TRUE(KaReadModelDataFile(d, (dir / "twice.mdl").c_str(), true));
    EXPECT_EQ(Bodies(d), "t:1<GLOBAL leaf:11<GLOBAL leaf_2:21<GLOBAL");
}

void TimedOut(int) {
    static const char text[] = "a named pipe include blocked the reader\n";
    if (write(2, text, sizeof text - 1) < 0) {}
    _exit(1);
}

TEST_F(KaResolveModelIncludesTest, IncludesThatAreNotRegularFilesAreRefused) {
    const std::string fifo = dir / "pipe.mdl", folder = dir / "folder.mdl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& name : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        KtGlobalStatus.clear();
        Write("top.mdl", Named("torso", 1), Include(name));
        // A regression would block on the pipe: end the test rather than
        // hang the run.
        signal(SIGALRM, TimedOut);
        alarm(20);
        KaModelData d;
        EXPECT_FALSE(KaReadModelDataFile(d, (dir / "top.mdl").c_str(), true));
        alarm(0);
        EXPECT_EQ(MessagesOldestFirst(),
                  (Texts{"'" + name + "' is not a regular file.", "Unable to include sub-model.",
                         "Unable to read '" + dir / "top.mdl" + "'."}));
        EXPECT_EQ(d.includes.count(), 1);
    }
}

TEST_F(KaResolveModelIncludesTest, ACacheHitKeepsTheCachedIncludeRecords) {
    KaDefaultModelDataCache cache;
    KaSetModelDataCache(&cache);
    Write("leaf.mdl", Named("leaf", 1));
    Write("top.mdl", Named("torso", 1), Include(dir / "leaf.mdl", 10, "_x"));
    const std::string top = dir / "top.mdl";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "hit" : "parse");
        KaModelData d;
        ASSERT_TRUE(KaReadModelDataFile(d, top.c_str(), true));
        EXPECT_EQ(Bodies(d), "torso:1<GLOBAL leaf_x:11<GLOBAL");
        EXPECT_EQ(d.includes.count(), 0);
        const KaModelData* cached = cache.find(top.c_str());
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->includes.count(), 1);
        EXPECT_EQ(Bodies(*cached), "torso:1<GLOBAL");
    }
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

}  // namespace

namespace {

// What merging each file's own data into the file that includes it gives,
// one KaMergeModelData at a time, depth first: what resolving the includes
// must give.
bool MergedOneByOne(const std::string& path, KaModelData& out) {
    if (!KaReadModelDataFile(out, path.c_str(), false)) return false;
    std::vector<std::unique_ptr<KaModelData>> subs;
    std::vector<KaMDInclude> records;
    for (int i = 0; i < out.includes.count(); ++i) {
        records.push_back(*out.includes[i]);
        subs.emplace_back(new KaModelData);
        if (!MergedOneByOne(Show(out.includes[i]->fileName), *subs.back())) return false;
    }
    out.clearIncludes();
    for (size_t i = 0; i < subs.size(); ++i)
        KaMergeModelData(out, *subs[i], records[i].bodyIdOffset, Show(records[i].bodyNameSuffix).c_str());
    return true;
}

KaMDVertices FlexedVertices(const char* name, const char* body) {
    KaMDVertices v = kttest::Vertices(name, 3);
    v.effects.flexEffects.append(new KaMDFlexVEffects(kttest::Flex(body, {{0.5f, 2}})));
    return v;
}

// An arm (id 1) and a hand (id 2) below it, a vertex set named after the
// arm with a flex effect of the hand, one named otherwise, and both drawn
// in `material`.
// The bodies' names begin with `prefix`.
KaModelData Arm(const KaMDMaterial& material, const std::string& prefix = "") {
    const std::string arm = prefix + "arm", hand = prefix + "hand", set = arm + "_vertices";
    KaModelData d;
    d.addBody(kttest::Body(arm.c_str(), "GLOBAL", 1));
    d.addBody(kttest::Body(hand.c_str(), arm.c_str(), 2));
    d.addMaterial(material);
    d.addVertices(FlexedVertices(set.c_str(), hand.c_str()));
    d.addVertices(kttest::Vertices("palm", 3));
    d.addGeometry(kttest::Geometry(arm.c_str(), set.c_str(), {Show(material.name).c_str()}));
    d.addGeometry(kttest::Geometry(hand.c_str(), "palm", {Show(material.name).c_str()}));
    return d;
}

}  // namespace

// Every shape of include tree gives what merging each file into the one
// that includes it gives, records in the same order and with the same
// names: suffixes at every level, a material that every level shares or
// that differs at every level, geometry of a body the including file
// defines, a name that a suffix makes the name of a body, and one file
// included twice in a tree.
TEST_F(KaResolveModelIncludesTest, EveryTreeGivesWhatMergingFileByFileGives) {
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const auto chain = [this](int files, const char* suffix, std::function<KaMDMaterial(int)> material) {
        for (int i = files; i >= 1; --i) {
            const std::string next = i < files ? Include(dir / ("c" + std::to_string(i + 1) + ".mdl"), 2,
                                                         suffix ? suffix + std::to_string(i) : "")
                                               : "";
            Write("c" + std::to_string(i) + ".mdl", Arm(material(i), suffix ? "" : "p" + std::to_string(i)),
                  next);
        }
    };
    const auto own = [](int i) { return kttest::Material(("m" + std::to_string(i)).c_str()); };
    const auto shared = [](int) { return kttest::Material("skin"); };
    const auto differing = [](int i) { return kttest::Material("skin", {{std::to_string(i).c_str(), 0}}); };
    const Case cases[] = {
        {"a chain without suffixes", [&] { chain(6, nullptr, own); }},
        {"a chain with a suffix at every level", [&] { chain(6, "_", own); }},
        {"a material every level shares", [&] { chain(6, "_", shared); }},
        {"a material that differs at every level", [&] { chain(6, "_", differing); }},
        {"geometry of a body of the including file",
         [&] {
             KaModelData leaf;
             leaf.bodiesExternal = true;
             leaf.addVertices(FlexedVertices("arm_vertices", "arm"));
             leaf.addGeometry(kttest::Geometry("arm", "arm_vertices"));
             Write("c3.mdl", leaf);
             Write("c2.mdl", Arm(kttest::Material("skin")), Include(dir / "c3.mdl", 0, "_x"));
             Write("c1.mdl", Named("torso", 9), Include(dir / "c2.mdl", 10, "_y"));
         }},
        {"a suffix that gives a body a name the include refers to",
         [&] {
             KaModelData leaf;
             leaf.bodiesExternal = true;
             leaf.addBody(kttest::Body("a", "GLOBAL", 1));
             leaf.addVertices(kttest::Vertices("a_s_vertices", 3));
             leaf.addGeometry(kttest::Geometry("a_s", "a_s_vertices"));
             Write("c3.mdl", leaf);
             Write("c2.mdl", Named("m", 5), Include(dir / "c3.mdl", 0, "_s"));
             Write("c1.mdl", Named("top", 9), Include(dir / "c2.mdl", 10, "_t"));
         }},
        {"one file twice in a tree",
         [&] {
             Write("c4.mdl", Arm(kttest::Material("skin")));
             Write("c3.mdl", Named("b", 1), Include(dir / "c4.mdl", 1, "_l"));
             Write("c2.mdl", Named("a", 1), Include(dir / "c4.mdl", 1));
             Write("c1.mdl", Named("torso", 1),
                   Include(dir / "c2.mdl", 10, "_a") + Include(dir / "c3.mdl", 20, "_b"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        const std::string top = dir / "c1.mdl";
        KaModelData resolved, expected;
        ASSERT_TRUE(KaReadModelDataFile(resolved, top.c_str(), true))
            << ::testing::PrintToString(MessagesOldestFirst());
        ASSERT_TRUE(MergedOneByOne(top, expected)) << ::testing::PrintToString(MessagesOldestFirst());
        EXPECT_EQ(kttest::Lines(resolved), kttest::Lines(expected));
        EXPECT_EQ(KtGlobalStatus.newest(), nullptr);
    }
}

// Generated include trees of a few files whose bodies, materials, vertex
// sets and references are drawn from small pools of names, so that merges
// clash, rename materials, reuse them and make names meet: each read that
// merging file by file lets through gives the same data, and each that it
// refuses is refused.
TEST_F(KaResolveModelIncludesTest, GeneratedTreesGiveWhatMergingFileByFileGives) {
    const char* const bodyNames[] = {"arm", "hand", "a", "a_a", "arm_a"};
    const char* const materialNames[] = {"skin", "bone", "skin_2"};
    const char* const suffixes[] = {"", "_a", "_b", "_a"};
    const int offsets[] = {0, 1, 5, -1};
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    int resolvedTrees = 0;
    for (int tree = 0; tree < 400; ++tree) {
        SCOPED_TRACE("tree " + std::to_string(tree));
        const int files = 2 + next(4);
        for (int f = files; f >= 1; --f) {
            KaModelData d;
            d.bodiesExternal = next(3) == 0;
            std::vector<std::string> own;
            std::vector<int> ids;
            for (int b = next(3); b > 0; --b) {
                const std::string name = bodyNames[next(5)];
                if (std::find(own.begin(), own.end(), name) != own.end()) continue;
                const std::string parent = own.empty() || next(2) ? "GLOBAL" : own[next(int(own.size()))];
                const int id = 1 + next(3);
                const bool setId = next(3) != 0 && std::find(ids.begin(), ids.end(), id) == ids.end();
                if (setId) ids.push_back(id);
                d.addBody(kttest::Body(name.c_str(), parent.c_str(),
                                       setId ? std::optional<int>(id) : std::nullopt));
                own.push_back(name);
            }
            std::vector<std::string> materials;
            for (int m = next(3); m > 0; --m) {
                const std::string name = materialNames[next(3)];
                if (std::find(materials.begin(), materials.end(), name) != materials.end()) continue;
                d.addMaterial(next(2) ? kttest::Material(name.c_str())
                                      : kttest::Material(name.c_str(), {{"t", 0}}));
                materials.push_back(name);
            }
            for (int g = next(3); g > 0; --g) {
                const std::string body =
                    d.bodiesExternal || own.empty() ? bodyNames[next(5)] : own[next(int(own.size()))];
                if (!d.bodiesExternal && std::find(own.begin(), own.end(), body) == own.end()) continue;
                const std::string set = next(2) ? body + "_vertices" : "v" + std::to_string(g);
                if (d.findVertices(KtStr(set.c_str()))) continue;
                KaMDVertices v = kttest::Vertices(set.c_str(), 3);
                if (next(2))
                    v.effects.flexEffects.append(
                        new KaMDFlexVEffects(kttest::Flex(bodyNames[next(5)], {{0.5f, 2}})));
                d.addVertices(v);
                std::vector<const char*> groups;
                if (!materials.empty()) groups.push_back(materials[next(int(materials.size()))].c_str());
                d.addGeometry(kttest::Geometry(body.c_str(), set.c_str(), groups));
            }
            std::string includes;
            for (int i = f + 1; i <= files; ++i)
                if (next(2) || i == f + 1)
                    includes += Include(dir / ("g" + std::to_string(i) + ".mdl"), offsets[next(4)],
                                        suffixes[next(4)]);
            Write("g" + std::to_string(f) + ".mdl", d, includes);
        }
        const std::string top = dir / "g1.mdl";
        KtGlobalStatus.clear();
        KaModelData expected;
        const KtStatusMark merging;
        const bool expectedRead = MergedOneByOne(top, expected) && !merging.errorSince();
        KtGlobalStatus.clear();
        KaModelData resolved;
        const bool read = KaReadModelDataFile(resolved, top.c_str(), true);
        ASSERT_EQ(read, expectedRead) << ::testing::PrintToString(MessagesOldestFirst());
        if (!read) continue;
        ++resolvedTrees;
        EXPECT_EQ(kttest::Lines(resolved), kttest::Lines(expected));
    }
    // Enough of the trees must read for the comparison to mean something.
    EXPECT_GT(resolvedTrees, 100);
}

// A chain deeper than any stack would hold a call per level ends with its
// result, and a failure at its bottom with every level's messages.
TEST_F(KaResolveModelIncludesTest, AChainOfTenThousandFilesEnds) {
    const int files = 10000;
    auto path = [this](int i) { return dir / ("c" + std::to_string(i) + ".mdl"); };
    const std::string body =
        "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
        "  PARENT_NAME: GLOBAL\n}\n";
    for (int i = 1; i <= files; ++i) {
        const std::string text = std::string("Kel Graphic Model File\nv2.00\nBODY {\n  NAME: b") +
                                 std::to_string(i) + "\n  ID: 1\n" + body + Include(path(i + 1), 1);
        ASSERT_TRUE(kttest::WriteFile(path(i), text));
    }
    // The last file includes one that is missing.
    KaModelData failed;
    EXPECT_FALSE(KaReadModelDataFile(failed, path(1).c_str(), true));
    const Texts messages = MessagesOldestFirst();
    ASSERT_EQ(messages.size(), 2u * files + 2);
    EXPECT_EQ(Texts(messages.begin(), messages.begin() + 4),
              (Texts{"File does not exist.", "Unable to open \"" + path(files + 1) + "\".",
                     "Unable to include sub-model.", "Unable to read '" + path(files) + "'."}));
    EXPECT_EQ(Texts(messages.end() - 2, messages.end()),
              (Texts{"Unable to include sub-model.", "Unable to read '" + path(1) + "'."}));
    EXPECT_EQ(failed.bodies.count(), 1);
    EXPECT_EQ(failed.includes.count(), 1);

    KtGlobalStatus.clear();
    ASSERT_TRUE(kttest::WriteFile(path(files + 1), "Kel Graphic Model File\nv2.00\n"));
    KaModelData d;
    ASSERT_TRUE(KaReadModelDataFile(d, path(1).c_str(), true))
        << ::testing::PrintToString(MessagesOldestFirst());
    ASSERT_EQ(d.bodies.count(), files);
    EXPECT_EQ(Show(d.bodies[0]->name) + ":" + std::to_string(d.bodies[0]->id.value), "b1:1");
    EXPECT_EQ(Show(d.bodies[files - 1]->name) + ":" + std::to_string(d.bodies[files - 1]->id.value),
              "b10000:10000");
    EXPECT_EQ(d.includes.count(), 0);
}

// The file named by the caller gets the rule of the includes: what is no
// regular file is refused before it is opened, so a named pipe cannot
// block the read.
TEST_F(KaResolveModelIncludesTest, AMainPathThatIsNoRegularFileIsRefused) {
    const std::vector<std::string> names = kttest::NoRegularFiles(dir.path(), "main");
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        for (bool includes : {false, true}) {
            SCOPED_TRACE(name + (includes ? " with includes" : ""));
            KtGlobalStatus.clear();
            signal(SIGALRM, TimedOut);
            alarm(20);
            KaModelData d;
            EXPECT_FALSE(KaReadModelDataFile(d, name.c_str(), includes));
            alarm(0);
            EXPECT_EQ(MessagesOldestFirst(), (Texts{"'" + name + "' is not a regular file."}));
        }
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaCheckModelFileHeaderV2(name.c_str(), nullptr));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"'" + name + "' is not a regular file."}));
    }
}
