// The graphic mapping file: header checks, the reader with its sections and
// includes, the writer and the saver, with every message chain compared
// whole.
#include "bodymap/KaMappingFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtSStream.h"

namespace {

using kttest::Floats;
using kttest::Ints;
using kttest::Join;
using kttest::Messages;
using kttest::ReadFile;
using kttest::WriteFile;
// Exercises the mapping file from its two header lines up to trees of included files and back out
// through the saver. A read checks the header, then takes the variable count, the body records and
// the sections; with includes requested, the included files are merged in afterwards, and a failed
// merge leaves the mapping as the top file alone made it. Messages gather in KtGlobalStatus and
// are compared newest first, so the outermost context leads and the cause comes last. The status
// is shared, which is why it is cleared before a case whose messages are compared.
typedef std::vector<std::string> Texts;

class KaMappingFileTest : public kttest::DirTest {};

// The two lines that a good file starts with. The texts built on it go on with the variable count,
// the body count, that many body records and then the sections.
const char kHead[] = "Kel Graphic Mapping File\nv1.0\n";

// The example of one body (id 3) whose x rotation combines variables 4
// and 5.
const char kExample[] =
    "Kel Graphic Mapping File\nv1.0\n6\n1\n3\n1 2 3 6 5 4\n1\n2\n0\n-3 0.5 4 1 5 -1 \n0\n6\n";

// A body record with every dof mapped to variables base + 1 .. base + 6.
std::string Record(int id, int base) {
    // The second line gives the order in which the transforms are applied, but the value lines
    // below it follow dof codes 1 to 6. So with base 0 the fourth value line gives variable 4 to
    // dof 4, which the order line puts last, and the ids in transform order read "1 2 3 6 5 4".
    std::string r = std::to_string(id) + "\n1 2 3 6 5 4\n";
    for (int k = 1; k <= 6; ++k) r += std::to_string(base + k) + "\n";
    return r;
}

std::string Written(const KaMapping& m) {
    std::ostringstream out;
    KaWriteGraphicMappingFile(m, out);
    return out.str();
}

// The ids come in the order of the mapping's list, so comparisons with this result also check
// where merged bodies were put.
std::vector<int> ListedIds(const KaMapping& m) {
    KtDArray<int> ids;
    m.bodyIds(ids);
    return std::vector<int>(ids.data(), ids.data() + ids.count());
}

std::string Ids(const KaMapping& m, int bodyId) {
    // The table is indexed by body id and has null entries where no body has that id, so both a
    // gap and an id past its end must be caught before the access.
    if (bodyId >= m.bodyMapsById.count() || !m.bodyMapsById[bodyId]) return "<none>";
    KtDArray<int> ids;
    m.bodyMapsById[bodyId]->appendSysVarIds(ids);
    return Join(ids);
}

// --------------------------------------------------------------- header

TEST_F(KaMappingFileTest, HeaderOnAStream) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // null: accepted
    };
    // The id is compared as the start of the first line: further words pass, a missing letter does
    // not. Of the version the part before the point must be 1, so 1.9 passes while 0.9 and 2.0 are
    // refused. A first line of 81 characters already fails as a read, before its text is compared.
    const Case cases[] = {
        {"version 1.0", "Kel Graphic Mapping File\nv1.0\n", nullptr},
        {"version 1.9", "Kel Graphic Mapping File\nv1.9\n", nullptr},
        {"further words after the id", "Kel Graphic Mapping File and more\nv1.5\n", nullptr},
        {"id without its last letter", "Kel Graphic Mapping Fil\nv1.0\n", "Invalid datafile header id."},
        {"version 2.0", "Kel Graphic Mapping File\nv2.0\n",
         "Unsupported datafile version 2.00.  Application uses version 1.00."},
        {"version 0.9", "Kel Graphic Mapping File\nv0.9\n",
         "Unsupported datafile version 0.90.  Application uses version 1.00."},
        {"no version", "Kel Graphic Mapping File\nvx\n", "Unable to read datafile version number."},
        {"the id line ends the file", "Kel Graphic Mapping File", "Unable to read datafile version number."},
        {"empty", "", "Error reading file."},
        {"a first line of 81 characters", std::string(81, 'K') + "\nv1.0\n", "Error reading file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        EXPECT_EQ(KaCheckDatafileHeader(in), c.message == nullptr);
        EXPECT_EQ(Messages(), c.message ? Texts{c.message} : Texts{});
    }
}

TEST_F(KaMappingFileTest, HeaderOnACFileAndByPath) {
    struct Case {
        const char* name;
        const char* text;
        Texts messages;  // of the check by path, newest first
    };
    // An empty file is worded differently here than on a stream: "Unable to read file." instead of
    // "Error reading file."
    const Case cases[] = {
        {"good", "Kel Graphic Mapping File\nv1.0\n", {}},
        {"empty", "", {"Invalid datafile.", "Unable to validate datafile header.", "Unable to read file."}},
        {"bad id",
         "Kel Graphic\nv1.0\n",
         {"Invalid datafile.", "Unable to validate datafile header.", "Invalid datafile header id."}},
        {"bad version",
         "Kel Graphic Mapping File\nv3\n",
         {"Invalid datafile.", "Unable to validate datafile header.",
          "Unsupported datafile version 3.00.  Application uses version 1.00."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        const std::string p = dir / "h.map";
        ASSERT_TRUE(WriteFile(p, c.text));
        EXPECT_EQ(KaCheckDatafileHeader(KtStr(p.c_str())), c.messages.empty());
        EXPECT_EQ(Messages(), c.messages);

        KtGlobalStatus.clear();
        FILE* file = std::fopen(p.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(KaCheckDatafileHeader(file), c.messages.empty());
        std::fclose(file);
        // The check on an open file reports just the cause, which is the last text of the list;
        // the two lines above it are added by the check that takes a path.
        EXPECT_EQ(Messages(), c.messages.empty() ? Texts{} : Texts{c.messages.back()});
    }
    KtGlobalStatus.clear();
    const std::string missing = dir / "missing.map";
    EXPECT_FALSE(KaCheckDatafileHeader(KtStr(missing.c_str())));
    // A file that cannot be opened gets this one message, without the "Invalid datafile." context
    // of a file that was opened and refused.
    EXPECT_EQ(Messages(), Texts{"Unable to open file '" + missing + "'."});
}

// ------------------------------------------------------- reading, writing

TEST_F(KaMappingFileTest, TheExampleReadsAndWritesBackUnchanged) {
    KaMapping m;
    std::istringstream in(kExample);
    // The last argument says whether INCLUDE sections are resolved; with false they would stay in
    // the mapping as records.
    ASSERT_TRUE(KaReadMappingBody(m, in, false));
    EXPECT_EQ(Messages(), Texts{});
    EXPECT_EQ(m.numSysVars, 6);
    EXPECT_EQ(ListedIds(m), std::vector<int>{3});
    // In this notation a trailing 0 marks a dof mapped to nothing and a leading c one that holds a
    // combination. The order is that of the transforms, so rx comes last although its value line
    // is the fourth.
    EXPECT_EQ(kttest::Dofs(*m.bodyMapsById[3]), "tx ty tz0 rz ry0 crx");
    EXPECT_EQ(Written(m), kExample);

    std::string v2 = kExample;
    v2.replace(v2.find("v1.0"), 4, "v2.0");
    KaMapping refused;
    std::istringstream in2(v2);
    EXPECT_FALSE(KaReadMappingBody(refused, in2, false));
    // The body reader checks the header itself and puts its own message on top of the header
    // check's three.
    EXPECT_EQ(Messages(),
              (Texts{"Unable to read file.", "Invalid datafile.", "Unable to validate datafile header.",
                     "Unsupported datafile version 2.00.  Application uses version 1.00."}));
}

TEST_F(KaMappingFileTest, EverySectionRoundTrips) {
    KaMapping m;
    KaUnlockedBodyMap b;
    b.bodyId = 2;
    // A combination without variables is a plain constant. Its line starts with minus the number
    // of variables plus one, so this one is written "-1 0.25" and one of two variables starts with
    // -3, followed by the constant and the id and coefficient pairs.
    b.append(1, Ints({}), Floats({}), 0.25f);
    b.append(2, 1);
    b.append(3, Ints({2, 3}), Floats({0.1f, 1.0f / 3.0f}), -1e-7f);
    b.append(6, 0);
    b.append(5, 4);
    b.append(4, 0);
    m.addBodyMap(b);
    m.numSysVars = 4;
    m.materialTextureIndexMaps.append({3, 4});
    m.materialTextureIndexMaps.append({1, 2});
    KaMapping::SliderGroup face;
    face.name = "face";
    face.sliders.push_back({KtStr("jaw"), 3});
    face.sliders.push_back({KtStr("lip"), 4});
    m.sliderGroups.push_back(face);
    KaMapping::SliderGroup empty;
    empty.name = "empty";
    m.sliderGroups.push_back(empty);
    // A variable offset of -1 means that none was given: the included variables then follow those
    // counted so far. The writer leaves the key out in that case, while an offset such as 7 gets
    // its own line.
    m.addInclude(KtStr("/nowhere/a.map"), 10, -1);
    m.addInclude(KtStr("/nowhere/b.map"), 0, 7);

    const std::string text = Written(m);
    // The value lines stand in code order, so dof 5, appended before dof 4, is the fifth line with
    // its 4. Includes must come last, because the reader refuses a BLEND_EFFECT_MAP that follows
    // one. A group without sliders still gets its empty block, or it would be lost on reading.
    EXPECT_EQ(
        text,
        "Kel Graphic Mapping File\nv1.0\n4\n1\n2\n1 2 3 6 5 4\n"
        "-1 0.25 \n1\n-3 -1.00000001e-07 2 0.100000001 3 0.333333343 \n0\n4\n0\n"
        "MATERIAL_TEXTURE_INDEX_MAPS {\n  3 4\n  1 2\n}\n"
        "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 3\n    lip 4\n  }\n}\n"
        "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: empty\n  SLIDERS {\n  }\n}\n"
        "INCLUDE {\n  FILE_NAME: /nowhere/a.map\n  BODY_ID_OFFSET: 10\n}\n"
        "INCLUDE {\n  FILE_NAME: /nowhere/b.map\n  BODY_ID_OFFSET: 0\n  SYSTEM_VARIABLE_ID_OFFSET: 7\n}\n");

    KaMapping back;
    std::istringstream in(text);
    // The included files do not exist, which does no harm here because the records are kept and
    // not followed.
    ASSERT_TRUE(KaReadMappingBody(back, in, false));
    EXPECT_EQ(Messages(), Texts{});
    EXPECT_TRUE(back == m);
    EXPECT_EQ(Written(back), text);
    // Bit for bit: the coefficients and constants come back as written.
    const KaSysVarComb* comb = KaSysVarCombOf(back.bodyMapsById[2]->findTransform(3));
    ASSERT_NE(comb, nullptr);
    // Nine significant digits identify a float exactly: a third is written as 0.333333343 and
    // reads back as the very same float, which is why these comparisons need no tolerance.
    EXPECT_EQ(comb->coefficients[0], 0.1f);
    EXPECT_EQ(comb->coefficients[1], 1.0f / 3.0f);
    EXPECT_EQ(comb->constant, -1e-7f);
    EXPECT_EQ(back.includes.count(), 2);
    const KaMapping::Include* first = *static_cast<KaMapping::Include* const*>(back.includes[0]);
    EXPECT_EQ(first->sysVarIdOffset, -1);
}

TEST_F(KaMappingFileTest, SliderNamesThatABlockWouldLoseAreWrittenOnOneLine) {
    // One-line SLIDERS entries can give names that a line of the block form
    // would read as a comment or as the block's end.
    const std::string text =
        std::string(kHead) + "2\n0\nBLEND_EFFECT_MAP {\n  SLIDER_GROUP: g\n  SLIDERS: #a 1 }b 2\n}\n";
    KaMapping m;
    std::istringstream in(text);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));
    ASSERT_EQ(m.sliderGroups.size(), 1u);
    // The words of a one-line entry are taken as name and id pairs, so "#a" on variable 1 and "}b"
    // on 2 both arrive as sliders.
    ASSERT_EQ(m.sliderGroups[0].sliders.size(), 2u);
    // The writer has to choose the one-line form again for this group, or the second read below
    // would lose names.
    EXPECT_EQ(Written(m), text);
    KaMapping back;
    std::istringstream again(Written(m));
    ASSERT_TRUE(KaReadMappingBody(back, again, false));
    EXPECT_TRUE(back == m);
}

TEST_F(KaMappingFileTest, FilesOfOlderWritersStillRead) {
    // Six significant digits, as earlier writers left them.
    const std::string text =
        std::string(kHead) + "3\n1\n1\n1 2 3 6 5 4\n-3 0.333333 1 0.1 2 3.14159 \n0\n0\n0\n0\n3\n";
    KaMapping m;
    std::istringstream in(text);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));
    const KaSysVarComb* comb = KaSysVarCombOf(m.bodyMapsById[1]->findTransform(1));
    ASSERT_NE(comb, nullptr);
    // The text gives the float nearest to 0.333333, not a third: shorter texts are accepted, but
    // digits that were dropped in writing cannot come back.
    EXPECT_EQ(comb->constant, 0.333333f);
    EXPECT_EQ(comb->coefficients[1], 3.14159f);
}

TEST_F(KaMappingFileTest, SectionsAtTheEndOfTheInput) {
    struct Case {
        const char* name;
        std::string sections;
        int materialMaps;
        int sliderGroups;
        Texts messages;
    };
    // A closing brace ends a block when it starts its line, blanks aside; behind the 4 of "3 4}"
    // it is ordinary text, and the section then runs to the end of the input. The count of 0 in
    // that case shows that not even the good pair 1 2 was added. Section keys must be in upper
    // case, unlike the keys inside the blend and include sections.
    const Case cases[] = {
        {"closing brace without a line end", "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 2\n}", 1, 0, {}},
        {"a last pair whose digit ends the text",
         "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 2\n  3 4}",
         0,
         0,
         {"Unable to read file.", "Hit end of file without reading '}' for tag MATERIAL_TEXTURE_INDEX_MAPS"}},
        {"blend map entries without a line end",
         "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 1\n  }\n}",
         0,
         1,
         {}},
        {"END stops the reading", "END:\nanything at all", 0, 0, {}},
        {"END without its colon",
         "END\n",
         0,
         0,
         {"Unable to read file.", "No ':' or '{' following tag 'END'."}},
        {"a key in lower case",
         "material_texture_index_maps {\n  1 2\n}\n",
         0,
         0,
         {"Unable to read file.", "Invalid tag 'material_texture_index_maps' in mapping file."}},
        {"blend map after an include",
         "INCLUDE {\n  FILE_NAME: x.map\n}\nBLEND_EFFECT_MAP {\n  SLIDER_GROUP: g\n}\n",
         0,
         0,
         {"Unable to read file.", "BLEND_EFFECT_MAP must be specified before IMPORT."}},
        {"include without a file name",
         "INCLUDE {\n  BODY_ID_OFFSET: 3\n}\n",
         0,
         0,
         {"Unable to read file.", "Unable to read include.", "No FILE_NAME specified."}},
        {"bad material map",
         "MATERIAL_TEXTURE_INDEX_MAPS {\n  0 2\n}\n",
         0,
         0,
         {"Unable to read file.", "Unable to read material texture index maps.",
          "Invalid material id '0' specified."}},
        {"bad blend map",
         "BLEND_EFFECT_MAP {\n  SLIDERS {\n    a 1\n  }\n}\n",
         0,
         0,
         {"Unable to read file.", "Unable to blend effect map.",
          "No SLIDER_GROUP specified in BLEND_EFFECT_MAP section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMapping m;
        // One variable, which the slider of the blend map cases uses.
        const std::string count = c.sliderGroups ? "1" : "0";
        // The count line has to match the variables in use, since a difference would add a warning
        // to the messages compared below.
        std::istringstream in(std::string(kHead) + count + "\n0\n" + c.sections);
        EXPECT_EQ(KaReadMappingBody(m, in, false), c.messages.empty());
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(m.materialTextureIndexMaps.count(), c.materialMaps);
        EXPECT_EQ(static_cast<int>(m.sliderGroups.size()), c.sliderGroups);
    }
}

TEST_F(KaMappingFileTest, ADifferentVariableCountIsAWarning) {
    KaMapping m;
    // The record uses variables 3 to 8. What counts is the highest id, 8, and not the six
    // variables that are really mapped.
    std::istringstream in(std::string(kHead) + "6\n1\n" + Record(1, 2));
    EXPECT_TRUE(KaReadMappingBody(m, in, false));
    EXPECT_EQ(Messages(), Texts{"Mapping file specifies 6 variables, but actually uses 8 variables."});
    EXPECT_TRUE(KtGlobalStatus.isWarning());
    // The count given by the file is replaced by the one found, so later code can rely on
    // numSysVars covering the ids in use.
    EXPECT_EQ(m.numSysVars, 8);
}

// ------------------------------------------------------------ section texts

TEST_F(KaMappingFileTest, SectionParsers) {
    enum Parser { Material, Blend, Include };
    struct Case {
        const char* name;
        Parser parser;
        const char* text;
        const char* result;  // what was added, as text
        Texts messages;
    };
    // The parsers get the text between the braces, without the section's own key. A refused
    // section leaves nothing behind: with "b 0" the good slider "a 1" is not kept either. A pair
    // that the text cuts short is dropped without a message, but a word that is no number is an
    // error. Messages quote a key as the file spelled it, hence body_id_offset in lower case.
    const Case cases[] = {
        {"material pairs", Material, "  1 2\n  3 4\n", "1:2 3:4", {}},
        {"a material pair left incomplete is dropped", Material, "1 2 3", "1:2", {}},
        {"a material number that is none",
         Material,
         "1 x\n",
         "",
         {"Invalid number 'x' in MATERIAL_TEXTURE_INDEX_MAPS section."}},
        {"material variable 0", Material, "1 0\n", "", {"Invalid sysvar id '0' specified."}},
        {"sliders", Blend, "SLIDER_GROUP: face\nSLIDERS {\n  a 1\n  b 2\n}\n", "face: a=1 b=2", {}},
        {"a group for every SLIDERS entry",
         Blend,
         "SLIDER_GROUP: g\nSLIDERS: a 1\nSLIDERS: b 2\n",
         "g: a=1 g: b=2",
         {}},
        {"a slider twice",
         Blend,
         "SLIDER_GROUP: f\nSLIDERS {\n  a 1\n  b 2\n  a 3\n}\n",
         "",
         {"Slider a appears multiple times with different mappings."}},
        {"slider variable 0",
         Blend,
         "SLIDER_GROUP: f\nSLIDERS {\n  a 1\n  b 0\n}\n",
         "",
         {"Invalid sysvar id '0' specified."}},
        {"slider without variable",
         Blend,
         "SLIDER_GROUP: f\nSLIDERS {\n  a\n}\n",
         "",
         {"Unable to read sysvar id from SLIDERS section."}},
        {"group given as a block",
         Blend,
         "SLIDER_GROUP {\n  f\n}\n",
         "",
         {"Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section."}},
        {"group name with a blank",
         Blend,
         "SLIDER_GROUP: my face\n",
         "",
         {"Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.",
          "Slider group names cannot contain spaces."}},
        {"group name with a tab",
         Blend,
         "SLIDER_GROUP: my\tface\n",
         "",
         {"Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.",
          "Slider group names cannot contain spaces."}},
        {"other key",
         Blend,
         "SLIDERGROUP: f\n",
         "",
         {"Unrecognized key word \"SLIDERGROUP\" in BLEND_EFFECT_MAP section."}},
        {"keys in any case, the last without a line end",
         Blend,
         "slider_group: g\nsliders: a 1",
         "g: a=1",
         {}},
        {"include defaults", Include, "FILE_NAME: sub.map\n", "sub.map 0 -1", {}},
        {"include offsets, keys in any case",
         Include,
         "file_name: sub.map\nbody_id_offset: 4\nSYSTEM_VARIABLE_ID_OFFSET: 9",
         "sub.map 4 9",
         {}},
        {"a bad offset",
         Include,
         "FILE_NAME: s\nbody_id_offset: x\n",
         "",
         {"Invalid value for body_id_offset.", "Invalid integer value."}},
        {"other include key", Include, "FILE: s\n", "", {"Unrecognized key word \"FILE\"."}},
        {"no file name", Include, "BODY_ID_OFFSET: 1\n", "", {"No FILE_NAME specified."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMapping m;
        KtISStream text(c.text);
        bool ok = false;
        if (c.parser == Material) ok = KaReadMaterialTextureIndexMaps(m, text);
        if (c.parser == Blend) ok = KaParseBlendEffectMap(m, text);
        if (c.parser == Include) ok = KaReadMappingInclude(m, text);
        EXPECT_EQ(ok, c.messages.empty());
        EXPECT_EQ(Messages(), c.messages);
        // What the parser left in the mapping is spelled out as text, such as "1:2 3:4", "face:
        // a=1 b=2" or "sub.map 4 9", so that remains of a refused section would show up against
        // the empty result.
        std::string added;
        for (KtListIterator<KaMapping::MaterialTextureIndexMap> it(m.materialTextureIndexMaps); !it.atEnd();
             it.next())
            added += (added.empty() ? "" : " ") + std::to_string(it.data()->materialId) + ":" +
                     std::to_string(it.data()->sysVarId);
        for (const KaMapping::SliderGroup& g : m.sliderGroups) {
            added += (added.empty() ? "" : " ") + std::string(g.name.c_str()) + ":";
            for (const KaMapping::Slider& s : g.sliders)
                added += " " + std::string(s.name.c_str()) + "=" + std::to_string(s.sysVarId);
        }
        for (KtListIterator<KaMapping::Include*> it(m.includes); !it.atEnd(); it.next())
            added += std::string((*it.data())->fileName.c_str()) + " " +
                     std::to_string((*it.data())->bodyIdOffset) + " " +
                     std::to_string((*it.data())->sysVarIdOffset);
        EXPECT_EQ(added, c.result);
    }
}

// ------------------------------------------------------------- files, includes

TEST_F(KaMappingFileTest, IncludesAreMergedWithTheirOffsets) {
    const std::string sub = dir / "sub.map", leaf = dir / "leaf.map", top = dir / "top.map";
    // leaf: body 1 on 1..6.
    ASSERT_TRUE(WriteFile(leaf, std::string(kHead) + "6\n1\n" + Record(1, 0)));
    // sub: body 1 on 1..6, and leaf's body under +1 body, after its own.
    ASSERT_TRUE(WriteFile(sub, std::string(kHead) + "6\n1\n" + Record(1, 0) +
                                   "INCLUDE {\n  FILE_NAME: " + leaf + "\n  BODY_ID_OFFSET: 1\n}\n"));
    // The second include names its folder through this variable, so it must be set before the top
    // file is read.
    setenv("KT_MAPPING_TEST_DIR", dir.path().c_str(), 1);
    // top: body 1 on 1..6, sub under +10 bodies after its variables, then
    // sub again under +20 bodies at variable offset 30, named through a
    // "$" reference.
    ASSERT_TRUE(
        WriteFile(top, std::string(kHead) + "6\n1\n" + Record(1, 0) + "INCLUDE {\n  FILE_NAME: " + sub +
                           "\n  BODY_ID_OFFSET: 10\n}\nINCLUDE {\n  FILE_NAME: $KT_MAPPING_TEST_DIR/sub.map\n"
                           "  BODY_ID_OFFSET: 20\n  SYSTEM_VARIABLE_ID_OFFSET: 30\n}"));
    KaMapping m;
    ASSERT_TRUE(KaReadMappingFile(m, KtStr(top.c_str()), true));
    EXPECT_EQ(Messages(), Texts{});
    // The body offsets add up over the levels: sub's own body 1 becomes 11, and leaf's becomes 1 +
    // 1 + 10 = 12. The second include of sub gives 21 and 22 in the same way.
    EXPECT_EQ(ListedIds(m), (std::vector<int>{1, 11, 12, 21, 22}));
    EXPECT_EQ(Ids(m, 1), "1 2 3 6 5 4");
    EXPECT_EQ(Ids(m, 11), "7 8 9 12 11 10");
    // Without an explicit offset, sub's twelve variables follow the six of top: its own take 7 to
    // 12 and leaf's 13 to 18. The explicit offset 30 puts the second copy on 31 to 42, and ids 19
    // to 30 belong to no body.
    EXPECT_EQ(Ids(m, 12), "13 14 15 18 17 16");
    EXPECT_EQ(Ids(m, 21), "31 32 33 36 35 34");
    EXPECT_EQ(Ids(m, 22), "37 38 39 42 41 40");
    EXPECT_EQ(m.numSysVars, 42);
    // Includes that were merged are no longer listed, or a file written from this mapping would
    // bring the same bodies in twice.
    EXPECT_EQ(m.includes.count(), 0);

    // Without resolution the records stay, the file name expanded.
    KaMapping unresolved;
    ASSERT_TRUE(KaReadMappingFile(unresolved, KtStr(top.c_str()), false));
    ASSERT_EQ(unresolved.includes.count(), 2);
    // The "$" reference is replaced when the record is read, not when it is merged, so an
    // unresolved mapping already holds the full name.
    EXPECT_EQ(
        std::string((*static_cast<KaMapping::Include* const*>(unresolved.includes[1]))->fileName.c_str()),
        sub);
    unsetenv("KT_MAPPING_TEST_DIR");
}

TEST_F(KaMappingFileTest, IncludeNamesAreOpenedAsGivenNotBesideTheIncludingFile) {
    kttest::TempDir elsewhere;
    const std::string top = dir / "top.map";
    ASSERT_TRUE(WriteFile(dir / "rel.map", std::string(kHead) + "6\n1\n" + Record(1, 0)));
    ASSERT_TRUE(WriteFile(top, std::string(kHead) + "0\n0\nINCLUDE {\n  FILE_NAME: rel.map\n}\n"));
    {
        // rel.map lies beside top.map, but the process now stands in another folder. A relative
        // name is looked up from the working folder, so the include is not found.
        kttest::CwdGuard cwd(elsewhere.path());
        ASSERT_TRUE(cwd.ok());
        KaMapping m;
        EXPECT_FALSE(KaReadMappingFile(m, KtStr(top.c_str()), true));
        EXPECT_EQ(Messages(), (Texts{"Unable to read file '" + top + "'.", "Unable to include sub-mapping.",
                                     "Unable to open \"rel.map\".", "File does not exist."}));
    }
    KtGlobalStatus.clear();
    // From the folder that holds rel.map the same two files read without trouble.
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    KaMapping m;
    EXPECT_TRUE(KaReadMappingFile(m, KtStr(top.c_str()), true));
    EXPECT_EQ(ListedIds(m), std::vector<int>{1});
}

TEST_F(KaMappingFileTest, BadFilesWithTheirWholeMessageChains) {
    const std::string p = dir / "bad.map";
    const std::string a = dir / "a.map", b = dir / "b.map", c3 = dir / "c.map";
    const std::string good = std::string(kHead) + "6\n1\n" + Record(3, 0);
    auto includeOf = [](const std::string& name, int bodyOffset) {
        return "INCLUDE {\n  FILE_NAME: " + name + "\n  BODY_ID_OFFSET: " + std::to_string(bodyOffset) +
               "\n}\n";
    };
    const std::string readP = "Unable to read file '" + p + "'.";
    struct Case {
        const char* name;
        std::string text;
        Texts messages;
        std::vector<int> left;  // body ids left in the mapping
    };
    // The bodies left show how far a read came. A refused header leaves the mapping with its
    // earlier body 7; once the counts are read, the old contents are gone. A bad or missing body
    // record empties the mapping even though body 3 was read well, while a repeated body, a broken
    // section or a failed include leaves body 3.
    const Case cases[] = {
        {"wrong id line",
         "Kel Graphic Mapping\nv1.0\n6\n0\n",
         {readP, "Unable to read file.", "Invalid datafile.", "Unable to validate datafile header.",
          "Invalid datafile header id."},
         {7}},
        {"bad version",
         "Kel Graphic Mapping File\nv2.0\n6\n0\n",
         {readP, "Unable to read file.", "Invalid datafile.", "Unable to validate datafile header.",
          "Unsupported datafile version 2.00.  Application uses version 1.00."},
         {7}},
        {"bad variable count",
         std::string(kHead) + "six\n",
         {readP, "Error reading number of variables\n"},
         {}},
        {"bad body count", std::string(kHead) + "6\n", {readP, "Error reading number of bodies\n"}, {}},
        {"a bad body record",
         std::string(kHead) + "6\n2\n" + Record(3, 0) + "4\n1 2 3 9 5 6\n",
         {readP, "Unable to read file.",
          "Unable to read Body Map.  Last successfully read body map was for body 3.",
          "Invalid transformation type (9) for body id 4."},
         {}},
        {"fewer records than counted",
         std::string(kHead) + "6\n2\n" + Record(3, 0),
         {readP, "Unable to read file.",
          "Unable to read Body Map.  Last successfully read body map was for body 3.",
          "Error reading body id\n"},
         {}},
        {"a body twice",
         std::string(kHead) + "6\n2\n" + Record(3, 0) + Record(3, 0),
         {readP, "Unable to read file.", "The mapping for body 3 is specified multiple times."},
         {3}},
        {"a broken section",
         good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: g\n",
         {readP, "Unable to read file.", "Hit end of file without reading '}' for tag BLEND_EFFECT_MAP"},
         {3}},
        {"a missing include",
         good + includeOf(dir / "none.map", 0),
         {readP, "Unable to include sub-mapping.", "Unable to open \"" + dir / "none.map" + "\".",
          "File does not exist."},
         {3}},
        {"an include of itself",
         good + includeOf(p, 10),
         {readP, "Unable to include sub-mapping.",
          "The mapping file '" + p + "' includes itself, directly or through other files."},
         {3}},
        {"a cycle of three files",
         good + includeOf(a, 10),
         {readP, "Unable to include sub-mapping.", "Unable to read file '" + a + "'.",
          "Unable to include sub-mapping.", "Unable to read file '" + b + "'.",
          "Unable to include sub-mapping.",
          "The mapping file '" + dir / "./bad.map" + "' includes itself, directly or through other files."},
         {3}},
        {"a second include that clashes",
         good + includeOf(c3, 10) + includeOf(c3, 10),
         {readP, "Unable to include sub-mapping.",
          "The resulting mapping would contain two mappings for body id 11."},
         {3}},
    };
    // a includes b, b includes the file under test by another spelling of
    // its name; c is harmless on its own.
    ASSERT_TRUE(WriteFile(a, std::string(kHead) + "0\n0\n" + includeOf(b, 0)));
    // The cycle closes through another spelling of the tested file's name, so comparing names as
    // written would not recognise the file at this point. The message quotes the spelling that was
    // found in b.
    ASSERT_TRUE(WriteFile(b, std::string(kHead) + "0\n0\n" + includeOf(dir / "./bad.map", 0)));
    // Its body 1 becomes 11 under an offset of 10. The second include of it clashes on that id,
    // and the first one is not kept either: body 3 alone is left.
    ASSERT_TRUE(WriteFile(c3, std::string(kHead) + "6\n1\n" + Record(1, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        ASSERT_TRUE(WriteFile(p, c.text));
        KaMapping m;
        // A body from before the read, with an id that no case uses, tells a mapping that was left
        // alone from one that was emptied.
        KaUnlockedBodyMap before;
        before.bodyId = 7;
        m.addBodyMap(before);
        EXPECT_FALSE(KaReadMappingFile(m, KtStr(p.c_str()), true));
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(ListedIds(m), c.left);
    }
}

// The names of INCLUDE sections come from inside a file: one that names a
// device, a named pipe or a folder is refused before it is opened, where a
// pipe or /dev/zero would block or never end the reading.
TEST_F(KaMappingFileTest, AnIncludeThatIsNoRegularFileIsNotOpened) {
    ASSERT_EQ(mkfifo((dir / "pipe.map").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder.map").c_str(), 0755), 0);
    // A relative link target is resolved from the folder of the link, so this leads to pipe.map in
    // the same folder.
    ASSERT_EQ(symlink("pipe.map", (dir / "link.map").c_str()), 0);
    // There is no hidden.map, just this pipe with ".gz" added. The check has to look at the file
    // that would really be opened, not at the name as given.
    ASSERT_EQ(mkfifo((dir / "hidden.map.gz").c_str(), 0600), 0);
    struct Case {
        const char* title;
        std::string name;     // in FILE_NAME
        std::string refused;  // the name the message gives
    };
    const Case cases[] = {
        {"a device", "/dev/zero", "/dev/zero"},
        {"a named pipe", dir / "pipe.map", dir / "pipe.map"},
        {"a link to a named pipe", dir / "link.map", dir / "pipe.map"},
        {"a folder", dir / "folder.map", dir / "folder.map"},
        {"the compressed variant the stream would open", dir / "hidden.map", dir / "hidden.map.gz"},
    };
    const std::string top = dir / "top.map";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        KtGlobalStatus.clear();
        ASSERT_TRUE(WriteFile(top, std::string(kHead) + "6\n1\n" + Record(1, 0) +
                                       "INCLUDE {\n  FILE_NAME: " + c.name + "\n}\n"));
        KaMapping m;
        EXPECT_FALSE(KaReadMappingFile(m, KtStr(top.c_str()), true));
        // For the link the message gives the link's own name and not the pipe it leads to; the
        // compressed variant is shown with its ".gz".
        const std::string shown = c.name == dir / "link.map" ? c.name : c.refused;
        EXPECT_EQ(Messages(), (Texts{"Unable to read file '" + top + "'.", "Unable to include sub-mapping.",
                                     "'" + shown + "' is not a regular file."}));
        EXPECT_EQ(ListedIds(m), std::vector<int>{1});
        // The record of the include that failed stays listed, beside the file's own body.
        EXPECT_EQ(m.includes.count(), 1);
    }
}

// Mapping files that include each other level by level: file i holds body 1
// on variables 1..6 and includes file i + 1 one body further on, after its
// own variables; so body k of the result holds variables 6k - 5 .. 6k.
std::string WriteChain(const kttest::TempDir& dir, int depth) {
    for (int i = 1; i <= depth; ++i) {
        std::string text = std::string(kHead) + "6\n1\n" + Record(1, 0);
        // The last file includes nothing, which ends the chain.
        if (i < depth)
            text += "INCLUDE {\n  FILE_NAME: " + (dir / ("c" + std::to_string(i + 1) + ".map")) +
                    "\n  BODY_ID_OFFSET: 1\n}\n";
        // An ASSERT would not compile in a function that returns a value, so a failed write is
        // recorded as a failure and the loop goes on.
        EXPECT_TRUE(WriteFile(dir / ("c" + std::to_string(i) + ".map"), text));
    }
    return dir / "c1.map";
}

TEST_F(KaMappingFileTest, LongIncludeChainsAndManyIncludes) {
    const int kDepth = 60;
    const std::string chain = WriteChain(dir, kDepth);
    KaMapping m;
    ASSERT_TRUE(KaReadMappingFile(m, KtStr(chain.c_str()), true));
    EXPECT_EQ(Messages(), Texts{});
    std::vector<int> bodies;
    for (int k = 1; k <= kDepth; ++k) bodies.push_back(k);
    EXPECT_EQ(ListedIds(m), bodies);
    EXPECT_EQ(Ids(m, 1), "1 2 3 6 5 4");
    EXPECT_EQ(Ids(m, 2), "7 8 9 12 11 10");
    // Body 60 holds variables 6 * 60 - 5 = 355 to 360, the rotations listed from last to first
    // because of the transform order.
    EXPECT_EQ(Ids(m, 60), "355 356 357 360 359 358");
    EXPECT_EQ(m.numSysVars, 360);
    // The table reaches from index 0 to the highest body id, so 60 bodies make 61 entries.
    EXPECT_EQ(m.bodyMapsById.count(), 61);

    // One small file included at growing offsets, body 5 + 2i at variable
    // offset 10i; an explicit offset below the count so far overlaps.
    const std::string leaf = dir / "leaf.map";
    ASSERT_TRUE(WriteFile(leaf, std::string(kHead) + "6\n1\n" + Record(5, 0)));
    std::string text = std::string(kHead) + "6\n1\n" + Record(1, 0);
    for (int i = 1; i <= 100; ++i)
        text += "INCLUDE {\n  FILE_NAME: " + leaf + "\n  BODY_ID_OFFSET: " + std::to_string(2 * i) +
                "\n  SYSTEM_VARIABLE_ID_OFFSET: " + std::to_string(10 * i) + "\n}\n";
    const std::string many = dir / "many.map";
    ASSERT_TRUE(WriteFile(many, text));
    KaMapping n;
    ASSERT_TRUE(KaReadMappingFile(n, KtStr(many.c_str()), true));
    EXPECT_EQ(Messages(), Texts{});
    // The file's own body and a hundred included ones.
    EXPECT_EQ(n.bodyMaps.count(), 101);
    EXPECT_EQ(Ids(n, 7), "11 12 13 16 15 14");
    // The last include, i = 100, moves body 5 by 200 and its variables by 1000, which also makes
    // 1006 the highest id in use.
    EXPECT_EQ(Ids(n, 205), "1001 1002 1003 1006 1005 1004");
    EXPECT_EQ(n.numSysVars, 1006);

    // Body 505 would be new, but offset 1000 puts its variables on 1001 to 1006, which body 205
    // already holds. An explicit offset must not be lower than the count reached so far, here
    // 1006.
    ASSERT_TRUE(WriteFile(many, text + "INCLUDE {\n  FILE_NAME: " + leaf +
                                    "\n  BODY_ID_OFFSET: 500\n  SYSTEM_VARIABLE_ID_OFFSET: 1000\n}\n"));
    KaMapping refused;
    EXPECT_FALSE(KaReadMappingFile(refused, KtStr(many.c_str()), true));
    EXPECT_EQ(Messages(), (Texts{"Unable to read file '" + many + "'.", "Unable to include sub-mapping.",
                                 "The resulting mapping would have overlapping system variable ids."}));
    // None of the hundred good includes is merged when a later one fails.
    EXPECT_EQ(ListedIds(refused), std::vector<int>{1});
}

// A chain holds no file open while the files it includes are read, so its
// depth is not bounded by the number of files a process may open.
TEST_F(KaMappingFileTest, AChainDeeperThanTheOpenFileLimit) {
    const std::string chain = WriteChain(dir, 200);
    // The limit applies to the whole process and, once the hard value is lowered, an ordinary user
    // cannot raise it again; in a child it ends with the child.
    const kttest::ChildResult child = kttest::RunInChild(
        [&] {
            // Both the soft and the hard limit are 40, far fewer than the 200 files of the chain.
            // Keeping a file open per level would fail long before the bottom.
            const rlimit limit = {40, 40};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
            KtGlobalStatus.clear();
            KaMapping m;
            const bool read = KaReadMappingFile(m, KtStr(chain.c_str()), true);
            std::vector<std::string> texts = Messages();
            // The messages stand before the count in the output, so the bare "200" expected below
            // also says that there were none.
            texts.push_back(read ? std::to_string(m.bodyMaps.count()) : "failed");
            return kttest::Joined(texts);
        },
        false);
    EXPECT_EQ(child.output, kttest::Joined({"200"}));
}

// A chain deeper than any stack would hold a call per level ends with its
// result, and a failure at its bottom with every level's messages.
TEST_F(KaMappingFileTest, AChainOfTenThousandFilesEnds) {
    const int depth = 10000;
    const std::string chain = WriteChain(dir, depth);
    KaMapping m;
    ASSERT_TRUE(KaReadMappingFile(m, KtStr(chain.c_str()), true));
    EXPECT_EQ(Messages(), Texts{});
    EXPECT_EQ(m.bodyMaps.count(), depth);
    EXPECT_EQ(Ids(m, 1), "1 2 3 6 5 4");
    // The same rule at the far end: 6 * 10000 - 5 = 59995, and 60000 is the highest variable.
    EXPECT_EQ(Ids(m, depth), "59995 59996 59997 60000 59999 59998");
    EXPECT_EQ(m.numSysVars, 60000);

    // The last file includes one that is missing.
    const std::string last = dir / ("c" + std::to_string(depth) + ".map");
    const std::string missing = dir / "missing.map";
    // Just the bottom file is written anew, so the chain above it still leads there and the
    // failure has to climb through all 10000 levels.
    ASSERT_TRUE(WriteFile(
        last, std::string(kHead) + "6\n1\n" + Record(1, 0) + "INCLUDE {\n  FILE_NAME: " + missing + "\n}\n"));
    KaMapping failed;
    EXPECT_FALSE(KaReadMappingFile(failed, KtStr(chain.c_str()), true));
    const Texts messages = Messages();
    // Each of the 10000 files adds two messages, that it could not be read and that its include
    // failed; the missing file adds the last two. That makes 20002.
    ASSERT_EQ(messages.size(), 2u * depth + 2);
    EXPECT_EQ(Texts(messages.begin(), messages.begin() + 2),
              (Texts{"Unable to read file '" + chain + "'.", "Unable to include sub-mapping."}));
    // The texts run from newest to oldest, so the end of the list holds the cause and the deepest
    // file, and the start holds the top file.
    EXPECT_EQ(Texts(messages.end() - 4, messages.end()),
              (Texts{"Unable to read file '" + last + "'.", "Unable to include sub-mapping.",
                     "Unable to open \"" + missing + "\".", "File does not exist."}));
    // The bodies of the 9999 files below were read but are not merged, since the bottom failed; c1
    // keeps its own body and its one include record.
    EXPECT_EQ(ListedIds(failed), std::vector<int>{1});
    EXPECT_EQ(failed.includes.count(), 1);
}

// The file named by the caller gets the rule of the includes: what is no
// regular file is refused before it is opened, so a named pipe cannot
// block the read.
TEST_F(KaMappingFileTest, AMainPathThatIsNoRegularFileIsRefused) {
    const std::vector<std::string> names = kttest::NoRegularFiles(dir.path(), "main");
    // Without this check an empty list would let the loop below pass while testing nothing.
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        for (bool includes : {false, true}) {
            SCOPED_TRACE(name + (includes ? " with includes" : ""));
            KtGlobalStatus.clear();
            KaMapping m;
            EXPECT_FALSE(KaReadMappingFile(m, KtStr(name.c_str()), includes));
            // The refusal stands alone, without "Unable to read file", because it comes before the
            // reading starts.
            EXPECT_EQ(Messages(), (Texts{"'" + name + "' is not a regular file."}));
        }
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaCheckDatafileHeader(KtStr(name.c_str())));
        EXPECT_EQ(Messages(), (Texts{"'" + name + "' is not a regular file."}));
    }
}

// Clashes found on the sums of merged levels name what a merge of the
// mappings themselves names: the first body map, in list order, that
// clashes, however deep below it was included.
TEST_F(KaMappingFileTest, ClashesDeepInAnIncludeTree) {
    auto include = [this](const std::string& name, int bodyOffset, int sysVarOffset) {
        std::string text = "INCLUDE {\n  FILE_NAME: " + (dir / name) +
                           "\n  BODY_ID_OFFSET: " + std::to_string(bodyOffset) + "\n";
        // -1 leaves the key out, so that the included variables follow those counted so far.
        if (sysVarOffset != -1) text += "  SYSTEM_VARIABLE_ID_OFFSET: " + std::to_string(sysVarOffset) + "\n";
        return text + "}\n";
    };
    // leaf: bodies 1 and 3 on variables 1..12. mid: body 10 on 1..6, then
    // leaf ten bodies on, after mid's variables: mid lists bodies 10, 11
    // and 13 on variables 1..18.
    ASSERT_TRUE(WriteFile(dir / "leaf.map", std::string(kHead) + "12\n2\n" + Record(1, 0) + Record(3, 6)));
    ASSERT_TRUE(WriteFile(dir / "mid.map",
                          std::string(kHead) + "6\n1\n" + Record(10, 0) + include("leaf.map", 10, -1)));
    // Body ids go up to 1000000, and from 999999 an offset of 1 still fits while 2 does not.
    ASSERT_TRUE(WriteFile(dir / "big.map", std::string(kHead) + "6\n1\n" + Record(999999, 0)));
    const std::string top = dir / "top.map";
    struct Case {
        const char* title;
        std::string includes;  // of the top file, whose own body is 1
        Texts messages;        // below "Unable to include sub-mapping."; none: read
        std::vector<int> bodies;
        int numSysVars;
    };
    // Moved by -9, mid's bodies 10, 11 and 13 become 1, 2 and 4, and 1 is the file's own. Leaf
    // moved by 12 gives 13 and 15, and mid already brought 13. Mid moved by 1 gives 11, 12 and 14,
    // of which 11 is taken. Leaf's variables at offset 3 would be 4 to 15, on top of the file's
    // own 4 to 6. The sum 2147483640 + 18 is past the largest int, so it must be formed in a wider
    // type for the message to show it.
    const Case cases[] = {
        {"levels merged at their offsets", include("mid.map", 0, -1), {}, {1, 10, 11, 13}, 24},
        {"a body two levels down meets the file's own",
         include("mid.map", -9, -1),
         {"The resulting mapping would contain two mappings for body id 1."},
         {1},
         6},
        {"a body two levels down meets an earlier include's",
         include("mid.map", 0, -1) + include("leaf.map", 12, -1),
         {"The resulting mapping would contain two mappings for body id 13."},
         {1},
         6},
        {"the first body in list order is named",
         include("mid.map", 0, -1) + include("mid.map", 1, -1),
         {"The resulting mapping would contain two mappings for body id 11."},
         {1},
         6},
        {"a body id out of range is named before a later clash",
         include("mid.map", 0, -1) + include("mid.map", -11, -1),
         {"The resulting body id -1 would be invalid."},
         {1},
         6},
        {"the largest body id", include("big.map", 1, -1), {}, {1, 1000000}, 12},
        {"a body id moved past the largest",
         include("big.map", 2, -1),
         {"The resulting body id 1000001 would be invalid."},
         {1},
         6},
        {"variables after an explicit offset", include("mid.map", 0, 100), {}, {1, 10, 11, 13}, 118},
        {"variables beyond the largest id",
         include("mid.map", 0, 2147483640),
         {"The resulting system variable id 2147483658 would be invalid."},
         {1},
         6},
        {"an explicit offset into the file's own variables",
         include("leaf.map", 20, 3),
         {"The resulting mapping would have overlapping system variable ids."},
         {1},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        KtGlobalStatus.clear();
        ASSERT_TRUE(WriteFile(top, std::string(kHead) + "6\n1\n" + Record(1, 0) + c.includes));
        KaMapping m;
        EXPECT_EQ(KaReadMappingFile(m, KtStr(top.c_str()), true), c.messages.empty());
        Texts expected;
        if (!c.messages.empty())
            expected = {"Unable to read file '" + top + "'.", "Unable to include sub-mapping."};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(Messages(), expected);
        EXPECT_EQ(ListedIds(m), c.bodies);
        // The eighteen variables of mid end at 6 + 18 = 24 behind the file's own, or at 100 + 18 =
        // 118 after an explicit offset. A refused merge keeps the file's own 6.
        EXPECT_EQ(m.numSysVars, c.numSysVars);
    }
}

TEST_F(KaMappingFileTest, SlidersNamedTwiceInALongList) {
    struct Case {
        const char* title;
        const char* open;  // SLIDERS entry start
        const char* between;
        const char* close;
    };
    // The two spellings of a SLIDERS entry must treat a repeated name alike, so the same 2000
    // sliders are put through both.
    const Case cases[] = {
        {"a block", "  SLIDERS {\n", "\n", "  }\n"},
        {"one line", "  SLIDERS:", " ", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string sliders;
        for (int i = 1; i <= 2000; ++i)
            sliders += "s" + std::to_string(i) + " " + std::to_string(i) + c.between;
        const std::string start =
            std::string(kHead) + "2001\n0\nBLEND_EFFECT_MAP {\n  SLIDER_GROUP: g\n" + c.open;
        KtGlobalStatus.clear();
        KaMapping m;
        std::istringstream whole(start + sliders + c.close + "}\n");
        ASSERT_TRUE(KaReadMappingBody(m, whole, false));
        ASSERT_EQ(m.sliderGroups.size(), 1u);
        EXPECT_EQ(m.sliderGroups[0].sliders.size(), 2000u);
        // The count line says 2001 but the sliders stop at 2000, and the highest id in use is what
        // is kept.
        EXPECT_EQ(m.numSysVars, 2000);

        KtGlobalStatus.clear();
        KaMapping twice;
        // s1999 comes back with variable 2001 instead of 1999, and s7 with the variable it already
        // had. The message has to name s1999, found far down a long list.
        std::istringstream in(start + sliders + "s1999 2001" + c.between + "s7 7" + c.between + c.close +
                              "}\n");
        EXPECT_FALSE(KaReadMappingBody(twice, in, false));
        EXPECT_EQ(Messages(), (Texts{"Unable to read file.", "Unable to blend effect map.",
                                     "Slider s1999 appears multiple times with different mappings."}));
    }
}

TEST_F(KaMappingFileTest, AFailedIncludeLeavesTheMappingAsTheFileMadeIt) {
    const std::string p = dir / "top.map", sub = dir / "sub.map";
    ASSERT_TRUE(WriteFile(sub, std::string(kHead) + "12\n2\n" + Record(1, 0) + Record(2, 6)));
    // The sub-mapping's body 2 lands on body 3 of the including file.
    ASSERT_TRUE(WriteFile(p, std::string(kHead) + "6\n1\n" + Record(3, 0) + "INCLUDE {\n  FILE_NAME: " + sub +
                                 "\n  BODY_ID_OFFSET: 1\n}\n"));
    KaMapping m;
    EXPECT_FALSE(KaReadMappingFile(m, KtStr(p.c_str()), true));
    EXPECT_EQ(Messages(), (Texts{"Unable to read file '" + p + "'.", "Unable to include sub-mapping.",
                                 "The resulting mapping would contain two mappings for body id 3."}));
    // Moved by 1, the bodies of sub become 2 and 3. Body 2 would fit, but it is not added when
    // body 3 clashes: the clash has to be found before anything is merged.
    EXPECT_EQ(ListedIds(m), std::vector<int>{3});
    EXPECT_EQ(m.numSysVars, 6);
    // The include record also stays, so the mapping still says what the file asked for.
    EXPECT_EQ(m.includes.count(), 1);
}

TEST_F(KaMappingFileTest, CompressedFilesReadAndWrite) {
    const std::string p = dir / "take.map.gz";
    KaMapping m;
    std::istringstream in(kExample);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));
    // The ".gz" at the end of the name is what asks for compression.
    ASSERT_TRUE(KaSaveGraphicMappingFile(m, p.c_str()));
    EXPECT_EQ(Messages(), Texts{});
    // Unpacking with the gzip program checks the bytes on disk without help from the mapping
    // reader.
    EXPECT_EQ(kttest::RunProgram({"gzip", "-dc", p}).out, kExample);
    KaMapping back;
    ASSERT_TRUE(KaReadMappingFile(back, KtStr(p.c_str()), false));
    EXPECT_TRUE(back == m);
}

// The reader stops at END, but a compressed file is judged whole: a file
// whose compressed tail is cut off past the END line fails.
TEST_F(KaMappingFileTest, ACompressedFileCutPastItsEndLineFails) {
    std::string text = std::string(kExample) + "END:\n";
    // The long tail puts the END line far ahead of the compressed file's last bytes, so that the
    // cut below falls behind everything the parser needs.
    for (int i = 0; i < 20000; ++i) text += "what follows the mapping " + std::to_string(i) + "\n";
    const std::string plain = dir / "take.map";
    ASSERT_TRUE(WriteFile(plain, text));
    // gzip replaces take.map with take.map.gz, so the reader finds the compressed file alone.
    ASSERT_EQ(kttest::RunProgram({"gzip", plain}).status, 0);
    const std::string p = plain + ".gz";
    KaMapping whole;
    EXPECT_TRUE(KaReadMappingFile(whole, KtStr(p.c_str()), false));
    EXPECT_EQ(Messages(), Texts{});

    const std::string bytes = ReadFile(p);
    // The last 40 bytes include gzip's closing checksum and length, so gunzip reports an error
    // although the mapping itself can still be unpacked. The reader must wait for its exit status
    // instead of being content with END.
    ASSERT_TRUE(WriteFile(p, bytes.substr(0, bytes.size() - 40)));
    KaMapping cut;
    EXPECT_FALSE(KaReadMappingFile(cut, KtStr(p.c_str()), false));
    EXPECT_EQ(Messages(),
              (Texts{"Unable to read file '" + p + "'.", "Unable to decompress file.",
                     "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + p + "'."}));
}

// ------------------------------------------------------------------ saving

TEST_F(KaMappingFileTest, SavingReplacesAFileOnlyWhenComplete) {
    KaMapping m;
    std::istringstream in(kExample);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));

    const std::string p = dir / "out.map";
    // The unusual mode 0640 is there to be found again: a save that puts a new file in place of
    // the old one has to carry the permissions over.
    ASSERT_TRUE(WriteFile(p, "the user's old mapping\n", 0640));
    ASSERT_TRUE(KaSaveGraphicMappingFile(m, p.c_str()));
    EXPECT_EQ(ReadFile(p), kExample);
    struct stat info;
    ASSERT_EQ(stat(p.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Through a link the file is replaced and the link stays.
    const std::string link = dir / "link.map";
    ASSERT_EQ(symlink(p.c_str(), link.c_str()), 0);
    // The changed count makes the second save differ from the first, so the check through the link
    // cannot pass on the old contents.
    m.numSysVars = 7;
    ASSERT_TRUE(KaSaveGraphicMappingFile(m, link.c_str()));
    struct stat linkInfo;
    // lstat looks at the link itself, where stat would follow it and report the file behind it.
    ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    // The first 32 characters reach to the end of the count line: 25 for the id line, 5 for the
    // version and 2 for "7".
    EXPECT_EQ(ReadFile(p).substr(0, 32), "Kel Graphic Mapping File\nv1.0\n7\n");
    EXPECT_EQ(Messages(), Texts{});
}

TEST_F(KaMappingFileTest, AFolderThatTakesNoNewFileRefusesTheSave) {
    KaMapping m;
    std::istringstream in(kExample);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));
    // The file may be written but its folder takes no new file: writing in
    // place could leave it cut short, so the save is refused instead.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string p = folder + "/take.map";
    ASSERT_TRUE(WriteFile(p, "the user's mapping\n"));
    // The file is open to writing by everybody, while the folder's 0755 lets its owner alone
    // create files in it. So the folder is what stops the save, not the file.
    ASSERT_EQ(chmod(p.c_str(), 0666), 0);
    // The save is tried in a child without privileges, because root may create files whatever the
    // folder's mode says.
    const kttest::ChildResult child = kttest::RunInChild(
        [&] {
            KtGlobalStatus.clear();
            const bool saved = KaSaveGraphicMappingFile(m, p.c_str());
            std::vector<std::string> texts = Messages();
            texts.push_back(saved ? "saved" : "refused");
            return kttest::Joined(texts);
        },
        true);
    if (child.skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(child.output, kttest::Joined({"Unable to write '" + p + "'.",
                                            "Unable to create a temporary file in folder \"" + folder +
                                                "\"; \"" + p + "\" is left as it was.",
                                            "Permission denied", "refused"}));
    // The old bytes are intact, as the message promised.
    EXPECT_EQ(ReadFile(p), "the user's mapping\n");
}

TEST_F(KaMappingFileTest, WriteFailuresAreReported) {
    KaMapping m;
    std::istringstream in(kExample);
    ASSERT_TRUE(KaReadMappingBody(m, in, false));

    // Linux offers /dev/full as a device that opens normally and fails writes for lack of space,
    // which brings the system's reason into the second message.
    EXPECT_FALSE(KaSaveGraphicMappingFile(m, "/dev/full"));
    EXPECT_EQ(Messages(), (Texts{"Unable to write '/dev/full'.", "No space left on device"}));

    kttest::TempDir bin;
    ASSERT_TRUE(kttest::WriteScript(bin / "gzip", "cat > /dev/null\nexit 3\n"));
    // From here to the end of the test, gzip is looked up in the folder of the script.
    kttest::PathGuard path(bin.path(), false);
    struct Case {
        const char* name;
        bool existing;
    };
    for (const Case& c : {Case{"a new file", false}, Case{"an existing file", true}}) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        const std::string p = dir / (std::string(c.existing ? "old" : "new") + ".map.gz");
        if (c.existing) {
            ASSERT_TRUE(WriteFile(p, "old bytes"));
        }
        EXPECT_FALSE(KaSaveGraphicMappingFile(m, p.c_str()));
        EXPECT_EQ(Messages(),
                  (Texts{"Unable to write '" + p + "'.", "Unable to compress file.",
                         "Command 'gzip' failed with exit status 3 while compressing\n'" + p + "'."}));
        // A failed save must neither create the new file nor touch the one that was there.
        EXPECT_EQ(kttest::FileExists(p), c.existing);
        if (c.existing) {
            EXPECT_EQ(ReadFile(p), "old bytes");
        }
    }
    // Nothing but the file itself was left in the folder.
    EXPECT_EQ(kttest::RunProgram({"ls", dir.path()}).out, "old.map.gz\n");

    KtGlobalStatus.clear();
    const std::string unwritable = dir / "no/such.map";
    EXPECT_FALSE(KaSaveGraphicMappingFile(m, unwritable.c_str()));
    // Just the newest message is compared here; the folder "no" does not exist, so no file can be
    // made in it.
    EXPECT_EQ(Messages().front(), "File \"" + unwritable + "\" is unwritable.");
}

}  // namespace
