/*
 * Checks the path functions against tables of inputs and expected texts; a null string shows as
 * "<null>" and an empty one as "", so a mix-up of the two fails. The first tests treat names as
 * text alone. The later ones need a current directory, which the whole process shares, so they
 * enter a temporary one under a guard, or remove it from under a child process when the lookup has
 * to fail. Where several error messages are compared, the newest stands first and its cause after
 * it.
 */
#include "toolkit/system/KtPathName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtStatus.h"

using kttest::Joined;
using kttest::Show;
using kttest::TempDir;

namespace {

TEST(PathNameTest, DirNameAndBaseName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
    };
    // Slash and backslash both separate, and the last one counts. A slash at the end is skipped if
    // another separator stands before it, so "a/b/" gives "a" and "b", while "c/" has none and
    // stays whole as the base.
    const Case cases[] = {
        {"a/b/c", "a/b", "c"},    {"a/b/", "a", "b"}, {"/a", "/", "a"},        {"a", "<null>", "a"},
        {"c/", "<null>", "c/"},   {"a\\b", "a", "b"}, {"a\\b/c", "a\\b", "c"}, {"/", "<null>", "/"},
        {"", "<null>", "<null>"}, {"//", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Show(KtDirName(c.path)), c.dir);
        EXPECT_EQ(Show(KtBaseName(c.path)), c.base);
    }
    EXPECT_TRUE(KtDirName(nullptr).isNull());
    EXPECT_TRUE(KtBaseName(nullptr).isNull());
}

TEST(PathNameTest, JoinAddsOneSeparator) {
    EXPECT_EQ(Show(KtJoinPath("dir", "name")), "dir/name");
    EXPECT_EQ(Show(KtJoinPath("dir/", "name")), "dir/name");
    EXPECT_EQ(Show(KtJoinPath("/", "name")), "/name");
    EXPECT_EQ(Show(KtJoinPath("dir", "take", "dat")), "dir/take.dat");
}

TEST(PathNameTest, SplitIntoDirectoryStemAndExtension) {
    struct Case {
        const char* path;
        const char* dir;
        const char* stem;
        const char* ext;
    };
    // The last dot of the file name splits it, so the dot in "dir.d" does not count. ".profile"
    // has an empty stem, not a null one, and "/a/b/" keeps its slash in the stem, where KtBaseName
    // would drop it.
    const Case cases[] = {
        {"dir.d/take.a.dat", "dir.d", "take.a", "dat"}, {"/take.dat", "/", "take", "dat"},
        {"take", "<null>", "take", "<null>"},           {"dir.d/take", "dir.d", "take", "<null>"},
        {".profile", "<null>", "", "profile"},          {"/a/b/", "/a", "b/", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Old text in the outputs shows that a part the path lacks is set to null and not left
        // alone.
        KtStr dir("old"), stem("old"), ext("old");
        KtSplitPath(c.path, &dir, &stem, &ext);
        EXPECT_EQ(Show(dir), c.dir);
        EXPECT_EQ(Show(stem), c.stem);
        EXPECT_EQ(Show(ext), c.ext);
    }
    KtStr stem;
    KtSplitPath("x/y.z", nullptr, &stem, nullptr);
    EXPECT_EQ(Show(stem), "y");
}

TEST(PathNameTest, IsAbsolute) {
    EXPECT_TRUE(KtIsAbsolutePath("/x"));
    EXPECT_FALSE(KtIsAbsolutePath("x/y"));
    EXPECT_FALSE(KtIsAbsolutePath(""));
}

TEST(PathNameTest, AbsolutePathAgainstABase) {
    struct Case {
        const char* path;
        const char* result;
    };
    // ".." takes off one folder: from "/base" a single one ends at "/", and a second has nothing
    // left to take, so the result is null instead of stopping at the root.
    const Case cases[] = {
        {"x/./y/../z", "/base/x/z"}, {"/..", "<null>"}, {"/", "/"},         {".", "/base"},    {"..", "/"},
        {"../..", "<null>"},         {"/a/../b", "/b"}, {"/a//b/", "/a/b"}, {"x/", "/base/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Show(KtAbsolutePath(c.path, "/base")), c.result);
        KtStatus status;
        EXPECT_EQ(Show(KtAbsolutePath(c.path, "/base", &status)), c.result);
        // A climb above the root gives null without a message, so callers must test the result,
        // not the status.
        EXPECT_FALSE(status.isSet());
    }
}

TEST(PathNameTest, AbsolutePathAgainstTheCurrentDirectory) {
    TempDir dir;
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    KtStatus status;
    KtStr here = KtCurrentDir(&status);
    ASSERT_FALSE(here.isNull());
    EXPECT_EQ(here[0], '/');
    EXPECT_EQ(Show(KtAbsolutePath("a/../b")), Show(here) + "/b");
    EXPECT_EQ(Show(KtAbsolutePath("b", &status)), Show(here) + "/b");
    EXPECT_FALSE(status.isSet());
}

TEST(PathNameTest, UnreachableCurrentDirectory) {
    kttest::ChildResult r = kttest::RunInChild(
        [] {
            TempDir gone;
            const char* name = gone.path().c_str();
            if (!gone.ok() || chdir(name) != 0 || rmdir(name) != 0) return std::string("setup");
            KtStatus s;
            std::string out = Show(KtCurrentDir(&s)) + "\n";
            out += Joined(s);
            s.clear();
            out += Show(KtAbsolutePath("x", &s)) + "\n";
            out += Joined(s);
            return out;
        },
        false);
    const std::string cause = "Could not get absolute path of current working directory.\n";
    EXPECT_EQ(r.output, "<null>\n" + Joined({cause}) + "<null>\n" +
                            Joined({"Unable to determine absolute path for \"x\".", cause}));
}

TEST(PathNameTest, AbsoluteFolderOfAFile) {
    TempDir dir;
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    KtStatus here;
    const std::string cwdText = Show(KtCurrentDir(&here));
    const std::string parent = Show(KtDirName(cwdText.c_str()));
    struct Case {
        const char* path;
        bool ok;
        std::string folder;
        std::vector<std::string> messages;
    };
    // Folders are worked out from the text alone: "sub" is not created here. In the last row the
    // message names the directory part "/..", not the whole path.
    const Case cases[] = {
        {"take.amc", true, cwdText, {}},
        {"", true, cwdText, {}},
        {"sub/take.amc", true, cwdText + "/sub", {}},
        {"./sub/../take.amc", true, cwdText, {}},
        {"../take.amc", true, parent, {}},
        {"sub\\take.amc", true, cwdText + "/sub", {}},
        {"/data/x/take.amc", true, "/data/x", {}},
        {"/take.amc", true, "/", {}},
        {"/../take.amc", false, "<null>", {"Unable to determine absolute path for \"/..\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KtStatus status;
        // An error already there must neither make the call fail nor be lost; new messages go in
        // front of it.
        status.addError("Earlier failure.");
        KtStr folder("stale");
        EXPECT_EQ(KtAbsoluteFolder(c.path, folder, &status), c.ok);
        EXPECT_EQ(Show(folder), c.folder);
        std::vector<std::string> expected = c.messages;
        expected.push_back("Earlier failure.");
        EXPECT_EQ(kttest::Messages(status), expected);
    }
}

TEST(PathNameTest, AbsoluteFolderWithoutACurrentDirectory) {
    kttest::ChildResult r = kttest::RunInChild(
        [] {
            TempDir gone;
            const char* name = gone.path().c_str();
            if (!gone.ok() || chdir(name) != 0 || rmdir(name) != 0) return std::string("setup");
            std::string out;
            // The first name has no directory part, so only the lookup failure is reported; "sub"
            // adds a message of its own; the absolute path needs no current directory.
            for (const char* path : {"take.amc", "sub/take.amc", "/data/take.amc"}) {
                KtStr folder;
                out += KtAbsoluteFolder(path, folder) ? "true " : "false ";
                out += Show(folder) + "\n" + Joined(KtGlobalStatus);
                KtGlobalStatus.clear();
            }
            return out;
        },
        false);
    const std::string cause = "Could not get absolute path of current working directory.\n";
    EXPECT_EQ(r.output, "false <null>\n" + Joined({cause}) + "false <null>\n" +
                            Joined({"Unable to determine absolute path for \"sub\".", cause}) +
                            "true /data\n");
}

TEST(PathNameDeathTest, CurrentDirWithoutStatusExits) {
    // Code 7 means the setup failed or the call returned, so neither can pass for the expected
    // exit with 1.
    EXPECT_EXIT(
        {
            TempDir gone;
            const char* name = gone.path().c_str();
            if (gone.ok() && chdir(name) == 0 && rmdir(name) == 0) KtCurrentDir(nullptr);
            exit(7);
        },
        ::testing::ExitedWithCode(1), "^Could not get absolute path of current working directory\\.\n$");
}

}  // namespace
