// The whole run of kinetool from an argument vector. The input is the
// arguments, one per line, up to the first empty line; what follows is the
// file "in" and, after a line "%%", the file "in2", both written to the
// scratch folder, which is also the working folder of the run; "in" is
// also written as "in.amc", so that a run on that name takes the AMC road
// (an AMC file that names its skeleton ":asf in2" finds it there). An argument
// that could name a file outside that folder (a '/', "." or "..") or start
// a compressor (".gz", ".Z", ".jpeg") makes the input uninteresting, so
// that nothing is read or written anywhere else; so does an AMC text whose
// skeleton path could lead out of the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/KtFuzzScratch.h"
#include "tool/KaDriver.h"

namespace {

bool EndsWith(const std::string& text, const char* end) {
    const std::string e(end);
    return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

bool StaysInScratch(const std::string& arg) {
    if (arg.find('/') != std::string::npos || arg == "." || arg == "..") return false;
    return !EndsWith(arg, ".gz") && !EndsWith(arg, ".Z") && !EndsWith(arg, ".jpeg");
}

// Runs in the scratch folder from the first input on.
void EnterScratch() {
    static const bool entered = [] {
        if (chdir(KtFuzzScratchDir().c_str()) != 0) {
            std::perror("fuzz: cannot enter the scratch folder");
            std::abort();
        }
        return true;
    }();
    (void)entered;
}

// An AMC ":asf" line whose path holds a '/' or a '$' (expanded on
// reading) could make the reader open a file outside the scratch folder.
bool NamesSkeletonOutside(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.size() >= first + 4) {
            std::string key = line.substr(first, 4);
            for (char& c : key) c = char(c | 0x20);
            if (key == ":asf" && line.find_first_of("/$", first) != std::string::npos) return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t argsEnd = input.find("\n\n");
    const std::string argText = input.substr(0, argsEnd);
    std::vector<std::string> args = {"kinetool"};
    for (size_t at = 0; at <= argText.size();) {
        size_t end = argText.find('\n', at);
        if (end == std::string::npos) end = argText.size();
        args.push_back(argText.substr(at, end - at));
        at = end + 1;
    }
    if (argText.empty()) args.pop_back();  // no arguments at all: the usage
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos || !StaysInScratch(arg)) return -1;
    }

    EnterScratch();
    KtFuzzClearScratch();
    KtFuzzResetStatus();
    if (argsEnd != std::string::npos) {
        const std::string files = input.substr(argsEnd + 2);
        const size_t split = files.find("\n%%\n");
        const std::string first = files.substr(0, split);
        if (NamesSkeletonOutside(first)) return -1;
        KtFuzzWriteScratchFile("in", reinterpret_cast<const uint8_t*>(first.data()), first.size());
        KtFuzzWriteScratchFile("in.amc", reinterpret_cast<const uint8_t*>(first.data()), first.size());
        if (split != std::string::npos) {
            const std::string second = files.substr(split + 4);
            KtFuzzWriteScratchFile("in2", reinterpret_cast<const uint8_t*>(second.data()), second.size());
        }
    }

    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = KinetoolMain(static_cast<int>(args.size()), argv.data(), out, err);
    if (status != 0 && status != 1) {
        std::fprintf(stderr, "fuzz: exit status %d\n", status);
        std::abort();
    }
    KtFuzzResetStatus();
    return 0;
}
