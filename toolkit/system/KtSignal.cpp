#include "toolkit/system/KtSignal.h"

#include <unistd.h>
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
