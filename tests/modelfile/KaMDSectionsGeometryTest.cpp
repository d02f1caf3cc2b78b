// Covers modelfile/KaMDSectionsGeometry: the GEOMETRY and MATERIAL_GROUP
// readers and writers and their table rows.
#include "modelfile/KaMDSectionsGeometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "toolkit/core/KtSStream.h"

namespace {

using kttest::Lines;
using kttest::Show;
using Texts = std::vector<std::string>;

// The messages oldest first, warnings marked "W ".
Texts Chain() {
    Texts out;
    // The chain is linked from newest to oldest, so each message is inserted at the front to turn
    // the order round.
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older())
        out.insert(out.begin(), (m->isWarning() ? "W " : "") + Show(m->text()));
    return out;
}

// Model data with the materials skin and bone.
void AddMaterials(KaModelData& data) {
    // Groups may name only materials the data holds, unless materials are marked external, so
    // tests add these two before reading a section that uses them.
    data.addMaterial(kttest::Material("skin"));
    data.addMaterial(kttest::Material("bone"));
}

bool ReadSection(KaModelData& data, const std::string& text) {
    // The text is the inside of a GEOMETRY block. The context is a default one, so the lookup that
    // a test further down supplies is not set here.
    KtISStream in(text.c_str());
    return KaMDReadGeometrySection(data, in, KaMDSectionContext());
}

// A GEOMETRY block of body arm with one group of material skin holding
// `entry`.
std::string ArmWith(const std::string& entry) {
    // The eight numbers make four texture coordinates, so valid texture indices run from 1 to 4.
    // The entry is placed straight before the closing brace and has to bring its own line break.
    return "BODY: arm\nVERTICES: arm_vertices\nTEXTURE_COORDINATES {\n0 0 1 0\n1 1 0 1\n}\n"
           "MATERIAL_GROUP {\nMATERIAL: skin\n" +
           entry + "}\n";
}

using GeometryRead = kttest::StatusTest;

// Each level adds its message after the one below it: the index, the list, the group, then the
// geometry. Where the geometry's name is not yet known, or was refused, the last message leaves it
// out.
TEST_F(GeometryRead, BadSectionsGiveTheirWholeChain) {
    // The outer messages that many rows share; a row spells out only what is particular to it.
    const char* polygonFailed = "Unable to read vertex indices for POLYGON section.";
    const char* texturedFailed = "Unable to read vertex indices for TEXTURED_POLYGONS section.";
    const char* group = "Unable to read MATERIAL_GROUP section \"skin\".";
    const char* arm = "Unable to read GEOMETRY section \"arm\".";
    struct Case {
        const char* name;
        std::string text;
        Texts chain;
    } cases[] = {
        {"index zero",
         ArmWith("POLYGONS {\n0 1 2\n}\n"),
         {"Indices must be greater than zero.", polygonFailed, group, arm}},
        {"a letter",
         ArmWith("POLYGONS {\n1 2 x\n}\n"),
         {"Unable to read vertex index.", polygonFailed, group, arm}},
        {"a fraction",
         ArmWith("POLYGONS {\n1 2.5 3\n}\n"),
         {"Unable to read vertex index.", polygonFailed, group, arm}},
        {"strip below one",
         ArmWith("TRIANGLE_STRIPS {\n1 -2 3\n}\n"),
         {"Indices must be greater than zero.", "Unable to read vertex indices for TRIANGLE_STRIPS section.",
          group, arm}},
        {"lines letter",
         ArmWith("LINES {\n1 a\n}\n"),
         {"Unable to read vertex index.", "Unable to read vertex indices for LINES section.", group, arm}},
        {"no delimiter",
         ArmWith("TEXTURED_POLYGONS {\n1/1 2\n}\n"),
         {"Unable to read delimiter.", texturedFailed, group, arm}},
        {"no texture index",
         ArmWith("TEXTURED_POLYGONS {\n1/1 2/\n}\n"),
         {"Unable to read texture coordinate index.", texturedFailed, group, arm}},
        {"textured zero",
         ArmWith("TEXTURED_POLYGONS {\n0/1 2/2 3/3\n}\n"),
         {"Indices must be greater than zero.", texturedFailed, group, arm}},
        {"textured strip letter",
         ArmWith("TEXTURED_TRIANGLE_STRIPS {\n1/1 x/2 3/3\n}\n"),
         {"Unable to read vertex index.",
          "Unable to read vertex indices for TEXTURED_TRIANGLE_STRIPS section.", group, arm}},
        {"texture coordinate 5 of 4",
         ArmWith("TEXTURED_POLYGONS {\n1/1 2/2 3/5\n}\n"),
         {"Invalid texture coordinate index.", arm}},
        {"texture coordinate 0",
         ArmWith("TEXTURED_TRIANGLE_STRIPS {\n1/1 2/0 3/3\n}\n"),
         {"Invalid texture coordinate index.", arm}},
        {"undefined material",
         "BODY: arm\nMATERIAL_GROUP {\nMATERIAL: hair\n}\n",
         {"Non-existant material 'hair' specified in MATERIAL_GROUP section.",
          "Unable to read MATERIAL_GROUP section \"hair\".", arm}},
        {"material with a blank",
         "BODY: arm\nMATERIAL_GROUP {\nMATERIAL: s kin\n}\n",
         {"Material names cannot contain spaces.", "Invalid value for MATERIAL in MATERIAL_GROUP section.",
          "Unable to read MATERIAL_GROUP section.", arm}},
        {"seven bone numbers",
         ArmWith("BONES {\n0 0 0 1 1 1 2\n}\n"),
         {"Error reading Y coordinate.", "Unable to read BONE coordinates.", group, arm}},
        {"line_width in lower case",
         ArmWith("line_width: 2\n"),
         {"Unrecognized key word \"line_width\".", group, arm}},
        {"line width not a number",
         ArmWith("LINE_WIDTH: thick\n"),
         {"Invalid integer value.", "Unable to read LINE_WIDTH.", group, arm}},
        {"odd texture coordinates",
         "BODY: arm\nTEXTURE_COORDINATES {\n0 0 1\n}\n",
         {"Error reading texture coordinate.", arm}},
        {"body with a blank",
         "BODY: left arm\n",
         {"Body names cannot contain spaces.", "Invalid value for BODY.",
          "Unable to read GEOMETRY section."}},
        {"vertices block", "BODY: arm\nVERTICES {\n}\n", {"Invalid value for VERTICES.", arm}},
        {"unknown key",
         "COLOR: red\n",
         {"Unrecognized key word \"COLOR\".", "Unable to read GEOMETRY section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        AddMaterials(data);
        EXPECT_FALSE(ReadSection(data, c.text));
        EXPECT_EQ(Chain(), c.chain);
        // A section that fails adds nothing to the data, however much of it had been read by then.
        EXPECT_EQ(data.geometry.count(), 0);
    }
}

// Cleaning only warns; the section still reads. Repeated neighbours are removed in all the list
// kinds shown, and in polygons and lines a last index equal to the first goes too. What is left
// may then be too short and be dropped with a second warning.
TEST_F(GeometryRead, IndexLinesAreCleanedWithWarnings) {
    const char* dup = "W Duplicate vertex in polygon removed.";
    struct Case {
        const char* name;
        std::string entry;
        // The group as the support code prints it, less its two leading blanks. A dash stands for
        // a kind without primitives, and each bracket is one primitive.
        std::string group;
        Texts warnings;
    } cases[] = {
        {"repeats and a closing index",
         "POLYGONS {\n1 2 2 3 1\n}\n",
         "group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
         {dup, dup}},
        {"degenerate",
         "POLYGONS {\n4 4\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly - tstrip - line -",
         {dup, "W Degenerate polygon removed."}},
        {"closed line",
         "LINES {\n5 6 5\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly - tstrip - line [5 6]",
         {"W Duplicate vertex in line removed."}},
        {"a line of one index",
         "LINES {\n7\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly - tstrip - line -",
         {"W Degenerate line removed."}},
        {"a line of one repeated index",
         "LINES {\n5 5\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly - tstrip - line -",
         {"W Duplicate vertex in line removed.", "W Degenerate line removed."}},
        {"strips stay open",
         "TRIANGLE_STRIPS {\n1 2 3 1\n}\n",
         "group skin width 1 bones 0 poly - strip [1 2 3 1] tpoly - tstrip - line -",
         {}},
        // Files of strips whose first corners were one number read as they
        // always have.
        {"a strip's repeated neighbour",
         "TRIANGLE_STRIPS {\n1 1 2 3 4\n}\n",
         "group skin width 1 bones 0 poly - strip [1 2 3 4] tpoly - tstrip - line -",
         {"W Duplicate vertex in triangle strip removed."}},
        {"delimiters of any kind",
         "TEXTURED_POLYGONS {\n1/1 2/2 3/3\n1 / 1 2,2 3/3\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly [1/1 2/2 3/3][1/1 2/2 3/3] tstrip - line -",
         {}},
        {"textured repeats compare vertices",
         "TEXTURED_POLYGONS {\n1/1 2/2 2/3 3/3 1/4\n}\n",
         "group skin width 1 bones 0 poly - strip - tpoly [1/1 2/2 3/3] tstrip - line -",
         {"W Duplicate vertex in textured polygon removed.",
          "W Duplicate vertex in textured polygon removed."}},
        {"entries append, blank lines skipped",
         "POLYGONS {\n1 2 3\n}\nPOLYGONS {\n\n  4 5 6  \n}\n",
         "group skin width 1 bones 0 poly [1 2 3][4 5 6] strip - tpoly - tstrip - line -",
         {}},
        {"every blank between indices",
         "POLYGONS {\n\t7\v8\f9\r\n \n10 11 12\n}\n",
         "group skin width 1 bones 0 poly [7 8 9][10 11 12] strip - tpoly - tstrip - line -",
         {}},
        {"an index of ten digits and one with a sign",
         "POLYGONS {\n0000000001 +2 3\n}\n",
         "group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
         {}},
        {"line width 0",
         "LINE_WIDTH: 0\n",
         "group skin width 1 bones 0 poly - strip - tpoly - tstrip - line -",
         {}},
        {"line width 4",
         "LINE_WIDTH: 4\n",
         "group skin width 4 bones 0 poly - strip - tpoly - tstrip - line -",
         {}},
        {"two bones",
         "BONES {\n0 0 0 1 1 1\n2 2 2 3 3 3\n}\n",
         "group skin width 1 bones 2 poly - strip - tpoly - tstrip - line -",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        AddMaterials(data);
        // An ASSERT, as the checks after it look into the geometry that only a successful read
        // leaves.
        ASSERT_TRUE(ReadSection(data, ArmWith(c.entry)));
        EXPECT_EQ(Chain(), c.warnings);
        ASSERT_EQ(data.geometry.count(), 1);
        // The first line is the same for every row, since it comes from the text that ArmWith puts
        // around the entry.
        EXPECT_EQ(Lines(*data.geometry[0]), (Texts{"geometry arm set arm_vertices tc 4", "  " + c.group}));
    }
}

// A list of many lines, which is sized ahead from its first lines, keeps
// exactly the primitives read, also those before an error, whether its
// text lies in one buffer or comes a few characters at a time. The lines
// grow longer as they go, so the first ones promise more than there are.
TEST_F(GeometryRead, ALargeListKeepsExactlyWhatWasRead) {
    // Line k holds k, 1000k+1 and 1000k+2, so no index repeats and cleaning removes nothing. The
    // first line, "1 1001 1002", takes 12 characters with its break and the last, "3000 3000001
    // 3000002", takes 21; a size guessed from the early lines is therefore too high.
    std::string text;
    for (int k = 1; k <= 3000; ++k)
        text += std::to_string(k) + " " + std::to_string(k * 1000 + 1) + " " + std::to_string(k * 1000 + 2) +
                "\n";
    // The second tail fails on its first line. Neither the 4 and 5 read before the letter nor the
    // sound line after it may end up in the list, so the counts below are the same for both tails.
    for (const char* tail : {"", "4 5 x\n6 7 8\n"}) {
        SCOPED_TRACE(tail);
        kttest::ReadInOneBufferAndInPieces(text + tail, [&](std::istream& in) {
            // The callback runs once for each way of feeding the text, so the chain is cleared
            // inside it and not in the loop around it.
            KtGlobalStatus.clear();
            KaMDPrimitiveList<int> list;
            KaReadMDIndexList(in, list, true, false, KtStr("polygon"));
            EXPECT_EQ(Chain(), *tail ? Texts{"Unable to read vertex index."} : Texts{});
            ASSERT_EQ(list.primitiveCount(), 3000);
            ASSERT_EQ(list.indices.count(), 9000);
            // The starts have one more entry than there are primitives, the last being the total
            // number of indices. With 3 indices each, primitive 2999 begins at 8997 and ends at
            // 9000.
            EXPECT_EQ(list.starts[3000], 9000u);
            const KaMDIndexSpan<int> last = list.span(2999);
            ASSERT_EQ(last.count, 3);
            EXPECT_EQ(last.first[0], 3000);
            EXPECT_EQ(last.first[2], 3000002);
            EXPECT_EQ(list.span(0).first[1], 1001);
        });
    }
}

// With the parse's lookup a group names only a material held, as without.
TEST_F(GeometryRead, TheParsesLookupKnowsTheMaterialsOfTheData) {
    KaModelData data;
    AddMaterials(data);
    // Made after the materials were added. The context keeps only its address, so the lookup has
    // to live as long as the context is used.
    KaMDMaterialLookup lookup(data.materials);
    KaMDSectionContext context;
    context.materials = &lookup;
    const struct {
        const char* material;
        bool read;
    } cases[] = {{"skin", true}, {"bone", true}, {"Skin", false}, {"hair", false}};
    // Names match by exact case: "Skin" is refused although skin is held, and with the same
    // messages as a name that is quite unknown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        KtGlobalStatus.clear();
        const std::string text =
            "BODY: arm\nMATERIAL_GROUP {\nMATERIAL: " + std::string(c.material) + "\n}\n";
        KtISStream in(text.c_str());
        EXPECT_EQ(KaMDReadGeometrySection(data, in, context), c.read);
        if (!c.read) {
            EXPECT_EQ(Chain(),
                      (Texts{"Non-existant material '" + std::string(c.material) +
                                 "' specified in MATERIAL_GROUP section.",
                             "Unable to read MATERIAL_GROUP section \"" + std::string(c.material) + "\".",
                             "Unable to read GEOMETRY section \"arm\"."}));
        }
    }
    // The rows share one data object, so the two that read leave a geometry each and the two
    // refused leave none.
    EXPECT_EQ(data.geometry.count(), 2);
}

// With materials marked external the check against the data's own list is skipped, so hair is
// accepted though no material was added. VERTICES was not given either, and shows as null and not
// as an empty name.
TEST_F(GeometryRead, MaterialsExternalLetAGroupNameAnyMaterial) {
    KaModelData data;
    data.materialsExternal = true;
    ASSERT_TRUE(ReadSection(data, "BODY: arm\nMATERIAL_GROUP {\nMATERIAL: hair\n}"));
    EXPECT_EQ(Lines(*data.geometry[0]),
              (Texts{"geometry arm set <null> tc 0",
                     "  group hair width 1 bones 0 poly - strip - tpoly - tstrip - line -"}));
    // The last group ends the text without a line break and still counts.
    EXPECT_EQ(Chain(), Texts{});
}

// The group uses indices 1 to 3 before any coordinate is known. Judging the range while the group
// is read would refuse this text, so that check has to wait for the end of the section.
TEST_F(GeometryRead, TextureCoordinatesMayFollowTheGroupsThatUseThem) {
    KaModelData data;
    AddMaterials(data);
    ASSERT_TRUE(
        ReadSection(data,
                    "BODY: arm\nMATERIAL_GROUP {\nMATERIAL: skin\nTEXTURED_POLYGONS {\n1/1 2/2 3/3\n}\n}\n"
                    "TEXTURE_COORDINATES {\n0 0\n0.5 0.25\n1 1\n}\n"));
    const KaMDGeometry& g = *data.geometry[0];
    ASSERT_EQ(g.textureCoordinates.count(), 3);
    EXPECT_EQ(g.textureCoordinates[1].u, 0.5f);
    EXPECT_EQ(g.textureCoordinates[1].v, 0.25f);
}

// A geometry that uses every kind, written and read back.
KaMDGeometry FullGeometry() {
    // The model data is local, so the geometry is returned as a copy. The entries come in a
    // different order from the one the writer uses, and the width is 3, so the tests can see the
    // writer's order and what it leaves out.
    KaModelData data;
    AddMaterials(data);
    // An EXPECT, because a failing ASSERT returns without a value and would not compile in a
    // function that returns a geometry.
    EXPECT_TRUE(
        ReadSection(data,
                    "BODY: arm\nVERTICES: arm_vertices\nTEXTURE_COORDINATES {\n0.1 0.2 0.3 "
                    "0.4\n}\nMATERIAL_GROUP {\nMATERIAL: skin\nBONES {\n0.5 1 -2 3e-05 4 5\n}\n"
                    "LINES {\n7 8\n}\nTRIANGLE_STRIPS {\n1 2 3 4\n}\nPOLYGONS {\n1 2 3\n}\n"
                    "TEXTURED_TRIANGLE_STRIPS {\n1/1 2/2 3/1\n}\nTEXTURED_POLYGONS {\n4/2 5/1 6/2\n}\n"
                    "LINE_WIDTH: 3\n}\nMATERIAL_GROUP {\nMATERIAL: bone\nBONES {\n1 2 3 4 5 6\n}\n}\n"));
    return *data.geometry[0];
}

const char kFullText[] =
    "GEOMETRY {\n"
    "  BODY: arm\n"
    "  VERTICES: arm_vertices\n"
    "  TEXTURE_COORDINATES {\n"
    "    0.100000001 0.200000003\n"
    "    0.300000012 0.400000006\n"
    "  }\n"
    "  MATERIAL_GROUP {\n"
    "    MATERIAL: skin\n"
    "    BONES {\n"
    "      0.5 1 -2 2.99999992e-05 4 5\n"
    "    }\n"
    "    POLYGONS {\n"
    "      1 2 3\n"
    "    }\n"
    "    TEXTURED_POLYGONS {\n"
    "      4/2 5/1 6/2\n"
    "    }\n"
    "    TRIANGLE_STRIPS {\n"
    "      1 2 3 4\n"
    "    }\n"
    "    TEXTURED_TRIANGLE_STRIPS {\n"
    "      1/1 2/2 3/1\n"
    "    }\n"
    "    LINES {\n"
    "      7 8\n"
    "    }\n"
    "  }\n"
    "  MATERIAL_GROUP {\n"
    "    MATERIAL: bone\n"
    "    BONES {\n"
    "      1 2 3 4 5 6\n"
    "    }\n"
    "  }\n"
    "}\n";

TEST_F(GeometryRead, WrittenInKindOrderWithoutLineWidthAndReadBackAlike) {
    const KaMDGeometry g = FullGeometry();
    std::ostringstream out;
    // The last argument asks for the BONES blocks.
    KaWriteMDGeometry(g, out, true);
    EXPECT_EQ(out.str(), kFullText);
    // Read back: the same record, written to the same bytes.
    const std::string block = out.str().substr(std::string("GEOMETRY {\n").size(),
                                               out.str().size() - std::string("GEOMETRY {\n}\n").size());
    KaModelData again;
    AddMaterials(again);
    ASSERT_TRUE(ReadSection(again, block));
    // LINE_WIDTH is not written, so the width reads back as 1.
    const Texts expected{
        "geometry arm set arm_vertices tc 2",
        "  group skin width 1 bones 1 poly [1 2 3] strip [1 2 3 4] tpoly [4/2 5/1 6/2] tstrip "
        "[1/1 2/2 3/1] line [7 8]",
        "  group bone width 1 bones 1 poly - strip - tpoly - tstrip - line -"};
    // The first 20 characters of the line reach just to the width, which shows that the source did
    // hold 3 and that the 1 read back comes from the missing LINE_WIDTH.
    EXPECT_EQ(Lines(g)[1].substr(0, 20), "  group skin width 3");
    EXPECT_EQ(Lines(*again.geometry[0]), expected);
    std::ostringstream second;
    KaWriteMDGeometry(*again.geometry[0], second, true);
    // Equal bytes the second time mean that the written digits lose nothing, whereas the printed
    // lines compared above show only the number of bones.
    EXPECT_EQ(second.str(), kFullText);
    EXPECT_EQ(Chain(), Texts{});
}

// The bone group holds nothing but bones, so without them it disappears whole and leaves no empty
// block. The skin group loses only its BONES block.
TEST_F(GeometryRead, WithoutBonesGroupsWithoutPrimitivesAreSkipped) {
    std::ostringstream out;
    KaWriteMDGeometry(FullGeometry(), out, false);
    // The expected text is cut from the full one. If that changes, the pieces searched for here
    // must change with it: find would return npos, and replace throws on that position.
    std::string expected = kFullText;
    expected.replace(expected.find("    BONES {\n      0.5"),
                     std::string("    BONES {\n      0.5 1 -2 2.99999992e-05 4 5\n    }\n").size(), "");
    expected.replace(
        expected.find("  MATERIAL_GROUP {\n    MATERIAL: bone"),
        std::string("  MATERIAL_GROUP {\n    MATERIAL: bone\n    BONES {\n      1 2 3 4 5 6\n    }\n  }\n")
            .size(),
        "");
    EXPECT_EQ(out.str(), expected);
}

// Every name is judged before anything is written; the bone group, not
// written without bones, is not judged then.
TEST_F(GeometryRead, TheWriterRefusesANameThatWouldNotReadBackBeforeWritingAnything) {
    // Walks the list to its end and keeps the last pointer. It needs at least one group, as it
    // dereferences the result; the full geometry has two, and bone is the last.
    const auto lastGroup = [](KaMDGeometry& g) -> KaMDMaterialGroup& {
        KaMDMaterialGroup* last = nullptr;
        for (KtListIterator<KaMDMaterialGroup*> it(g.materialGroups); !it.atEnd(); it.next())
            last = *it.data();
        return *last;
    };
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the rows capture nothing.
        void (*change)(KaMDGeometry&, KaMDMaterialGroup&);
        bool writeBones;
        const char* message;  // null: written
    };
    // The bad name in the last group shows that the judging goes through all groups first, for
    // BODY and the skin group would otherwise be out already. A carriage return at the end of a
    // name would be trimmed as a blank on reading. The last two rows make the same change and
    // differ only in whether bones are written.
    const Case cases[] = {
        {"body with a line break", [](KaMDGeometry& g, KaMDMaterialGroup&) { g.bodyName = "ar\nm"; }, true,
         "GEOMETRY \"ar\nm\" cannot be written: its BODY would not read back as it is."},
        {"vertex set opening a block",
         [](KaMDGeometry& g, KaMDMaterialGroup&) { g.verticesName = "arm_vertices {"; }, true,
         "GEOMETRY \"arm\" cannot be written: its VERTICES would not read back as it is."},
        {"bone group's material with a carriage return",
         [](KaMDGeometry&, KaMDMaterialGroup& bone) { bone.materialName = "bone\r"; }, true,
         "A MATERIAL_GROUP of GEOMETRY \"arm\" cannot be written: its MATERIAL would not read back as it "
         "is."},
        {"bone group left out", [](KaMDGeometry&, KaMDMaterialGroup& bone) { bone.materialName = "bone\r"; },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // A fresh copy for each row, so that one row's change does not reach the next.
        KaMDGeometry g = FullGeometry();
        c.change(g, lastGroup(g));
        std::ostringstream out;
        KaWriteMDGeometry(g, out, c.writeBones);
        if (c.message) {
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(Chain(), Texts{c.message});
        } else {
            EXPECT_EQ(out.str().substr(0, std::string("GEOMETRY {\n  BODY: arm\n").size()),
                      "GEOMETRY {\n  BODY: arm\n");
            EXPECT_EQ(Chain(), Texts{});
        }
    }
}

// External bodies mean that bones are left out. The leg has a single group with one bone and no
// primitives, so nothing of it remains to write and its block is missing altogether, while the arm
// is still written for its primitives.
TEST_F(GeometryRead, TheRowWriterLeavesOutBodylessGeometryWhenBodiesAreExternal) {
    KaModelData data;
    data.bodiesExternal = true;
    data.addGeometry(FullGeometry());
    KaMDGeometry bones;
    bones.bodyName = "leg";
    KaMDMaterialGroup group;
    group.materialName = "bone";
    // One bone, so that the group is not simply empty and would have had something to write with
    // bones.
    group.bones.setSize(1);
    bones.addMaterialGroup(group);
    data.addGeometry(bones);
    std::ostringstream out;
    ASSERT_TRUE(KaMDWriteGeometrySections(data, out, nullptr));
    EXPECT_EQ(out.str().find("leg"), std::string::npos);
    EXPECT_EQ(out.str().find("BONES"), std::string::npos);
    EXPECT_NE(out.str().find("BODY: arm"), std::string::npos);
}

// A name that was not given has no line at all in the output. An empty "BODY:" line could read
// back as an empty name, which is not the same as none.
TEST_F(GeometryRead, NamesNotGivenAreNotWrittenAndReadBackAlike) {
    KaModelData data;
    AddMaterials(data);
    ASSERT_TRUE(ReadSection(data, "MATERIAL_GROUP {\nPOLYGONS {\n1 2 3\n}\n}\n"));
    std::ostringstream out;
    KaWriteMDGeometry(*data.geometry[0], out, true);
    EXPECT_EQ(out.str(), "GEOMETRY {\n  MATERIAL_GROUP {\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n");
    KaModelData again;
    AddMaterials(again);
    // Cuts out the inside of the block: 11 characters for the opening line with its break, and 2
    // more at the end for the closing brace and its break, 13 in all.
    ASSERT_TRUE(ReadSection(again, out.str().substr(11, out.str().size() - 13)));
    EXPECT_EQ(Lines(*again.geometry[0]), Lines(*data.geometry[0]));
}

// The geometry writer reports the stream first and the row writer then names the section and
// returns false, so the caller learns of the failure both ways.
TEST_F(GeometryRead, AFailedStreamIsReported) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    KaModelData data;
    data.addGeometry(FullGeometry());
    EXPECT_FALSE(KaMDWriteGeometrySections(data, out, nullptr));
    EXPECT_EQ(Chain(), (Texts{"Unable to write file.", "Unable to write GEOMETRY section."}));
}

// This suite uses plain TEST and so has a name of its own, as googletest does not allow TEST and
// TEST_F in one suite. Nothing clears the message chain here, and neither test looks at it.
TEST(KaMDSectionsGeometry, LongIndexLinesAreWrittenWhole) {
    // Strips far longer than the writer formats at once, plain and
    // textured, and a line of one index.
    struct Case {
        const char* name;
        int count;
    } cases[] = {{"one", 1}, {"a run", 1024}, {"a run and one", 1025}, {"many runs", 5000}};
    for (const Case& c : cases) {
        KaMDMaterialGroup group;
        group.materialName = "skin";
        std::vector<int> plain;
        std::vector<KaMDTVertexIndex> textured;
        std::string plainLine = "      ", texturedLine = "      ";
        for (int i = 0; i < c.count; ++i) {
            plain.push_back(i * 37 + 1);
            KaMDTVertexIndex t;
            // Vertices count down from 2000000000, which fits an int, so the numbers are about as
            // wide as they can get while the texture indices grow from one digit to four.
            t.vertex = 2000000000 - i;
            t.textureCoordinate = i + 1;
            textured.push_back(t);
            // The separator goes before every index but the first, so the expected lines have no
            // blank at their end.
            const std::string sep = i ? " " : "";
            plainLine += sep + std::to_string(plain.back());
            texturedLine += sep + std::to_string(t.vertex) + "/" + std::to_string(t.textureCoordinate);
        }
        // Each call adds the whole array as a single strip, which the writer has to put on one
        // line whatever its length.
        group.triangleStrips.append(plain.data(), c.count);
        group.texturedTriangleStrips.append(textured.data(), c.count);
        std::ostringstream out;
        KaWriteMDMaterialGroup(group, out, false, nullptr);
        EXPECT_EQ(out.str(), "  MATERIAL_GROUP {\n    MATERIAL: skin\n    TRIANGLE_STRIPS {\n" + plainLine +
                                 "\n    }\n    TEXTURED_TRIANGLE_STRIPS {\n" + texturedLine +
                                 "\n    }\n  }\n")
            << c.name;
    }
}

// Neither writer adds a blank at either end or a line break; the bar placed between the two calls
// would show it if the first one did.
TEST(KaMDSectionsGeometry, IndexWriters) {
    const int plain[] = {3, 10, 200};
    KaMDTVertexIndex textured[2];
    textured[0].vertex = 1;
    textured[0].textureCoordinate = 4;
    textured[1].vertex = 12;
    textured[1].textureCoordinate = 7;
    std::ostringstream out;
    KaWriteMDIndices(plain, 3, out);
    out << '|';
    KaWriteMDTexturedIndices(textured, 2, out);
    EXPECT_EQ(out.str(), "3 10 200|1/4 12/7");
}

// Written on its own, the group is named in the message by its material. Inside a geometry the
// same fault is reported as a group of that geometry, since the group has no other name to go by.
TEST_F(GeometryRead, AMaterialGroupAloneRefusesANameThatWouldNotReadBack) {
    KaMDMaterialGroup group;
    group.materialName = "skin\r";
    std::ostringstream out;
    KaWriteMDMaterialGroup(group, out, true);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(
        Chain(),
        Texts{"MATERIAL_GROUP \"skin\r\" cannot be written: its MATERIAL would not read back as it is."});
}

}  // namespace
