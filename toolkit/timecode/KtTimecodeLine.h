// toolkit/timecode/KtTimecodeLine.h
//
// A timecode line maps motion frame numbers to timecodes: the anchor frame
// carries the anchor timecode and fraction, and each motion frame advances
// timecodeRate / frameRate timecode frames, computed exactly at 1/1001
// resolution. The fit finds the line through motion frame 1 that agrees with
// the most frames carrying timecode; it is used to restripe a motion.
//
// Nothing here reports or fails. A line whose frame rate rounds to 0 gives
// its anchor at every frame; an anchor without a rate does not advance; a
// rate that is not finite or above a million frames per second counts as 0.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/timecode/KtTimecode.h"

class KtTimecodeLine {
public:
    float timecodeRate;  // timecode frames per second
    float frameRate;     // motion frames per second
    KtFractionalTimecode anchor;
    int anchorFrame;

    KtTimecodeLine(const KtFractionalTimecode& anchor, int anchorFrame, float timecodeRate, float frameRate);

    // The timecode (at the anchor's rate, non-drop) and fraction of `frame`.
    KtFractionalTimecode timecodeAt(int frame) const;
};

// How many pairs carry a timecode other than the line's at their frame
// (rates and fractions are not compared).
int KtCountTimecodeMismatches(const KtArray<KtTimecodeFrame>& pairs, const KtTimecodeLine& line);
// The distinct timecodes of frame 1 that the lines through each pair give,
// fractions rounded up to the hundredth, in ascending order.
KtDArray<KtFractionalTimecode> KtTimecodeLineCandidates(const KtArray<KtTimecodeFrame>& pairs,
                                                        float timecodeRate, float frameRate);
// The candidate with the fewest mismatches (the greatest of them on a tie);
// timecode 0 with fraction 0 when there are no pairs. The mismatches are
// counted for all candidates at once, in time that grows with the pairs
// times their logarithm; only lines that reach more than a day before
// 00:00:00:00 or 47 hours after it, and candidates made from damaged
// timecodes, are tried against every pair one by one.
KtFractionalTimecode KtFitTimecodeLine(const KtArray<KtTimecodeFrame>& pairs, float timecodeRate,
                                       float frameRate);
