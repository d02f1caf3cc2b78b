/*
 * Copies, compares, reads and writes one frame: an id, an optional timecode and an array of
 * cameras that the frame owns through plain pointers. A frame is read in two steps, header first
 * and cameras second, and the camera count has to come from the caller because the frame header
 * does not hold it. The timecode value counts only while noTimecode is false, so copying,
 * comparing and writing look at that flag first.
 */
#include "motion/rawdata/KhRDFrame.h"

#include <istream>
#include <ostream>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const int kIdBytes = 4;
// The id, one byte for the part count and one byte for each of the four parts: 4 + 1 + 4 = 9.
const int kTimecodeRecordBytes = 9;
const int kTimecodeParts = 4;

}  // namespace

bool KhIsValidFrameId(int id) { return id >= KhMinFrameId && id <= KhMaxFrameId; }

KhRDFrame::KhRDFrame(const KhRDFrame& other) { *this = other; }

// Reuses the cameras this frame already has: once the counts match, each slot is assigned in
// place, filled with a new copy or emptied. Going from 2 cameras to 3 filled ones keeps two
// objects and allocates one.
KhRDFrame& KhRDFrame::operator=(const KhRDFrame& other) {
    if (this == &other) return *this;
    id = other.id;
    if (other.noTimecode) {
        noTimecode = true;
    } else {
        timecode = other.timecode;
        noTimecode = false;
    }
    setNumCameras(other.cameras.count());
    for (int i = 0; i < cameras.count(); ++i) {
        const KhRDCamera* source = other.cameras[i];
        if (!source) {
            delete cameras[i];
            cameras[i] = nullptr;
        } else if (cameras[i]) {
            *cameras[i] = *source;
        } else {
            cameras[i] = new KhRDCamera(*source);
        }
    }
    return *this;
}

KhRDFrame::~KhRDFrame() {
    clearCameras();
    noTimecode = true;
}

bool KhRDFrame::operator==(const KhRDFrame& other) const {
    if (cameras.count() != other.cameras.count()) return false;
    if (noTimecode != other.noTimecode) return false;
    // A frame without timecode may still carry an old value, so the values are compared only when
    // both frames have one.
    if (!noTimecode && timecode != other.timecode) return false;
    // A slot that setNumCameras left empty equals only another empty one.
    return KtPointeesEqual(cameras, other.cameras);
}

void KhRDFrame::clearCameras() {
    for (int i = 0; i < cameras.count(); ++i) delete cameras[i];
    cameras.freeElements();
}

void KhRDFrame::setNumCameras(int n) {
    if (n < 0) n = 0;
    int old = cameras.count();
    if (n == old) return;
    // The cameras cut off must be deleted before the resize drops the only pointers to them.
    for (int i = n; i < old; ++i) delete cameras[i];
    cameras.setSize(n, nullptr);
}

int KhRDFrame::globCount() const {
    int total = 0;
    for (int i = 0; i < cameras.count(); ++i)
        if (cameras[i]) total += cameras[i]->globs.count();
    return total;
}

bool KhRDFrame::readHeaderText(std::istream& in) {
    // Extraction stops right behind the digits, so readLine gets the rest of the same line. A
    // blank rest is no error and means a frame without timecode.
    if (!(in >> id)) {
        KtAddError("Unable to read frame number.");
        return false;
    }
    KtStr rest;
    if (!rest.readLine(in)) {
        KtAddError("Unable to read timecode.");
        return false;
    }
    noTimecode = true;
    rest.trimLeft();
    rest.trimRight();
    if (!rest.isNull() && rest.length() > 0) {
        unsigned packed = 0;
        if (KtParseTimecode(rest.c_str(), packed, false)) {
            timecode = packed;
            noTimecode = false;
        } else {
            KtAddWarning("Unable to convert \"%s\" to timecode.", rest.c_str());
        }
    }
    return true;
}

bool KhRDFrame::readHeaderBinary(std::istream& in) {
    unsigned char record[256];
    int length = in.get();
    // The end-of-file test has to come first, since that value is no usable length. A real length
    // is at most 255 and fits the record; bytes behind the known fields are read and ignored.
    if (length == std::char_traits<char>::eof() || !in.read(reinterpret_cast<char*>(record), length) ||
        length < kIdBytes) {
        KtAddError("Unable to read frame number.");
        return false;
    }
    id = static_cast<int>(KhDecodeU32(record));
    noTimecode = true;
    // Both a record that ends after the id and a part count of 0 mean that there is no timecode.
    if (length > kIdBytes && record[kIdBytes] != 0) {
        int parts = record[kIdBytes];
        if (parts < kTimecodeParts || length < kTimecodeRecordBytes) {
            KtAddError("Invalid timecode for frame %d", id);
            return false;
        }
        const unsigned char* tc = record + kIdBytes + 1;
        // Parts beyond a day's timecode would be written back as another
        // timecode, or as text that the text form refuses.
        if (tc[0] > 23 || tc[1] > 59 || tc[2] > 59 || tc[3] > 156) {
            KtAddError("Invalid timecode for frame %d", id);
            return false;
        }
        timecode = KtPackTimecode(tc[0], tc[1], tc[2], tc[3], 0);
        noTimecode = false;
    }
    return true;
}

void KhRDFrame::writeHeaderText(std::ostream& out) const {
    out << id;
    if (!noTimecode) out << " " << KtFormatTimecode(timecode, false);
    out << "\n";
}

// For 1 hour, 2 minutes, 3 seconds and frame 4, the bytes after the id are 4, 1, 2, 3, 4, which is
// the layout readHeaderBinary expects.
void KhRDFrame::writeHeaderBinary(std::ostream& out) const {
    if (noTimecode) {
        KhWriteU8(out, kIdBytes);
        KhWriteU32(out, static_cast<uint32_t>(id));
        return;
    }
    KtTimecode tc;
    KtUnpackTimecode(timecode, tc);
    KhWriteU8(out, kTimecodeRecordBytes);
    KhWriteU32(out, static_cast<uint32_t>(id));
    KhWriteU8(out, kTimecodeParts);
    KhWriteU8(out, static_cast<unsigned>(tc.hours));
    KhWriteU8(out, static_cast<unsigned>(tc.minutes));
    KhWriteU8(out, static_cast<unsigned>(tc.seconds));
    KhWriteU8(out, static_cast<unsigned>(tc.frames));
}

// A camera joins the array only after it has been read, so a failed one is deleted by itself
// before clearCameras removes the others. A count of 0 or less gives a frame without cameras and
// success.
bool KhRDFrame::readCamerasText(std::istream& in, int numCameras) {
    clearCameras();
    for (int i = 1; i <= numCameras; ++i) {
        KhRDCamera* camera = new KhRDCamera(i);
        if (!camera->readText(in)) {
            delete camera;
            clearCameras();
            KtAddError("Cannot read data for camera.");
            if (i == 1)
                KtAddError("An error occurred reading the first camera.");
            else
                KtAddError("The last successfully read camera was %d.", i - 1);
            return false;
        }
        cameras.append(camera);
    }
    return true;
}

bool KhRDFrame::readCamerasBinary(std::istream& in, int numCameras) {
    clearCameras();
    for (int i = 1; i <= numCameras; ++i) {
        KhRDCamera* camera = new KhRDCamera(i);
        if (!camera->readBinary(in)) {
            delete camera;
            clearCameras();
            KtAddError("Cannot read camera %d", i);
            return false;
        }
        cameras.append(camera);
    }
    return true;
}

// Every slot must hold a camera, because the pointers are used without a test; the same goes for
// the binary writer.
void KhRDFrame::writeCamerasText(std::ostream& out) const {
    for (int i = 0; i < cameras.count(); ++i) {
        if (i > 0) out << "\n";
        cameras[i]->writeText(out);
    }
}

void KhRDFrame::writeCamerasBinary(std::ostream& out) const {
    for (int i = 0; i < cameras.count(); ++i) cameras[i]->writeBinary(out);
}

KhRDFrame* KhNewFrame() { return new KhRDFrame; }

KhRDFrame* KhCopyFrame(const KhRDFrame& frame) { return new KhRDFrame(frame); }

void KhDeleteFrame(KhRDFrame*& frame) {
    if (!frame) return;
    delete frame;
    frame = nullptr;
}
