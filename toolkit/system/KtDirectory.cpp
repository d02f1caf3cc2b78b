/*
 * Wraps chdir and rmdir so that a null path gives false, and makes directories recursively.
 * KtMakeDir settles existing paths first, then makes the parent, then the directory itself, and
 * turns errno into text for the caller.
 */
#include "toolkit/system/KtDirectory.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSystem.h"

bool KtChangeDir(const KtStr& path) { return !path.isNull() && chdir(path.c_str()) == 0; }

bool KtRemoveDir(const KtStr& path) { return !path.isNull() && rmdir(path.c_str()) == 0; }

bool KtMakeDir(const KtStr& path, KtStr* message) {
    if (path.isNull()) return false;
    const char* p = path.c_str();
    if (KtFileExists(p)) {
        if (KtIsDirectory(p)) return true;
        if (message) *message = path + " already exists, but is not a directory.";
        return false;
    }
    KtStr parent = KtDirName(p);
    // For "a/b/c" the recursion makes "a", then "a/b", before mkdir sees the full path; a failed
    // parent's message is passed up unchanged.
    if (!parent.isNull() && parent.length() > 0 && !KtMakeDir(parent, message)) return false;
    if (mkdir(p, 0777) != 0 && message) {
        // Saved first, because the calls below may change errno.
        int error = errno;
        if (error == EACCES) {
            // A name without a directory part is created in the current
            // directory, so that is the one to name.
            KtStr where = parent;
            if (where.isNull()) {
                KtStatus ignored;
                where = KtCurrentDir(&ignored);
                if (where.isNull()) where = ".";
            }
            *message = where + " is not writable.";
        } else if (error == EEXIST) {
            *message = path + " already exists.";
        } else {
            char* text = KtSystemErrorText(error);
            *message = path + " " + text;
            free(text);
        }
    }
    // The file system decides, not mkdir's result: a directory that another process made in the
    // meantime counts as success, even though message may already be filled.
    return KtFileExists(p) && KtIsDirectory(p);
}
