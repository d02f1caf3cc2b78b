#include "toolkit/system/KtSignal.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <csignal>
#include <functional>
#include <string>

#include "tests/support/KtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

struct ChildResult {
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::string standardError;
};

// Runs `body` in a forked child with its standard error captured; the child
// exits with 0 when the body returns.
ChildResult RunInChild(const std::function<void()>& body) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        body();
        _exit(0);
    }
    close(fds[1]);
    result.standardError = kttest::ReadAll(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

struct RaiseCase {
    int raised;
    bool fatalOnly;
    int endingSignal;  // 0: the child lives on and exits normally
    const char* standardError;
};

TEST(KtSignalHandlers, ReportFatalSignalsAndAbort) {
    const RaiseCase cases[] = {
        {SIGSEGV, false, SIGABRT, "signal caught: \nSegmentation Fault\n"},
        {SIGSEGV, true, SIGABRT, "signal caught: \nSegmentation Fault\n"},
        {SIGFPE, true, SIGABRT, "signal caught: \nArithmetic Exception\n"},
        {SIGILL, true, SIGABRT, "signal caught: \nillegal instruction\n"},
        {SIGQUIT, true, SIGABRT, "signal caught: \nquit (ASCII FS)\n"},
        {SIGABRT, true, SIGABRT, "signal caught: \nAbort\n"},
        {SIGBUS, true, SIGABRT, "signal caught: \n"},
        {SIGHUP, false, SIGABRT, "signal caught: \nhangup\n"},
        {SIGINT, false, SIGABRT, "signal caught: \ninterrupt (rubout)\n"},
        {SIGPIPE, false, SIGABRT, "signal caught: \nBroken Pipe\n"},
        {SIGALRM, false, SIGABRT, "signal caught: \nAlarm Clock\n"},
        {SIGTERM, false, SIGABRT, "signal caught: \nTerminated\n"},
        {SIGUSR1, false, SIGABRT, "signal caught: \nUser Signal 1\n"},
        {SIGUSR2, false, SIGABRT, "signal caught: \nUser Signal 2\n"},
        // Only the fatal set when asked for it.
        {SIGHUP, true, SIGHUP, ""},
        {SIGTERM, true, SIGTERM, ""},
        // Job control is left alone: a child's exit and a continue do not
        // end the process.
        {SIGCHLD, false, 0, ""},
        {SIGCONT, false, 0, ""},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.raised) + (c.fatalOnly ? " fatal only" : " all"));
        ChildResult result = RunInChild([&] {
            KtInstallSignalHandlers(c.fatalOnly);
            raise(c.raised);
        });
        EXPECT_EQ(result.signal, c.endingSignal);
        if (c.endingSignal == 0) {
            EXPECT_EQ(result.exitCode, 0);
        }
        EXPECT_EQ(result.standardError, c.standardError);
    }
}

TEST(KtSignalHandlers, JobControlSignalsKeepTheirDefaultAction) {
    const int jobControl[] = {SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU};
    ChildResult result = RunInChild([&] {
        KtInstallSignalHandlers(false);
        int changed = 0;
        for (int s : jobControl) {
            struct sigaction current;
            sigaction(s, nullptr, &current);
            if (current.sa_handler != SIG_DFL) changed |= 1 << s;
        }
        _exit(changed == 0 ? 0 : 1);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
}

struct DirectCase {
    int signal;
    int endingSignal;
    const char* standardError;
};

TEST(KtSignalHandlers, HandlerCalledDirectly) {
    const DirectCase cases[] = {
        {SIGCHLD, 0, "signal caught: \nChild Status Changed\n"},
        {SIGCONT, 0, "signal caught: \nContinued\n"},
        {SIGTSTP, 0, "signal caught: \nStopped\n"},
        {SIGKILL, SIGABRT, "signal caught: \nKilled\n"},
        {99, SIGABRT, "signal caught: \n"},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.signal);
        ChildResult result = RunInChild([&] { KtSignalHandler(c.signal); });
        EXPECT_EQ(result.signal, c.endingSignal);
        EXPECT_EQ(result.standardError, c.standardError);
    }
}

// Files registered for removal are gone when a signal ends the process,
// and the process ends by that very signal; registered files of a process
// that lives on, and files taken off the list, stay.
TEST(KtSignalCleanup, RegisteredFilesGoWithTheSignal) {
    struct Case {
        int raised;
        int endingSignal;  // 0: the process lives on
        bool removed;
    };
    const Case cases[] = {
        {SIGINT, SIGINT, true},
        {SIGTERM, SIGTERM, true},
        {SIGHUP, SIGHUP, true},
        // The crossed limit fails the write instead; the run cleans up.
        {SIGXFSZ, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raised);
        kttest::TempDir dir;
        const std::string doomed = dir.file("half-written");
        const std::string kept = dir.file("renamed into place");
        kttest::WriteFile(doomed, "x");
        kttest::WriteFile(kept, "y");
        ChildResult result = RunInChild([&] {
            KtInstallCleanupHandlers();
            if (!KtRemoveOnSignal(doomed.c_str()) || !KtRemoveOnSignal(kept.c_str())) _exit(3);
            KtKeepOnSignal(kept.c_str());
            raise(c.raised);
        });
        EXPECT_EQ(result.signal, c.endingSignal);
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(kttest::FileExists(doomed), !c.removed);
        EXPECT_TRUE(kttest::FileExists(kept));
    }
}

// A relative name is taken against the folder it was registered in; the
// crash handler removes registered files too; a signal that was ignored
// (a run under nohup) stays ignored.
TEST(KtSignalCleanup, RelativeNamesCrashesAndIgnoredSignals) {
    kttest::TempDir dir;
    const std::string relative = dir.file("relative");
    const std::string crashed = dir.file("crashed");
    kttest::WriteFile(relative, "x");
    kttest::WriteFile(crashed, "x");
    ChildResult byTerm = RunInChild([&] {
        KtInstallCleanupHandlers();
        if (chdir(dir.path().c_str()) != 0 || !KtRemoveOnSignal("relative")) _exit(3);
        if (chdir("/") != 0) _exit(3);
        raise(SIGTERM);
    });
    EXPECT_EQ(byTerm.signal, SIGTERM);
    EXPECT_FALSE(kttest::FileExists(relative));

    ChildResult byCrash = RunInChild([&] {
        KtInstallSignalHandlers(true);
        if (!KtRemoveOnSignal(crashed.c_str())) _exit(3);
        raise(SIGSEGV);
    });
    EXPECT_EQ(byCrash.signal, SIGABRT);
    EXPECT_EQ(byCrash.standardError, "signal caught: \nSegmentation Fault\n");
    EXPECT_FALSE(kttest::FileExists(crashed));

    ChildResult ignored = RunInChild([&] {
        signal(SIGHUP, SIG_IGN);
        KtInstallCleanupHandlers();
        raise(SIGHUP);
    });
    EXPECT_EQ(ignored.signal, 0);
    EXPECT_EQ(ignored.exitCode, 0);
}

// The slots are few and fixed; beyond them registering says no.
TEST(KtSignalCleanup, RegisteringBeyondTheSlotsFails) {
    ChildResult result = RunInChild([&] {
        for (int i = 0; i < KtMaxSignalCleanupFiles; ++i) {
            if (!KtRemoveOnSignal(("/nonexistent/" + std::to_string(i)).c_str())) _exit(3);
        }
        if (KtRemoveOnSignal("/nonexistent/one more")) _exit(4);
        KtKeepOnSignal("/nonexistent/0");
        if (!KtRemoveOnSignal("/nonexistent/again")) _exit(5);
        if (KtRemoveOnSignal(std::string(PATH_MAX, 'x').c_str())) _exit(6);
    });
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
