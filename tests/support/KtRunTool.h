// tests/support/KtRunTool.h
//
// Runs the built kinetool (or any program) as a child process, the way a
// user's shell would, and collects what it did: the exit status, everything
// it wrote to standard output and to standard error. The arguments go to the
// program as a vector (no shell), so names with blanks or quotes arrive as
// they are. A program named without a slash is looked up on the PATH the
// child gets, as a shell looks it up.
//
// Failure: when the program cannot be started the result has status -1 and
// the reason in `error`; a program killed by a signal has status 128 plus
// the signal number.
#pragma once

#include <string>
#include <vector>

struct KtToolResult {
    int status = -1;
    std::string out;
    std::string err;
    // Why the program could not be run; empty when it ran.
    std::string error;
};

struct KtToolOptions {
    // "NAME=value" entries set on top of the inherited environment.
    std::vector<std::string> env;
    // Names removed from the inherited environment.
    std::vector<std::string> unsetEnv;
    // Fed to standard input, which is then closed; empty input when unset.
    std::string stdinText;
    // Working directory of the child; the parent's when empty.
    std::string workDir;
};

// Runs `program` with argv[0] = program and the given arguments.
KtToolResult KtRunProgram(const std::string& program, const std::vector<std::string>& args,
                          const KtToolOptions& options = KtToolOptions());

// The full path of the executable `name` on this process's PATH; empty when
// there is none.
std::string KtFindProgram(const std::string& name);

// The build directory is known to each test, not to this library, so the
// tool's path is settled in the test's own translation unit.
#ifdef KT_BINARY_DIR
// The kinetool executable of this build.
inline std::string KtToolPath() { return KT_BINARY_DIR "/kinetool"; }

// Runs the built kinetool with the given arguments.
inline KtToolResult KtRunTool(const std::vector<std::string>& args,
                              const KtToolOptions& options = KtToolOptions()) {
    return KtRunProgram(KtToolPath(), args, options);
}
#endif
