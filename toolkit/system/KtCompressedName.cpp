#include "toolkit/system/KtCompressedName.h"

#include <unistd.h>

#include <cstring>

namespace {

// The file checks build on compressed names, so the existence test is made
// here directly rather than through them.
bool Exists(const char* path) { return access(path, F_OK) == 0; }

bool EndsWith(const char* name, size_t length, const char* suffix) {
    size_t n = strlen(suffix);
    return length > n && memcmp(name + length - n, suffix, n) == 0;
}

}  // namespace

bool KtCompressedExtension(const char* name, KtStr* ext) {
    if (!name) return false;
    // Each with its dot, so that ext can take the name after it.
    static const char* const kDotted[] = {".Z", ".gz", ".jpeg"};
    size_t length = strlen(name);
    for (const char* e : kDotted) {
        if (EndsWith(name, length, e)) {
            if (ext) *ext = e + 1;
            return true;
        }
    }
    return false;
}

KtStr KtCompressedVariant(const char* name) {
    KtStr plain(name);
    if (!name || Exists(name)) return plain;
    KtStr gz = plain + ".gz";
    if (Exists(gz.c_str())) return gz;
    KtStr z = plain + ".Z";
    if (Exists(z.c_str())) return z;
    return plain;
}

KtStr KtStripCompressedExtension(const char* name, KtStr* ext) {
    KtStr result(name);
    if (!name) return result;
    int length = result.length();
    if (length < 3) return result;
    const char* found = nullptr;
    if (strcmp(name + length - 3, ".gz") == 0) {
        found = ".gz";
    } else if (strcmp(name + length - 2, ".Z") == 0) {
        found = ".Z";
    }
    if (ext) *ext = found;  // a null pointer leaves ext null
    if (found) result = result.left(length - static_cast<int>(strlen(found)));
    return result;
}
