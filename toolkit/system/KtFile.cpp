/*
 * Does its work directly on system calls, except for the whole-file reader, which uses an
 * ifstream. The copy and the whole-file writer send their bytes through one helper that finishes
 * partial writes, and both count a failing close as a failed write. The whole-file reader and
 * writer first run the checks of KtFileCheck, which leave the cause in KtGlobalStatus, and open
 * the path only after that.
 */
#include "toolkit/system/KtFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <vector>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPipeCommand.h"

uint32_t KtDefaultFileMode = 0666;

void KtSetFileCreationMode(unsigned mode) { KtDefaultFileMode = mode; }
unsigned KtFileCreationMode() { return KtDefaultFileMode; }

FILE* KtOpenFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return fopen(path, mode);
}

int KtTouchFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    struct utimbuf times;
    // utime sets both times at once, so the old access time has to be handed back to survive.
    times.actime = st.st_atime;
    times.modtime = time(nullptr);
    return utime(path, &times) == 0 ? 0 : -1;
}

bool KtRemoveFile(const char* path) { return path && unlink(path) == 0; }

namespace {

// Writes all n bytes, resuming after partial writes.
bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t written = write(fd, data, n);
        if (written < 0) {
            // An interrupted call has written nothing, so data and n still hold and the same call
            // is repeated.
            if (errno == EINTR) continue;
            return false;
        }
        // If 40000 of 65536 bytes were taken, the next round offers the remaining 25536.
        data += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool KtCopyFile(const char* from, const char* to, KtStatus* status) {
    int in = from ? open(from, O_RDONLY | O_CLOEXEC) : -1;
    if (in < 0) {
        KtAddError(status, KtStr("Couldn't open ") + from);
        return false;
    }
    // Creating the target truncates it, so a target that is the source under
    // any of its names must be refused before that happens.
    struct stat source, target;
    // Device and inode together identify a file, so hard links and symbolic links to the source
    // are caught too. A target that does not exist yet fails stat and passes.
    if (to && fstat(in, &source) == 0 && stat(to, &target) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino) {
        KtAddError(status, KtStr("Couldn't copy ") + from + " onto itself: " + to + " is the same file.");
        close(in);
        return false;
    }
    int out = to ? open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (out < 0) {
        KtAddError(status, KtStr("Couldn't create ") + to);
        close(in);
        return false;
    }
    bool writeFailed = false;
    std::vector<char> chunk(65536);
    for (;;) {
        ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            KtAddError(status, KtStr("Error reading from ") + from + ".");
            close(in);
            close(out);
            return false;
        }
        if (n == 0) break;
        if (!WriteAll(out, chunk.data(), static_cast<size_t>(n))) {
            KtAddError(status, KtStr("Error writing to ") + to + ".");
            // The loop goes on with the next chunk. The flag is never reset, so a later chunk that
            // succeeds cannot turn the result into true.
            writeFailed = true;
        }
    }
    close(in);
    // A delayed write error can surface only at close.
    if (close(out) != 0 && !writeFailed) {
        KtAddError(status, KtStr("Error writing to ") + to + ".");
        writeFailed = true;
    }
    return !writeFailed;
}

int KtRemovePermission(const char* path, unsigned bits) {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        fprintf(stderr, "Unable to stat file %s\n", path ? path : "");
        return 0;
    }
    // The mask drops the file type and keeps the set-id and sticky bits: mode 0100644 without 0200
    // becomes 0444.
    if (chmod(path, (st.st_mode & 07777) & ~bits) != 0) {
        fputs("Unable to remove permission\n", stderr);
        return 0;
    }
    return 1;
}

int KtRemoveUserRead(const char* path) { return KtRemovePermission(path, 0400); }
int KtRemoveUserWrite(const char* path) { return KtRemovePermission(path, 0200); }

int64_t KtFileModTime(const char* path, bool tryCompressed) {
    if (!path) return 0;
    KtStr name = tryCompressed ? KtCompressedVariant(path) : KtStr(path);
    // Opening proves that the file can be read, which stat alone would not show.
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    close(fd);
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

bool KtReadWholeFile(KtByteBuffer& out, const char* path) {
    // The old pointers are overwritten, not freed, so a buffer the caller still owns must be
    // released before the call.
    out.begin = out.end = nullptr;
    if (!KtCheckReadable(path, &KtGlobalStatus)) return false;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) {
        KtAddError("Unable to open file.");
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg answers -1 on failure, which the cast below would turn into a huge allocation.
    if (size < 0) size = 0;
    out.begin = new char[static_cast<size_t>(size)];
    in.read(out.begin, size);
    std::streamsize got = in.gcount();
    // An empty file still gets an array of length zero, so begin is not null and needs delete[].
    out.end = out.begin + got;
    return got == size;
}

bool KtWriteWholeFile(const KtByteBuffer& data, const char* path) {
    if (!KtCheckWritable(path, &KtGlobalStatus)) return false;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        KtAddError("Unable to create file.");
        return false;
    }
    // A null or reversed range counts as zero bytes and leaves an empty file.
    size_t n = data.begin && data.end > data.begin ? static_cast<size_t>(data.end - data.begin) : 0;
    bool ok = WriteAll(fd, data.begin, n);
    // Saved at once because close may overwrite errno. An error from close is taken only when the
    // writes succeeded, so the first cause is the one reported.
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        KtAddSystemError(&KtGlobalStatus, error);
        KtAddError(KtStr("Error writing to ") + path + ".");
    }
    return ok;
}
