// The process runner the end-to-end tests stand on: what it hands to the
// child (arguments, environment, standard input, folder) and what it brings
// back (status, both output streams), checked with small system programs.
#include "tests/support/KtRunTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

using kttest::TempDir;

TEST(KtRunProgram, PassesArgumentsAsTheyAre) {
    KtToolResult r = KtRunProgram("/bin/echo", {"a b", "'c'", "$HOME", "*"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a b 'c' $HOME *\n");
    EXPECT_EQ(r.err, "");
}

TEST(KtRunProgram, FeedsStandardInputAndKeepsBothStreams) {
    KtToolOptions options;
    // Larger than a pipe holds, so writing and reading must interleave.
    options.stdinText = std::string(300000, 'x') + "\nend\n";
    KtToolResult cat = KtRunProgram("/bin/cat", {}, options);
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, options.stdinText);

    KtToolResult missing = KtRunProgram("/bin/cat", {"/no/such/file"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("/no/such/file"), std::string::npos);
}

TEST(KtRunProgram, EnvironmentAndFolder) {
    KtToolOptions options;
    options.env = {"KT_RUN_TOOL_PROBE=one two", "HOME=/nowhere"};
    options.unsetEnv = {"PATH"};
    KtToolResult env = KtRunProgram("/usr/bin/env", {}, options);
    EXPECT_EQ(env.status, 0);
    EXPECT_NE(env.out.find("\nKT_RUN_TOOL_PROBE=one two\n"), std::string::npos);
    EXPECT_NE(env.out.find("HOME=/nowhere\n"), std::string::npos);
    EXPECT_EQ(("\n" + env.out).find("\nPATH="), std::string::npos);

    TempDir dir;
    options = KtToolOptions();
    options.workDir = dir.path();
    KtToolResult pwd = KtRunProgram("/bin/pwd", {"-P"}, options);
    EXPECT_EQ(pwd.status, 0);
    char resolved[4096];
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    EXPECT_EQ(pwd.out, std::string(resolved) + "\n");
}

TEST(KtRunProgram, NamesWithoutASlashAreLookedUpOnTheChildsPath) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(mkdir((dir / "plain").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "bin").c_str(), 0755), 0);
    // Not executable, so the lookup passes over it to the next folder.
    ASSERT_TRUE(kttest::WriteFile(dir / "plain/kt-probe", "#!/bin/sh\necho plain\n", 0644));
    ASSERT_TRUE(kttest::WriteFile(dir / "bin/kt-probe", "#!/bin/sh\necho \"probe $1\"\n", 0755));
    ASSERT_TRUE(kttest::WriteFile(dir / "kt-probe", "#!/bin/sh\necho here\n", 0755));

    KtToolOptions options;
    options.env = {"PATH=/no/such/folder:" + (dir / "plain") + ":" + (dir / "bin")};
    options.workDir = dir.path();
    KtToolResult probe = KtRunProgram("kt-probe", {"a b"}, options);
    ASSERT_EQ(probe.error, "");
    EXPECT_EQ(probe.status, 0);
    EXPECT_EQ(probe.out, "probe a b\n");

    // A file of that name in the working folder is not what runs.
    options.env = {"PATH=/no/such/folder"};
    KtToolResult absent = KtRunProgram("kt-probe", {}, options);
    EXPECT_EQ(absent.status, -1);
    EXPECT_EQ(absent.out, "");
    EXPECT_EQ(absent.error, "cannot run kt-probe: No such file or directory");

    // Without options the test's own PATH is searched.
    KtToolResult echo = KtRunProgram("echo", {"x"});
    EXPECT_EQ(echo.status, 0);
    EXPECT_EQ(echo.out, "x\n");

    const std::string sh = KtFindProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh.substr(sh.rfind('/')), "/sh");
    EXPECT_EQ(access(sh.c_str(), X_OK), 0);
    EXPECT_EQ(KtFindProgram("kt-no-such-program"), "");
}

TEST(KtRunProgram, ProgramsThatCannotRunOrDie) {
    KtToolResult absent = KtRunProgram("/no/such/program", {});
    EXPECT_EQ(absent.status, -1);
    EXPECT_EQ(absent.error, "cannot run /no/such/program: No such file or directory");

    KtToolResult killed = KtRunProgram("/bin/sh", {"-c", "kill -KILL $$"});
    EXPECT_EQ(killed.error, "");
    EXPECT_EQ(killed.status, 128 + 9);
}

}  // namespace
