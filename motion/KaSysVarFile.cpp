#include "motion/KaSysVarFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <set>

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
const char kNoVersion[] = "Unable to read datafile version number.";
const char kUnsupportedVersion[] = "Unsupported datafile version %.2f.  Application uses version %.2f.";
const char kCannotValidate[] = "Unable to validate datafile header.";
const char kNotValidFile[] = "Not a valid Kel System Variable File.";
const char kInvalidFile[] = "Invalid Kel System Variable File.";
const char kCannotOpen[] = "Unable to open file '%s'.";
const char kCannotRead[] = "Unable to read file '%s'.";
const char kCannotSave[] = "Unable to save file \"%s\".";
const char kCannotWriteId[] = "Unable to write data file id.";
const char kCannotWriteVersion[] = "Unable to write data file version.";
const char kFrameReadFailed[] = "Unable to read frame.  Last successfully read frame was %d.";
const char kFirstFrameFailed[] = "Unable to read first frame.";
const char kDuplicateFrame[] = "Duplicate frame #%d in file.";
const char kNegativeFrameCount[] = "Invalid number of frames (%d) in the motion.";

// The first frames' slots; the list grows from there as frames arrive.
const int kInitialFrameSlots = 4096;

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
    file.in.open(path, &KtGlobalStatus);
    if (!file.in.is_open() || file.in.fail()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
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

bool FramesAscending(const KaMotion& motion) {
    for (int i = 1; i < motion.frames.count(); ++i) {
        if (motion.frames[i - 1]->number >= motion.frames[i]->number) return false;
    }
    return true;
}

// Whether the frame's number is new to the load. Files list their frames in
// ascending order, and while they do, a number above the previous frame's is
// new without a look at the set: the set is only filled, with every number
// stored so far, when the first frame arrives out of order, and holds every
// number from then on.
bool TakeLoadedNumber(KaMotion& motion, int index, int number) {
    std::set<int>& numbers = *motion.loadSet;
    if (numbers.empty()) {
        if (index == 0) return true;
        const KaFrame* previous = index <= motion.frames.count() ? motion.frames[index - 1] : nullptr;
        if (previous && previous->number < number) return true;
        for (int i = 0; i < index && i < motion.frames.count(); ++i) {
            if (motion.frames[i]) numbers.insert(motion.frames[i]->number);
        }
    }
    return numbers.insert(number).second;
}

// The timecode tracks of the loaded frames: "master" whenever there is a
// frame, and the tracks named by the tags of frames that have tags.
void CollectLoadedTracks(const KaMotion& motion, std::set<KtStr>& tracks) {
    if (motion.frames.count() > 0) tracks.insert(KtStr(KaMasterTrack));
    for (int i = 0; i < motion.frames.count(); ++i) {
        if (motion.frames[i]->tags) motion.frames[i]->collectTimecodeTracks(tracks);
    }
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

bool KaReadDataFileVersion(std::istream& in, float supported, bool lineEndToo, float* version) {
    in.ignore(1);
    double read = 0.0;
    in >> read;
    // A number that ends the input leaves no line end to read: that fails
    // the stream, and so the version line.
    if (lineEndToo) in.ignore(1);
    if (in.fail()) {
        KtAddError(kNoVersion);
        return false;
    }
    if (std::floor(read) != std::floor(static_cast<double>(supported))) {
        KtAddError(kUnsupportedVersion, read, static_cast<double>(supported));
        return false;
    }
    if (version) *version = static_cast<float>(read);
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

void KaReadSysVarBody(KaMotion& motion, std::istream& in, int fileType) {
    if (fileType == KaMotion::TextFile)
        KaReadSysVarText(motion, in);
    else if (fileType == KaMotion::BinaryFile)
        KaReadSysVarBinary(motion, in);
}

bool KaLoadSysVarMotion(KaMotion& motion, const char* path) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (KtIsError()) return false;
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    KaReadSysVarMotion(motion, in);
    // Closing judges the decompressor of a compressed file: a cut or corrupt
    // file fails here even when the data that came through parsed.
    in.close();
    if (KtIsError()) {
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
// Loading frames

void KaMotion::readFrame(std::istream& in, int index, bool withTimecode, int frameSize) {
    KaFrame* frame = new KaFrame;
    if (fileType == TextFile)
        frame->readText(in, numSysVars);
    else if (fileType == BinaryFile)
        frame->readBinary(in, numSysVars, withTimecode, frameSize);
    KaStoreLoadedFrame(*this, index, frame);
}

bool KaStoreLoadedFrame(KaMotion& motion, int index, KaFrame* frame) {
    if (KtIsError()) {
        if (index > 0 && index - 1 < motion.frames.count() && motion.frames[index - 1])
            KtAddError(kFrameReadFailed, motion.frames[index - 1]->number);
        else
            KtAddError(kFirstFrameFailed);
        delete frame;
        return false;
    }
    if (!motion.loadSet) motion.loadSet = new std::set<int>;
    if (!TakeLoadedNumber(motion, index, frame->number)) {
        KtAddError(kDuplicateFrame, frame->number);
        delete frame;
        return false;
    }
    if (index >= motion.frames.count()) KaReserveFrameSlot(motion, index, index + 1);
    delete motion.frames[index];
    motion.frames[index] = frame;
    return true;
}

void KaBeginFrameLoad(KaMotion& motion, int frameCount) {
    motion.frames.setSize(0);
    int slots = std::min(std::max(frameCount, 0), kInitialFrameSlots);
    motion.frames.setSize(slots, nullptr);
    delete motion.loadSet;
    motion.loadSet = new std::set<int>;
}

void KaReserveFrameSlot(KaMotion& motion, int index, int frameCount) {
    if (index < motion.frames.count()) return;
    long long wanted = std::max<long long>(2LL * motion.frames.count(), index + 1LL);
    wanted = std::min<long long>(wanted, std::max(frameCount, index + 1));
    motion.frames.setSize(static_cast<int>(wanted), nullptr);
}

void KaFinishFrameLoad(KaMotion& motion) {
    delete motion.loadSet;
    motion.loadSet = nullptr;
    // Every lookup of a motion is a binary search, so frames that the file
    // listed out of order are sorted; the load set ruled out equal numbers.
    if (!FramesAscending(motion)) {
        KaFrame** first = motion.frames.data();
        std::sort(first, first + motion.frames.count(),
                  [](const KaFrame* a, const KaFrame* b) { return a->number < b->number; });
    }
    // As KaAssignAllSubframeFractions, without a set insert of "master" for
    // every frame.
    std::set<KtStr> tracks;
    CollectLoadedTracks(motion, tracks);
    for (const KtStr& track : tracks) KaAssignSubframeFractions(motion, track);
}

// ---------------------------------------------------------------------------
// Scanning files

bool KaReadSysVarHeaderFromFile(const char* path, float* version, int* fileType) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    bool ok = KaReadSysVarHeader(in, version, fileType);
    if (in.isCompressed()) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max());
    }
    in.close();
    return ok;
}

bool KaReadSysVarCountsFromFile(const char* path, int* frames, int* sysVars) {
    if (!KtFileExists(path)) {
        KtAddError(kCannotOpen, path);
        return false;
    }
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpen, path);
        return false;
    }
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
