#include "toolkit/KtTerminal.h"

#include "toolkit/KtStatus.h"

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
        // The folder is made by mkdtemp, which fills in the X characters of this string; path_
        // stays empty on failure.
        std::string pattern = (fs::temp_directory_path() / "kt-terminal-XXXXXX").string();
        if (mkdtemp(&pattern[0])) path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Puts one directory alone, or in front of the old PATH, and restores the
// old value afterwards.
class PathGuard {
public:
    PathGuard(const std::string& dir, bool keepOld)
    {
        const char* old = std::getenv("PATH");
        // Kept apart from the text, since an unset PATH must be unset again and not become an
        // empty one.
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        // With "/t" as dir and "/usr/bin" as the old value this gives "/t:/usr/bin". Without an
        // old value no colon is added, as an empty entry would mean the working folder.
        std::string value = keepOld && hadOld_ ? dir + ":" + old_ : dir;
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

private:
    bool hadOld_ = false;
    std::string old_;
};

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

// A stand-in terminal: records its arguments (each ended by a zero byte),
// then runs what follows "-e" with no input, as a window would, and marks
// the end with a file.
void WriteStandIn(const TempDir& dir, const std::string& terminal)
{
    std::string base = dir.file(terminal);
    // The loop drops arguments up to "-e" and the next shift drops "-e" itself, leaving the
    // command in "$@". Input from /dev/null lets the closing read of the window script end at once
    // instead of hanging. The ".done" file comes last, so the other two are complete once it
    // exists.
    std::string script =
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + base + ".args'\n"
        "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
        "shift\n"
        "\"$@\" </dev/null >'" + base + ".window' 2>&1\n"
        ": > '" + base + ".done'\n";
    WriteFile(base, script, 0755);
}

bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> SplitArgs(const std::string& recorded)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(recorded.substr(start, end - start));
    }
    return args;
}

// The command arrives as $1 and is never pasted into this text, so its quotes need no escaping. It
// runs in an inner shell, so an exit in it cannot skip the echo and read that follow.
const char* const kWindowScript = "/bin/sh -c \"$1\"; echo \"Command COMPLETE\"; read dummy";

// A null title or windowName means that its option is left out of the terminal's arguments.
struct TerminalCase {
    const char* name;
    std::vector<std::string> installed;  // stand-ins put on PATH
    const char* title;
    const char* windowName;
    const char* expectedTerminal;
    std::vector<std::string> optionArgs;  // before "-e"
};

TEST(KtRunInTerminal, StartsTheTerminalWithEachPieceAsOneArgument)
{
    // The quotes, the $(...) and the semicolon would break up or run something if a shell ever
    // parsed the title.
    const std::string title = "T \"q\" $(touch PWNED-title) ;x";
    const std::string windowName = "n'a me";
    const TerminalCase cases[] = {
        {"konsole with title and name", {"konsole"}, title.c_str(), windowName.c_str(), "konsole",
         {"--title", title, "--name", windowName}},
        {"konsole preferred over rxvt", {"rxvt", "konsole"}, title.c_str(), nullptr, "konsole", {"--title", title}},
        {"rxvt with title and name", {"rxvt"}, title.c_str(), windowName.c_str(), "rxvt",
         {"-title", title, "-n", windowName}},
        {"rxvt without labels", {"rxvt"}, nullptr, nullptr, "rxvt", {}},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        for (const std::string& t : c.installed) WriteStandIn(dir, t);
        const std::string target = dir.file("a b;$(touch PWNED).txt");
        // Single quotes make the $(touch PWNED) part of the file name, so a PWNED file would show
        // that the command was expanded once too often.
        const std::string command = "cd '" + dir.path() + "' && printf '%s\\n' \"it's run\" > 'a b;$(touch PWNED).txt'";

        KtGlobalStatus.clear();
        {
            // The guard covers just the start: the new process has its own copy of the
            // environment, so PATH can be restored while it still runs.
            PathGuard path(dir.path(), true);
            KtRunInTerminal(command.c_str(), c.title, c.windowName);
        }
        EXPECT_FALSE(KtGlobalStatus.isSet());
        const std::string base = dir.file(c.expectedTerminal);
        ASSERT_TRUE(WaitForFile(base + ".done"));

        std::vector<std::string> expected = c.optionArgs;
        // The "sh" after the script becomes $0 of that shell, which makes the command, added next,
        // its $1.
        for (const char* a : {"-e", "/bin/sh", "-c", kWindowScript, "sh"}) expected.push_back(a);
        expected.push_back(command);
        EXPECT_EQ(SplitArgs(ReadFile(base + ".args")), expected);
        // The command sends its own output to the target file, so the window shows just the
        // closing line.
        EXPECT_EQ(ReadFile(base + ".window"), "Command COMPLETE\n");
        EXPECT_EQ(ReadFile(target), "it's run\n");
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));
        EXPECT_FALSE(fs::exists(dir.file("PWNED-title")));
        // A terminal that was installed but not chosen must not have been started at all, or it
        // would have left its ".args" file.
        for (const std::string& t : c.installed) {
            if (t != c.expectedTerminal) {
                EXPECT_FALSE(fs::exists(dir.file(t + ".args"))) << t;
            }
        }
    }
}

TEST(KtRunInTerminal, WindowWaitsEvenWhenTheCommandExits)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    WriteStandIn(dir, "konsole");
    {
        PathGuard path(dir.path(), true);
        // The exit ends the inner shell before "echo never", yet the closing line still appears in
        // the window.
        KtRunInTerminal("echo first; exit 3; echo never", "t", "n");
    }
    ASSERT_TRUE(WaitForFile(dir.file("konsole.done")));
    EXPECT_EQ(ReadFile(dir.file("konsole.window")), "first\nCommand COMPLETE\n");
}

TEST(KtRunInTerminal, NoTerminalFound)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    KtGlobalStatus.clear();
    {
        // PATH is the empty folder alone, so a terminal installed on the machine cannot be found.
        PathGuard path(dir.path(), false);
        KtRunInTerminal("true", nullptr, nullptr);
    }
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(),
                 "Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
    EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder());
    KtGlobalStatus.clear();
}

TEST(KtRunInTerminal, TerminalThatCannotStart)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Executable, so it is found, but its interpreter does not exist.
    WriteFile(dir.file("konsole"), "#!/nonexistent/interpreter\n", 0755);
    KtGlobalStatus.clear();
    {
        PathGuard path(dir.path(), false);
        KtRunInTerminal("ls \"x\"", nullptr, nullptr);
    }
    ASSERT_TRUE(KtGlobalStatus.isError());
    // The command is quoted as given, with its own double quotes not escaped. This message differs
    // from the one for no terminal found.
    EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(), "Unable to execute command \"ls \"x\"\".");
    KtGlobalStatus.clear();
}

}  // namespace
