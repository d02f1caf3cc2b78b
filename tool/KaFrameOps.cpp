/*
 * Edits the frame list of one motion and prints short reports about it. Erasing turns ranges into
 * a list of frame numbers through the mask helpers and leaves the removal to the motion, while
 * appending and smoothing reach into the frames directly. The code takes the first entry for the
 * lowest frame number and the last for the highest, so it depends on ascending order. An operation
 * that can refuse a request makes its checks before the first change.
 */
#include "tool/KaFrameOps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "tool/KaTimecodeOps.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/numerics/KtSmoothCurve.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

int FirstFrameNumber(const KaMotion& motion) { return motion.frames[0]->number; }

// Refuses frame numbers that no motion file can hold.
bool CheckNewFrameNumbers(int64_t first, int64_t last, std::ostream& err) {
    // The ends are 64-bit so that a number too large for int still compares correctly. Each end is
    // tested on one side only, so first must not exceed last.
    if (first >= KaMinFrameNumber && last <= KaMaxFrameNumber) return true;
    err << "Frame numbers would run from " << first << " to " << last << ", outside " << KaMinFrameNumber
        << " to " << KaMaxFrameNumber << ".\n";
    return false;
}

bool ReportNoFrames(const KaMotion& motion, std::ostream& err) {
    if (motion.frames.count() != 0) return false;
    err << "Motion has no frames.\n";
    return true;
}

// The smoothing fits one variable at a time, but gathering a variable from
// every frame touches each frame's value block; gathering a group of
// variables per pass keeps that to one pass over the frames per group.
const int kSmoothGroup = 16;

}  // namespace

void SelectFrames(KaMotion& motion, const KtArray<FrameRange>& ranges) {
    if (ranges.count() == 0) return;
    KtDArray<FrameRange> selected;
    selected.append(ranges[0]);
    // For a first range of 3-5 and frames 1 to 8 the erased numbers are 1, 2, 6, 7 and 8.
    KtDArray<int> ids = FramesOutsideRanges(motion, selected);
    motion.eraseFrames(ids, true);
}

bool EraseFrames(KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err) {
    if (!ValidateFrameRanges(motion, ranges, err)) return false;
    // Overlapping ranges share mask entries, so 2-4,3-6 gives 2 to 6 without duplicates. The list
    // may hold numbers from a gap in the motion, because validation only bounds the ends.
    KtDArray<int> ids = FrameSetToIds(FrameRangesToSet(ranges));
    motion.eraseFrames(ids, false);
    return true;
}

bool EraseOtherFrames(KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err) {
    if (!ValidateFrameRanges(motion, ranges, err)) return false;
    KtDArray<int> ids = FramesOutsideRanges(motion, ranges);
    motion.eraseFrames(ids, false);
    return true;
}

void DeleteOddFrames(KaMotion& motion) {
    if (motion.frames.count() == 0) return;
    // The span starts at 1, not at the first frame; without frames it would run from 1 to 0, hence
    // the early return.
    motion.eraseOddFrames(1, LastFrameNumber(motion), true);
}

void DeleteEvenFrames(KaMotion& motion) {
    if (motion.frames.count() == 0) return;
    motion.eraseEvenFrames(1, LastFrameNumber(motion), true);
}

void PackStart(KaMotion& motion) {
    if (motion.frames.count() == 0) return;
    int first = FirstFrameNumber(motion);
    // A motion numbered 101 to 150 moves by -100 to 1 to 50; one that starts at 1 is left alone.
    if (first >= 2) motion.shiftFrames(first, LastFrameNumber(motion), 1 - first);
}

void Pack(KaMotion& motion) {
    int n = motion.frames.count();
    if (n == 0) return;
    KtDArray<int> ids;
    ids.setSize(n);
    for (int i = 0; i < n; ++i) ids[i] = i + 1;
    motion.renumberFrames(FirstFrameNumber(motion), LastFrameNumber(motion), ids, true);
}

bool SetFirstFrame(KaMotion& motion, int first, std::ostream& err) {
    if (motion.frames.count() == 0) return true;
    int oldFirst = FirstFrameNumber(motion);
    int oldLast = LastFrameNumber(motion);
    if (oldFirst == first) return true;
    // For frames 5 to 20 and first = 100 the offset is 95 and the new last frame 115. The 64-bit
    // difference cannot overflow before the range check refuses an extreme `first`.
    int64_t offset = static_cast<int64_t>(first) - oldFirst;
    if (!CheckNewFrameNumbers(first, oldLast + offset, err)) return false;
    motion.shiftFrames(oldFirst, oldLast, static_cast<int>(offset));
    return true;
}

bool CombineMotions(KaMotion& motion, const char* secondPath, std::ostream& err) {
    KaMotion second;
    KaLoadSysVarMotion(second, secondPath);
    // The outcome of the load is read from the global status, so this test must precede any change
    // to the motion.
    if (KtReportStatus(nullptr, err)) return false;
    return AppendMotionFrames(motion, second, err);
}

bool AppendMotionFrames(KaMotion& motion, KaMotion& second, std::ostream& err) {
    if (motion.numSysVars != second.numSysVars) {
        err << "The first motion has " << motion.numSysVars << " system variables, but the second motion has "
            << second.numSysVars << ".\n";
        return false;
    }
    int m = second.frames.count();
    if (m == 0) return true;
    // An empty motion takes the new frames from 1 on. With a last frame of 40 and a second motion
    // numbered 10 to 12, first is 41, the offset 31 and the new numbers 41 to 43; gaps inside the
    // second motion stay.
    int64_t first = motion.frames.count() == 0 ? 1 : static_cast<int64_t>(LastFrameNumber(motion)) + 1;
    int64_t offset = first - FirstFrameNumber(second);
    if (!CheckNewFrameNumbers(first, LastFrameNumber(second) + offset, err)) return false;
    // The second motion is not needed afterwards, so its frames move over
    // instead of being copied.
    KtDArray<KaFrame*>& frames = motion.frames;
    int n = frames.count();
    frames.extend(m);
    for (int i = 0; i < m; ++i) {
        KaFrame* frame = second.frames[i];
        frame->number = static_cast<int>(frame->number + offset);
        frames[n + i] = frame;
    }
    // Until here both lists hold the same pointers; emptying this one leaves each moved frame with
    // a single holder.
    second.frames.setSize(0);
    return true;
}

void CheckFrames(const KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& out) {
    PrintFrameRanges(out, "Missing Frames", MissingFrameRanges(motion, ranges));
    PrintFrameRanges(out, "Extra Frames", ExtraFrameRanges(motion, ranges));
}

bool PrintFirstFrame(const KaMotion& motion, std::ostream& out, std::ostream& err) {
    if (ReportNoFrames(motion, err)) return false;
    out << FirstFrameNumber(motion) << "\n";
    return true;
}

bool PrintFrameRange(const KaMotion& motion, std::ostream& out, std::ostream& err) {
    if (ReportNoFrames(motion, err)) return false;
    out << FirstFrameNumber(motion) << " " << LastFrameNumber(motion) << "\n";
    return true;
}

bool PrintTimecodeRange(const KaMotion& motion, std::ostream& out, std::ostream& err) {
    if (ReportNoFrames(motion, err)) return false;
    const KaFrame& first = *motion.frames[0];
    const KaFrame& last = *motion.frames[motion.frames.count() - 1];
    if (!HasMasterTimecode(first)) {
        err << "Timecode missing on first frame.\n";
        return false;
    }
    if (!HasMasterTimecode(last)) {
        err << "Timecode missing on last frame.\n";
        return false;
    }
    out << KtFormatTimecode(first.masterTimecode, false) << "-"
        << KtFormatTimecode(last.masterTimecode, false) << "\n";
    return true;
}

// Each pass gathers a group of variables, fits them one by one and writes them back. `group`
// stores n values per variable, so entry g * n + i is variable v0 + g at frame i. With 100 frames,
// variable 18 falls in the second pass (v0 = 16, g = 2), at entries 200 to 299.
bool SmoothVars(KaMotion& motion, float smoothness, std::ostream& err) {
    const float amount = smoothness * 0.2828427f;
    const int n = motion.frames.count();
    const int numVars = motion.numSysVars;
    if (n == 0) {
        // Nothing to fit; the report still names every variable.
        for (int v = 0; v < numVars; ++v) err << ".";
        return true;
    }

    KtDArray<float> x, y, w, out;
    x.setSize(n);
    y.setSize(n);
    w.setSize(n);
    out.setSize(n);
    for (int i = 0; i < n; ++i) {
        // Frame numbers, not positions, are the x values, so a gap in the numbering reaches the
        // fit as wider spacing.
        x[i] = static_cast<float>(motion.frames[i]->number);
        w[i] = 1.0f;
    }

    std::vector<float> group(static_cast<size_t>(n) * kSmoothGroup);
    for (int v0 = 0; v0 < numVars; v0 += kSmoothGroup) {
        const int width = std::min(kSmoothGroup, numVars - v0);
        for (int i = 0; i < n; ++i) {
            const KtDArray<KaVar>& values = motion.frames[i]->values;
            for (int g = 0; g < width; ++g) {
                int v = v0 + g;
                // A value the frame lacks counts as 0 in the fit, and the write-back skips it, so
                // no value list grows.
                group[static_cast<size_t>(g) * n + i] = v < values.count() ? values[v].value : 0.0f;
            }
        }
        for (int g = 0; g < width; ++g) {
            float* column = group.data() + static_cast<size_t>(g) * n;
            std::memcpy(y.data(), column, sizeof(float) * static_cast<size_t>(n));
            KtSmoothCurve(out, x, y, w, 5, amount, amount, 0.0f);
            std::memcpy(column, out.data(), sizeof(float) * static_cast<size_t>(n));
            err << ".";
        }
        for (int i = 0; i < n; ++i) {
            KtDArray<KaVar>& values = motion.frames[i]->values;
            for (int g = 0; g < width; ++g) {
                int v = v0 + g;
                if (v < values.count()) values[v].value = group[static_cast<size_t>(g) * n + i];
            }
        }
    }
    return true;
}
