// Materials: the "M" record read and written, copies and self-assignment,
// attribute comparison and the search for an equal material.
#include "model/KaMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

class Material : public kttest::StatusTest {};

// A material of version 1.30 read from the record text after its "M".
bool ReadMaterial(const std::string& text, KaMaterial& m, float version = 1.30f) {
    // The version must be set before reading, because read refuses texture entries when it is
    // below 1.10.
    m.fileVersion = version;
    return kttest::ReadFrom(text, m);
}

// The attributes as "type:values" texts, in list order.
std::string AttributeText(const KaMaterial& m) {
    std::ostringstream s;
    for (KtListIterator<Ka_MatAttr*> it(m.attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* a = *it.data();
        s << a->type << ":";
        float packed[4];
        // pack writes the file's type number first, then the values, and returns the end: two
        // floats for shininess, all four for a colour. An emission of 0.5 0.5 0.5 gives "0: 1 0.5
        // 0.5 0.5;", where 0 is the type in memory and 1 the number in the file.
        const float* end = a->pack(packed);
        for (const float* p = packed; p < end; ++p) s << " " << *p;
        s << ";";
    }
    return s.str();
}

}  // namespace

TEST_F(Material, ReadsNamesAndAttributes) {
    struct Case {
        const char* name;
        const char* text;
        int id;
        const char* materialName;
        const char* attributes;
        bool transparent;
    };
    // A name loses its blanks, and one left empty becomes material_ followed by the id. The 101
    // entry sets the transparent flag and adds nothing to the list. Two emissions both stay, in
    // file order.
    const Case cases[] = {
        {"blank name line", "3   \n0\n", 3, "material_3", "", false},
        {"no name at all", "3\n0\n", 3, "material_3", "", false},
        {"blanks dropped", "4  my red  metal \n0\n", 4, "myredmetal", "", false},
        {"two emissions in order", "1 m\n1 0 0 0 1 0.5 0.5 0.5 0\n", 1, "m", "0: 1 0 0 0;0: 1 0.5 0.5 0.5;",
         false},
        {"every kind", "2 all\n1 .1 .2 .3\n2 1 2 3\n3 4 5 6\n4 7 8 9\n5 0.75\n7 0.5\n0", 2, "all",
         "0: 1 0.1 0.2 0.3;1: 2 1 2 3;2: 3 4 5 6;3: 4 7 8 9;4: 5 0.75;5: 7 0.5;", false},
        {"transparent", "5 glass\n101 1\n0\n", 5, "glass", "", true},
        {"transparent off", "5 glass\n101 0\n0\n", 5, "glass", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMaterial m;
        EXPECT_TRUE(ReadMaterial(c.text, m));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(kttest::Show(m.name), c.materialName);
        EXPECT_EQ(AttributeText(m), c.attributes);
        EXPECT_EQ(m.transparent, c.transparent);
    }
}

TEST_F(Material, ReadFailures) {
    struct Case {
        const char* name;
        const char* text;
        float version;
        // Oldest first, so a nested failure lists the innermost step before the steps that called
        // it: the character, then the file name, then the texture data.
        Texts messages;
    };
    // A 101 without a value ends in the message about the attribute type. A texture needs a
    // closing -1 after its name, so input that stops after the parameters 3 4 fails at the next
    // parameter type. A raw line end inside a quoted name has a message of its own.
    const Case cases[] = {
        {"no id", "x\n", 1.3f, {"Unable to read id."}},
        {"no name line", "7", 1.3f, {"Unable to read material name."}},
        {"no attribute type", "7 m\n", 1.3f, {"Unable to read material attribute type."}},
        {"emission", "7 m\n1 0 0", 1.3f, {"Unable to read material emission attribute."}},
        {"ambient", "7 m\n2 0 x 0", 1.3f, {"Unable to read material ambient attribute."}},
        {"diffuse", "7 m\n3", 1.3f, {"Unable to read material diffuse attribute."}},
        {"specular", "7 m\n4 1 1", 1.3f, {"Unable to read material specular attribute."}},
        {"shininess", "7 m\n5 z", 1.3f, {"Unable to read material shininess attribute."}},
        {"alpha", "7 m\n7", 1.3f, {"Unable to read material alpha attribute."}},
        {"file id 6", "7 m\n6 1\n0", 1.3f, {"Unknown material attribute 6."}},
        {"file id 102", "7 m\n102\n0", 1.3f, {"Unknown material attribute 102."}},
        {"transparency without value", "7 m\n101", 1.3f, {"Unable to read material attribute type."}},
        {"textures before 1.10",
         "7 m\n100 1 \"a\" -1\n0",
         1.0f,
         {"The data file version (1.00) does not support textures. Support for textures began with version "
          "1.10."}},
        {"no texture data type",
         "7 m\n100 q",
         1.3f,
         {"Unable to read texture data type.", "Unable to read texture data."}},
        {"explicit images",
         "7 m\n100 2\n[\n]\n-1\n0",
         1.3f,
         {"Explicit texture images not implemented.", "Unable to read texture data."}},
        {"unknown image specification",
         "7 m\n100 3",
         1.3f,
         {"Unknown texture image specification.", "Unable to read texture data."}},
        {"name never closed",
         "7 m\n100 1 \"abc",
         1.3f,
         {"Unable to read character.", "Unable to read texture file name.", "Unable to read texture data."}},
        {"no name",
         "7 m\n100 1   ",
         1.3f,
         {"Unable to read character.", "Unable to read texture file name.", "Unable to read texture data."}},
        {"line end in name",
         "7 m\n100 1 \"ab\ncd\" -1\n0",
         1.3f,
         {"Unterminated texture file name.", "Unable to read texture data."}},
        {"no parameter end",
         "7 m\n100 1 \"ab\" 3 4",
         1.3f,
         {"Unable to read texture parameter type.", "Unable to read texture data."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMaterial m;
        EXPECT_FALSE(ReadMaterial(c.text, m, c.version));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(Material, ReadsTexturesFromVersion110) {
    // A float version read as 1.10 lies just above the double 1.10.
    KaMaterial m;
    // In the quoted name a backslash makes the quote or backslash after it literal, so the first
    // name comes out as five characters. The parameters 4 and 5 are passed over up to the -1.
    ASSERT_TRUE(ReadMaterial("9 tex\n100 1 \"a\\\"b\\\\c\" 4 5 -1\n100 1 \"\" -1\n0\n", m, 1.10f));
    ASSERT_EQ(m.textures.count(), 2);
    EXPECT_EQ(kttest::Show(m.textures[0].imageName), "a\"b\\c");
    EXPECT_EQ(m.textures[0].imageSpec, KaTexture::kImageFile);
    // The parameters read before the -1 do not set the unit.
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_EQ(kttest::Show(m.textures[1].imageName), "");
}

TEST_F(Material, WritesTheRecord) {
    KaMaterial m;
    m.id = 1;
    m.name = "m";
    m.addAmbientAttribute()->set(0.2f, 0.2f, 0.2f);
    m.transparent = true;
    // The id is padded to width four and two blanks precede the name. The 101 line follows the
    // attributes and appears because transparent is set; the next record, which leaves the flag
    // alone, has none.
    EXPECT_EQ(kttest::Written(m), "M   1  m\n2   0.200000   0.200000   0.200000\n101 1\n0\n");

    KaMaterial all;
    all.id = 12;
    all.name = "all";
    all.addEmissionAttribute()->set(1, 0, 0.5f);
    all.addShininessAttribute()->value = 0.75f;
    all.addAlphaAttribute()->value = 0.5f;
    KaTexture t;
    t.imageName = "dir\\file \"x\".rgb";
    all.textures.append(t);
    // append stored a copy, so the first texture keeps the image file specification when t
    // changes.
    t.imageSpec = KaTexture::kExplicitImages;
    all.textures.append(t);
    EXPECT_EQ(kttest::Written(all),
              "M   12  all\n1   1.000000   0.000000   0.500000\n5   0.750000\n7   0.500000\n"
              "100 1 \"dir\\\\file \\\"x\\\".rgb\"\n-1\n"
              "100 2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n0\n");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(Material, WriteReadWriteIsIdentical) {
    const std::string path = std::string(KT_TEST_DATA_DIR) + "/model/materials.txt";
    std::istringstream in(kttest::ReadFile(path));
    // An unreadable or empty file would otherwise let the loop below end without reading a record.
    ASSERT_FALSE(in.str().empty()) << path;
    int records = 0;
    char letter;
    // The >> operator skips any line end left after a record's closing 0, so the next character
    // must be the M of the next record.
    while (in >> letter) {
        ASSERT_EQ(letter, 'M');
        KaMaterial m;
        m.fileVersion = 1.30f;
        ASSERT_TRUE(m.read(in)) << kttest::Messages().front();
        // The first writing, not the file, is the reference: writing fixes the layout, while the
        // file may use other spacing.
        const std::string first = kttest::Written(m);
        KaMaterial again;
        again.fileVersion = 1.30f;
        std::istringstream back(first.substr(1));
        ASSERT_TRUE(again.read(back));
        EXPECT_EQ(kttest::Written(again), first);
        ++records;
    }
    EXPECT_GE(records, 3);
}

TEST_F(Material, TextureNamesRoundTrip) {
    // The writer has to escape quotes, backslashes and line ends. A raw line end would be refused
    // by read, and an unescaped backslash at the end of a name would take the closing quote with
    // it.
    for (const char* name : {"plain.rgb", "a\\b", "say \"hi\"", "\\\"", "ends with \\", "two\nlines", ""}) {
        SCOPED_TRACE(name);
        KaMaterial m;
        m.id = 2;
        m.name = "t";
        KaTexture t;
        t.imageName = name;
        m.textures.append(t);
        KaMaterial back;
        ASSERT_TRUE(ReadMaterial(kttest::Written(m).substr(1), back));
        ASSERT_EQ(back.textures.count(), 1);
        EXPECT_EQ(kttest::Show(back.textures[0].imageName), name);
    }
}

TEST_F(Material, ANameThatWouldNotReadBackIsRefusedBeforeAnythingIsWritten) {
    // The name is the rest of the "M" line and is cut at a zero byte on
    // reading; what the reader only evens out is written as it stands.
    struct Case {
        const char* label;
        // KtStr can carry an explicit length, so a zero byte can stand inside the name: the 7
        // given below covers glass, the zero and the y.
        KtStr name;
        const char* message;  // null: written
        const char* head;     // the first line written
        const char* read;     // the name read back
    };
    // Blanks, tab and carriage return are dropped by read, and an empty name becomes material_4,
    // so these names come back changed; write accepts them all the same. Of the three blanks
    // before "my", two belong to the layout and one to the name.
    const Case cases[] = {
        {"line break", KtStr("two\nlines"),
         "Material \"two\nlines\" (id 4) cannot be written: its name would not read back as it is.", "", ""},
        {"zero byte", KtStr("glass\0y", 7),
         "Material \"glass\" (id 4) cannot be written: its name would not read back as it is.", "", ""},
        {"blanks", KtStr(" my red metal "), nullptr, "M   4   my red metal \n", "myredmetal"},
        {"carriage return and tab inside", KtStr("a\rb\tc"), nullptr, "M   4  a\rb\tc\n", "abc"},
        {"empty", KtStr(""), nullptr, "M   4  \n", "material_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KtGlobalStatus.clear();
        KaMaterial m;
        m.id = 4;
        m.name = c.name;
        m.addAlphaAttribute()->value = 0.5f;
        std::ostringstream out;
        EXPECT_EQ(m.write(out), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(MessagesOldestFirst(), Texts{c.message});
            // The refusal comes before the M, so the stream holds no half record.
            EXPECT_EQ(out.str(), "");
            continue;
        }
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        EXPECT_EQ(out.str(), std::string(c.head) + "7   0.500000\n0\n");
        KaMaterial back;
        ASSERT_TRUE(ReadMaterial(out.str().substr(1), back));
        EXPECT_EQ(kttest::Show(back.name), c.read);
        // The alpha line must still be read as an attribute, which shows that the name ended with
        // its line.
        EXPECT_EQ(AttributeText(back), "5: 7 0.5;");
    }
}

TEST_F(Material, WriteFailures) {
    KaMaterial m;
    m.id = 1;
    m.name = "m";
    m.addDiffuseAttribute();
    m.addAlphaAttribute();
    KaTexture t;
    t.imageName = "x";
    m.textures.append(t);
    struct Case {
        size_t limit;
        Texts messages;
    };
    // "M   1  m\n" is 9 characters, "3   0.000000   0.000000   0.000000\n"
    // 35, "7   0.000000\n" 13.
    const Case cases[] = {
        {0, {"Unable to write id."}},
        {6, {"Unable to write material name."}},
        {9, {"Unable to write diffuse attribute type."}},
        {12, {"Unable to write diffuse attribute data."}},
        {44, {"Unable to write alpha attribute type."}},
        {50, {"Unable to write alpha attribute data."}},
        {57, {"Unable to write texture type id.", "Unable to write texture data."}},
        {63, {"Unable to write texture file name.", "Unable to write texture data."}},
    };
    // M and the id take 5 characters, so a limit of 6 cuts the name. The diffuse line starts at 9,
    // the alpha line at 9 + 35 = 44 and the texture at 44 + 13 = 57. The texture's type and
    // specification with their blanks fill 6 more, so 63 stops right before the file name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(kttest::WriteFailure(m, c.limit), c.messages);
    }
}

TEST_F(Material, CopiesAreDeepAndSelfAssignmentKeepsAll) {
    KaMaterial m;
    m.id = 4;
    m.name = "orig";
    m.fileVersion = 1.2f;
    m.transparent = true;
    m.addSpecularAttribute()->set(1, 2, 3);
    m.addShininessAttribute()->value = 9;
    KaTexture t;
    t.imageName = "t.rgb";
    m.textures.append(t);

    KaMaterial copy(m);
    EXPECT_EQ(copy.id, 4);
    EXPECT_EQ(kttest::Show(copy.name), "orig");
    EXPECT_EQ(copy.fileVersion, 1.2f);
    EXPECT_TRUE(copy.transparent);
    EXPECT_EQ(AttributeText(copy), AttributeText(m));
    EXPECT_EQ(copy.equalAttributes(m), 1);
    ASSERT_EQ(copy.textures.count(), 1);
    // No attribute object is shared.
    EXPECT_NE(*static_cast<Ka_MatAttr**>(copy.attributes.head()->item),
              *static_cast<Ka_MatAttr**>(m.attributes.head()->item));
    // The first attribute is the specular one, a colour, so the cast holds. Changing it must make
    // the copy unequal to m.
    static_cast<Ka_MatRGBAttr*>(*static_cast<Ka_MatAttr**>(copy.attributes.head()->item))->r = 7;
    EXPECT_EQ(copy.equalAttributes(m), 0);

    KaMaterial& self = m;
    m = self;
    // copyFrom appends, so without a guard for the same object the two attributes would be
    // doubled.
    m.copyFrom(self);
    EXPECT_EQ(m.id, 4);
    EXPECT_EQ(kttest::Show(m.name), "orig");
    EXPECT_EQ(AttributeText(m), "3: 4 1 2 3;4: 5 9;");
    EXPECT_EQ(m.textures.count(), 1);

    KaMaterial assigned;
    assigned.addAlphaAttribute();
    // Assignment replaces what was there: the alpha attribute added before is gone.
    assigned = m;
    EXPECT_TRUE(assigned.transparent);
    EXPECT_EQ(AttributeText(assigned), "3: 4 1 2 3;4: 5 9;");

    // copyFrom appends to the attributes already present.
    KaMaterial appended;
    appended.addAlphaAttribute()->value = 1;
    appended.copyFrom(m);
    EXPECT_EQ(AttributeText(appended), "5: 7 1;3: 4 1 2 3;4: 5 9;");

    m.clear();
    EXPECT_EQ(m.id, 0);
    EXPECT_TRUE(m.name.isNull());
    EXPECT_EQ(m.attributes.count(), 0);
    // clear leaves the textures in place, so a caller that reuses a material must empty them
    // itself.
    EXPECT_EQ(m.textures.count(), 1);
}

TEST_F(Material, AddAttribute) {
    KaMaterial m;
    // An attribute of an unknown type appends nothing and gives the last.
    class Odd : public Ka_MatFAttr {
    public:
        Odd() : Ka_MatFAttr(9, 1) {}
        int fileId() const override { return 9; }
        Ka_MatAttr* clone() const override { return new Odd(*this); }
    } odd;
    // The list is still empty, so there is no last attribute to return and the result is null.
    EXPECT_EQ(m.addAttribute(odd), nullptr);
    Ka_MatAttr* added = m.addAttribute(KaMatDiffuseAttr(0.5f, 0.25f, 1));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(AttributeText(m), "2: 3 0.5 0.25 1;");
    // Now the result is not null although nothing was added, so a caller cannot take a non-null
    // pointer as proof of success.
    EXPECT_EQ(m.addAttribute(odd), added);
    EXPECT_EQ(m.attributes.count(), 1);
    EXPECT_NE(dynamic_cast<KaMatDiffuseAttr*>(added), nullptr);
}

TEST_F(Material, EqualAttributesAndSearch) {
    KaMaterial a, reversed, other;
    a.addEmissionAttribute()->set(0, 0, 0);
    a.addEmissionAttribute()->set(0.5f, 0.5f, 0.5f);
    reversed.addEmissionAttribute()->set(0.5f, 0.5f, 0.5f);
    reversed.addEmissionAttribute()->set(0, 0, 0);
    // Attributes are compared in list order, so the same two colours in reverse do not match.
    EXPECT_EQ(a.equalAttributes(reversed), 0);
    EXPECT_EQ(a.equalAttributes(KaMaterial(a)), 1);

    KaMaterial nan;
    nan.addAlphaAttribute()->value = NAN;
    // NaN is unequal to itself, so a material holding one does not equal even its own copy; the
    // values are compared as floats, not as bytes.
    EXPECT_EQ(nan.equalAttributes(KaMaterial(nan)), 0);
    KaMaterial clear(a);
    clear.transparent = true;
    // The transparent flag counts in the comparison though it is not in the list.
    EXPECT_EQ(clear.equalAttributes(a), 0);

    // Same attributes, other id, name and texture: found only when textures
    // are not compared.
    KaMaterial textured(a);
    textured.id = 8;
    textured.name = "other";
    KaTexture t;
    t.imageName = "x";
    textured.textures.append(t);
    other.addAlphaAttribute();
    KtList<KaMaterial*> list;
    list.append(&other);
    list.append(&textured);
    // The first entry has an alpha attribute in place of the two emissions, so the search passes
    // on to the second.
    EXPECT_EQ(KaFindEqualMaterial(list, a, false), &textured);
    EXPECT_EQ(KaFindEqualMaterial(list, a, true), nullptr);
    KaMaterial withTexture(a);
    withTexture.textures.append(t);
    EXPECT_EQ(KaFindEqualMaterial(list, withTexture, true), &textured);
    t.unit = 2;
    withTexture.textures[0] = t;
    // The image names still agree; the unit 2 alone makes the textures differ.
    EXPECT_EQ(KaFindEqualMaterial(list, withTexture, true), nullptr);
    list.removeAll();
}
