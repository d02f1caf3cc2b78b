/*
 * Checks how a program name is turned into a directory, a full path or a running process, with
 * small shell scripts in a private temporary folder as the programs. Tests that change PATH in
 * this process declare the guard after the folder, so PATH is restored before the folder is
 * removed. Error texts are compared through captured standard error. The test that starts a
 * working script learns what it received from a file the script writes, and polls for that file
 * because the script runs as a separate process.
 */
#include "toolkit/KtApplication.h"

#include "toolkit/KtDirectoryResolver.h"
#include "toolkit/KtPathName.h"
#include "toolkit/KtSearchPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so it needs this writable copy. If it fails,
        // path_ stays empty, which the tests assert against.
        std::string pattern = (fs::temp_directory_path() / "kt-application-XXXXXX").string();
        if (mkdtemp(&pattern[0])) path_ = pattern;
    }
    ~TempDir()
    {
        // With an error code, remove_all reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Replaces the whole PATH and puts the old one back on destruction. The environment belongs to the
// process, so the change also reaches programs started meanwhile.
class PathGuard {
public:
    explicit PathGuard(const std::string& value)
    {
        const char* old = std::getenv("PATH");
        hadOld_ = old != nullptr;
        // Copied before setenv runs, which may invalidate the pointer from getenv.
        if (old) old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard()
    {
        if (hadOld_) {
            setenv("PATH", old_.c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    const std::string& old() const { return old_; }

private:
    bool hadOld_ = false;
    std::string old_;
};

// The temporary stream closes at the end of its statement, so a script is complete and no longer
// open for writing when it is started. chmod then sets the mode whatever the umask.
void WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Strings(const KtDArray<KtStr>& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.count(); ++i) out.push_back(array[i].c_str());
    return out;
}

// Empty pieces are dropped, so "::/a:::/b:" gives just /a and /b; a space does not split and $X is
// not expanded.
TEST(KtSplitPathList, NonEmptyPiecesInOrder)
{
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

std::string OwnExecutableDir()
{
    return KtDirName(KtExecutablePath().c_str()).c_str();
}

TEST(KtFindApplication, BinThenExecutableDirectoryThenPath)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The process id makes a clash with an installed program unlikely, so the search has to go on
    // to PATH.
    const std::string own = "kt-app-" + std::to_string(getpid());
    WriteFile(dir.file(own), "#!/bin/sh\n", 0755);
    // The test program itself lies beside the running executable, and a
    // namesake on PATH does not win over it.
    WriteFile(dir.file("KtApplicationTest"), "#!/bin/sh\n", 0755);

    PathGuard path(":" + dir.path() + ":");
    EXPECT_STREQ(KtFindApplication(KtStr(own.c_str())).c_str(), dir.path().c_str());
    EXPECT_STREQ(KtApplicationPath(KtStr(own.c_str())).c_str(), dir.file(own).c_str());
    EXPECT_STREQ(KtFindApplication(KtStr("KtApplicationTest")).c_str(), OwnExecutableDir().c_str());
    // The PATH directories are not in this list, though the lookup goes on to them.
    EXPECT_EQ(Strings(KtApplicationSearchDirs()),
              (std::vector<std::string>{KtBinDirectory().c_str(), OwnExecutableDir()}));
}

TEST(KtFindApplication, NotFoundListsWhereItLooked)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string missing = "kt-missing-" + std::to_string(getpid());
    PathGuard path(dir.path() + "::/nonexistent-kt");

    testing::internal::CaptureStderr();
    KtStr found = KtFindApplication(KtStr(missing.c_str()));
    KtStr fullPath = KtApplicationPath(KtStr(missing.c_str()));
    std::string standardError = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(found.isNull());
    EXPECT_TRUE(fullPath.isNull());
    std::string once = "Couldn't find application " + missing + "\n" + "  looked in " + KtBinDirectory().c_str() +
                       "\n" + "  looked in " + OwnExecutableDir() + "\n" + "  looked in " + dir.path() + "\n" +
                       "  looked in /nonexistent-kt\n";
    // Each of the two calls prints the full report: one line per directory in search order, even
    // for one that does not exist, and none for the empty PATH entry.
    EXPECT_EQ(standardError, once + once);
}

TEST(KtFindApplicationDeathTest, UnsetPathEndsTheProcess)
{
    // EXPECT_EXIT runs the block in a child process, so PATH stays set here. Eq demands that the
    // message is all of standard error.
    EXPECT_EXIT(
        {
            unsetenv("PATH");
            KtFindApplication(KtStr("anything"));
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string("Environment variable 'PATH' not defined.\n")));
}

// Polls up to 1000 times at 10 ms, about ten seconds, and returns as soon as the file exists.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(KtRunApplication, RunsTheFoundProgramWithTheLinesWordsAndNoShell)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-run-" + std::to_string(getpid());
    const std::string record = dir.file("args");
    // The script ends each argument with a zero byte, which no argument can contain. It writes
    // under a .tmp name and renames at the end, so the awaited file never appears half written.
    WriteFile(dir.file(program),
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record + ".tmp'\n"
              "mv '" + record + ".tmp' '" + record + "'\n",
              0755);

    // The system folders are on PATH because the script needs mv.
    PathGuard path(dir.path() + ":/usr/bin:/bin");
    testing::internal::CaptureStderr();
    // Blanks, the tab and the newline separate words, and quotes do not group: 'b c' arrives as
    // the two words 'b and c'. A shell would have run the touch and created PWNED.
    KtRunApplication(KtStr((program + "  a 'b c'\t$(touch " + dir.file("PWNED") + ")\nlast").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(WaitForFile(record));

    std::string recorded = ReadFile(record);
    std::vector<std::string> args;
    for (size_t start = 0, end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(recorded.substr(start, end - start));
    }
    const std::vector<std::string> expected = {dir.file(program), "a", "'b", "c'", "$(touch", dir.file("PWNED") + ")",
                                               "last"};
    EXPECT_EQ(args, expected);
    EXPECT_FALSE(fs::exists(dir.file("PWNED")));
}

TEST(KtRunApplication, ProgramThatCannotStart)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-broken-" + std::to_string(getpid());
    WriteFile(dir.file(program), "#!/nonexistent/interpreter\n", 0755);
    PathGuard path(dir.path());
    const std::string line = program + " x y";
    testing::internal::CaptureStderr();
    KtRunApplication(KtStr(line.c_str()));
    // The message repeats the whole line with its arguments, not just the program name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't execute " + line + "\n");
}

TEST(KtRunApplication, ProgramNotFoundOnlyExplains)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = "kt-absent-" + std::to_string(getpid());
    PathGuard path(dir.path());
    testing::internal::CaptureStderr();
    KtRunApplication(KtStr((program + " arg").c_str()));
    std::string standardError = testing::internal::GetCapturedStderr();
    // rfind from position 0 can match only at the start, so this is a prefix check that leaves the
    // directory lines after it open.
    EXPECT_EQ(standardError.rfind("Couldn't find application " + program + "\n", 0), 0u) << standardError;
    EXPECT_EQ(standardError.find("Couldn't execute"), std::string::npos);
}

}  // namespace
