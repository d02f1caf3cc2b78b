// toolkit/system/KtPath.h
//
// A file path together with the file's modification time when it was last
// recorded, so that a reader can tell whether the file changed since it read
// it. A new KtPath has a null path and time 0. Nothing here reports: a file
// that cannot be examined has time 0.
#pragma once

#include <cstdint>

#include "toolkit/core/KtStr.h"

class KtPath {
public:
    KtPath() = default;

    // modTime = KtFileModTime (path, tryCompressed).
    void updateModTime(bool tryCompressed);
    // False when path is null; otherwise whether the file's modification
    // time now differs from modTime.
    bool isModified(bool tryCompressed) const;

    KtStr path;
    // Seconds since the epoch; 0 when none has been recorded.
    int64_t modTime = 0;
};
