/*
 * Tries the PATH entries from left to right, stopping at the first match, and asks the kernel for
 * the running program's own path. The two searches apply different tests for an executable file,
 * so they can answer differently for the same name.
 */
#include "toolkit/system/KtSearchPath.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/system/KtFileCheck.h"

bool KtFindInPath(const char* name, KtStr* found) {
    const char* path = getenv("PATH");
    if (!path || !name) return false;
    const char* entry = path;
    while (*entry) {
        const char* end = strchr(entry, ':');
        int length = end ? static_cast<int>(end - entry) : static_cast<int>(strlen(entry));
        // By convention an empty entry means the current directory; here it is passed over, so
        // "a::b" tries only a and b.
        if (length > 0) {
            KtStr candidate(entry, length);
            if (candidate.lastChar() != '/') candidate += "/";
            candidate += name;
            if (KtFileExists(candidate.c_str()) && KtFileExecutable(candidate.c_str())) {
                if (found) *found = candidate;
                return true;
            }
        }
        if (!end) break;
        entry = end + 1;
    }
    return false;
}

KtStr KtFindExecutable(const KtStr& name) {
    const char* path = getenv("PATH");
    if (!path) return KtStr();
    KtStr rest(path);
    for (KtStr token = rest.extractToken(":"); !token.isNull(); token = rest.extractToken(":")) {
        KtStr candidate = token + "/" + name;
        if (KtFileExists(candidate.c_str()) && KtIsExecutableFile(candidate.c_str())) return candidate;
    }
    return KtStr();
}

KtStr KtExecutablePath() {
    static const char kLink[] = "/proc/self/exe";
    std::vector<char> buffer(10);
    for (;;) {
        ssize_t n = readlink(kLink, buffer.data(), buffer.size());
        if (n < 0) {
            fprintf(stderr, "Unable to read link %s\n", kLink);
            return KtStr();
        }
        // readlink cuts a long target without saying so, and a full buffer may hold a cut one. A
        // result therefore counts only with room to spare: a target of 25 characters fails at 10
        // and 20 and is accepted at 40.
        if (static_cast<size_t>(n) < buffer.size()) return KtStr(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 2);
    }
}
