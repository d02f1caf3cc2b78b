// toolkit/timecode/KtTimecodeLine.cpp
#include "toolkit/timecode/KtTimecodeLine.h"

#include <cmath>
#include <cstdint>
#include <set>

KtTimecodeLine::KtTimecodeLine(const KtFractionalTimecode& anchor_, int anchorFrame_, float timecodeRate_,
                               float frameRate_)
    : timecodeRate(timecodeRate_), frameRate(frameRate_), anchor(anchor_), anchorFrame(anchorFrame_) {}

KtFractionalTimecode KtTimecodeLine::timecodeAt(int frame) const {
    // Rates counted in 1/1001 frames per second are integers for every
    // standard rate, so the position is exact however far from the anchor.
    const int64_t T = static_cast<int64_t>(std::floor(static_cast<double>(1001.0f * timecodeRate) + 0.5));
    const int64_t F = static_cast<int64_t>(std::floor(static_cast<double>(1001.0f * frameRate) + 0.5));
    if (F == 0) return anchor;
    int64_t num = static_cast<int64_t>(anchor.fraction * static_cast<float>(F)) +
                  (static_cast<int64_t>(frame) - anchorFrame) * T;
    int64_t q = num / F;
    int64_t r = num % F;
    if (r < 0) {
        q -= 1;
        r += F;
    }
    KtFractionalTimecode result;
    result.timecode = KtAddFramesToTimecode(anchor.timecode, static_cast<int>(q));
    result.fraction = static_cast<float>(r) / static_cast<float>(F);
    return result;
}

int KtCountTimecodeMismatches(const KtArray<KtTimecodeFrame>& pairs, const KtTimecodeLine& line) {
    int mismatches = 0;
    for (int i = 0; i < pairs.count(); ++i) {
        unsigned expected = line.timecodeAt(pairs[i].frame).timecode;
        unsigned actual = pairs[i].timecode;
        KtSetTimecodeRate(expected, 0);
        KtSetTimecodeRate(actual, 0);
        if (expected != actual) ++mismatches;
    }
    return mismatches;
}

KtDArray<KtFractionalTimecode> KtTimecodeLineCandidates(const KtArray<KtTimecodeFrame>& pairs,
                                                        float timecodeRate, float frameRate) {
    const int rate = static_cast<int>(std::floor(static_cast<double>(timecodeRate) + 0.5));
    std::set<KtFractionalTimecode> found;
    for (int i = 0; i < pairs.count(); ++i) {
        KtFractionalTimecode anchor;
        anchor.timecode = pairs[i].timecode;
        KtSetTimecodeRate(anchor.timecode, rate);
        anchor.fraction = 0.0f;
        KtFractionalTimecode candidate =
            KtTimecodeLine(anchor, pairs[i].frame, timecodeRate, frameRate).timecodeAt(1);
        // Rounded up to the hundredth, so nearly equal candidates collapse.
        candidate.fraction = std::ceil(100.0f * candidate.fraction) / 100.0f;
        found.insert(candidate);
    }
    KtDArray<KtFractionalTimecode> result;
    for (const KtFractionalTimecode& c : found) result.append(c);
    return result;
}

KtFractionalTimecode KtFitTimecodeLine(const KtArray<KtTimecodeFrame>& pairs, float timecodeRate,
                                       float frameRate) {
    KtFractionalTimecode best;
    if (pairs.count() == 0) return best;
    KtDArray<KtFractionalTimecode> candidates = KtTimecodeLineCandidates(pairs, timecodeRate, frameRate);
    int bestMismatches = -1;
    for (int i = 0; i < candidates.count(); ++i) {
        KtTimecodeLine line(candidates[i], 1, timecodeRate, frameRate);
        int mismatches = KtCountTimecodeMismatches(pairs, line);
        // Ties go to the later, greater candidate.
        if (bestMismatches < 0 || mismatches <= bestMismatches) {
            best = candidates[i];
            bestMismatches = mismatches;
        }
    }
    return best;
}
