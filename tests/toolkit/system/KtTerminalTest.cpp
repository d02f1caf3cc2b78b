#include "toolkit/system/KtTerminal.h"

#include "toolkit/core/KtStatus.h"

#include <gtest/gtest.h>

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

// A stand-in terminal: records its arguments (each ended by a zero byte),
// then runs what follows "-e" with no input, as a window would, and marks
// the end with a file.
bool WriteStandIn(const TempDir& dir, const std::string& terminal) {
    std::string base = dir / terminal;
    // The loop drops the options before "-e" and the next shift drops "-e" itself, leaving the
    // program to run with its arguments. The ".done" file is written last, so once it exists the
    // ".args" and ".window" files are complete.
    return WriteScript(base, RecordWordsLine("\"$@\"", base + ".args") +
                                 "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                                 "shift\n"
                                 "\"$@\" </dev/null >'" +
                                 base +
                                 ".window' 2>&1\n"
                                 ": > '" +
                                 base + ".done'\n");
}

const char* const kWindowScript = "/bin/sh -c \"$1\"; echo \"Command COMPLETE\"; read dummy";

struct TerminalCase {
    const char* name;
    std::vector<std::string> installed;  // stand-ins put on PATH
    const char* title;
    const char* windowName;
    const char* expectedTerminal;
    // A null title or window name leaves out its option altogether. The spellings differ: konsole
    // takes "--title" and "--name", rxvt "-title" and "-n".
    std::vector<std::string> optionArgs;  // before "-e"
};

TEST(KtRunInTerminal, StartsTheTerminalWithEachPieceAsOneArgument) {
    // If any shell expanded the title, the touch would leave a PWNED-title file behind; the blanks
    // and quotes would also show up as split or altered arguments.
    const std::string title = "T \"q\" $(touch PWNED-title) ;x";
    const std::string windowName = "n'a me";
    const TerminalCase cases[] = {
        {"konsole with title and name",
         {"konsole"},
         title.c_str(),
         windowName.c_str(),
         "konsole",
         {"--title", title, "--name", windowName}},
        {"konsole preferred over rxvt",
         {"rxvt", "konsole"},
         title.c_str(),
         nullptr,
         "konsole",
         {"--title", title}},
        {"rxvt with title and name",
         {"rxvt"},
         title.c_str(),
         windowName.c_str(),
         "rxvt",
         {"-title", title, "-n", windowName}},
        {"rxvt without labels", {"rxvt"}, nullptr, nullptr, "rxvt", {}},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        for (const std::string& t : c.installed) ASSERT_TRUE(WriteStandIn(dir, t));
        const std::string target = dir / "a b;$(touch PWNED).txt";
        const std::string command =
            "cd '" + dir.path() + "' && printf '%s\\n' \"it's run\" > 'a b;$(touch PWNED).txt'";

        // The status is global, so an error left by an earlier test would otherwise fail the
        // isSet() check below.
        KtGlobalStatus.clear();
        {
            PathGuard path(dir.path(), false);
            KtRunInTerminal(command.c_str(), c.title, c.windowName);
        }
        EXPECT_FALSE(KtGlobalStatus.isSet());
        const std::string base = dir / c.expectedTerminal;
        ASSERT_TRUE(WaitForFile(base + ".done"));

        std::vector<std::string> expected = c.optionArgs;
        // The word "sh" fills "$0" of the window script, so the command that follows becomes "$1".
        // Without it the command would land in "$0" and "$1" would be empty.
        for (const char* a : {"-e", "/bin/sh", "-c", kWindowScript, "sh"}) expected.push_back(a);
        expected.push_back(command);
        EXPECT_EQ(SplitAtZeros(ReadFile(base + ".args")), expected);
        // The command sends its own output to the target file, so the window shows just the
        // closing message.
        EXPECT_EQ(ReadFile(base + ".window"), "Command COMPLETE\n");
        EXPECT_EQ(ReadFile(target), "it's run\n");
        EXPECT_FALSE(fs::exists(dir / "PWNED"));
        EXPECT_FALSE(fs::exists(dir / "PWNED-title"));
        for (const std::string& t : c.installed) {
            if (t != c.expectedTerminal) {
                EXPECT_FALSE(fs::exists(dir / (t + ".args"))) << t;
            }
        }
    }
}

TEST(KtRunInTerminal, WindowWaitsEvenWhenTheCommandExits) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(WriteStandIn(dir, "konsole"));
    {
        PathGuard path(dir.path(), false);
        // The exit ends the inner shell before "echo never", yet the closing message must still
        // appear.
        KtRunInTerminal("echo first; exit 3; echo never", "t", "n");
    }
    ASSERT_TRUE(WaitForFile(dir / "konsole.done"));
    EXPECT_EQ(ReadFile(dir / "konsole.window"), "first\nCommand COMPLETE\n");
}

TEST(KtRunInTerminal, NoTerminalFound) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    KtGlobalStatus.clear();
    {
        PathGuard path(dir.path(), true);
        KtRunInTerminal("true", nullptr, nullptr);
    }
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(),
                 "Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
    // A single failure must leave a single message, not one for each terminal tried.
    EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder());
    KtGlobalStatus.clear();
}

TEST(KtRunInTerminal, TerminalThatCannotStart) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Executable, so it is found, but its interpreter does not exist.
    ASSERT_TRUE(kttest::WriteFile(dir / "konsole", "#!/nonexistent/interpreter\n", 0755));
    KtGlobalStatus.clear();
    {
        PathGuard path(dir.path(), true);
        KtRunInTerminal("ls \"x\"", nullptr, nullptr);
    }
    ASSERT_TRUE(KtGlobalStatus.isError());
    // The command is quoted in the message as it was given, with its inner quotes unescaped.
    EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(), "Unable to execute command \"ls \"x\"\".");
    KtGlobalStatus.clear();
}

}  // namespace
