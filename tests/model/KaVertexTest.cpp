// Vertices and their effects: the text form read and written, flex merging,
// the effect list operations, deep copies, duplicate removal and the
// transform.
#include "model/KaVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Reads vertices from text, renders their effects as short strings and compares them with what a
// table expects. The same helpers serve the write, copy and merge tests, so most checks come down
// to comparing strings. Write failures are forced by limiting the characters a stream takes, and
// the messages gathered in KtGlobalStatus tell where a read or write stopped.
class Vertex : public kttest::StatusTest {};

// Fixed notation with six decimals, as the record writers set it.
std::string WrittenFixed(const KaVertex& v) {
    std::ostringstream out;
    out << std::fixed;
    out.precision(6);
    v.write(out);
    return out.str();
}

// The effects as short texts: "flex 0.75", "flex2 0.5@7", ...
std::string EffectText(const KaVertex& v) {
    // The stream keeps its default six significant digits, so a merged weight of 0.1 + 0.2 prints
    // as 0.3 in spite of float rounding.
    std::ostringstream s;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Ka_VertexEffect* e = v.effects[i];
        // The separator goes between effects only; ManyEffectsMergeAsFew cuts the text at these
        // commas.
        if (i) s << ", ";
        // type says which class the base pointer really has, so each cast must agree with its
        // label.
        switch (e->type) {
            case Ka_VertexEffect::kFlex:
                s << "flex " << static_cast<const KaVertexFlexEffect*>(e)->weight;
                break;
            case Ka_VertexEffect::kFlex2: {
                const KaVertexFlex2Effect* f = static_cast<const KaVertexFlex2Effect*>(e);
                s << "flex2 " << f->weight << "@" << f->bodyId;
                break;
            }
            case Ka_VertexEffect::kMorph: {
                const KaVertexMorphL1V2Effect* m = static_cast<const KaVertexMorphL1V2Effect*>(e);
                s << "morph " << m->op[0] << " " << m->op[1] << " " << m->op[2] << " " << m->vn << " "
                  << m->lv << " " << m->uv;
                break;
            }
            case Ka_VertexEffect::kBulge: {
                const KaVertexBulgeEffect* b = static_cast<const KaVertexBulgeEffect*>(e);
                s << "bulge " << b->bo[0] << " " << b->bo[1] << " " << b->bo[2] << " " << b->bc[0] << " "
                  << b->bc[1] << " " << b->bc[2] << " " << b->br << " " << b->vn << " " << b->fv;
                break;
            }
            default:
                // Blend fields are not shown, so a test that cares about them has to compare them
                // itself.
                s << "blend";
        }
    }
    return s.str();
}

KaVertex At(float x, float y, float z) { return KaVertex(x, y, z); }

}  // namespace

TEST_F(Vertex, ReadsPointsAndEffects) {
    // merged is the number of entries folded into an effect the vertex already has.
    struct Case {
        const char* text;
        float x, y, z;
        const char* effects;
        int merged;
    };
    // Flex entries merge with each other, flex2 entries only on the same body, morph and bulge not
    // even when equal. In the mixed case body 4 gets 0.5 + 0.125 = 0.625 and flex 0.1 + 0.2 = 0.3.
    // Five entries become three effects with two merges, in the order in which each first
    // appeared.
    const Case cases[] = {
        {"0 0 0 -1", 0, 0, 0, "", 0},
        {"1.5\n-2\t3e1 -1", 1.5f, -2, 30, "", 0},
        {"0 0 0 2 0.25 2 0.5 -1", 0, 0, 0, "flex 0.75", 1},
        {"0 0 0 3 0.5 4 3 0.25 5 -1", 0, 0, 0, "flex2 0.5@4, flex2 0.25@5", 0},
        {"0 0 0 3 0.5 4 3 0.25 4 -1", 0, 0, 0, "flex2 0.75@4", 1},
        {"0 0 0 3 0.5 4 2 0.1 3 0.25 5 3 0.125 4 2 0.2 -1", 0, 0, 0, "flex2 0.625@4, flex 0.3, flex2 0.25@5",
         2},
        {"1 2 3 1 4 5 6 7 0.5 0.25 -1", 1, 2, 3, "morph 4 5 6 7 0.5 0.25", 0},
        {"1 2 3 0 1 2 3 4 5 6 7 8 9 -1", 1, 2, 3, "bulge 1 2 3 4 5 6 7 8 9", 0},
        {"0 0 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -1", 0, 0, 0, "morph 1 1 1 1 1 1, morph 1 1 1 1 1 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaVertex v;
        int merged = 0;
        std::istringstream in(c.text);
        EXPECT_TRUE(v.read(in, &merged));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.z, c.z);
        EXPECT_EQ(EffectText(v), c.effects);
        EXPECT_EQ(merged, c.merged);
        // Without a counter the merging is the same.
        KaVertex w;
        std::istringstream again(c.text);
        // The counter is optional.
        EXPECT_TRUE(w.read(again));
        EXPECT_EQ(EffectText(w), c.effects);
    }
}

// The entries of `count` effects as "<id> <data>" texts: for each i from 1,
// `entry` of i.
template <class Entry>
std::string Entries(int count, Entry entry) {
    std::string text;
    // The blank behind each entry lets the caller append the closing -1 directly.
    for (int i = 1; i <= count; ++i) text += entry(i) + " ";
    return text;
}

TEST_F(Vertex, ManyEffectsMergeAsFew) {
    // Long runs of entries, with merges before and after the vertex has
    // too many effects for a scan, into effects the vertex had before the
    // read as well as into ones it read.
    const auto flex2 = [](const char* weight) {
        // The inner lambda keeps only the pointer to the weight, which is enough because the
        // callers pass string literals.
        return [weight](int body) { return "3 " + std::string(weight) + " " + std::to_string(body); };
    };
    // The index is ignored here and in flex, so all the entries are equal: bulges must still stay
    // apart, while flex entries must become one.
    const auto bulge = [](int) { return std::string("0 1 1 1 2 2 2 3 0 0"); };
    const auto flex = [](int) { return std::string("2 0.125"); };
    struct Case {
        const char* name;
        int before;  // flex2 effects on bodies 1, 2, ... the vertex has already
        std::string entries;
        int effects;
        int merged;
        const char* first;  // the first effect after the read
        const char* last;   // the last one
    };
    // In the first case 80 entries give 40 effects of 0.25 + 0.5. In the second, bodies 1 to 20
    // merge into the effects already there and 21 to 30 are new, which makes 30 effects and 20
    // merges. In the third, 20 bulges stay and 20 flex entries become one of 20 * 0.125 = 2.5,
    // with 19 merges.
    const Case cases[] = {
        {"flex2 on distinct bodies, then again", 0, Entries(40, flex2("0.25")) + Entries(40, flex2("0.5")),
         40, 40, "flex2 0.75@1", "flex2 0.75@40"},
        {"flex2 into effects held before", 20, Entries(30, flex2("0.5")), 30, 20, "flex2 0.75@1",
         "flex2 0.5@30"},
        {"bulges then flex", 0, Entries(20, bulge) + Entries(20, flex), 21, 19, "bulge 1 1 1 2 2 2 3 0 0",
         "flex 2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaVertex v;
        // These effects come from addEffect and not from the text, so the read has to find them
        // too when it looks for a match.
        for (int body = 1; body <= c.before; ++body) v.addEffect(new KaVertexFlex2Effect(0.25f, body));
        std::istringstream in("0 0 0 " + c.entries + "-1");
        int merged = 0;
        EXPECT_TRUE(v.read(in, &merged));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        ASSERT_EQ(v.effects.count(), c.effects);
        EXPECT_EQ(merged, c.merged);
        const std::string all = EffectText(v);
        EXPECT_EQ(all.substr(0, all.find(',')), c.first);
        // The + 2 steps over the comma and the blank after it.
        EXPECT_EQ(all.substr(all.rfind(',') + 2), c.last);
    }
}

TEST_F(Vertex, ReadFailures) {
    // effectsKept lists the effects that were read whole before the failure; they stay in the
    // vertex.
    struct Case {
        const char* text;
        Texts messages;
        const char* effectsKept;
    };
    // A failing effect leaves two messages, the detail first and then the effect as a whole. Only
    // -1 ends the list: -2 is reported as an unknown type. A body id of 99999999999 does not fit
    // an int, so the extraction fails as it does for a letter.
    const Case cases[] = {
        {"", {"Unable to read x,y and z."}, ""},
        {"1 2", {"Unable to read x,y and z."}, ""},
        {"1 2 3", {"Unable to read effect type."}, ""},
        {"1 2 3 x", {"Unable to read effect type."}, ""},
        {"1 2 3 5 -1", {"Unknown vertex effect type - 5."}, ""},
        {"1 2 3 2 0.5 -2 -1", {"Unknown vertex effect type - -2."}, "flex 0.5"},
        {"1 2 3 1 0 0",
         {"Unable to read op x,y,z coords for morph effect.", "Unable to read morph effect."},
         ""},
        {"1 2 3 1 0 0 0 1 0",
         {"Unable to read vn, lv and uv for morph effect.", "Unable to read morph effect."},
         ""},
        {"1 2 3 1 0 0 0 4 0 y -1",
         {"Unable to read vn, lv and uv for morph effect.", "Unable to read morph effect."},
         ""},
        {"1 2 3 0 1 1",
         {"Unable to read bo x,y,z coords for bulge effect.", "Unable to read bulge effect."},
         ""},
        {"1 2 3 0 1 1 1 2 2",
         {"Unable to read bc x,y,z coords for bulge effect.", "Unable to read bulge effect."},
         ""},
        {"1 2 3 0 1 1 1 2 2 2 1 1",
         {"Unable to read br, vn and fv for bulge effect.", "Unable to read bulge effect."},
         ""},
        {"1 2 3 3 0.5 7 2 w",
         {"Unable to read weight for morph effect.", "Unable to read flex effect."},
         "flex2 0.5@7"},
        {"1 2 3 3 .", {"Unable to read weight for flex2 effect.", "Unable to read flex2 effect."}, ""},
        {"1 2 3 3 0.5 b", {"Unable to read body ID for flex2 effect.", "Unable to read flex2 effect."}, ""},
        {"1 2 3 3 0.5 99999999999",
         {"Unable to read body ID for flex2 effect.", "Unable to read flex2 effect."},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaVertex v;
        std::istringstream in(c.text);
        EXPECT_FALSE(v.read(in));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(EffectText(v), c.effectsKept);
    }
}

TEST_F(Vertex, WritesTheTextForm) {
    // A vertex without effects still gets the closing -1, which read needs to find the end.
    KaVertex origin;
    EXPECT_EQ(WrittenFixed(origin), "0.000000   0.000000   0.000000   -1\n");

    KaVertex flex2(0, 0, 0);
    flex2.addEffect(new KaVertexFlex2Effect(0.5f, 7));
    EXPECT_EQ(WrittenFixed(flex2), "0.000000   0.000000   0.000000   3 0.500000 7 -1\n");

    // Effects are written in the order they were added, each behind its file id. Morph and bulge
    // end with a line break and a blank, hence the " -1" on a line of its own. Fields not set here
    // come out as zero.
    KaVertex all(1, 2, 3);
    all.addEffect(new KaVertexFlexEffect(0.25f));
    KaVertexMorphL1V2Effect* morph = new KaVertexMorphL1V2Effect;
    morph->op[1] = 1;
    morph->vn = 4;
    all.addEffect(morph);
    KaVertexBulgeEffect* bulge = new KaVertexBulgeEffect;
    bulge->br = 2;
    bulge->vn = -3;
    all.addEffect(bulge);
    EXPECT_EQ(WrittenFixed(all),
              "1.000000   2.000000   3.000000   2 0.250000 "
              "1 0.000000   1.000000   0.000000   4   0.000000   0.000000\n "
              "0 0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   2.000000   -3   "
              "0.000000\n -1\n");
    // The stream's own format when it was not set.
    std::ostringstream plain;
    // A vertex takes the notation of the stream as it is; the mesh writers are the ones that set
    // it. The first -1 in the text is the z coordinate and the second ends the effects.
    KaVertex v(0.5f, 100, -1);
    v.addEffect(new KaVertexFlexEffect(1));
    v.write(plain);
    EXPECT_EQ(plain.str(), "0.5   100   -1   2 1 -1\n");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(Vertex, BlendEffectIsLeftOutWithOneWarning) {
    KaVertex v(1, 2, 3);
    v.addEffect(new KaVertexFlexEffect(0.5f));
    // The blend effect sits in the middle to show that the one after it is still written.
    v.addEffect(new KaVertexBlendEffect);
    v.addEffect(new KaVertexFlex2Effect(0.25f, 3));
    ::testing::internal::CaptureStdout();
    // Two writes meet the blend effect twice, yet one message is expected: a warning equal to the
    // latest one is not added again.
    const std::string text = WrittenFixed(v) + WrittenFixed(v);
    // The warning goes to the status and not to standard output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const std::string line = "1.000000   2.000000   3.000000   2 0.500000 3 0.250000 3 -1\n";
    EXPECT_EQ(text, line + line);
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Unknown effect type"});
    EXPECT_TRUE(KtGlobalStatus.isWarning());

    // Read back, the vertex has its other effects.
    KaVertex back;
    std::istringstream in(line);
    EXPECT_TRUE(back.read(in));
    EXPECT_EQ(EffectText(back), "flex 0.5, flex2 0.25@3");

    // Another message in between: the warning is given again.
    KtAddWarning("other");
    // This write matters for its message alone. "other" is now the latest, so the same warning
    // counts as new.
    WrittenFixed(v);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unknown effect type", "other", "Unknown effect type"}));
}

TEST_F(Vertex, WriteFailures) {
    KaVertex v(1, 2, 3);
    // The limits below depend on morph being written before bulge.
    v.addEffect(new KaVertexMorphL1V2Effect);
    v.addEffect(new KaVertexBulgeEffect);
    // "1   2   3   " is 12 characters, "1 0   0   0   0   0   0\n " 25 more.
    struct Case {
        size_t limit;
        Texts messages;
    };
    // At 11 the last blank after z no longer fits. At 12 the point fits and the morph effect
    // fails, and the bulge behind it adds no message, so writing stops at the first failing
    // effect. At 12 + 25 = 37 the morph effect fits too and the bulge fails.
    const Case cases[] = {
        {0, {"Unable to write x,y and z."}},
        {11, {"Unable to write x,y and z."}},
        {12, {"Unable to write morph effect data.", "Unable to write effect."}},
        {37, {"Unable to write effect data.", "Unable to write effect."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(kttest::WriteFailure(v, c.limit), c.messages);
    }
}

TEST_F(Vertex, WriteReadWriteIsIdentical) {
    const std::string text = kttest::ReadFile(std::string(KT_TEST_DATA_DIR) + "/model/vertices.txt");
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    int count = 0;
    // White space is skipped before the peek; otherwise the line break at the end of the file
    // would start one more read, which would fail.
    while (in >> std::ws, in.peek() != EOF) {
        KaVertex v;
        ASSERT_TRUE(v.read(in)) << kttest::Messages().front();
        // Numbers in the file may be written in other ways, so the second text is compared with
        // the first and not with the file.
        const std::string first = WrittenFixed(v);
        KaVertex again;
        std::istringstream back(first);
        ASSERT_TRUE(again.read(back));
        EXPECT_EQ(WrittenFixed(again), first);
        EXPECT_EQ(EffectText(again), EffectText(v));
        ++count;
    }
    // A file with nothing but white space passes the check above and would skip the loop, so a
    // minimum is required.
    EXPECT_GE(count, 5);
}

TEST_F(Vertex, EffectListOperations) {
    KaVertex v;
    Ka_VertexEffect* a = new KaVertexFlexEffect(1);
    Ka_VertexEffect* b = new KaVertexFlex2Effect(0.6f, 2);
    Ka_VertexEffect* c = new KaVertexFlex2Effect(0.6f, 3);
    v.addEffect(a);
    v.addEffect(b);
    v.addEffect(c);
    // The last effect fills the gap: a, b, c becomes c, b. Code that removes while walking the
    // list by index must allow for this.
    v.removeEffect(a);
    ASSERT_EQ(v.effects.count(), 2);
    EXPECT_EQ(v.effects[0], c);
    EXPECT_EQ(v.effects[1], b);
    // Effects are found by address, so one that is not in the list changes nothing.
    KaVertexFlexEffect absent;
    v.removeEffect(&absent);
    EXPECT_EQ(v.effects.count(), 2);
    // removeEffect only takes the effect out of the list; the caller owns it again and has to
    // delete it.
    delete a;

    // Weights summing to more than one are scaled; flex weights never.
    v.addEffect(new KaVertexFlexEffect(0.9f));
    // The flex2 weights sum to 0.6 + 0.6 = 1.2, so each becomes 0.6 / 1.2 = 0.5. The tolerance
    // allows for float rounding.
    v.normalizeFlex2Weights();
    EXPECT_NEAR(static_cast<KaVertexFlex2Effect*>(v.effects[0])->weight, 0.5f, 1e-6f);
    EXPECT_NEAR(static_cast<KaVertexFlex2Effect*>(v.effects[1])->weight, 0.5f, 1e-6f);
    EXPECT_EQ(static_cast<KaVertexFlexEffect*>(v.effects[2])->weight, 0.9f);
    // A sum of 0.6 is below one and is left alone, not scaled up.
    KaVertex low;
    low.addEffect(new KaVertexFlex2Effect(0.3f, 1));
    low.addEffect(new KaVertexFlex2Effect(0.3f, 2));
    low.normalizeFlex2Weights();
    EXPECT_EQ(EffectText(low), "flex2 0.3@1, flex2 0.3@2");

    EXPECT_EQ(v.hasUniqueFlex2BodyIds(), 1);
    // Both flex2 effects are now on body 2. They are not merged, which is why the ids are no
    // longer unique.
    v.replaceEffectBodyId(3, 2);
    EXPECT_EQ(v.hasUniqueFlex2BodyIds(), 0);
    KtList<int> ids;
    ids.append(9);
    low.addEffect(new KaVertexFlex2Effect(0.1f, 1));
    // Ids are added to what the list holds, each once. low has bodies 1, 2 and 1 and adds 1 and 2;
    // v has only body 2 and adds nothing, so 9 1 2 remains.
    low.collectFlex2BodyIds(ids);
    v.collectFlex2BodyIds(ids);
    std::string collected;
    for (KtListIterator<int> it(ids); !it.atEnd(); it.next()) collected += std::to_string(*it.data()) + " ";
    EXPECT_EQ(collected, "9 1 2 ");

    // reset drops the effects and also puts the point back to zero.
    v.reset();
    EXPECT_EQ(v.effects.count(), 0);
    EXPECT_EQ(v.x, 0);
}

TEST_F(Vertex, CopiesAreDeepAndSelfAssignmentKeepsAll) {
    // The vertex gets one effect of each kind, each with some field away from its default, so a
    // clone that misses it is noticed.
    KaVertex v(1, 2, 3);
    v.addEffect(new KaVertexFlexEffect(0.5f));
    v.addEffect(new KaVertexFlex2Effect(0.25f, 4));
    KaVertexMorphL1V2Effect* morph = new KaVertexMorphL1V2Effect;
    morph->op[2] = 5;
    morph->vn = 6;
    v.addEffect(morph);
    KaVertexBulgeEffect* bulge = new KaVertexBulgeEffect;
    bulge->bc[0] = 7;
    v.addEffect(bulge);
    KaVertexBlendEffect* blend = new KaVertexBlendEffect;
    blend->vector[1] = 8;
    blend->sliderGroupName = "group";
    blend->sliderName = "slider";
    v.addEffect(blend);

    KaVertex copy(v);
    ASSERT_EQ(copy.effects.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(copy.effects[i], v.effects[i]);
        EXPECT_EQ(copy.effects[i]->type, v.effects[i]->type);
        EXPECT_EQ(copy.effects[i]->objectTag, Ka_VertexEffect::kObjectTag);
    }
    EXPECT_EQ(EffectText(copy), EffectText(v));
    // EffectText prints no more than "blend" for this effect, so its vector and names are compared
    // one by one.
    const KaVertexBlendEffect* copiedBlend = static_cast<const KaVertexBlendEffect*>(copy.effects[4]);
    EXPECT_EQ(copiedBlend->vector[1], 8);
    EXPECT_EQ(kttest::Show(copiedBlend->sliderGroupName), "group");
    EXPECT_EQ(kttest::Show(copiedBlend->sliderName), "slider");

    KaVertex& self = v;
    // Self-assignment is tried on the vertex and then on its effect list alone, since either could
    // free the effects before cloning them.
    v = self;
    v.effects = self.effects;
    EXPECT_EQ(EffectText(v), EffectText(copy));

    KaVertex assigned(9, 9, 9);
    // The effect held before must be replaced, not kept beside the new ones.
    assigned.addEffect(new KaVertexFlexEffect(1));
    assigned = v;
    EXPECT_EQ(EffectText(assigned), EffectText(v));
    EXPECT_NE(assigned.effects[0], v.effects[0]);

    KtDArray<KaVertex> array;
    array.append(v);
    // The argument lies inside the array that is growing, so append must still have the value if
    // the storage moves.
    array.append(array[0]);
    KtDArray<KaVertex> arrayCopy(array);
    EXPECT_EQ(EffectText(arrayCopy[1]), EffectText(v));
    EXPECT_NE(arrayCopy[1].effects[0], array[1].effects[0]);
}

TEST_F(Vertex, RemoveDuplicateVertices) {
    struct Case {
        const char* name;
        const char* points;  // one letter per vertex
        const char* kept;
        int result;
    };
    // Equal neighbours shrink to one, then the last vertex goes if it equals the first: "AAABA"
    // becomes "ABA" and then "AB". A single vertex is first and last at once, so "A" and "AA" both
    // end empty. result is 1 when something was removed.
    const Case cases[] = {
        {"run then first again", "AAABA", "AB", 1},
        {"all different", "ABC", "ABC", 0},
        {"empty", "", "", 0},
        {"single vertex", "A", "", 1},
        {"pair", "AA", "", 1},
        {"runs inside", "ABBCCCD", "ABCD", 1},
        {"closed", "ABCA", "ABC", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<KaVertex> vertices;
        KtDArray<KaTextureCoords> coords;
        for (int i = 0; c.points[i]; ++i) {
            // A letter becomes a point of its own: C gives p = 2 and (2, 4, -2). The check below
            // turns x back into the letter.
            const float p = static_cast<float>(c.points[i] - 'A');
            vertices.append(At(p, p * 2, -p));
            // The flex weight and u both carry the original index, so a vertex that ends up with
            // another one's coordinates is found.
            vertices[i].addEffect(new KaVertexFlexEffect(static_cast<float>(i)));
            coords.append(KaTextureCoords(static_cast<float>(i), p));
        }
        // The copy has to be taken before the first call, which changes vertices in place.
        KtDArray<KaVertex> plain(vertices);
        EXPECT_EQ(KaRemoveDuplicateVertices(vertices, &coords), c.result);
        EXPECT_EQ(KaRemoveDuplicateVertices(plain, nullptr), c.result);
        std::string kept;
        // This must stop the test on a mismatch, because the loop indexes coords by the vertex
        // count.
        ASSERT_EQ(coords.count(), vertices.count());
        for (int i = 0; i < vertices.count(); ++i) {
            kept += static_cast<char>('A' + static_cast<int>(vertices[i].x));
            // Each kept vertex keeps its own effects and coordinates.
            const float first = static_cast<KaVertexFlexEffect*>(vertices[i].effects[0])->weight;
            EXPECT_EQ(coords[i].u, first);
            EXPECT_EQ(coords[i].v, vertices[i].x);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(plain.count(), vertices.count());
    }
    // A NaN never equals anything.
    KtDArray<KaVertex> nan;
    // Only x is NaN, and that is enough to keep two otherwise equal vertices apart, both as
    // neighbours and as first and last.
    nan.append(At(NAN, 0, 0));
    nan.append(At(NAN, 0, 0));
    EXPECT_EQ(KaRemoveDuplicateVertices(nan, nullptr), 0);
    EXPECT_EQ(nan.count(), 2);
}

TEST_F(Vertex, TransformIsAffineAndLeavesEffects) {
    // Rows of the matrix scale x by 2, swap in y for z, translate by
    // (10, 20, 30); the fourth column would divide if it were used.
    const float m[16] = {2, 0, 0, 5, 0, 0, 1, 5, 0, 1, 0, 5, 10, 20, 30, 5};
    KaVertex v(1, 2, 3);
    v.addEffect(new KaVertexFlex2Effect(0.5f, 2));
    // The point is multiplied as a row: x = 1 * 2 + 10 = 12, y = 3 + 20 = 23, z = 2 + 30 = 32.
    // With the fourth column, all three would be divided by 5 + 10 + 15 + 5 = 35.
    v.transform(m);
    EXPECT_EQ(v.x, 12);
    EXPECT_EQ(v.y, 23);
    EXPECT_EQ(v.z, 32);
    EXPECT_EQ(EffectText(v), "flex2 0.5@2");
    const float p[3] = {4, 5, 6};
    v.setPoint(p);
    EXPECT_EQ(v.y, 5);
}
