/*
 * Checks how a program name is turned into a directory, a full path and finally a running process.
 * The lookup tries the application search directories first and then the pieces of PATH, so the
 * tests put small scripts in a temporary directory, point PATH at it through a guard object and
 * compare the answers. Names made up for a test carry the process id, which keeps them apart from
 * installed programs. Failures are judged by the exact text written to standard error, captured
 * around the calls.
 */
#include "toolkit/system/KtApplication.h"

#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSearchPath.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/KtTestHelpers.h"

namespace {

namespace fs = std::filesystem;

using kttest::PathGuard;
using kttest::ReadFile;
using kttest::RecordWordsLine;
using kttest::SplitAtZeros;
using kttest::TempDir;
using kttest::WaitForFile;
using kttest::WriteScript;

// Copies the pieces into standard strings, so that EXPECT_EQ compares them as text and can print
// both lists on a mismatch.
std::vector<std::string> Strings(const KtDArray<KtStr>& array) {
    std::vector<std::string> out;
    for (int i = 0; i < array.count(); ++i) out.push_back(array[i].c_str());
    return out;
}

// Empty pieces are dropped wherever they stand: "::/a:::/b:" holds two empty ones, "/a", two more
// empty ones, "/b" and a last empty one, which leaves "/a" and "/b". Spaces and "$X" stay as
// written.
TEST(KtSplitPathList, NonEmptyPiecesInOrder) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"/a:/b", {"/a", "/b"}},
        {"::/a:::/b:", {"/a", "/b"}},
        {"", {}},
        {":", {}},
        {"one", {"one"}},
        {"with space:$X/y", {"with space", "$X/y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Strings(KtSplitPathList(KtStr(c.text))), c.pieces);
    }
}

// The characters are copied into the returned string before the temporary KtStr objects end with
// the statement.
std::string OwnExecutableDir() { return KtDirName(KtExecutablePath().c_str()).c_str(); }

TEST(KtFindApplication, BinThenExecutableDirectoryThenPath) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string own = "kt-app-" + std::to_string(getpid());
    ASSERT_TRUE(WriteScript(dir / own, ""));
    // The test program itself lies beside the running executable, and a
    // namesake on PATH does not win over it.
    ASSERT_TRUE(WriteScript(dir / "KtApplicationTest", ""));

    // The colons at both ends add empty PATH entries; the lookup must still find the directory
    // between them.
    PathGuard path(":" + dir.path() + ":", true);
    EXPECT_STREQ(KtFindApplication(KtStr(own.c_str())).c_str(), dir.path().c_str());
    EXPECT_STREQ(KtApplicationPath(KtStr(own.c_str())).c_str(), (dir / own).c_str());
    EXPECT_STREQ(KtFindApplication(KtStr("KtApplicationTest")).c_str(), OwnExecutableDir().c_str());
    EXPECT_EQ(Strings(KtApplicationSearchDirs()),
              (std::vector<std::string>{KtBinDirectory().c_str(), OwnExecutableDir()}));
}

TEST(KtFindApplication, NotFoundListsWhereItLooked) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string missing = "kt-missing-" + std::to_string(getpid());
    // The doubled colon makes an empty entry, for which the expected text below has no "looked in"
    // line.
    PathGuard path(dir.path() + "::/nonexistent-kt", true);

    testing::internal::CaptureStderr();
    KtStr found = KtFindApplication(KtStr(missing.c_str()));
    KtStr fullPath = KtApplicationPath(KtStr(missing.c_str()));
    std::string standardError = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(found.isNull());
    EXPECT_TRUE(fullPath.isNull());
    std::string once = "Couldn't find application " + missing + "\n" + "  looked in " +
                       KtBinDirectory().c_str() + "\n" + "  looked in " + OwnExecutableDir() + "\n" +
                       "  looked in " + dir.path() + "\n" + "  looked in /nonexistent-kt\n";
    // Both calls failed and each wrote the whole explanation, hence the same text twice.
    EXPECT_EQ(standardError, once + once);
}

// EXPECT_EXIT runs the block in a child process, so PATH is unset there and stays intact for the
// other tests.
TEST(KtFindApplicationDeathTest, UnsetPathEndsTheProcess) {
    EXPECT_EXIT(
        {
            unsetenv("PATH");
            KtFindApplication(KtStr("anything"));
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq(std::string("Environment variable 'PATH' not defined.\n")));
}

TEST(KtRunApplication, RunsTheFoundProgramWithTheLinesWordsAndNoShell) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-run-" + std::to_string(getpid());
    const std::string record = dir / "args";
    // The script records its words in a ".tmp" file and then renames it, so the record appears
    // under its final name only when complete and the wait below cannot meet half of it.
    ASSERT_TRUE(WriteScript(dir / program, RecordWordsLine("\"$0\" \"$@\"", record + ".tmp") + "mv '" +
                                               record + ".tmp' '" + record + "'\n"));

    // The system directories stay on PATH because the script itself needs mv.
    PathGuard path(dir.path() + ":/usr/bin:/bin", true);
    testing::internal::CaptureStderr();
    KtRunApplication(KtStr((program + "  a 'b c'\t$(touch " + (dir / "PWNED") + ")\nlast").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(WaitForFile(record));

    const std::vector<std::string> args = SplitAtZeros(ReadFile(record));
    // Spaces, tabs and newlines part the words, and quotes mean nothing: 'b c' arrives as "'b" and
    // "c'". The first word is the full path that the lookup found.
    const std::vector<std::string> expected = {dir / program,         "a",   "'b", "c'", "$(touch",
                                               (dir / "PWNED") + ")", "last"};
    EXPECT_EQ(args, expected);
    EXPECT_FALSE(fs::exists(dir / "PWNED"));
}

// The file exists and is executable, so the lookup succeeds; starting it fails because its
// interpreter does not exist.
TEST(KtRunApplication, ProgramThatCannotStart) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-broken-" + std::to_string(getpid());
    ASSERT_TRUE(kttest::WriteFile(dir / program, "#!/nonexistent/interpreter\n", 0755));
    PathGuard path(dir.path(), true);
    const std::string line = program + " x y";
    testing::internal::CaptureStderr();
    KtRunApplication(KtStr(line.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't execute " + line + "\n");
}

TEST(KtRunApplication, ProgramNotFoundOnlyExplains) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-absent-" + std::to_string(getpid());
    PathGuard path(dir.path(), true);
    testing::internal::CaptureStderr();
    KtRunApplication(KtStr((program + " arg").c_str()));
    std::string standardError = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that leaves the "looked in" lines open.
    EXPECT_EQ(standardError.rfind("Couldn't find application " + program + "\n", 0), 0u) << standardError;
    EXPECT_EQ(standardError.find("Couldn't execute"), std::string::npos);
}

}  // namespace
