/*
 * Keeps frames in a table of owned pointers where frame number n sits in slot n - 1 and a null
 * slot marks a missing number. Copying and appending duplicate each frame, so no two tables share
 * one. The frame and camera counts are kept by hand beside the table, whose size also includes the
 * gaps.
 */
#include "motion/rawdata/KhRDData.h"

#include "toolkit/core/KtStatus.h"

KhRDData::KhRDData(const KhRDData& other) { *this = other; }

KhRDData& KhRDData::operator=(const KhRDData& other) {
    if (this == &other) return *this;
    clear();
    numFrames = other.numFrames;
    numCameras = other.numCameras;
    format = other.format;
    // Starting from null slots preserves the gaps, so each copy keeps the slot its number
    // requires.
    frames.setSize(other.frames.count(), nullptr);
    for (int i = 0; i < frames.count(); ++i)
        if (other.frames[i]) frames[i] = KhCopyFrame(*other.frames[i]);
    return *this;
}

KhRDData::~KhRDData() {
    clear();
    frames.freeElements();
}

bool KhRDData::operator==(const KhRDData& other) const { return KtPointeesEqual(frames, other.frames); }

void KhRDData::clear() {
    for (int i = 0; i < frames.count(); ++i) KhDeleteFrame(frames[i]);
    frames.setSize(0);
    numFrames = 0;
    numCameras = 0;
}

int KhRDData::addFrame(const KhRDFrame& frame) {
    // Ids start at 1. Adding frame 5 to an empty table makes five slots, the first four null.
    if (frames.count() < frame.id) frames.setSize(frame.id, nullptr);
    KhRDFrame*& slot = frames[frame.id - 1];
    if (slot)
        *slot = frame;
    else
        slot = KhCopyFrame(frame);
    if (numFrames == 0) numCameras = frame.cameras.count();
    return ++numFrames;
}

// The slot must already hold a frame; neither count changes.
void KhRDData::setFrame(const KhRDFrame& frame) { *frames[frame.id - 1] = frame; }

void KhRDData::addCameras(int n) {
    if (n <= 0) return;
    for (int i = 0; i < frames.count(); ++i) {
        KhRDFrame* frame = frames[i];
        if (!frame) continue;
        int first = frame->cameras.count();
        // Numbering continues from the frame's own cameras: with two present and n = 3, the new
        // ids are 3, 4 and 5.
        for (int k = 1; k <= n; ++k) frame->cameras.append(new KhRDCamera(first + k));
    }
    numCameras += n;
}

int KhRDData::firstFrameId() const {
    for (int i = 0; i < frames.count(); ++i)
        if (frames[i]) return frames[i]->id;
    return 0;
}

int KhRDData::previousFrameId(int id) const {
    if (id - 1 < 1 || id == firstFrameId()) return 0;
    // Slot id - 2 belongs to the number just before. With frames 2 and 5, asking for 5 passes two
    // gaps and gives 2, while 9 is clamped to the last slot and gives 5.
    int slot = id - 2;
    if (slot >= frames.count()) slot = frames.count() - 1;
    for (; slot >= 0; --slot)
        if (frames[slot]) return frames[slot]->id;
    return 0;
}

int KhRDData::nextFrameId(int id) const {
    int count = frames.count();
    if (count == 0 || id + 1 > count) return 0;
    if (frames[count - 1] && frames[count - 1]->id == id) return 0;
    // Used as an index, id is already the slot of the following number; with frames 2 and 5, both
    // 2 and 3 lead to 5.
    int slot = id < 0 ? 0 : id;
    for (; slot < count; ++slot)
        if (frames[slot]) return frames[slot]->id;
    return 0;
}

void KhAppendRawData(KhRDData& data, const KhRDData& other) {
    if (other.numFrames == 0) return;
    if (&data == &other) {
        // The loop below grows data's table while it walks other's.
        KhRDData copy(other);
        KhAppendRawData(data, copy);
        return;
    }
    if (data.frames.count() > 0 && data.numCameras != other.numCameras) {
        KtAddError("Cannot append raw data with differing number of cameras.");
        return;
    }
    if (data.numFrames == 0) {
        data = other;
        return;
    }
    int oldCount = data.frames.count();
    const KhRDFrame* last = oldCount > 0 ? data.frames[oldCount - 1] : nullptr;
    // Appended numbers continue after the table's end. If it ends at frame 5, incoming frames 1
    // and 3 become 6 and 8, in slots 5 and 7.
    int offset = last ? last->id : oldCount;
    data.frames.setSize(oldCount + other.frames.count(), nullptr);
    for (int i = 0; i < other.frames.count(); ++i) {
        const KhRDFrame* source = other.frames[i];
        if (!source) continue;
        int slot = source->id + offset - 1;
        if (slot >= data.frames.count()) data.frames.setSize(slot + 1, nullptr);
        KhRDFrame* copy = KhCopyFrame(*source);
        copy->id = source->id + offset;
        KhDeleteFrame(data.frames[slot]);
        data.frames[slot] = copy;
    }
    data.numFrames += other.numFrames;
}
