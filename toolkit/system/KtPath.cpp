/*
 * Compares times by inequality, so a file replaced by one with an older time also counts as
 * modified.
 */
#include "toolkit/system/KtPath.h"

#include "toolkit/system/KtFile.h"

void KtPath::updateModTime(bool tryCompressed) { modTime = KtFileModTime(path.c_str(), tryCompressed); }

bool KtPath::isModified(bool tryCompressed) const {
    if (path.isNull()) return false;
    return KtFileModTime(path.c_str(), tryCompressed) != modTime;
}
