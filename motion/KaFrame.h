// motion/KaFrame.h
//
// One numbered frame of a system-variable motion: one KaVar per system
// variable, an optional owned tag list, and the timecode of the track
// "master" with its sub-frame fraction. Every other timecode track T lives
// in the tag "$$tc_" + T as timecode text.
//
// A frame owns its tag list; the pointer is null when the frame has no tags,
// and every frame operation that removes pairs deletes the list again when
// it becomes empty. Nothing here reports errors: a track whose tag does not
// hold a timecode simply has no timecode, and value indices outside the
// frame are passed over.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>

#include "motion/KaTagValueList.h"
#include "motion/KaVar.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KtStatus;
struct KaAnalyzedFrame;

// Frame numbers that a system-variable file may hold.
const int KaMinFrameNumber = 1;
const int KaMaxFrameNumber = 10000000;

// The name of the track held in the frame's own timecode fields.
extern const char* const KaMasterTrack;

// Reads the timecode text of a track's "$$tc_" tag, reporting nothing;
// false when it holds no timecode. A text without a fraction gives the
// fraction -1.
bool KaParseTrackTimecode(const KtStr& text, uint32_t& packed, float& fraction);

class KaFrame {
public:
    // Number 0, no values, no tags, no master timecode.
    KaFrame();
    // numSysVars values 0.0, no tags, no timecode.
    KaFrame(int number, int numSysVars);
    KaFrame(int number, const KtDArray<KaVar>& values);
    KaFrame(int number, const KtArray<float>& values);
    // Copies everything, timecode tags included.
    KaFrame(const KaFrame& other);
    KaFrame& operator=(const KaFrame& other);
    ~KaFrame();

    void setValues(const KtArray<KaVar>& values);
    // New values are 0.0.
    void setNumValues(int n);
    void setAllValues(float value);
    // Value i takes record i's value; records beyond the frame's values are
    // passed over.
    void setValues(const KtArray<KaSysVarValue*>& records);
    void setValues(const KaAnalyzedFrame& record);
    // New value i = old value ids[i] - 1 (0.0 for an id outside the frame).
    void reorderValues(const KtArray<int>& ids);

    // Values emptied, master timecode cleared.
    void clear();
    bool isEmpty() const;
    bool isValid() const { return true; }
    // Number, tags, master timecode state and values; the fraction and the
    // user word are not compared. NaN values never compare equal.
    bool operator==(const KaFrame& other) const;
    bool operator!=(const KaFrame& other) const { return !(*this == other); }

    // Timecode tracks by name; "master" is the frame's own timecode.
    bool hasTimecode(const KtStr& track) const;
    // The packed timecode; 0 when the track has none.
    uint32_t timecode(const KtStr& track) const;
    // False when the track has no timecode. A track tag without a fraction
    // gives the fraction -1.
    bool getTimecode(const KtStr& track, uint32_t& packed, float& fraction) const;
    // 0.0 when the track has no timecode or no fraction.
    float fraction(const KtStr& track) const;
    void setTimecode(const KtStr& track, const unsigned& packed, float fraction);
    // "master" keeps its timecode and fraction and only loses the flag.
    void clearTimecode(const KtStr& track);
    static void interpolateMasterTimecode(unsigned& packed, float& fraction, const KaFrame& a,
                                          const KaFrame& b, float weight);
    // "master" and every track named by a "$$tc_" tag.
    void collectTimecodeTracks(std::set<KtStr>& tracks) const;

    // Adds other's tags; a tag already present here is stored under the tag
    // followed by 2, 3, ... (the first that is free). Tags in `exclude` are
    // passed over.
    void mergeTags(const KaFrame& other, const std::set<KtStr>* exclude);

    // The system-variable file forms; defined with them.
    void readText(std::istream& in, int numSysVars);
    void writeText(std::ostream& out, const KaTagValueList* tagList, KtStatus* status) const;
    void writeText(std::ostream& out, KtStatus* status) const;
    void readBinary(std::istream& in, int numSysVars, bool withTimecode, int frameSize);
    void writeBinary(std::ostream& out, int frameSize, bool withTimecode) const;
    void readPrediction(std::istream& in);

    KtDArray<KaVar> values;
    int number;
    // Owned; null when the frame has no tags.
    KaTagValueList* tags;
    uint32_t masterTimecode;
    bool noMasterTimecode;
    // Sub-frame fraction of the master timecode.
    float masterFraction;
    // Opaque to the frame: copied with it, otherwise untouched.
    uint64_t userWord;

private:
    void clearMasterTimecode();
    void deleteTagsIfEmpty();
};
