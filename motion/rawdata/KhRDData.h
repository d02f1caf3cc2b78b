// motion/rawdata/KhRDData.h
//
// Raw camera data in memory: what the cameras of a capture system saw in
// each frame. Frames are owned and addressed directly by id: slot id - 1 of
// the table holds the frame with that id, a null slot is a missing frame.
// Every frame has the same number of cameras. The data remembers the file
// form it was read in (1 text, 2 binary) so that writing keeps it.
//
// Nothing here reports errors except KhAppendRawData, which refuses data
// with a different camera count ("Cannot append raw data with differing
// number of cameras."). Frame ids given to addFrame and setFrame must be 1
// or more; setFrame needs a frame in the slot.
#pragma once

#include "motion/rawdata/KhRDFrame.h"
#include "toolkit/core/KtArray.h"

class KhRDData {
public:
    KhRDData() = default;
    KhRDData(const KhRDData& other);
    // Copies the counts, the format and a copy of every present frame into
    // the same slot; assignment to itself does nothing.
    KhRDData& operator=(const KhRDData& other);
    ~KhRDData();

    // Same table length and, slot by slot, both empty or equal frames; the
    // counts and the format are not compared.
    bool operator==(const KhRDData& other) const;
    bool operator!=(const KhRDData& other) const { return !(*this == other); }

    // Deletes every frame; counts 0; the format stays.
    void clear();
    // Stores a copy of the frame in slot id - 1 (growing the table, replacing
    // a frame already there). The first frame added sets numCameras.
    // numFrames + 1 in every case; returns it.
    int addFrame(const KhRDFrame& frame);
    // Assigns the frame in slot id - 1 from `frame`.
    void setFrame(const KhRDFrame& frame);
    // For n > 0: every present frame gets n new empty cameras, numbered on
    // from its own count; numCameras + n.
    void addCameras(int n);

    // Id of the frame in the lowest occupied slot; 0 without frames.
    int firstFrameId() const;
    // The largest present id below `id`; 0 when `id` is the first frame's
    // id, when id - 1 < 1 or when there is none.
    int previousFrameId(int id) const;
    // The smallest present id above `id`; 0 when `id` is the id of the frame
    // in the last slot, when id + 1 exceeds the table or when there is none.
    int nextFrameId(int id) const;

    KtDArray<KhRDFrame*> frames;
    int numFrames = 0;
    int numCameras = 0;
    int format = 1;
};

// Appends the frames of `other` after the last frame of `data`, their ids
// moved on by that frame's id; empty slots stay empty. Nothing when `other`
// has no frames; a copy of `other` when `data` has none.
void KhAppendRawData(KhRDData& data, const KhRDData& other);
