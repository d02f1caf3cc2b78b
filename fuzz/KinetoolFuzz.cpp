// The whole run of kinetool from an argument vector. The input is the
// arguments, one per line, up to the first empty line; what follows is the
// file "in" and, after a line "%%", the file "in2", both written to the
// scratch folder, which is also the working folder of the run. An argument
// that could name a file outside that folder (a '/', "." or "..") or start
// a compressor (".gz", ".Z", ".jpeg") makes the input uninteresting, so
// that nothing is read or written anywhere else.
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
        KtFuzzWriteScratchFile("in", reinterpret_cast<const uint8_t*>(first.data()), first.size());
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
