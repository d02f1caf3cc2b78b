// motion/rawdata/KhRDFrame.h
//
// One frame of raw camera data: its id, an optional packed timecode and the
// cameras it owns (slot i holds camera i + 1), with the frame's part of the
// text and binary file forms.
//
// The readers add their messages to the global status and return false; a
// timecode text that does not parse is only a warning and leaves the frame
// without timecode. The camera readers take the camera count from the
// caller and grow the table with each camera actually read, so a count in a
// file never makes them reserve more than the data they find. Writers
// report nothing: a failed write shows in the stream state. Copying and
// comparing need every camera slot to hold a camera.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "motion/rawdata/KhRDCamera.h"
#include "toolkit/core/KtArray.h"

// The frame ids a raw camera-data file may hold; the readers refuse others
// with "Invalid frame number.".
const int KhMinFrameId = 1;
const int KhMaxFrameId = 10000000;
bool KhIsValidFrameId(int id);

class KhRDFrame {
public:
    // Id 0, no timecode, no cameras.
    KhRDFrame() = default;
    // An empty frame assigned from `other`.
    KhRDFrame(const KhRDFrame& other);
    // Id, timecode state (a source without timecode keeps this frame's
    // timecode value but sets noTimecode) and cameras; safe on itself.
    KhRDFrame& operator=(const KhRDFrame& other);
    ~KhRDFrame();

    // Equal camera counts, equal timecode state (and timecodes when present)
    // and pairwise equal cameras (an empty slot equals only an empty slot);
    // the id is not compared.
    bool operator==(const KhRDFrame& other) const;
    bool operator!=(const KhRDFrame& other) const { return !(*this == other); }

    // Deletes every camera.
    void clearCameras();
    // Deletes the cameras from slot n on when n is smaller than the count;
    // new slots are null. A negative n counts as 0.
    void setNumCameras(int n);
    // Sum of the glob counts of all cameras.
    int globCount() const;

    // The frame line: the id ("Unable to read frame number."), then the rest
    // of the line as timecode ("Unable to read timecode." when it cannot be
    // read; the warning "Unable to convert \"%s\" to timecode." when it does
    // not parse).
    bool readHeaderText(std::istream& in);
    // The frame record: length byte and that many bytes ("Unable to read
    // frame number.", also for a record too short to hold an id); a
    // timecode part count of 1 to 3, a record too short for the four parts,
    // or a part beyond 23 hours, 59 minutes or seconds or 156 frames, adds
    // "Invalid timecode for frame " + id.
    bool readHeaderBinary(std::istream& in);
    // The id and, with timecode, " " + the timecode without rate; "\n".
    void writeHeaderText(std::ostream& out) const;
    // Length 4 and the u32 id; with timecode length 9, the id, the part
    // count 4 and hours, minutes, seconds and frames, one byte each.
    void writeHeaderBinary(std::ostream& out) const;

    // Replaces the cameras by numCameras cameras read from the stream,
    // numbered 1, 2, ... A failed camera deletes all cameras of the frame
    // and adds "Cannot read data for camera." and then "An error occurred
    // reading the first camera." or "The last successfully read camera was
    // %d.".
    bool readCamerasText(std::istream& in, int numCameras);
    // As readCamerasText for the binary form; a failed camera adds "Cannot
    // read camera " + its number.
    bool readCamerasBinary(std::istream& in, int numCameras);
    // The cameras with "\n" between them (none after the last).
    void writeCamerasText(std::ostream& out) const;
    void writeCamerasBinary(std::ostream& out) const;

    int id = 0;
    uint32_t timecode = 0;
    bool noTimecode = true;
    KtDArray<KhRDCamera*> cameras;
};

// A new empty frame; the caller owns it.
KhRDFrame* KhNewFrame();
// A new copy of `frame`; the caller owns it.
KhRDFrame* KhCopyFrame(const KhRDFrame& frame);
// Deletes the frame and nulls the pointer; a null pointer is left alone.
void KhDeleteFrame(KhRDFrame*& frame);
