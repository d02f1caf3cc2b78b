/*
 * Walks through a raw data stream of either form, keeping only the counts, the current frame's id
 * and timecode state, and the number of frames read. After open, each frame takes two calls in
 * order: one for its header, which sets the current frame, and one that consumes its cameras.
 * Calling for a second header without the cameras in between would parse camera data as a header.
 * An index of header positions, built by reading the remaining frames once, allows jumps by id,
 * and two free functions search a stream or file from the start.
 */
#include "motion/rawdata/KhRDReader.h"

#include <istream>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "motion/rawdata/KhRDCamera.h"
#include "motion/rawdata/KhRDFrame.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"

namespace {

const uint32_t kNoTimecode = 0xFFFFFFFFu;
// Two 16-bit coordinates, as KhRDGlob::writeBinary stores them.
const int kBinaryGlobBytes = 4;

bool SkipCameraBinary(std::istream& in) {
    int count = KhReadU16(in);
    if (!in) return false;
    std::streamsize bytes = static_cast<std::streamsize>(count) * kBinaryGlobBytes;
    // Running into the end of the file does not make ignore fail, so the number of bytes skipped
    // is compared as well. A camera with 3 globs must yield 12 bytes.
    in.ignore(bytes);
    return in.gcount() == bytes && !in.fail();
}

}  // namespace

KhRDReader::KhRDReader(std::istream& in) { open(in); }

KhRDReader::KhRDReader(const char* path) {
    KtCompIFStream* in = new KtCompIFStream;
    // On failure m_stream stays null and m_open false, which the reading methods and isOpen rely
    // on.
    if (!KtOpenCompressedInput(*in, path, nullptr)) {
        delete in;
        return;
    }
    m_ownedStream = in;
    open(*in);
}

KhRDReader::~KhRDReader() {
    delete m_ownedStream;
    m_ownedStream = nullptr;
    m_stream = nullptr;
    m_positions.freeElements();
    m_noTimecode = true;
}

bool KhRDReader::open(std::istream& in) {
    m_stream = &in;
    m_open = false;
    m_binary = KhIsBinaryRawData(in);
    bool ok = m_binary ? KhCheckRawDataHeader(in) : KhCheckRawDataHeaderText();
    if (!ok) {
        KtAddError("File is not a a Kel Raw Data file.");
        return false;
    }
    ok = m_binary ? KhReadHeaderBinary(in, m_numFrames, m_numCameras)
                  : KhReadCountsText(in, m_numCameras, m_numFrames);
    if (!ok) {
        // Half-read counts must not drive any later loop.
        m_numFrames = 0;
        m_numCameras = 0;
        KtAddError("Unable to read raw data statistics.");
        return false;
    }
    m_open = true;
    return true;
}

// The current id and timecode change only after the header has been read and its id accepted, so a
// failure keeps the previous values.
bool KhRDReader::readFrameHeader(KhRDFrame& frame) {
    if (!m_stream) return false;
    bool ok = m_binary ? frame.readHeaderBinary(*m_stream) : frame.readHeaderText(*m_stream);
    if (!ok) return false;
    if (!KhIsValidFrameId(frame.id)) {
        KtAddError("Invalid frame number.");
        return false;
    }
    m_currentId = frame.id;
    m_timecode = frame.timecode;
    m_noTimecode = frame.noTimecode;
    return true;
}

int KhRDReader::nextFrameNumber(uint32_t* timecode) {
    KhRDFrame header;
    if (!readFrameHeader(header)) return 0;
    if (timecode) *timecode = header.noTimecode ? kNoTimecode : header.timecode;
    return header.id;
}

bool KhRDReader::readFrameData(KhRDFrame& frame) {
    // The header may have been read into another frame object, as nextFrameNumber does, so the id
    // and timecode are handed over from the reader.
    frame.id = m_currentId;
    if (m_noTimecode) {
        frame.noTimecode = true;
    } else {
        frame.timecode = m_timecode;
        frame.noTimecode = false;
    }
    bool ok = m_stream != nullptr;
    if (ok) {
        ok = m_binary ? frame.readCamerasBinary(*m_stream, m_numCameras)
                      : frame.readCamerasText(*m_stream, m_numCameras);
    }
    if (ok && !m_stream->fail()) {
        ++m_framesRead;
        return true;
    }
    KtAddError("Unable to read frame %d", m_currentId);
    return false;
}

bool KhRDReader::readFrame(KhRDFrame& frame) {
    if (readFrameHeader(frame)) readFrameData(frame);
    // An error that was already on the global status also gives true, so the status must hold none
    // before the call.
    return KtIsError();
}

bool KhRDReader::readFrame(int id, KhRDFrame& frame) {
    if (id < 1 || id > m_positions.count()) {
        KtAddError("Frame %d does not exist.", id);
        return false;
    }
    std::streampos position = m_positions[id - 1];
    // The file header comes before the first frame, so no frame can start at offset 0 and that
    // value is free to mark a gap.
    if (std::streamoff(position) == 0 || !m_stream) return false;
    m_stream->seekg(position);
    m_currentId = id;
    m_framesRead = id - 1;
    if (nextFrameNumber() == 0) return false;
    return readFrameData(frame);
}

// Leaves m_framesRead as it is; readFrameData is what counts a frame.
void KhRDReader::skipCameras() {
    if (!m_stream) return;
    for (int i = 0; i < m_numCameras; ++i) {
        bool ok = m_binary ? SkipCameraBinary(*m_stream) : KhSkipCameraText(*m_stream);
        if (!ok) {
            KtAddError("Unable to read camera data.");
            return;
        }
    }
}

void KhRDReader::buildFrameIndex() {
    if (!m_stream) return;
    // Grown with each frame read: the header's count is only a claim.
    KtDArray<int> ids;
    KtDArray<std::streampos> found;
    int maxId = 0;
    // Frames differ in length, so each has to be read in full to find where the next one starts.
    while (m_framesRead < m_numFrames) {
        std::streampos position = m_stream->tellg();
        int id = nextFrameNumber();
        if (id == 0) return;
        KhRDFrame frame;
        if (!readFrameData(frame)) return;
        ids.append(id);
        found.append(position);
        if (id > maxId) maxId = id;
    }
    if (found.count() == 0) return;
    m_framesRead = 0;
    m_stream->seekg(found[0]);
    // The index is touched only after all frames were read. Ids 3 and 5 give 5 entries, of which
    // entries 2 and 4 are set; for a repeated id the later position wins.
    m_positions.setSize(maxId);
    for (int i = 0; i < ids.count(); ++i) m_positions[ids[i] - 1] = found[i];
}

bool KhReadRawFrame(std::istream& in, int id, KhRDFrame& frame) {
    KhRDReader reader(in);
    if (!reader.isOpen()) return false;
    while (reader.framesRead() < reader.numFrames()) {
        int n = reader.nextFrameNumber();
        if (n == 0) return false;
        if (!reader.readFrameData(frame)) return false;
        if (n == id) return true;
        // Relies on ids rising through the file. Looking for 4 among 1, 2, 5 stops at 5, whose
        // data is then already in the caller's frame.
        if (n > id) {
            KtAddError("Frame %d does not exist.", id);
            return false;
        }
    }
    return false;
}

bool KhReadRawFrameFromFile(const char* path, int id, KhRDFrame& frame) {
    KtCompIFStream in;
    if (!KtOpenCompressedInput(in, path, "Unable to open raw data file \"%s\".")) return false;
    bool found = KhReadRawFrame(in, id, frame);
    // The path is added only to an existing error; running out of frames gives false without a
    // message.
    if (!found && KtIsError()) KtAddError("Unable to read raw data file \"%s\".", path);
    return found;
}
