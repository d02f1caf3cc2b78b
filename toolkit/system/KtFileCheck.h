// toolkit/system/KtFileCheck.h
//
// Tests on files by path (exists, readable, writable, directory, executable,
// size) and the two checks that every reader and writer runs before it opens
// a file. The plain tests answer false on any failure and report nothing. The
// checks explain a failure in words: they add the cause and then a closing
// message that names the file to the given status (KtGlobalStatus when none
// is given), so the closing message is the newest, and return 0.
#pragma once

#include <cstdint>

#include "toolkit/core/KtStr.h"

class KtStatus;

bool KtFileExists(const char* path);
bool KtFileReadable(const char* path);
bool KtFileWritable(const char* path);
bool KtFileExecutable(const char* path);

// The mode has the type bit 0x4000; block devices and sockets, whose type
// codes contain that bit, pass too.
bool KtIsDirectory(const char* path);
// The mode has the type bit 0x1000.
bool KtIsNamedPipe(const char* path);
// The mode has type bit 0x8000 or 0x4000 (regular files, directories, block
// devices and sockets).
bool KtTestSocketBits(const char* path);
// A regular file with the owner-execute bit set.
bool KtIsExecutableFile(const char* path);
// True when the path, links followed, names something that is no regular
// file: a directory, a device such as /dev/zero, a named pipe, a socket.
// False for a regular file and for a path that cannot be examined. A reader
// asks this of a name it found inside another file before opening it: such
// a file would block the reading or never end it.
bool KtExistsButNotRegular(const char* path);
// The file a compressed input stream opens for `path`: the name itself when
// it ends in a compressed extension, else KtCompressedVariant of it.
KtStr KtCompressedInputName(const char* path);
// KtExistsButNotRegular asked of KtCompressedInputName(path), for a reader
// that opens the path that way: false after adding `format` (one %s, given
// that file's name) to the status; true otherwise.
bool KtCheckRegularInput(const char* path, const char* format, KtStatus* status = nullptr);
// Size in bytes, 0 when the file cannot be examined.
int64_t KtFileSize(const char* path);

// With tryCompressed the test applies to KtCompressedVariant (path).
bool KtPathExists(const KtStr& path, bool tryCompressed);
bool KtPathReadable(const KtStr& path, bool tryCompressed);
bool KtPathWritable(const KtStr& path, bool tryCompressed);

// 1 when the file opens for reading and is no directory. Otherwise 0 and,
// by cause: path + " is a directory."; "File does not exist." then
// "Unable to open "<path>"."; "Insufficient access to read file.  Check
// permissions." then "Unable to read "<path>"."; "File is a directory." then
// "Unable to read "<path>".".
int KtCheckReadable(const char* path, KtStatus* status);
int KtCheckReadable(const char* path);

// 1 when the existing file may be written, or when the missing file may be
// created in its parent directory (the current directory for a name without
// '/'). Otherwise 0 with the cause ("File is a directory.", "Insufficient
// access to write to existing file.  Check permissions.", "Insufficient
// access to create file in "<parent>".  Check permissions.", "Parent
// directory "<parent>" does not exist.") and then "File "<path>" is
// unwritable.".
int KtCheckWritable(const char* path, KtStatus* status);
int KtCheckWritable(const char* path);
