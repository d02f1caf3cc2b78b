// toolkit/system/KtPathName.h
//
// Lexical path arithmetic: directory part and last component (both accept '/'
// and '\' as separators), joining, splitting into directory, stem and
// extension, absolute paths and the absolute folder of a file. Symbolic
// links are not resolved. Only the current-directory lookup can fail: it
// reports through a status, or, when no status is given, prints its message
// and ends the process with status 1 (the absolute folder never ends the
// process: its null status is the global one).
#pragma once

#include "toolkit/core/KtStr.h"

class KtStatus;

// Null for a null path, "" and "/"; "/" for a path whose only separator is
// the first character; null for a path without separator; otherwise the text
// before the last separator. One trailing separator is ignored.
KtStr KtDirName(const char* path);

// Null for a null path and ""; the text after the last separator (one
// trailing separator ignored); the whole path as passed when it has none.
KtStr KtBaseName(const char* path);

// dir + "/" + name, without a second '/' when dir already ends in one.
KtStr KtJoinPath(const KtStr& dir, const KtStr& name);
// KtJoinPath (dir, stem + "." + ext).
KtStr KtJoinPath(const KtStr& dir, const KtStr& stem, const KtStr& ext);

// Splits path into its directory part (KtDirName), the stem before the last
// '.' of the rest and the extension after it. Each given output is null when
// the part is missing.
void KtSplitPath(const char* path, KtStr* dir, KtStr* stem, KtStr* ext);

// The first character is '/'.
bool KtIsAbsolutePath(const KtStr& path);

// The current directory. On failure adds "Could not get absolute path of
// current working directory.\n" to the status and returns null; without a
// status it writes that text to standard error and exits with status 1.
KtStr KtCurrentDir(KtStatus* status);

// The absolute, normalised form of path ("." and ".." removed) against base,
// which must be absolute; a null base means the current directory. ".." above
// the root gives null. When the current directory is needed and cannot be
// found, "Unable to determine absolute path for "<path>"." is added and the
// result is null; with a status given, an error newest in it at the end makes
// the result null.
KtStr KtAbsolutePath(const KtStr& path);
KtStr KtAbsolutePath(const KtStr& path, const KtStr& base);
KtStr KtAbsolutePath(const KtStr& path, KtStatus* status);
KtStr KtAbsolutePath(const KtStr& path, const KtStr& base, KtStatus* status);

// The absolute, normalised folder of the file at `path`: its directory part
// (KtDirName) made absolute against the current directory, or the current
// directory itself when the path has none (a null or empty path included).
// A folder given absolutely needs no current directory. False, with `folder`
// null, when the current directory is needed and cannot be found (the
// lookup's messages, and for a relative folder "Unable to determine absolute
// path for "<folder>"." on top), or when the folder climbs above the root
// (that message alone); the messages go to the status, null meaning
// KtGlobalStatus. Errors already in the status do not matter.
[[nodiscard]] bool KtAbsoluteFolder(const char* path, KtStr& folder, KtStatus* status = nullptr);
