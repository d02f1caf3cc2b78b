#include "motion/KaSysVarFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>

#include "motion/KaMotion.h"
#include "motion/KaSysVarBinary.h"
#include "motion/KaSysVarLoad.h"
#include "motion/KaSysVarText.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtFileCheck.h"

const char* const KaSysVarTextMagic = "Kel System Variable File";
const char* const KaSysVarBinaryMagic = "Kel System Variable File Binary";
const char* const KaSysVarPredictionMagic = "Kel System Variable Prediction File";
const float KaSysVarFileVersion = 1.0f;

namespace {

const char kErrorReadingFile[] = "Error reading file.";
const char kInvalidHeaderId[] = "Invalid datafile header id.";
const char kCannotValidate[] = "Unable to validate datafile header.";
const char kNotValidFile[] = "Not a valid Kel System Variable File.";
const char kInvalidFile[] = "Invalid Kel System Variable File.";
const char kCannotOpen[] = "Unable to open file '%s'.";
const char kCannotRead[] = "Unable to read file '%s'.";
const char kCannotSave[] = "Unable to save file \"%s\".";
const char kCannotWriteId[] = "Unable to write data file id.";
const char kCannotWriteVersion[] = "Unable to write data file version.";
const char kNegativeFrameCount[] = "Invalid number of frames (%d) in the motion.";

// A file opened for scanning: its header, counts and, for the binary form,
// the record layout.
struct ScannedFile {
    KtCompIFStream in;
    int fileType = 0;
    int frames = 0;
    int sysVars = 0;
    uint8_t hasTimecode = 0;
    int frameSize = 0;
};

bool OpenForScan(const char* path, ScannedFile& file) {
    if (!KtOpenCompressedInput(file.in, path, kCannotOpen)) return false;
    if (!KaReadSysVarHeader(file.in, nullptr, &file.fileType)) {
        KtAddError(kCannotValidate);
        KtAddError(kInvalidFile);
        return false;
    }
    if (!KaReadSysVarCounts(file.in, &file.frames, &file.sysVars, file.fileType)) return false;
    if (file.fileType == KaMotion::BinaryFile) {
        KaHeaderTags unused;
        if (!KaReadSysVarBinaryExtra(file.in, &file.hasTimecode, &file.frameSize, unused)) return false;
    }
    return true;
}

// The number of the next frame of a scanned file; 0 after a reported failure.
int NextFrameNumber(ScannedFile& file) {
    if (file.fileType == KaMotion::BinaryFile) return KaReadBinaryFrameNumber(file.in, file.frameSize);
    return KaSkipTextFrame(file.in, file.sysVars);
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

bool KaReadSysVarHeader(std::istream& in, float* version, int* fileType) {
    if (fileType) *fileType = 0;
    char line[81];
    in.getline(line, sizeof line);
    if (in.fail()) {
        KtAddError(kErrorReadingFile);
        return false;
    }
    int type = 0;
    if (std::strcmp(line, KaSysVarBinaryMagic) == 0) {
        type = KaMotion::BinaryFile;
    } else if (std::strcmp(line, KaSysVarTextMagic) == 0) {
        type = KaMotion::TextFile;
    } else {
        KtAddError(kInvalidHeaderId);
        return false;
    }
    if (!KaReadDataFileVersion(in, KaSysVarFileVersion, type == KaMotion::BinaryFile, version)) return false;
    if (fileType) *fileType = type;
    return true;
}

bool KaWriteSysVarHeader(std::ostream& out, int fileType, KtStatus* status) {
    out << (fileType == KaMotion::TextFile ? KaSysVarTextMagic : KaSysVarBinaryMagic) << "\n";
    if (out.fail()) {
        KtAddError(status, kCannotWriteId);
        return false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "v%.2f\n", static_cast<double>(KaSysVarFileVersion));
    out << text;
    if (out.fail()) {
        KtAddError(status, kCannotWriteVersion);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Whole motions

bool KaWriteSysVarMotion(const KaMotion& motion, std::ostream& out, KtStatus* status) {
    if (!KaWriteSysVarHeader(out, motion.fileType, status)) return false;
    return KaWriteSysVarBody(motion, out, motion.fileType, status);
}

bool KaWriteSysVarBody(const KaMotion& motion, std::ostream& out, int fileType, KtStatus* status) {
    if (fileType == KaMotion::TextFile) return KaWriteSysVarText(motion, out, status);
    if (fileType == KaMotion::BinaryFile) return KaWriteSysVarBinary(motion, out, status);
    return true;
}

void KaReadSysVarMotion(KaMotion& motion, std::istream& in) {
    if (!KaReadSysVarHeader(in, nullptr, &motion.fileType)) {
        KtAddError(kCannotValidate);
        KtAddError(kNotValidFile);
        return;
    }
    KaReadSysVarBody(motion, in, motion.fileType);
}

bool KaReadSysVarCounts(std::istream& in, int* frames, int* sysVars, int fileType) {
    if (fileType == KaMotion::TextFile) return KaReadSysVarTextCounts(in, frames, sysVars);
    return KaReadSysVarCounts(in, frames, sysVars);
}

void KaReadSysVarBody(KaMotion& motion, std::istream& in, int fileType) {
    if (fileType == KaMotion::TextFile)
        KaReadSysVarText(motion, in);
    else if (fileType == KaMotion::BinaryFile)
        KaReadSysVarBinary(motion, in);
}

bool KaLoadSysVarMotion(KaMotion& motion, const char* path) {
    KtCompIFStream in;
    // An error in the status once the file is opened stops the load, whether
    // the open put it there or not; only an open that failed silently is
    // reported as such.
    bool opened = KtOpenCompressedInput(in, path, nullptr);
    if (KtIsError()) return false;
    if (!opened) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    KaReadSysVarMotion(motion, in);
    // Finishing judges the decompressor on the whole file, past the last
    // frame too: a cut or corrupt file fails here even when the data that
    // came through parsed. A read that failed needs no verdict on the rest.
    bool ok = !KtIsError();
    if (ok)
        ok = in.finish();
    else
        in.close();
    if (!ok) {
        KtAddError(kCannotRead, path);
        return false;
    }
    return true;
}

bool KaSaveSysVarMotion(const KaMotion& motion, const char* path, KtStatus* status) {
    if (!KtCheckWritable(path, status)) return false;
    KtCompOFStream out;
    out.open(path, status);
    if (!out.is_open() || out.fail()) {
        KtAddError(status, kCannotSave, path);
        return false;
    }
    // A failed write leaves the system's reason (a full disk, a file-size
    // limit) in errno; a compressor's failure is told by the stream itself.
    const bool plain = out.pipePath().isNull();
    errno = 0;
    bool ok = KaWriteSysVarMotion(motion, out, status);
    // The last writes sit in the stream's buffer, and a compressor may fail
    // after taking them: only the flush and the close tell whether the data
    // reached the file.
    if (ok) out.flush();
    if (out.fail()) ok = false;
    int reason = ok ? 0 : errno;
    if (ok) errno = 0;
    if (!out.close()) {
        if (ok) reason = errno;
        ok = false;
    }
    if (!ok && plain && reason != 0) KtAddSystemError(status, reason);
    if (!ok) KtAddError(status, kCannotSave, path);
    return ok;
}

// ---------------------------------------------------------------------------
// Scanning files

bool KaReadSysVarHeaderFromFile(const char* path, float* version, int* fileType) {
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, kCannotOpen)) return false;
    bool ok = KaReadSysVarHeader(in, version, fileType);
    // A header that came from a corrupt file is not taken for a sound one.
    const bool finished = in.finish();
    return ok && finished;
}

bool KaReadSysVarCountsFromFile(const char* path, int* frames, int* sysVars) {
    if (!KtFileExists(path)) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, kCannotOpen)) return false;
    int fileType = 0;
    if (!KaReadSysVarHeader(in, nullptr, &fileType)) {
        KtAddError(kCannotValidate);
        KtAddError(kNotValidFile);
        KtAddError(kCannotRead, path);
        return false;
    }
    return KaReadSysVarCounts(in, frames, sysVars, fileType);
}

bool KaSysVarFileHasFrame(const char* path, int number) {
    ScannedFile file;
    if (!OpenForScan(path, file)) return false;
    for (int i = 0; i < file.frames; ++i) {
        int found = NextFrameNumber(file);
        if (found == 0) return false;
        if (found >= number) return found == number;
    }
    return false;
}

bool KaSysVarFileFrameNumbers(const char* path, KtArray<int>& numbers) {
    numbers.setSize(0);
    ScannedFile file;
    if (!OpenForScan(path, file)) return false;
    if (file.frames < 0) {
        KtAddError(kNegativeFrameCount, file.frames);
        return false;
    }
    for (int i = 0; i < file.frames; ++i) {
        int found = NextFrameNumber(file);
        if (found == 0) return false;
        numbers.setSize(i + 1);
        numbers[i] = found;
    }
    return true;
}
