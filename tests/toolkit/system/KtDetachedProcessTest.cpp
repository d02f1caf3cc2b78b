#include "toolkit/system/KtDetachedProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <string>

#include "tests/support/KtTestHelpers.h"

namespace {

using kttest::ReadFile;
using kttest::TempDir;
using kttest::WaitForFile;
using kttest::WriteScript;

// A program left running in the background must not keep the caller's files
// open: a compressed stream's pipe end held by it would keep the compressor
// waiting for the end of its input, and the stream's close waiting for the
// compressor, for as long as the program runs.
TEST(KtStartDetached, TheProgramHoldsNoneOfTheCallersDescriptors) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = dir / "sleeper";
    const std::string pidFile = dir / "pid";
    ASSERT_TRUE(WriteScript(program, "echo $$ > '" + pidFile + ".tmp'\nmv '" + pidFile + ".tmp' '" + pidFile +
                                         "'\nexec sleep 30\n"));
    // Not close-on-exec, like the files of the standard streams.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);

    const char* argv[] = {program.c_str(), nullptr};
    ASSERT_TRUE(KtStartDetached(program.c_str(), argv));
    ASSERT_TRUE(WaitForFile(pidFile));
    const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(pidFile)));

    // With the only write end here closed, the read end hangs up at once
    // unless the program holds a copy of it.
    close(ends[1]);
    struct pollfd readEnd = {ends[0], POLLIN, 0};
    EXPECT_EQ(poll(&readEnd, 1, 0), 1);
    EXPECT_NE(readEnd.revents & POLLHUP, 0);

    kill(pid, SIGKILL);
    close(ends[0]);
}

TEST(KtStartDetached, StartsWithTheGivenArgumentsAndReportsWhatCannotStart) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string program = dir / "recorder";
    const std::string record = dir / "args";
    ASSERT_TRUE(WriteScript(program, kttest::RecordWordsLine("\"$@\"", record + ".tmp") + "mv '" + record +
                                         ".tmp' '" + record + "'\n"));
    const char* argv[] = {program.c_str(), "-x", "a b", "$(touch PWNED)", nullptr};
    ASSERT_TRUE(KtStartDetached(program.c_str(), argv));
    ASSERT_TRUE(WaitForFile(record));
    const std::vector<std::string> expected = {"-x", "a b", "$(touch PWNED)"};
    EXPECT_EQ(kttest::SplitAtZeros(ReadFile(record)), expected);

    const std::string missing = dir / "missing";
    const char* missingArgv[] = {missing.c_str(), nullptr};
    EXPECT_FALSE(KtStartDetached(missing.c_str(), missingArgv));
}

}  // namespace
