// motion/KaSysVarFile.h
//
// The system-variable motion file: the two header lines that its text and
// binary forms share (the magic line that names the form, then "v" and the
// version), the entry points that load a motion from a path and save it to
// one, and the scanners that look into a file without loading it. Files are
// opened through the compressed file streams, so a name ending in ".gz",
// ".Z" or ".jpeg" goes through the external program transparently. The body
// of each form lives in KaSysVarText.h and KaSysVarBinary.h.
//
// Nothing here throws. Reading reports every failure to KtGlobalStatus,
// outermost context newest ("Unable to read file '<path>'." on top of the
// cause), and leaves the motion empty when its counts or a frame fail.
// Writing reports to the status it is given (null: KtGlobalStatus) and stops
// at the first failure; a save whose data did not all reach the file (a full
// disk, a failed compressor) ends with "Unable to save file \"<path>\".",
// for a plain file with the system's reason ("No space left on device",
// "File too large") right under it.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KaMotion;
class KtStatus;

// The magic lines; each is the whole first line of its file.
extern const char* const KaSysVarTextMagic;
extern const char* const KaSysVarBinaryMagic;
extern const char* const KaSysVarPredictionMagic;
// The version this program writes; files of the same integer version read.
extern const float KaSysVarFileVersion;

// Reads the motion from the file. False, with the reasons in KtGlobalStatus,
// when the file cannot be opened or read; a KtGlobalStatus that already holds
// an error when the file has been opened stops the load as well.
bool KaLoadSysVarMotion(KaMotion& motion, const char* path);
// Writes the motion in its file form (motion.fileType) to the file. False
// when the file is not writable (the check says why), cannot be opened, or a
// write or the final close failed.
bool KaSaveSysVarMotion(const KaMotion& motion, const char* path, KtStatus* status);

// The header of the motion's form, then its body; false after a reported
// failure.
bool KaWriteSysVarMotion(const KaMotion& motion, std::ostream& out, KtStatus* status);
// The magic line (fileType 1: text, any other: binary) and the version line.
// Errors "Unable to write data file id." and "Unable to write data file
// version.".
bool KaWriteSysVarHeader(std::ostream& out, int fileType, KtStatus* status);
// fileType 1: the text body; 2: the binary body; anything else writes nothing.
bool KaWriteSysVarBody(const KaMotion& motion, std::ostream& out, int fileType, KtStatus* status);

// Reads the header into motion.fileType, then the body of that form. The
// header failure adds "Unable to validate datafile header." and "Not a valid
// Kel System Variable File.".
void KaReadSysVarMotion(KaMotion& motion, std::istream& in);
// Reads the magic and version lines. fileType (when given) becomes 0 first,
// then 1 (text) or 2 (binary) on success; version receives the version read.
// Failures: "Error reading file.", "Invalid datafile header id.", "Unable to
// read datafile version number.", and for a version whose integer part is
// not 1 "Unsupported datafile version %.2f.  Application uses version
// %.2f.".
bool KaReadSysVarHeader(std::istream& in, float* version, int* fileType);
// fileType 1: the text body; 2: the binary body; anything else does nothing.
void KaReadSysVarBody(KaMotion& motion, std::istream& in, int fileType);
// The frame and variable counts of either form (text: two numbers, each on
// its own line; binary: the first block). False with the form's messages.
bool KaReadSysVarCounts(std::istream& in, int* frames, int* sysVars, int fileType);

// Scanners. Each opens the file itself and reports to KtGlobalStatus.
//
// The header of the file; a compressed stream is read to its end so that its
// program finishes cleanly, and a failing decompressor makes the scan fail
// with its messages. "Unable to open file '%s'." on an open failure.
bool KaReadSysVarHeaderFromFile(const char* path, float* version, int* fileType);
// The counts of the file, which must exist under exactly this name ("Unable
// to open file '%s'." otherwise). A header failure adds "Unable to validate
// datafile header.", "Not a valid Kel System Variable File." and "Unable to
// read file '%s'.".
bool KaReadSysVarCountsFromFile(const char* path, int* frames, int* sysVars);
// Whether the file holds a frame with that number. The frames are scanned in
// file order up to the first number not below the wanted one, so the file's
// frames must be ascending.
bool KaSysVarFileHasFrame(const char* path, int number);
// Sets `numbers` to the frame numbers of the file, in file order. A
// negative frame count adds "Invalid number of frames (%d) in the motion.".
// False on any failure; the numbers read before it stay.
bool KaSysVarFileFrameNumbers(const char* path, KtArray<int>& numbers);
