// toolkit/system/KtFile.h
//
// Whole-file operations: opening a C file, touching, copying, removing,
// removing permission bits, modification times, the process-wide file
// creation mode, and reading or writing a file in one piece. KtCopyFile
// reports through the status it is given; the whole-file reader and writer
// report through KtGlobalStatus; KtRemovePermission writes its failure to
// standard error; the rest answer a failure value and report nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/core/KtByteBuffer.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// fopen (path, mode): the C file handle or null.
FILE* KtOpenFile(const char* path, const char* mode);

// Sets the modification time to now and keeps the access time: 0 on
// success, -1 on failure.
int KtTouchFile(const char* path);

bool KtRemoveFile(const char* path);

// Copies from into to (created with permissions 0644 before the umask) in
// chunks of 64 KiB. Errors: "Couldn't open <from>"; "Couldn't copy <from>
// onto itself: <to> is the same file." (nothing is changed); "Couldn't
// create <to>"; "Error reading from <from>." (the copy stops); "Error writing
// to <to>." (for each chunk that could not be written, and when closing the
// target fails). True when every byte was written.
bool KtCopyFile(const char* from, const char* to, KtStatus* status);

// Removes the given permission bits. On failure writes "Unable to stat file
// <path>" or "Unable to remove permission" to standard error and returns 0;
// 1 on success.
int KtRemovePermission(const char* path, unsigned bits);
int KtRemoveUserRead(const char* path);
int KtRemoveUserWrite(const char* path);

// Modification time in seconds of the file (of KtCompressedVariant (path)
// with tryCompressed); 0 when it cannot be opened for reading or examined.
int64_t KtFileModTime(const char* path, bool tryCompressed);

// Process-wide creation mode, 0666 at start; nothing in the toolkit reads it.
extern uint32_t KtDefaultFileMode;
void KtSetFileCreationMode(unsigned mode);
unsigned KtFileCreationMode();

// Reads the whole file into a new[] buffer framed by out (owned by the
// caller). Fails, returning false with out empty, when KtCheckReadable fails
// (its messages) or the file does not open ("Unable to open file."). When
// fewer bytes than the file's size could be read, out frames only those and
// the result is false.
bool KtReadWholeFile(KtByteBuffer& out, const char* path);

// Writes end - begin bytes to path, truncating it. Fails, returning false,
// when KtCheckWritable fails (its messages), the file cannot be created
// ("Unable to create file."), or a write or the close fails (the system's
// error text, then "Error writing to <path>.").
bool KtWriteWholeFile(const KtByteBuffer& data, const char* path);
