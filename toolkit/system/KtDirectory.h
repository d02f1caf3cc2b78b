// toolkit/system/KtDirectory.h
//
// Changing, removing and creating directories. The first two answer false on
// failure and report nothing; KtMakeDir explains a failure in a message
// holder the caller passes (not through a status).
#pragma once

#include "toolkit/core/KtStr.h"

bool KtChangeDir(const KtStr& path);
bool KtRemoveDir(const KtStr& path);

// Creates the directory and any missing parents (permissions 0777 before the
// umask). True when the path is a directory afterwards. On failure message,
// when given, becomes one of: path + " already exists, but is not a
// directory."; the parent + " is not writable." (the current directory for a
// name without a directory part); path + " already exists."; path + " " +
// the system's error text.
bool KtMakeDir(const KtStr& path, KtStr* message);
