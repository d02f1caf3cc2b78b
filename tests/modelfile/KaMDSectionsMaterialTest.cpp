// Covers modelfile/KaMDSectionsMaterial: the MATERIAL and TEXTURE readers
// and writers and their table rows.
#include "modelfile/KaMDSectionsMaterial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"
#include "toolkit/core/KtSStream.h"

namespace {

using kttest::Show;
using Texts = std::vector<std::string>;

// Messages come back oldest first, so the innermost failure leads and the enclosing section's
// message ends the list. The tests compare the whole list, which makes an extra, absent or
// reordered message a failure too.
Texts Chain() { return kttest::MessagesOldestFirst(); }

// The text is the inside of a MATERIAL section, without its opening line and closing brace. The
// context is new for each call and gets no lookup, so duplicate names are found from the model
// alone. A null baseDir leaves relative image names as written.
bool ReadSection(KaModelData& data, const std::string& text, const char* baseDir = nullptr) {
    KtISStream in(text.c_str());
    KaMDSectionContext context;
    context.baseDir = baseDir;
    return KaMDReadMaterialSection(data, in, context);
}

// The closing brace follows the argument directly, so the argument must end in a line break.
// "NAME: a.jpg\n" becomes a material named skin whose TEXTURE block holds that one entry.
std::string SkinWithTexture(const std::string& texture) {
    return "NAME: skin\nTEXTURE {\n" + texture + "}\n";
}

using MaterialRead = kttest::StatusTest;

// Each level adds its own message on the way out. For "EMISSION: 1 2" the third number finds
// nothing ("No value given."), the vector names the Z component, the entry names EMISSION, and the
// section closes the chain. An error inside TEXTURE puts the TEXTURE message before the MATERIAL
// one.
TEST_F(MaterialRead, BadSectionsGiveTheirWholeChain) {
    const char* texture = "Unable to read TEXTURE section.";
    const char* material = "Unable to read MATERIAL section.";
    struct Case {
        const char* name;
        std::string text;
        Texts chain;
    } cases[] = {
        {"type sphere",
         SkinWithTexture("NAME: skin.jpg\nTYPE: SPHERE\n"),
         {"Invalid value for TYPE in TEXTURE section.", texture, material}},
        // The unknown TYPE reads on, so a later UNIT sees the failed
        // section too.
        {"type sphere then unit",
         SkinWithTexture("NAME: skin.jpg\nTYPE: SPHERE\nUNIT: two\n"),
         {"Invalid value for TYPE in TEXTURE section.", "Invalid integer value.",
          "Unable to read value for UNIT in TEXTURE section.", texture, material}},
        {"emission of two numbers",
         "NAME: skin\nEMISSION: 1 2\n",
         {"No value given.", "Invalid Z component", "Unable to read value for EMISSION.", material}},
        {"diffuse not a number",
         "NAME: skin\nDIFFUSE: 1 red 2\n",
         {"Invalid floating point value.", "Invalid Y component", "Unable to read value for DIFFUSE.",
          material}},
        {"shininess empty",
         "NAME: skin\nSHININESS:\n",
         {"No value given.", "Unable to read value for SHININESS.", material}},
        {"alpha not a number",
         "NAME: skin\nALPHA: opaque\n",
         {"Invalid floating point value.", "Unable to read value for ALPHA.", material}},
        {"name with a blank",
         "NAME: soft skin\n",
         {"Material names cannot contain spaces.", "Invalid value for NAME in MATERIAL section.", material}},
        {"name block", "NAME {\n}\n", {"Invalid value for NAME in MATERIAL section.", material}},
        {"no name", "ALPHA: 1\n", {"No NAME specified in MATERIAL section.", material}},
        {"unknown key", "NAME: skin\nGLOW: 1\n", {"Unrecognized key word \"GLOW\".", material}},
        {"texture without name",
         SkinWithTexture("UNIT: 1\n"),
         {"No NAME specified in TEXTURE section.", texture, material}},
        {"texture name with a blank",
         SkinWithTexture("NAME: my skin.jpg\n"),
         {"TEXTURE names cannot contain spaces.", "Invalid value for NAME in TEXTURE section.", texture,
          material}},
        {"texture unit block",
         SkinWithTexture("NAME: a.jpg\nUNIT {\n}\n"),
         {"Invalid value for UNIT in TEXTURE section.", texture, material}},
        {"alpha image block",
         SkinWithTexture("NAME: a.jpg\nALPHA_OVERRIDE_IMAGE {\n}\n"),
         {"Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.", texture, material}},
        {"texture unknown key",
         SkinWithTexture("NAME: a.jpg\nWRAP: 1\n"),
         {"Unrecognized key word \"WRAP\".", texture, material}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is global and gathers messages, so without this the chain of one case would
        // begin with those of the case before.
        KtGlobalStatus.clear();
        // A new model for each case keeps the count below at zero unless this very section was
        // added.
        KaModelData data;
        EXPECT_FALSE(ReadSection(data, c.text));
        EXPECT_EQ(Chain(), c.chain);
        // A refused section must leave nothing behind: the material joins the model only once its
        // whole text has been accepted.
        EXPECT_EQ(data.materials.count(), 0);
    }
}

// Names alone decide what counts as a duplicate. The second section is well formed and differs by
// its ALPHA, yet it is refused and the first material stays.
TEST_F(MaterialRead, ASecondMaterialOfOneNameIsRefused) {
    KaModelData data;
    ASSERT_TRUE(ReadSection(data, "NAME: skin\n"));
    EXPECT_FALSE(ReadSection(data, "NAME: skin\nALPHA: 0.5\n"));
    // The chain is this one message. Unlike a section that can't be parsed, a duplicate isn't
    // followed by "Unable to read MATERIAL section."
    EXPECT_EQ(Chain(), Texts{"Multiple materials have name \"skin\"."});
    EXPECT_EQ(data.materials.count(), 1);
}

// The parse's lookup gives the same answers and learns each material the
// row adds; names differ by case.
TEST_F(MaterialRead, TheParsesLookupRefusesTheSameSecondMaterials) {
    KaModelData data;
    data.addMaterial(kttest::Material("bone"));
    // The lookup is built after bone is added and before any section is read. Refusing bone later
    // shows that it took in the materials already there, and refusing the second skin shows that
    // it is kept up to date while reading.
    KaMDMaterialLookup lookup(data.materials);
    KaMDSectionContext context;
    // The context only points at the lookup, which must therefore outlive every read that uses
    // this context. Sharing one context across the loop is what carries the known names from
    // section to section.
    context.materials = &lookup;
    // The order matters: the third entry is refused because the first was accepted, while Skin
    // between them is a name of its own.
    const struct {
        const char* text;
        bool read;
    } sections[] = {
        {"NAME: skin\n", true}, {"NAME: Skin\n", true}, {"NAME: skin\n", false}, {"NAME: bone\n", false}};
    for (const auto& c : sections) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtISStream in(c.text);
        EXPECT_EQ(KaMDReadMaterialSection(data, in, context), c.read);
        if (!c.read) {
            // "NAME: " is six characters long, so the four characters from offset 6 are the name
            // itself, skin or bone.
            EXPECT_EQ(Chain(), Texts{"Multiple materials have name \"" + std::string(c.text + 6, 4) + "\"."});
        }
    }
    // The three are bone, skin and Skin; neither refused section added one.
    EXPECT_EQ(data.materials.count(), 3);
}

// The cases show how entries become fields. Without UNIT the unit is -1, which keeps it apart from
// an explicit 0. TYPE gives 0 for 2D_DECAL, also the default, 1 for 2D_ENV and 2 for CUBE_ENV, in
// either letter case. S_ATTRIBUTES or T_ATTRIBUTES selects 2D_ENV whatever its content, until a
// later TYPE replaces it.
TEST_F(MaterialRead, TexturesFromTheirEntries) {
    struct Case {
        const char* name;
        std::string texture;
        const char* baseDir;
        // Only the texture's part of the description; the material's part is the same for each
        // case and is added in the check.
        std::string shown;
    } cases[] = {
        {"relative name below the folder", "NAME: skin.jpg\n", "/models",
         "texture /models/skin.jpg <null> type 0 unit -1"},
        {"folder ending in a slash", "NAME: skin.jpg\n", "/models/",
         "texture /models/skin.jpg <null> type 0 unit -1"},
        {"absolute name as written", "NAME: /img/skin.jpg\n", "/models",
         "texture /img/skin.jpg <null> type 0 unit -1"},
        {"no folder", "NAME: skin.jpg\n", nullptr, "texture skin.jpg <null> type 0 unit -1"},
        {"alpha image completed too", "NAME: a.jpg\nALPHA_OVERRIDE_IMAGE: a mask.png\n", "/m",
         "texture /m/a.jpg /m/a mask.png type 0 unit -1"},
        {"cube_env in lower case", "NAME: a.jpg\nTYPE: cube_env\n", nullptr,
         "texture a.jpg <null> type 2 unit -1"},
        {"S_ATTRIBUTES makes 2D_ENV", "NAME: a.jpg\nS_ATTRIBUTES: anything\n", nullptr,
         "texture a.jpg <null> type 1 unit -1"},
        {"a later TYPE overrides", "NAME: a.jpg\nT_ATTRIBUTES {\nx\n}\nTYPE: 2D_DECAL\n", nullptr,
         "texture a.jpg <null> type 0 unit -1"},
        {"unit 0 stored", "NAME: a.jpg\nUNIT: 0\n", nullptr, "texture a.jpg <null> type 0 unit 0"},
        {"shaders dropped", "NAME: a.jpg\n", nullptr, "texture a.jpg <null> type 0 unit -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        // Two shader entries follow the texture, one as a line and one as a block. Both forms must
        // be accepted, and the checks below show that they leave neither a message nor a field.
        // The read is asserted because materials[0] exists only after a success.
        ASSERT_TRUE(ReadSection(
            data, SkinWithTexture(c.texture) + "VERTEX_SHADER: a.vs\nFRAGMENT_SHADER {\nx\n}\n", c.baseDir));
        EXPECT_EQ(Chain(), Texts{});
        // The material's own values all show as unset, so a value that was not given stays
        // distinguishable from one given as 0.
        EXPECT_EQ(Show(*data.materials[0]),
                  "material skin emission unset 0 0 0 ambient unset 0 0 0 diffuse unset 0 0 "
                  "0 specular unset 0 0 0 shininess unset 0 alpha unset 0 " +
                      c.shown);
    }
}

// The variable is expanded before the name is judged relative or absolute. Its value begins with a
// slash, so /models is not put in front; judged on the raw text, the name would count as relative
// and get the folder.
TEST_F(MaterialRead, ImageNamesExpandVariables) {
    setenv("KT_TEST_TEXTURES", "/srv/tex", 1);
    KaModelData data;
    ASSERT_TRUE(ReadSection(data, SkinWithTexture("NAME: $KT_TEST_TEXTURES/skin.jpg\n"), "/models"));
    EXPECT_EQ(Show(data.materials[0]->textures[0].imageName), "/srv/tex/skin.jpg");
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("KT_TEST_TEXTURES");
}

// No folder is passed, so image names come out in full, just as the material holds them.
std::string Written(const KaMDMaterial& material) {
    std::ostringstream out;
    KaWriteMDMaterial(material, out);
    return out.str();
}

// Reads a section, compares the written text, then reads that text again and writes it once more.
// Values come out in the writer's fixed order whatever their order in the input, and numbers carry
// up to nine significant digits, enough to restore a float exactly: 0.1 is written as 0.100000001.
TEST_F(MaterialRead, WritersAndTheRoundTrip) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"name alone", "NAME: skin\n", "MATERIAL {\n  NAME: skin\n}\n"},
        {"every value in writing order",
         "ALPHA: 0.5\nSHININESS: 12.5\nSPECULAR: 1 1 1\nDIFFUSE: 0.1 0.2 0.3\nAMBIENT: 0 0 0\nEMISSION: 1 "
         "0.5 "
         "0.25\nNAME: skin\n",
         "MATERIAL {\n  NAME: skin\n  EMISSION: 1 0.5 0.25\n  AMBIENT: 0 0 0\n  DIFFUSE: 0.100000001 "
         "0.200000003 "
         "0.300000012\n  SPECULAR: 1 1 1\n  SHININESS: 12.5\n  ALPHA: 0.5\n}\n"},
        {"S_ATTRIBUTES without TYPE", SkinWithTexture("NAME: /t/a.jpg\nS_ATTRIBUTES: clamp\n"),
         "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: /t/a.jpg\n    TYPE: 2D_ENV\n  }\n}\n"},
        {"unit 3 and cube",
         SkinWithTexture("NAME: /t/a.jpg\nUNIT: 3\nTYPE: CUBE_ENV\nALPHA_OVERRIDE_IMAGE: /t/m.png\n"),
         "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: /t/a.jpg\n    ALPHA_OVERRIDE_IMAGE: /t/m.png\n    "
         "UNIT: "
         "3\n    TYPE: CUBE_ENV\n  }\n}\n"},
        {"unit 0 not written", SkinWithTexture("NAME: /t/a.jpg\nUNIT: 0\n"),
         "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: /t/a.jpg\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaModelData data;
        // The texture names here are absolute, so neither this folder nor the different one used
        // for the second read may alter them.
        ASSERT_TRUE(ReadSection(data, c.text, "/models"));
        const std::string first = Written(*data.materials[0]);
        EXPECT_EQ(first, c.written);
        KaModelData again;
        // "MATERIAL {\n" is 11 characters and the closing "}\n" is 2, so this cuts out the inside
        // that the section reader expects. For the name alone, 26 characters leave the 13 of the
        // NAME line.
        ASSERT_TRUE(ReadSection(again, first.substr(11, first.size() - 13), "/elsewhere"));
        // The texts are compared, not the records. A unit of 0 isn't written, so it comes back as
        // -1, yet both give the same text.
        EXPECT_EQ(Written(*again.materials[0]), first);
    }
}

// The folder is joined on while reading, and the material holds only the completed name. Written
// without a folder, it no longer depends on where the file lies.
TEST_F(MaterialRead, RelativeNamesAreWrittenCompleted) {
    KaModelData data;
    ASSERT_TRUE(ReadSection(data, SkinWithTexture("NAME: skin.jpg\n"), "/models"));
    EXPECT_EQ(Written(*data.materials[0]),
              "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: /models/skin.jpg\n  }\n}\n");
}

TEST_F(MaterialRead, ANameInsideTheFilesFolderIsWrittenAsItsReaderCompletesIt) {
    // Written for a file in `folder` and read back with that folder as its
    // base directory, each name comes back as it was held.
    setenv("KT_TEXTURE_SET", "/set", 1);
    // A value inherited from the surroundings would make the reference expand and turn this case
    // into the set one.
    unsetenv("KT_TEXTURE_UNSET");
    struct Case {
        const char* name;
        const char* folder;
        const char* image;    // the name held
        const char* written;  // its NAME value for that folder
    } cases[] = {
        {"relative folder", "models", "models/skin.jpg", "skin.jpg"},
        {"deeper below it", "models", "models/faces/skin.jpg", "faces/skin.jpg"},
        {"the current folder", ".", "./skin.jpg", "skin.jpg"},
        {"a dot name inside", "models", "models/./skin.jpg", "./skin.jpg"},
        {"absolute folder", "/work/models", "/work/models/skin.jpg", "skin.jpg"},
        {"folder ending in a slash", "models/", "models/skin.jpg", "skin.jpg"},
        {"the root folder", "/", "/skin.jpg", "skin.jpg"},
        {"an unset reference inside", "models", "models/$KT_TEXTURE_UNSET/skin.jpg",
         "$KT_TEXTURE_UNSET/skin.jpg"},
        // Written without the folder, the reference would expand.
        {"a set reference inside", "models", "models/$KT_TEXTURE_SET/skin.jpg",
         "models/$KT_TEXTURE_SET/skin.jpg"},
        {"a folder of a longer name", "models", "models2/skin.jpg", "models2/skin.jpg"},
        {"a doubled slash after the folder", "models", "models//skin.jpg", "models//skin.jpg"},
        {"the folder itself", "models", "models", "models"},
        {"the folder and a slash", "models", "models/", "models/"},
        {"absolute elsewhere", "/work/models", "/img/skin.jpg", "/img/skin.jpg"},
        {"a relative folder is no absolute one", "models", "/models/skin.jpg", "/models/skin.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // The material is built by hand, because the reader would complete or expand the names
        // before the writer saw them.
        KaMDMaterial material = kttest::Material("skin");
        KaMDTexture texture;
        texture.imageName = c.image;
        // Both image names get the same value, so each case checks that they follow the same rule.
        texture.alphaOverrideImageName = c.image;
        material.textures.append(texture);
        std::ostringstream out;
        // The folder is dropped only where the reader would put back exactly the same characters.
        // "models/faces/skin.jpg" for "models" leaves "faces/skin.jpg", but "models//skin.jpg"
        // would leave "/skin.jpg", which reads as absolute, and so is kept whole.
        KaWriteMDMaterial(material, out, nullptr, KtStr(c.folder));
        const std::string text = "NAME: skin\nTEXTURE {\nNAME: " + std::string(c.written) +
                                 "\nALPHA_OVERRIDE_IMAGE: " + c.written + "\n}\n";
        EXPECT_EQ(out.str(), "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: " + std::string(c.written) +
                                 "\n    ALPHA_OVERRIDE_IMAGE: " + c.written + "\n  }\n}\n");
        EXPECT_EQ(Chain(), Texts{});
        // Only a name that reads back is written without its folder.
        if (std::string(c.written) != c.image) {
            KaModelData back;
            ASSERT_TRUE(ReadSection(back, text, c.folder));
            EXPECT_STREQ(back.materials[0]->textures[0].imageName.c_str(), c.image);
            EXPECT_STREQ(back.materials[0]->textures[0].alphaOverrideImageName.c_str(), c.image);
        }
        // A stream has no folder: every name in full.
        std::ostringstream stream;
        KaWriteMDMaterial(material, stream, nullptr);
        EXPECT_EQ(stream.str(), "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: " + std::string(c.image) +
                                    "\n    ALPHA_OVERRIDE_IMAGE: " + c.image + "\n  }\n}\n");
    }
    // The variable has served its last case; the names below contain no references.
    unsetenv("KT_TEXTURE_SET");

    // The reader trims the blank a rest would start with; the whole name
    // reads back.
    KaMDMaterial material = kttest::Material("skin");
    KaMDTexture texture;
    texture.imageName = "/work/models/skin.jpg";
    // Without the folder this would be " mask.png", and the trimmed blank would make it another
    // file's name. The two names are judged separately: skin.jpg is still shortened in the same
    // texture.
    texture.alphaOverrideImageName = "/work/models/ mask.png";
    material.textures.append(texture);
    std::ostringstream out;
    KaWriteMDMaterial(material, out, nullptr, KtStr("/work/models"));
    EXPECT_EQ(out.str(),
              "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    NAME: skin.jpg\n"
              "    ALPHA_OVERRIDE_IMAGE: /work/models/ mask.png\n  }\n}\n");
    KaModelData back;
    // The same cut as in the round trip: 11 characters of opening line and 2 of closing brace come
    // off.
    ASSERT_TRUE(ReadSection(back, out.str().substr(11, out.str().size() - 13), "/work/models"));
    EXPECT_STREQ(back.materials[0]->textures[0].alphaOverrideImageName.c_str(), "/work/models/ mask.png");
}

TEST_F(MaterialRead, TheRowWriter) {
    KaModelData data;
    data.addMaterial(kttest::Material("skin"));
    std::ostringstream out;
    ASSERT_TRUE(KaMDWriteMaterialSections(data, out, nullptr));
    EXPECT_EQ(out.str(), "MATERIAL {\n  NAME: skin\n}\n");
    // With this flag set, the row writes nothing and still reports success, so an empty result
    // isn't a failure.
    data.materialsExternal = true;
    std::ostringstream external;
    ASSERT_TRUE(KaMDWriteMaterialSections(data, external, nullptr));
    EXPECT_EQ(external.str(), "");
    // The flag must be off again, or the writer would have no material to put on the failing
    // stream.
    data.materialsExternal = false;
    std::ostringstream failed;
    // The stream is bad before the first character, so the failure has to be noticed from its
    // state. The general message comes first and the section's name follows.
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(KaMDWriteMaterialSections(data, failed, nullptr));
    EXPECT_EQ(Chain(), (Texts{"Unable to write file.", "Unable to write MATERIAL section."}));
}

// The brace is also the mark that opens a block, so this name can't stand as a plain value. The
// writer returns nothing that is looked at here; the refusal shows in the global status.
TEST_F(MaterialRead, ATextureAloneRefusesANameThatWouldNotReadBack) {
    KaMDTexture texture;
    texture.imageName = "/img/skin{";
    std::ostringstream out;
    KaWriteMDTexture(texture, out);
    // The name is checked before any output, so a refusal leaves no half-written TEXTURE block on
    // the stream.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Chain(),
              Texts{"TEXTURE \"/img/skin{\" cannot be written: its NAME would not read back as it is."});
}

}  // namespace
