#include "toolkit/system/KtSignal.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

const char* SignalLine(int signal) {
    switch (signal) {
        case 1:
            return "hangup\n";
        case 2:
            return "interrupt (rubout)\n";
        case 3:
            return "quit (ASCII FS)\n";
        case 4:
            return "illegal instruction\n";
        case 6:
            return "Abort\n";
        case 8:
            return "Arithmetic Exception\n";
        case 9:
            return "Killed\n";
        case 10:
            return "User Signal 1\n";
        case 11:
            return "Segmentation Fault\n";
        case 12:
            return "User Signal 2\n";
        case 13:
            return "Broken Pipe\n";
        case 14:
            return "Alarm Clock\n";
        case 15:
            return "Terminated\n";
        case 17:
            return "Child Status Changed\n";
        case 18:
            return "Continued\n";
        case 19:
        case 20:
        case 21:
        case 22:
            return "Stopped\n";
        default:
            return nullptr;
    }
}

// Child status, continue, stop, terminal stop and background read/write.
bool IsJobControlSignal(int signal) { return signal >= 17 && signal <= 22; }

void WriteAll(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// The files to remove when a signal ends the process. A handler may run
// between any two statements of the code that fills a slot, so a slot is
// marked used only once its path is whole, and unmarked before it changes.
struct CleanupSlot {
    volatile sig_atomic_t used;
    pid_t owner;
    char path[PATH_MAX];
};

CleanupSlot gCleanup[KtMaxSignalCleanupFiles];

// Only what is safe inside a signal handler: getpid and unlink.
void RemoveRegisteredFiles() {
    pid_t self = getpid();
    for (CleanupSlot& slot : gCleanup) {
        if (slot.used && slot.owner == self) unlink(slot.path);
    }
}

void CleanupHandler(int signal) {
    int savedErrno = errno;
    // A crossed file-size limit also fails the write that crossed it; the
    // run reports that and removes its own files, so the signal is spent.
    if (signal == SIGXFSZ) {
        errno = savedErrno;
        return;
    }
    RemoveRegisteredFiles();
    // End the way the signal would have ended the process without us, so
    // that the shell (and a script's trap) sees the signal.
    struct sigaction deflt = {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(signal, &deflt, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void Install(int signal) {
    if (IsJobControlSignal(signal)) return;
    // A refusal (kill cannot be caught) is of no consequence.
    std::signal(signal, KtSignalHandler);
}

}  // namespace

void KtSignalHandler(int signal) {
    WriteAll("signal caught: \n");
    if (const char* line = SignalLine(signal)) WriteAll(line);
    if (IsJobControlSignal(signal)) return;
    RemoveRegisteredFiles();
    // abort raises SIGABRT, which may be caught here too: restore its
    // default first so that the process ends with one report.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void KtInstallSignalHandlers(bool fatalOnly) {
    const int fatal[] = {3, 4, 6, 8, 7, 11, 9};
    for (int s : fatal) Install(s);
    if (fatalOnly) return;
    const int others[] = {1, 2, 11, 13, 14, 15, 10, 12, 17, 18, 19, 20, 21, 22};
    for (int s : others) Install(s);
}

bool KtRemoveOnSignal(const char* path) {
    if (!path || !*path) return false;
    char full[PATH_MAX];
    if (path[0] == '/') {
        if (std::strlen(path) >= sizeof full) return false;
        std::strcpy(full, path);
    } else {
        if (!getcwd(full, sizeof full)) return false;
        size_t used = std::strlen(full);
        if (used + 1 + std::strlen(path) >= sizeof full) return false;
        full[used] = '/';
        std::strcpy(full + used + 1, path);
    }
    for (CleanupSlot& slot : gCleanup) {
        if (slot.used) continue;
        std::strcpy(slot.path, full);
        slot.owner = getpid();
        // The path must be whole before a handler can see the slot in use.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return true;
    }
    return false;
}

void KtKeepOnSignal(const char* path) {
    if (!path) return;
    char cwd[PATH_MAX];
    const char* dir = path[0] == '/' ? nullptr : getcwd(cwd, sizeof cwd);
    size_t dirLength = dir ? std::strlen(dir) : 0;
    for (CleanupSlot& slot : gCleanup) {
        if (!slot.used) continue;
        bool same = dir ? std::strncmp(slot.path, dir, dirLength) == 0 && slot.path[dirLength] == '/' &&
                              std::strcmp(slot.path + dirLength + 1, path) == 0
                        : std::strcmp(slot.path, path) == 0;
        if (!same) continue;
        slot.used = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
}

void KtInstallCleanupHandlers() {
    const int cleaned[] = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};
    for (int s : cleaned) {
        struct sigaction current;
        if (sigaction(s, nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        struct sigaction cleanup = {};
        cleanup.sa_handler = CleanupHandler;
        sigemptyset(&cleanup.sa_mask);
        // One cleanup at a time: the others wait until the first has ended
        // the process.
        sigaddset(&cleanup.sa_mask, SIGHUP);
        sigaddset(&cleanup.sa_mask, SIGINT);
        sigaddset(&cleanup.sa_mask, SIGTERM);
        cleanup.sa_flags = SA_RESTART;
        sigaction(s, &cleanup, nullptr);
    }
}
