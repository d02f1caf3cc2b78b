// tool/KaFrameRanges.h
//
// Frame-range lists and frame masks of the kinetool driver. A range list is
// written "10-20,31,37,80-85" on the command line and held as FrameRange
// records (1-based, inclusive); a frame mask is a KtDArray<bool> whose entry
// i stands for frame number i + 1.
//
// Failures: ParseFrameRanges adds its errors to KtGlobalStatus; the checks
// against a motion print their message to the given error stream and return
// false, leaving the exit to the caller. Masks are sized by what a motion
// holds, never by the numbers a user typed alone, so a range such as
// 1-2000000000 costs no more memory than the motion itself.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KaMotion;

struct FrameRange {
    int first;
    int last;
};

// Appends one range per item of `text`. Returns 1 on success, 0 on the
// first error ("Invalid integer value.", "Invalid start frame: <n>\n",
// "Invalid end frame: <n>\n" or "Missing ','", on KtGlobalStatus); ranges
// read before the error stay appended.
int ParseFrameRanges(KtDArray<FrameRange>& out, const char* text);

// Number of the motion's last frame; 0 for a motion without frames.
int LastFrameNumber(const KaMotion& motion);

// The id must name a frame number from 1 to the motion's last frame; a
// motion without frames accepts none. Otherwise prints
// "Invalid frame id: <id>.\n" and returns false.
bool CheckFrameId(const KaMotion& motion, int id, std::ostream& err);
// CheckFrameId of each range's ends in order, then "Invalid frame range:
// <first>-<last>\n" for a range that runs backwards; false at the first
// failure.
bool ValidateFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err);

// Mask of the frames in any of the ranges, as long as the largest `last`
// (empty for an empty list). The second form stops the mask at `limit`
// frames, for callers that only compare it with a motion of that length.
KtDArray<bool> FrameRangesToSet(const KtArray<FrameRange>& ranges);
KtDArray<bool> FrameRangesToSet(const KtArray<FrameRange>& ranges, int limit);
// Mask of the motion's frame numbers, as long as its last frame number.
KtDArray<bool> ExistingFrameSet(const KaMotion& motion);
// `a` with every entry cleared where `b` is set, over the shorter length.
KtDArray<bool> FrameSetDifference(const KtDArray<bool>& a, const KtDArray<bool>& b);
// The frame numbers of the set entries, ascending.
KtDArray<int> FrameSetToIds(const KtDArray<bool>& mask);
// The maximal runs of set entries, in order.
KtDArray<FrameRange> FrameSetToRanges(const KtDArray<bool>& mask);
// The motion's frame numbers that lie in none of the ranges, ascending.
KtDArray<int> FramesOutsideRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges);

// checkframes' two lists: the frames named by the ranges that the motion
// lacks, and the motion's frames that no range names, each as maximal runs.
KtDArray<FrameRange> MissingFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges);
KtDArray<FrameRange> ExtraFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges);

// Nothing for an empty list; else label + ": " + the ranges ("3", "5-9")
// joined by "," + "\n".
void PrintFrameRanges(std::ostream& out, const char* label, const KtArray<FrameRange>& ranges);
