/*
 * Cuts and joins paths purely as text, without asking the file system whether anything exists. One
 * search for the split point serves both the directory part and the last component, so the two
 * agree on where a path divides. Making a path absolute prefixes a base, by default the current
 * directory, and then rebuilds the result from the root down by recursing through those two
 * functions.
 */
#include "toolkit/system/KtPathName.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/core/KtStatus.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Length of the path once one trailing separator is dropped, and the index of
// the split point: the last '/', else the last '\', within that length
// (-1 when there is none).
void SplitPoint(const char* path, int& length, int& split) {
    length = static_cast<int>(strlen(path));
    if (length > 0 && IsSeparator(path[length - 1])) --length;
    split = -1;
    // A '/' wins over a later '\': "a/b\c" splits at index 1, which leaves "b\c" as the last
    // component.
    for (int i = length - 1; i >= 0; --i) {
        if (path[i] == '/') {
            split = i;
            return;
        }
    }
    for (int i = length - 1; i >= 0; --i) {
        if (path[i] == '\\') {
            split = i;
            return;
        }
    }
}

const char kCurrentDirFailure[] = "Could not get absolute path of current working directory.\n";
const char kNoAbsolutePath[] = "Unable to determine absolute path for \"%s\".";

}  // namespace

KtStr KtDirName(const char* path) {
    if (!path || path[0] == '\0' || strcmp(path, "/") == 0) return KtStr();
    int length, split;
    SplitPoint(path, length, split);
    if (split < 0) return KtStr();
    // The text before a split at 0 is empty, so the root is named outright and "/a" keeps an
    // absolute parent.
    if (split == 0) return KtStr("/");
    return KtStr(path, split);
}

KtStr KtBaseName(const char* path) {
    if (!path || path[0] == '\0') return KtStr();
    int length, split;
    SplitPoint(path, length, split);
    if (split < 0) return KtStr(path);
    // For "a/b/" the length is 3 and the split 1, so one character, "b", is taken and the trailing
    // separator stays out.
    return KtStr(path + split + 1, length - split - 1);
}

KtStr KtJoinPath(const KtStr& dir, const KtStr& name) {
    KtStr result(dir.isNull() ? "" : dir.c_str());
    // A null or empty dir also gets the '/', so joining it with "a" gives "/a" and not a relative
    // path.
    if (result.length() == 0 || result.lastChar() != '/') result += "/";
    result += name;
    return result;
}

KtStr KtJoinPath(const KtStr& dir, const KtStr& stem, const KtStr& ext) {
    return KtJoinPath(dir, stem + "." + ext);
}

void KtSplitPath(const char* path, KtStr* dir, KtStr* stem, KtStr* ext) {
    if (dir) dir->release();
    if (stem) stem->release();
    if (ext) ext->release();
    if (!path) return;
    KtStr directory = KtDirName(path);
    const char* rest = path;
    if (!directory.isNull()) {
        rest += directory.length();
        // After the directory "/" rest is already at the name; after "d" in "d/a.b" it is at the
        // '/', which has to be skipped.
        if (*rest == '/') ++rest;
    }
    if (dir) *dir = directory;
    // Only the last component is searched, so the dot in "a.d/b" starts no extension. "a.tar.gz"
    // gives the stem "a.tar" and the extension "gz".
    const char* dot = strrchr(rest, '.');
    if (dot) {
        if (stem) *stem = KtStr(rest, static_cast<int>(dot - rest));
        if (ext) *ext = KtStr(dot + 1);
    } else if (*rest != '\0') {
        if (stem) *stem = KtStr(rest);
    }
}

bool KtIsAbsolutePath(const KtStr& path) { return path.length() > 0 && path[0] == '/'; }

KtStr KtCurrentDir(KtStatus* status) {
    char buffer[4096];
    // On Linux getcwd can succeed with a text that starts with "(unreachable)" when the directory
    // lies outside the process's root, hence the test of the first character.
    if (getcwd(buffer, sizeof buffer) && buffer[0] == '/') return KtStr(buffer);
    if (status) {
        KtAddError(status, KtStr(kCurrentDirFailure));
        return KtStr();
    }
    fputs(kCurrentDirFailure, stderr);
    exit(1);
}

namespace {

// `full` is absolute; the recursion walks up one component per call.
KtStr Normalise(const KtStr& full) {
    if (full == "/") return KtStr("/");
    KtStr last = KtBaseName(full.c_str());
    KtStr parent = KtDirName(full.c_str());
    if (parent.isNull()) return KtStr();
    if (last == ".") return Normalise(parent);
    if (last == "..") {
        // The parent is normalised before its last name is dropped, so that ".." cancels a name
        // and not another "..": "/a/b/../.." goes through "/a" to "/". One more ".." asks for the
        // directory part of "/", which is null, and the null passes up through every caller.
        KtStr up = Normalise(parent);
        return up.isNull() ? up : KtDirName(up.c_str());
    }
    if (parent == "/") return KtStr("/") + last;
    KtStr up = Normalise(parent);
    if (up.isNull()) return up;
    // The parent can shrink to the root, as in "/a/../b", where adding another '/' would give
    // "//b".
    if (up == "/") return up + last;
    return up + "/" + last;
}

}  // namespace

KtStr KtAbsolutePath(const KtStr& path, const KtStr& base, KtStatus* status) {
    if (path.isNull()) return KtStr();
    KtStr root = base;
    if (root.isNull()) {
        root = KtCurrentDir(status);
        if (status && status->isError()) {
            KtAddError(status, kNoAbsolutePath, path.c_str());
            return KtStr();
        }
    }
    KtStr full = KtIsAbsolutePath(path) ? path : root + "/" + path;
    KtStr result = Normalise(full);
    if (status && status->isError()) return KtStr();
    return result;
}

KtStr KtAbsolutePath(const KtStr& path) { return KtAbsolutePath(path, KtStr(), nullptr); }

KtStr KtAbsolutePath(const KtStr& path, const KtStr& base) { return KtAbsolutePath(path, base, nullptr); }

KtStr KtAbsolutePath(const KtStr& path, KtStatus* status) { return KtAbsolutePath(path, KtStr(), status); }

bool KtAbsoluteFolder(const char* path, KtStr& folder, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    folder.release();
    const KtStr dir = KtDirName(path);
    KtStr base("/");
    if (dir.isNull() || !KtIsAbsolutePath(dir)) {
        base = KtCurrentDir(status);
        if (base.isNull()) {
            if (!dir.isNull()) KtAddError(status, kNoAbsolutePath, dir.c_str());
            return false;
        }
        if (dir.isNull()) {
            folder = base;
            return true;
        }
    }
    // No status is passed, so an error the caller already had cannot void the result. The base is
    // never null here, so this call does not look up the current directory and cannot end the
    // process.
    folder = KtAbsolutePath(dir, base);
    if (folder.isNull()) KtAddError(status, kNoAbsolutePath, dir.c_str());
    return !folder.isNull();
}
