/*
 * Keeps one temporary folder per process and handles the global messages between inputs. Every
 * path is built on KtFuzzScratchDir, whose first call makes the folder and registers its removal,
 * so callers need no setup step.
 */
#include "fuzz/support/KtFuzzScratch.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "toolkit/core/KtStatus.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW* ftw) {
    // Level 0 is the folder itself, which KtFuzzClearScratch keeps.
    if (ftw->level > 0) remove(path);
    // Zero tells nftw to go on, so an entry that cannot be removed does not end the walk.
    return 0;
}

// FTW_DEPTH visits a folder after its contents, so it is empty when removed; FTW_PHYS does not
// follow links, so a link goes and its target stays.
void RemoveAll(const std::string& folder) { nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void RemoveScratchAtExit() {
    const std::string& folder = KtFuzzScratchDir();
    RemoveAll(folder);
    rmdir(folder.c_str());
}

}  // namespace

const std::string& KtFuzzScratchDir() {
    static const std::string folder = [] {
        // An array rather than a literal, because mkdtemp writes the final name into it.
        char name[] = "/tmp/kt-fuzz-XXXXXX";
        if (!mkdtemp(name)) {
            std::fprintf(stderr, "fuzz: cannot make a scratch folder: %s\n", std::strerror(errno));
            std::abort();
        }
        return std::string(name);
    }();
    // Registered after `folder` is built: exit work runs in reverse order, so the handler still
    // finds the string alive.
    static const bool registered = (std::atexit(RemoveScratchAtExit), true);
    (void)registered;
    return folder;
}

std::string KtFuzzScratchPath(const char* name) { return KtFuzzScratchDir() + "/" + name; }

std::string KtFuzzWriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    std::string path = KtFuzzScratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the check so that a failed flush counts too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

std::string KtFuzzWriteScratchFile(const char* name, const std::string& text) {
    return KtFuzzWriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool KtFuzzIsScratchName(const KtStr& name) {
    // The null and length tests come first, as name[0] needs a character.
    return !name.isNull() && name.length() > 0 && !name.find('/') && !name.find('$') && name[0] != '.';
}

void KtFuzzClearScratch() { RemoveAll(KtFuzzScratchDir()); }

void KtFuzzResetStatus() { KtGlobalStatus.clear(); }

std::vector<std::string> KtFuzzMessages() {
    std::vector<std::string> texts;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older())
        texts.push_back(std::string(m->isError() ? "E " : "W ") + m->text().c_str());
    // The walk runs from newest to oldest, so the order is turned round.
    std::reverse(texts.begin(), texts.end());
    return texts;
}

std::string KtFuzzJoined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    return all;
}
