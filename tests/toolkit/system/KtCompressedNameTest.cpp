/*
 * Table-driven tests of compressed-file names: recognising the ending, choosing which variant on
 * disk to use, and cutting the ending off. KtCompressedExtension and KtStripCompressedExtension
 * work on the text of a name, while KtCompressedVariant is given real files in a temporary
 * directory. The two text functions follow different rules: the first reports "gz" without a dot,
 * accepts "jpeg" and rejects a bare ".gz"; the second reports ".gz" with its dot, leaves
 * "photo.jpeg" whole and cuts a bare ".gz" down to an empty name.
 */
#include "toolkit/system/KtCompressedName.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/KtTestHelpers.h"

using kttest::TempDir;
using kttest::WriteFile;

namespace {

TEST(CompressedNameTest, ExtensionIsRecognisedExactly) {
    struct Case {
        const char* name;
        bool compressed;
        const char* ext;  // what ext holds afterwards
    };
    const Case cases[] = {
        {"a.gz", true, "gz"},
        {"take.dat.Z", true, "Z"},
        {"photo.jpeg", true, "jpeg"},
        {"a.Z.gz", true, "gz"},
        {".gz", false, "untouched"},
        {".Z", false, "untouched"},
        {"take.DAT.GZ", false, "untouched"},
        {"a.z", false, "untouched"},
        {"a.tgz", false, "untouched"},
        {"a.jpg", false, "untouched"},
        {"a.gz.txt", false, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel shows that a name that is not recognised leaves ext as it was.
        KtStr ext("untouched");
        EXPECT_EQ(KtCompressedExtension(c.name, &ext), c.compressed);
        EXPECT_STREQ(ext.c_str(), c.ext);
        EXPECT_EQ(KtCompressedExtension(c.name, nullptr), c.compressed);
    }
}

TEST(CompressedNameTest, VariantPrefersThePlainNameThenGzThenZ) {
    struct Case {
        const char* label;
        bool plain, gz, z;
        const char* suffix;
    };
    const Case cases[] = {
        {"nothing exists", false, false, false, ""}, {"only .Z", false, false, true, ".Z"},
        {"only .gz", false, true, false, ".gz"},     {".gz and .Z", false, true, true, ".gz"},
        {"all three", true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new directory per case keeps the files of one case from deciding the next.
        TempDir dir;
        const std::string base = dir / "take.dat";
        if (c.plain) WriteFile(base, "p");
        if (c.gz) WriteFile(base + ".gz", "g");
        if (c.z) WriteFile(base + ".Z", "z");
        // When no file exists the plain name comes back, the same answer as when the plain file is
        // there.
        EXPECT_EQ(std::string(KtCompressedVariant(base.c_str()).c_str()), base + c.suffix);
    }
}

TEST(CompressedNameTest, StripRemovesGzAndZOnly) {
    struct Case {
        const char* name;
        const char* stripped;
        const char* ext;  // null: ext is null afterwards
    };
    const Case cases[] = {
        {"take.dat.gz", "take.dat", ".gz"},
        {"take.dat.Z", "take.dat", ".Z"},
        {".gz", "", ".gz"},
        {"photo.jpeg", "photo.jpeg", nullptr},
        {"take.dat", "take.dat", nullptr},
        {"ab", "ab", "untouched"},
        {"Z", "Z", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel tells two outcomes apart: "take.dat" sets ext to null, while the very short
        // "ab" and "Z" leave it as it was.
        KtStr ext("untouched");
        KtStr result = KtStripCompressedExtension(c.name, &ext);
        EXPECT_STREQ(result.c_str(), c.stripped);
        if (c.ext) {
            EXPECT_STREQ(ext.c_str(), c.ext);
        } else {
            EXPECT_TRUE(ext.isNull());
        }
    }
}

}  // namespace
