// Textures: the texture data read and written on their own, names between
// any delimiter, equality and copies.
#include "model/KaTexture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/KaTextureCoords.h"
#include "tests/model/ModelTestSupport.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Feeds short texts to a texture and checks the fields, the status messages and the characters
// left over, then checks writing, copying and comparing. Messages gather in KtGlobalStatus, so the
// table test clears it before each case.
class Texture : public kttest::StatusTest {};

}  // namespace

TEST_F(Texture, ReadsNamesBetweenDelimiters) {
    // An empty messages list means that the read must succeed. rest is what must still be in the
    // stream afterwards.
    struct Case {
        const char* text;
        const char* name;
        const char* rest;
        Texts messages;
    };
    // Any first character is the delimiter; the second quote of 'it''s'
    // ends the name, and the "s'" after it is no parameter.
    const Case cases[] = {
        {"1 \"face.rgb\" -1 next", "face.rgb", " next", {}},
        {"1\n\t\"a b\" 1 2 3 -1", "a b", "", {}},
        {"1 |x\\|y| -1", "x|y", "", {}},
        {"1 \"\\\n\" -1", "\n", "", {}},
        {"1 'it''s' -1", "it", "'s' -1", {"Unable to read texture parameter type."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaTexture t;
        std::istringstream in(c.text);
        EXPECT_EQ(t.read(in), c.messages.empty());
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(kttest::Show(t.imageName), c.name);
        in.clear();
        // The iterator takes raw characters without skipping blanks, so " next" shows that the
        // read stops right behind the -1.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
    }
}

TEST_F(Texture, WritesAndFails) {
    KaTexture t;
    t.imageName = "a\"b";
    EXPECT_EQ(kttest::Written(t), "100 1 \"a\\\"b\"\n-1\n");
    KaTexture other;
    // With this imageSpec no file name part is written: the type id is followed at once by the
    // closing -1.
    other.imageSpec = 5;
    EXPECT_EQ(kttest::Written(other), "100 -1\n");
    EXPECT_EQ(kttest::WriteFailure(t, 2), Texts{"Unable to write texture type id."});
    // "100 1 " takes 6 characters, so a limit of 7 leaves room for the opening quote alone.
    EXPECT_EQ(kttest::WriteFailure(t, 7), Texts{"Unable to write texture file name."});
    KaTexture unnamed;
    // There is ample room here; the null name itself makes the write fail.
    EXPECT_EQ(kttest::WriteFailure(unnamed, 100), Texts{"Unable to write texture file name."});
    KaTexture images;
    images.imageSpec = KaTexture::kExplicitImages;
    EXPECT_EQ(kttest::WriteFailure(images, 10), Texts{"Unable to write explicit texture image data."});
}

TEST_F(Texture, EqualityAndCopies) {
    KaTexture a;
    EXPECT_EQ(a.imageSpec, 0);
    EXPECT_EQ(a.type, 0);
    EXPECT_EQ(a.unit, -1);
    EXPECT_TRUE(a.imageName.isNull());
    EXPECT_EQ(a.objectTag, KaTexture::kObjectTag);
    // These values differ from the defaults checked above, so a field that a copy leaves out shows
    // up as unequal.
    a.type = 2;
    a.unit = 1;
    a.imageName = "x";
    a.alphaOverrideImageName = "y";
    KaTexture b(a);
    EXPECT_TRUE(b == a);
    KaTexture c;
    c = a;
    EXPECT_TRUE(c == a);
    typedef void (*Change)(KaTexture&);
    // Each change touches one field, and that alone must make the textures differ.
    const Change changes[] = {
        [](KaTexture& t) { t.imageSpec = 1; },
        [](KaTexture& t) { t.type = 1; },
        [](KaTexture& t) { t.unit = 0; },
        [](KaTexture& t) { t.imageName = "z"; },
        [](KaTexture& t) { t.alphaOverrideImageName.release(); },
    };
    for (Change change : changes) {
        // A fresh copy for each change keeps an earlier change from hiding a field that the
        // comparison ignores.
        KaTexture d(a);
        change(d);
        EXPECT_TRUE(d != a);
    }

    KaTextureCoords uv(0.25f, 0.75f);
    KaTextureCoords copy(uv);
    EXPECT_EQ(copy.u, 0.25f);
    EXPECT_EQ(copy.v, 0.75f);
    EXPECT_EQ(copy.objectTag, KaTextureCoords::kObjectTag);
    EXPECT_EQ(KaTextureCoords().u, 0);
}
