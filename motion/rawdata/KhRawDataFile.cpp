/*
 * Loads a whole raw data file into a KhRDData and writes it back, in text or binary form. Reading
 * looks at the first byte to choose the form, parses that form's counts and hands over to one
 * shared frame loop; writing puts out the counts and then runs a shared loop over the occupied
 * slots. The loading functions clear the data first, and once they have begun, a failure leaves it
 * empty rather than half filled. Details go to the global status, with the outer functions adding
 * broader messages after the inner ones. The count and header functions also serve the
 * frame-by-frame reader.
 */
#include "motion/rawdata/KhRawDataFile.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "motion/rawdata/KhRDData.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtFileCheck.h"

const char* const KhRawDataMagic = "Kel Raw Data File";
const char* const KhRawDataBinaryMagic = " Binary";

namespace {

// The frame table grows in steps of this many slots while a file is read.
const int kTableStep = 500;
const int kHeaderRecordBytes = 6;
const int kMaxHeaderLineLength = 30;
const int kMaxSkippedLineLength = 80;

// The count written to a file must match the frames that follow, because ReadFrames stops after
// exactly that many. data.numFrames can be higher: adding id 5 twice raises it by 2 but fills one
// slot.
int PresentFrames(const KhRDData& data) {
    int present = 0;
    for (int i = 0; i < data.frames.count(); ++i)
        if (data.frames[i]) ++present;
    return present;
}

// Throws away everything read so far, including frames already stored; the format stays.
bool Fail(KhRDData& data) {
    data.clear();
    return false;
}

// Reads `count` frames of `numCameras` cameras each into the data's table.
// The two forms differ in where a frame read error is reported.
bool ReadFrames(KhRDData& data, std::istream& in, bool binary, int numCameras, int count) {
    // The callers have just cleared the data, so the slots start out null and a filled slot found
    // later means a repeated id.
    data.frames.setSize(kTableStep, nullptr);
    if (count < 1) {
        data.frames.setSize(0);
        data.numCameras = numCameras;
        return true;
    }
    int maxId = 0;
    int read = 0;
    for (;;) {
        // Until it is stored in the table, the frame belongs to this loop, so each early exit has
        // to delete it.
        KhRDFrame* frame = KhNewFrame();
        bool ok = binary ? frame->readHeaderBinary(in) : frame->readHeaderText(in);
        if (!ok) {
            KtAddError("Unable to read frame header.");
            KhReportFrameReadError(maxId);
            KhDeleteFrame(frame);
            return Fail(data);
        }
        ok = binary ? frame->readCamerasBinary(in, numCameras) : frame->readCamerasText(in, numCameras);
        if (!ok || !in) {
            KhDeleteFrame(frame);
            KtAddError("Unable to read frame data.");
            if (!binary) KhReportFrameReadError(maxId);
            return Fail(data);
        }
        ++read;
        // Cancelling is checked after every 50th frame and adds no message here.
        if (read % 50 == 0 && KtCheckCanceled()) {
            KhDeleteFrame(frame);
            return Fail(data);
        }
        // Checked before the table grows, so an id from a damaged file
        // cannot claim an arbitrary amount of memory.
        int id = frame->id;
        if (!KhIsValidFrameId(id)) {
            KtAddError("Invalid frame number.");
            KhDeleteFrame(frame);
            return Fail(data);
        }
        if (data.frames.count() < id) {
            // Rounds the missing slots up to whole steps. With 500 slots and id 1201, (701 + 499)
            // / 500 gives 2 steps, so the table grows to 1500.
            int steps = (id - data.frames.count() + kTableStep - 1) / kTableStep;
            data.frames.setSize(data.frames.count() + steps * kTableStep, nullptr);
        }
        if (data.frames[id - 1]) {
            KtAddError("Duplicate frame number.");
            if (!binary) KhReportFrameReadError(maxId);
            KhDeleteFrame(frame);
            return Fail(data);
        }
        data.frames[id - 1] = frame;
        // Ids may come in any order, so the largest one sets the final length. Frames 2, 7 and 4
        // leave 7 slots, four of them null.
        if (id > maxId) maxId = id;
        if (read == count) {
            data.frames.setSize(maxId);
            data.numFrames = count;
            data.numCameras = numCameras;
            return true;
        }
    }
}

// Writes a frame at a time; false with a message at the first failed write.
bool WriteFrames(const KhRDData& data, std::ostream& out, bool binary) {
    // Catches a failed write of the header or counts, which the callers put out without testing.
    if (!out) {
        KtAddError("Unable to write raw data header.");
        return false;
    }
    // Walking the slots upward writes the frames by rising id, the order KhReadRawFrame needs for
    // its early stop.
    for (int i = 0; i < data.frames.count(); ++i) {
        const KhRDFrame* frame = data.frames[i];
        if (!frame) continue;
        if (binary) {
            frame->writeHeaderBinary(out);
            frame->writeCamerasBinary(out);
        } else {
            frame->writeHeaderText(out);
            frame->writeCamerasText(out);
            // The camera writer puts no newline after its last camera, so the frame is ended here.
            out << "\n";
        }
        if (!out) {
            KtAddError("Unable to write frame %d.", frame->id);
            return false;
        }
    }
    // Buffered output can fail late, so success is reported only after a flush.
    if (!out.flush()) {
        KtAddError("Unable to write raw data.");
        return false;
    }
    return true;
}

}  // namespace

void KhReportFrameReadError(int maxId) {
    if (maxId == 0)
        KtAddError("An error occurred while reading the first frame.");
    else
        KtAddError("The last successfully read frame was %d.", maxId);
}

// The camera count comes first here, while KhReadHeaderBinary takes the frame count first. Both
// are int references, so swapped arguments would compile. The first frame id is read only when a
// pointer for it is given.
bool KhReadCountsText(std::istream& in, int& numCameras, int& numFrames, int* firstFrameId) {
    if (!(in >> numCameras) || numCameras < 0) {
        // A negative count was read without trouble, so the stream is marked failed by hand to
        // look like any other bad read.
        in.setstate(std::ios::failbit);
        KtAddError("Unable to read number of cameras.");
        return false;
    }
    if (!(in >> numFrames)) {
        KtAddError("Unable to read number of frames.");
        return false;
    }
    if (firstFrameId && !(in >> *firstFrameId)) {
        KtAddError("Unable to read first frame id.");
        return false;
    }
    return true;
}

void KhWriteCountsText(std::ostream& out, int numCameras, int numFrames) {
    out << numCameras << "\n" << numFrames << "\n";
}

bool KhReadHeaderBinary(std::istream& in, int& numFrames, int& numCameras) {
    int length = in.get();
    if (length == std::char_traits<char>::eof()) {
        KtAddError("Unable to read header information.");
        return false;
    }
    // Longer records are accepted and their extra bytes skipped; the length byte tops out at 255,
    // which fits the buffer below.
    if (length < kHeaderRecordBytes) {
        KtAddError("Invalid header size.");
        return false;
    }
    unsigned char record[256];
    if (!in.read(reinterpret_cast<char*>(record), length)) {
        KtAddError("Unable to read header information.");
        return false;
    }
    // The camera count takes the first 2 bytes and the frame count the next 4, matching
    // KhWriteRawDataBinary.
    numCameras = KhDecodeU16(record);
    numFrames = static_cast<int>(KhDecodeU32(record + 2));
    return true;
}

bool KhCheckRawDataHeader(std::istream& in) {
    KtStr line;
    line.get(in, kMaxHeaderLineLength + 1, '\n');
    line.trimLeft();
    line.trimRight();
    KtStr magic = KtStr(KhRawDataMagic) + KhRawDataBinaryMagic;
    // A line that is just the beginning of the magic passes too, such as one without the " Binary"
    // part; a longer line does not.
    if (line.length() > magic.length() || magic.left(line.length()) != line.c_str()) {
        KtAddError("Invalid datafile header id.");
        return false;
    }
    // Drops what is left of the first line with its newline. The get after it takes the "v" in
    // front of the version, which would otherwise stop the number from being read.
    in.ignore(kMaxSkippedLineLength, '\n');
    in.get();
    double version = 0.0;
    if (!(in >> version)) {
        KtAddError("Unable to read datafile version number.");
        return false;
    }
    // Only the whole part of the file's version counts: 1.25 is compared as 1.
    if (std::floor(version) != KhRawDataVersion) {
        KtAddError("Unsupported datafile version %.2f.  Application uses version %.2f.", version,
                   KhRawDataVersion);
        in.setstate(std::ios::badbit);
        return false;
    }
    // Takes the newline after the version, so that the next byte is the length of the header
    // record.
    in.get();
    return true;
}

// The text form starts directly with its counts and has no magic to check.
bool KhCheckRawDataHeaderText() { return true; }

bool KhReadRawDataText(KhRDData& data, std::istream& in) {
    data.clear();
    int numCameras = 0;
    int count = 0;
    if (!KhReadCountsText(in, numCameras, count)) return Fail(data);
    return ReadFrames(data, in, false, numCameras, count);
}

bool KhReadRawDataBinary(KhRDData& data, std::istream& in) {
    data.clear();
    if (!KhCheckRawDataHeader(in)) {
        KtAddError("File is not a Kel Raw Data File.");
        return Fail(data);
    }
    int numCameras = 0;
    int count = 0;
    if (!KhReadHeaderBinary(in, count, numCameras)) return Fail(data);
    return ReadFrames(data, in, true, numCameras, count);
}

// Peeking consumes nothing, so the chosen reader still sees the whole stream. A text file starts
// with a number, so one letter is enough to tell the forms apart. An empty stream counts as text
// and then fails on the camera count.
bool KhIsBinaryRawData(std::istream& in) {
    return in.peek() == static_cast<unsigned char>(KhRawDataMagic[0]);
}

bool KhReadRawData(KhRDData& data, std::istream& in) {
    if (KhIsBinaryRawData(in)) {
        data.format = KhRawDataBinaryFormat;
        return KhReadRawDataBinary(data, in);
    }
    data.format = KhRawDataTextFormat;
    return KhReadRawDataText(data, in);
}

// Leaves data.format alone, unlike KhReadRawData, and reads as text for any value other than the
// binary one.
bool KhReadRawDataStream(KhRDData& data, std::istream& in, int format) {
    if (format == KhRawDataBinaryFormat) return KhReadRawDataBinary(data, in);
    return KhReadRawDataText(data, in);
}

bool KhReadRawDataFile(KhRDData& data, const char* path) {
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, nullptr)) return false;
    bool ok = KhReadRawData(data, in);
    // A decompressor that failed means the data came from a short stream;
    // what lies past the last frame is judged too.
    const bool closed = ok ? in.finish() : in.close();
    if (!closed && ok) {
        data.clear();
        ok = false;
    }
    if (!ok) {
        KtAddError("Unable to read raw data file \"%s\".", path);
        return false;
    }
    return true;
}

// False can also mean that the file could not be opened; the global status tells the two cases
// apart.
bool KhIsBinaryRawDataFile(const char* path) {
    if (!KtCheckReadable(path, &KtGlobalStatus)) return false;
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, "Unable to open raw data file \"%s\".")) return false;
    return KhIsBinaryRawData(in);
}

bool KhWriteRawDataText(const KhRDData& data, std::ostream& out) {
    KhWriteCountsText(out, data.numCameras, PresentFrames(data));
    return WriteFrames(data, out, false);
}

bool KhWriteRawDataBinary(const KhRDData& data, std::ostream& out) {
    char version[32];
    std::snprintf(version, sizeof version, "v%.2f\n", KhRawDataVersion);
    out << KhRawDataMagic << KhRawDataBinaryMagic << "\n" << version;
    KhWriteU8(out, kHeaderRecordBytes);
    KhWriteU16(out, static_cast<unsigned>(data.numCameras));
    KhWriteU32(out, static_cast<uint32_t>(PresentFrames(data)));
    return WriteFrames(data, out, true);
}

// A format that is neither of the two writes nothing and returns true.
bool KhWriteRawData(const KhRDData& data, std::ostream& out, int format) {
    if (format == KhRawDataTextFormat) return KhWriteRawDataText(data, out);
    if (format == KhRawDataBinaryFormat) return KhWriteRawDataBinary(data, out);
    return true;
}

bool KhWriteRawData(const KhRDData& data, std::ostream& out) {
    return KhWriteRawData(data, out, data.format);
}

bool KhWriteRawDataFile(const KhRDData& data, const char* path) {
    if (!KtCheckWritable(path, &KtGlobalStatus)) return false;
    KtCompOFStream out;
    out.open(path, &KtGlobalStatus);
    if (!out.is_open() || out.fail()) {
        KtAddError("Unable to open \"%s\".", path);
        return false;
    }
    bool ok = KhWriteRawData(data, out);
    // Closing can still fail after all frames were written, so its result counts, and the stream
    // is closed even when writing has already failed.
    if (!out.close()) ok = false;
    if (!ok) {
        KtAddError("Unable to write raw data file \"%s\".", path);
        return false;
    }
    return true;
}
