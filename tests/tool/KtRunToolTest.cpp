// The process runner the end-to-end tests stand on: what it hands to the
// child (arguments, environment, standard input, folder) and what it brings
// back (status, both output streams), checked with small system programs.
#include "tests/support/KtRunTool.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tool/KaToolTestMotions.h"

namespace {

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

TEST(KtRunProgram, ProgramsThatCannotRunOrDie) {
    KtToolResult absent = KtRunProgram("/no/such/program", {});
    EXPECT_EQ(absent.status, -1);
    EXPECT_EQ(absent.error, "cannot run /no/such/program: No such file or directory");

    KtToolResult killed = KtRunProgram("/bin/sh", {"-c", "kill -KILL $$"});
    EXPECT_EQ(killed.error, "");
    EXPECT_EQ(killed.status, 128 + 9);
}

}  // namespace
