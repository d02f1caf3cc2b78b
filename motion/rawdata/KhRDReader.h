// motion/rawdata/KhRDReader.h
//
// Sequential reading of a raw camera-data file (either form) one frame at a
// time, without loading the whole data: the header is read once, then frame
// headers and frame data on demand. An index of stream positions by frame id
// lets any frame be read directly afterwards. The reader holds no frame of
// its own; the caller owns the frames it passes in.
//
// Every message goes to the global status; callers test it (KtIsError). A
// file that is not raw data gives "File is not a a Kel Raw Data file.", bad
// counts "Unable to read raw data statistics.". Frame ids outside 1 ..
// 10000000 are refused with "Invalid frame number.", and the index grows
// with the frames actually read, never with the count the header claims.
#pragma once

#include <cstdint>
#include <ios>
#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KhRDFrame;
class KtCompIFStream;

class KhRDReader {
public:
    // Reads the header of the stream, which the caller keeps.
    explicit KhRDReader(std::istream& in);
    // Opens the file (plain or compressed) and reads its header. When the
    // open fails its reasons are on the global status and the reader must
    // not be used (stream() is null).
    explicit KhRDReader(const char* path);
    // Deletes a stream the reader opened itself; a caller's stream stays
    // open and untouched.
    ~KhRDReader();

    KhRDReader(const KhRDReader&) = delete;
    KhRDReader& operator=(const KhRDReader&) = delete;

    // Takes the stream, tells its form and reads the header and the counts;
    // false when either failed.
    bool open(std::istream& in);
    // Whether the last open found a raw-data header and its counts.
    bool isOpen() const { return m_open; }

    // Reads the next frame header into `frame`; on success it becomes the
    // current frame (id and timecode state).
    bool readFrameHeader(KhRDFrame& frame);
    // Reads the next frame header; the id, or 0 on error. `timecode`, when
    // given, receives the frame's packed timecode or 0xFFFFFFFF without one.
    int nextFrameNumber(uint32_t* timecode = nullptr);
    // Reads the cameras of the current frame into `frame`, which takes the
    // current id and timecode state; a failure adds "Unable to read frame "
    // + the id.
    bool readFrameData(KhRDFrame& frame);
    // The next whole frame. True when the global status holds an error.
    bool readFrame(KhRDFrame& frame);
    // The frame with `id` through the index (buildFrameIndex). True on
    // success; an id outside the index adds "Frame %d does not exist."; an
    // id the file does not hold gives false without a message.
    bool readFrame(int id, KhRDFrame& frame);
    // Skips the cameras of the current frame; a failure adds "Unable to read
    // camera data.".
    void skipCameras();
    // Reads the remaining frames once and records where each frame starts,
    // then returns to the first of them. An error leaves the index as it
    // was; a file without frames leaves stream and index unchanged.
    void buildFrameIndex();

    std::istream* stream() const { return m_stream; }
    bool isBinary() const { return m_binary; }
    int numFrames() const { return m_numFrames; }
    int numCameras() const { return m_numCameras; }
    int framesRead() const { return m_framesRead; }
    int currentId() const { return m_currentId; }
    uint32_t timecode() const { return m_timecode; }
    bool noTimecode() const { return m_noTimecode; }
    // Entry id - 1 holds where the header of frame id starts; offset 0 marks
    // an id the file does not hold.
    const KtDArray<std::streampos>& positions() const { return m_positions; }

private:
    std::istream* m_stream = nullptr;
    KtCompIFStream* m_ownedStream = nullptr;
    bool m_binary = false;
    int m_numFrames = 0;
    uint32_t m_timecode = 0;
    bool m_noTimecode = true;
    int m_numCameras = 0;
    int m_framesRead = 0;
    int m_currentId = 0;
    KtDArray<std::streampos> m_positions;
    bool m_open = false;
};

// Reads frames of the stream in turn until the one with `id`, which ends in
// `frame`; true when it was found. A frame id above `id` adds "Frame %d does
// not exist."; when the frames run out first there is no message and
// `frame` holds the last frame read.
bool KhReadRawFrame(std::istream& in, int id, KhRDFrame& frame);
// The same for a file: "Unable to open raw data file \"%s\"." when it does
// not open, "Unable to read raw data file \"%s\"." after an error.
bool KhReadRawFrameFromFile(const char* path, int id, KhRDFrame& frame);
