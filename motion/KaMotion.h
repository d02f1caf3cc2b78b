// motion/KaMotion.h
//
// The system-variable motion: an ordered list of owned frames, the number of
// system variables every frame carries, named header tags ("FRAME_RATE",
// "TIMECODE_RATE", ...) and the file form (text or binary) it was read in.
//
// Frames are kept in ascending frame-number order and found by binary
// search; equal numbers are allowed next to each other. insertFrame keeps
// the order (a new frame goes after existing frames of its number);
// appendFrame, KaAppendMotion and shiftFrames build the list in place and
// leave the order to the caller. A motion owns its frames and deletes them
// when they are erased or the motion is cleared or destroyed.
//
// Lookups answer null or -1 when nothing matches; edits whose range ends
// must be frames of the motion do nothing otherwise. The only reported
// error is a value-count mismatch in mergeAnalyzedFrame (KtGlobalStatus).
// An invalid search direction given to nearestFrameNumber is a programming
// error: it prints "Invalid search direction.\n" and aborts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "motion/KaAnalyzedFrame.h"
#include "motion/KaFrame.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

typedef std::map<KtStr, KtStr> KaHeaderTags;

// The frames that a timecode range covers. first and last are 0 when
// notFound is set.
struct KaFrameRangeResult {
    int first;
    int last;
    bool notFound;
};

class KaMotion {
public:
    enum { ObjectTag = 0x987654 };
    enum { TextFile = 1, BinaryFile = 2 };

    KaMotion();
    // Frames numbered 1 to numFrames, each with numSysVars values 0.0.
    KaMotion(int numSysVars, int numFrames);
    // One frame numbered 0 holding the record's values.
    explicit KaMotion(const KaAnalyzedFrame& record);
    KaMotion(const KaMotion& other);
    KaMotion& operator=(const KaMotion& other);
    ~KaMotion();

    // Deletes every frame and the load set; numSysVars becomes 0. Header
    // tags and the file form stay.
    void clear();
    bool isEmpty() const { return frames.count() == 0; }
    bool isValid() const { return true; }
    // Same frame count, numSysVars and pairwise equal frames; header tags and
    // file form are not compared.
    bool operator==(const KaMotion& other) const;
    bool operator!=(const KaMotion& other) const { return !(*this == other); }

    // 28 + 4 * numSysVars bytes per frame, and that times the frame count.
    int64_t frameMemorySize() const;
    int64_t memorySize() const;

    // Lookup by frame number; -1 means none.
    KaFrame* findFrame(int number);
    const KaFrame* findFrame(int number) const;
    KaFrame* getFrame(int number) { return findFrame(number); }
    const KaFrame* getFrame(int number) const { return findFrame(number); }
    // Index of the first frame whose number is not below `number`; the frame
    // count when there is none.
    int lowerBoundIndex(int number) const;
    // The frame `step` frames after (before) `number`, counted from where
    // `number` is or would be; step 0 gives `number` itself.
    int nextFrameNumber(int number, int step) const;
    int previousFrameNumber(int number, int step) const;
    // `number` when it is a frame, else the closer neighbour; at equal
    // distance direction 0 picks the next frame, 1 the previous one.
    int nearestFrameNumber(int number, int direction) const;
    // The last frame of the run of consecutive numbers starting at `number`.
    int lastFrameOfRun(int number) const;
    // The first number after `number` that no frame uses.
    int nextFreeFrameNumber(int number) const;
    int countFramesInRange(int first, int last) const;
    // Appends the numbers that lie between the frames first..last and are
    // not frames themselves, ascending.
    void missingFrameNumbers(KtDArray<int>& out, int first, int last) const;

    // Editing. Both return the motion's own copy.
    KaFrame* appendFrame(const KaFrame& frame);
    KaFrame* insertFrame(const KaFrame& frame);
    // Assigns the frame of the same number; null when there is none.
    KaFrame* replaceFrame(const KaFrame& frame);
    // Erasing takes ascending frame numbers; with renumber each remaining
    // frame's number falls by the count of listed numbers below it. Returns
    // the count of listed numbers consumed.
    int eraseFrames(const KtArray<int>& ids, bool renumber);
    int eraseFrame(int number, bool renumber);
    int eraseFrameSteps(int a, int b, int step, bool renumber);
    int eraseFramesOutside(int a, int b, bool renumber);
    int eraseEvenFrames(int first, int last, bool renumber);
    int eraseOddFrames(int first, int last, bool renumber);
    void renumberFrames(int first, int last, const KtArray<int>& ids, bool exact);
    void shiftFrames(int first, int last, int offset);
    void reverseFrames(int first, int last);
    void moveFrame(int from, int to);
    void copyFramesTo(int first, int last, KaMotion& dest) const;
    void extractFrames(KaMotion& dest, int first, int last) const;
    // Takes over other's frames, merged by ascending number.
    void mergeFrames(KaMotion& other);
    void setNumSysVars(int n);
    void reorderSysVars(const KtArray<int>& ids);
    void mergeAnalyzedFrame(const KaAnalyzedFrame& record);

    // Header tags. headerTag gives "" (not null) for an absent key.
    KtStr headerTag(const KtStr& key) const;
    void setHeaderTag(const KtStr& key, const KtStr& value);
    void setHeaderTags(const KaHeaderTags& tags);
    bool getFrameRate(float& rate) const;
    bool getTimecodeRate(float& rate) const;
    void setFrameRate(float rate);
    void setTimecodeRate(float rate);
    void removeFrameRate();
    void removeTimecodeRate();

    // Frame tags and timecode tracks.
    void removeFrameTag(const KtStr& tag);
    std::vector<KtStr> collectTagNames(bool withoutInternal) const;
    void collectTimecodeTracks(std::set<KtStr>& tracks) const;
    bool hasTimecodeTrack(const KtStr& track) const;
    // first = the first frame whose master timecode is not before `start`,
    // last = the last frame whose master timecode is not after `end` (hours
    // to frames, rates ignored); frames without master timecode are passed
    // over. notFound unless both exist and the first is not after the last.
    KaFrameRangeResult timecodeRangeFrames(unsigned start, unsigned end) const;

    // Reads one frame of the motion's file form into slot `index` while a
    // file is loaded (KaStoreLoadedFrame says what it reports). Defined with
    // the loading steps in KaSysVarLoad.cpp.
    void readFrame(std::istream& in, int index, bool withTimecode, int frameSize);

    uint64_t objectTag;
    int fileType;
    KtDArray<KaFrame*> frames;
    int numSysVars;
    // The frame numbers read so far; exists only while a file is loaded.
    std::set<int>* loadSet;
    KaHeaderTags headerTags;

private:
    void copyFrom(const KaMotion& other);
    int upperBoundIndex(int number) const;
    int indexOf(int number) const;
};

int64_t KaFrameMemorySize(int numSysVars, int numFrames);

// Deletes the frames whose numbers are listed (ascending, not empty).
int KaEraseFrameList(KaMotion& motion, const KtArray<int>& ids, bool renumber);

// Appends copies of other's frames after this motion's last frame (first
// number: last + 1, or 1 when empty), keeping other's spacing; returns the
// first new number. The second form starts at `first`.
int KaAppendMotion(KaMotion& motion, const KaMotion& other);
void KaAppendMotion(KaMotion& motion, const KaMotion& other, int first);

// Reads a rate header tag: false when absent, not a number, or outside
// 0.001 to FLT_MAX.
bool KaGetRateTag(float* out, const KtStr& key, const KaHeaderTags& headerTags);

// Spreads the frames that share one timecode of the track evenly over that
// timecode frame by giving them sub-frame fractions.
void KaAssignSubframeFractions(KaMotion& motion, const KtStr& track);
void KaAssignAllSubframeFractions(KaMotion& motion);

// Every frame in its text form, each followed by an empty line.
std::ostream& operator<<(std::ostream& out, const KaMotion& motion);
