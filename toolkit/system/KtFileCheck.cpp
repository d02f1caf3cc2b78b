/*
 * Answers questions about a path from access (existence and permission), stat (type and size) and,
 * for the readable check, a real fopen. The small tests treat a null path as a failed test, and
 * the two explaining checks call them in turn to find the cause to report. An answer describes the
 * moment of the call only, so a caller must still handle an open that fails afterwards.
 */
#include "toolkit/system/KtFileCheck.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtPathName.h"

namespace {

// The type bits are tested as plain masks on purpose: callers rely on block
// devices and sockets passing the directory test.
const unsigned kDirBit = 0x4000;
const unsigned kFifoBit = 0x1000;
const unsigned kRegularBit = 0x8000;

// Sets mode only on success, so callers must test the result before they look at mode. stat
// follows links, so the mode is that of the file a link leads to.
bool StatMode(const char* path, unsigned& mode) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    mode = st.st_mode;
    return true;
}

// access judges by the real user and group, not the effective ones that open uses.
bool Access(const char* path, int how) { return path && access(path, how) == 0; }

}  // namespace

bool KtFileExists(const char* path) { return Access(path, F_OK); }
bool KtFileReadable(const char* path) { return Access(path, R_OK); }
bool KtFileWritable(const char* path) { return Access(path, W_OK); }
bool KtFileExecutable(const char* path) { return Access(path, X_OK); }

bool KtIsDirectory(const char* path) {
    unsigned mode;
    return StatMode(path, mode) && (mode & kDirBit) != 0;
}

bool KtIsNamedPipe(const char* path) {
    unsigned mode;
    return StatMode(path, mode) && (mode & kFifoBit) != 0;
}

bool KtTestSocketBits(const char* path) {
    unsigned mode;
    // A block device (0x6000) and a socket (0xC000) share a bit with the mask; a named pipe
    // (0x1000) and a character device (0x2000) do not.
    return StatMode(path, mode) && (mode & (kRegularBit | kDirBit)) != 0;
}

bool KtIsExecutableFile(const char* path) {
    unsigned mode;
    // The mask keeps the whole type field and the owner-execute bit, 0x40. A regular file with
    // mode 0755 is 0x81ED and gives 0x8040; an executable directory gives 0x4040 and fails.
    return StatMode(path, mode) && (mode & 0xF040) == 0x8040;
}

bool KtExistsButNotRegular(const char* path) {
    struct stat st;
    // Compares the whole type field, so a socket counts as not regular although its code contains
    // the regular bit.
    return path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

KtStr KtCompressedInputName(const char* path) {
    return KtCompressedExtension(path, nullptr) ? KtStr(path) : KtCompressedVariant(path);
}

bool KtCheckRegularInput(const char* path, const char* format, KtStatus* status) {
    const KtStr opened = KtCompressedInputName(path);
    // A missing file passes here as well; reporting it is left to whoever opens the path.
    if (!KtExistsButNotRegular(opened.c_str())) return true;
    KtAddError(status, format, opened.c_str());
    return false;
}

int64_t KtFileSize(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

namespace {

KtStr Chosen(const KtStr& path, bool tryCompressed) {
    return tryCompressed ? KtCompressedVariant(path.c_str()) : path;
}

}  // namespace

bool KtPathExists(const KtStr& path, bool tryCompressed) {
    return KtFileExists(Chosen(path, tryCompressed).c_str());
}

bool KtPathReadable(const KtStr& path, bool tryCompressed) {
    return KtFileReadable(Chosen(path, tryCompressed).c_str());
}

bool KtPathWritable(const KtStr& path, bool tryCompressed) {
    return KtFileWritable(Chosen(path, tryCompressed).c_str());
}

int KtCheckReadable(const char* path, KtStatus* status) {
    if (!path) path = "";
    if (FILE* f = fopen(path, "r")) {
        struct stat st;
        // fopen can open a directory for reading, so success alone proves too little. Asking the
        // open stream examines the very file that was opened.
        bool isDir = fstat(fileno(f), &st) == 0 && (st.st_mode & kDirBit) != 0;
        fclose(f);
        if (isDir) {
            KtAddError(status, KtStr(path) + " is a directory.");
            return 0;
        }
        return 1;
    }
    // From here on the open has failed, and the tests only look for the reason, a missing file
    // first.
    if (!KtFileExists(path)) {
        KtAddError(status, "File does not exist.");
        KtAddError(status, "Unable to open \"%s\".", path);
        return 0;
    }
    if (!KtFileReadable(path)) {
        KtAddError(status, "Insufficient access to read file.  Check permissions.");
        KtAddError(status, "Unable to read \"%s\".", path);
        return 0;
    }
    if (KtIsDirectory(path)) {
        KtAddError(status, "File is a directory.");
        KtAddError(status, "Unable to read \"%s\".", path);
        return 0;
    }
    return 1;
}

int KtCheckReadable(const char* path) { return KtCheckReadable(path, &KtGlobalStatus); }

int KtCheckWritable(const char* path, KtStatus* status) {
    if (!path) path = "";
    if (KtFileExists(path)) {
        // Asked before the write test, because a directory with write permission would pass that
        // one.
        if (KtIsDirectory(path)) {
            KtAddError(status, "File is a directory.");
        } else if (KtFileWritable(path)) {
            return 1;
        } else {
            KtAddError(status, "Insufficient access to write to existing file.  Check permissions.");
        }
    } else {
        KtStr p(path);
        // A bare name has no folder part, so the current directory is put in front: "a.dat" in
        // /data becomes "/data/a.dat". If getcwd fails, "." serves instead. The slash test keeps
        // the root directory from giving "//a.dat".
        if (!strchr(path, '/')) {
            char cwd[4097];
            KtStr dir(getcwd(cwd, sizeof cwd) ? cwd : ".");
            if (dir.length() == 0 || dir.lastChar() != '/') dir += "/";
            p = dir + path;
        }
        KtStr parent = KtDirName(p.c_str());
        // Without a folder part in the result, the root directory is the one to test.
        if (parent.isNull() || parent.length() == 0) parent = "/";
        if (KtFileExists(parent.c_str())) {
            // Creating a file needs write permission on its folder, not on the file.
            if (KtFileWritable(parent.c_str())) return 1;
            KtAddError(status, "Insufficient access to create file in \"%s\".  Check permissions.",
                       parent.c_str());
        } else {
            KtAddError(status, "Parent directory \"%s\" does not exist.", parent.c_str());
        }
    }
    // Both success cases have returned by now, so each failure above ends with this message.
    KtAddError(status, "File \"%s\" is unwritable.", path);
    return 0;
}

int KtCheckWritable(const char* path) { return KtCheckWritable(path, &KtGlobalStatus); }
