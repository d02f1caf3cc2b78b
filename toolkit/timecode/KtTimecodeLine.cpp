#include "toolkit/timecode/KtTimecodeLine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// 1001 * rate, rounded: an integer for every standard rate. Rates beyond a
// million frames per second (or not finite) give 0, so that no product of
// a frame distance with it can overflow.
int64_t RateUnits(float rate) {
    const double units = std::floor(static_cast<double>(1001.0f * rate) + 0.5);
    if (!(std::fabs(units) < 1073741824.0)) return 0;
    return static_cast<int64_t>(units);
}

// The integer rate of the candidates; 0 when it does not round into an int.
int RoundedRate(float rate) {
    const double rounded = std::floor(static_cast<double>(rate) + 0.5);
    if (!(rounded > INT_MIN && rounded < INT_MAX)) return 0;
    return static_cast<int>(rounded);
}

// The packed timecode as the mismatch count compares it: without its rate.
unsigned WithoutRate(unsigned packed) {
    KtSetTimecodeRate(packed, 0);
    return packed;
}

bool Agrees(const KtTimecodeFrame& pair, const KtTimecodeLine& line) {
    return WithoutRate(line.timecodeAt(pair.frame).timecode) == WithoutRate(pair.timecode);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// The last of the candidates with the most agreeing pairs.
KtFractionalTimecode Best(const KtDArray<KtFractionalTimecode>& candidates, const std::vector<int>& agree) {
    int best = 0;
    for (int i = 1; i < candidates.count(); ++i) {
        if (agree[static_cast<size_t>(i)] >= agree[static_cast<size_t>(best)]) best = i;
    }
    return candidates[best];
}

// Each candidate still at -1 is tried against every pair.
void TryCandidates(const KtArray<KtTimecodeFrame>& pairs, const KtDArray<KtFractionalTimecode>& candidates,
                   float timecodeRate, float frameRate, std::vector<int>& agree) {
    for (int i = 0; i < candidates.count(); ++i) {
        if (agree[static_cast<size_t>(i)] >= 0) continue;
        KtTimecodeLine line(candidates[i], 1, timecodeRate, frameRate);
        agree[static_cast<size_t>(i)] = pairs.count() - KtCountTimecodeMismatches(pairs, line);
    }
}

// A line of motion frame rate 0 stays at its anchor: a pair agrees with the
// candidates that equal its timecode.
KtFractionalTimecode FitConstantLines(const KtArray<KtTimecodeFrame>& pairs,
                                      const KtDArray<KtFractionalTimecode>& candidates) {
    std::unordered_map<unsigned, int> byTimecode;
    for (int i = 0; i < pairs.count(); ++i) ++byTimecode[WithoutRate(pairs[i].timecode)];
    std::vector<int> agree(static_cast<size_t>(candidates.count()));
    for (int i = 0; i < candidates.count(); ++i) {
        auto found = byTimecode.find(WithoutRate(candidates[i].timecode));
        agree[static_cast<size_t>(i)] = found == byTimecode.end() ? 0 : found->second;
    }
    return Best(candidates, agree);
}

// Counting instead of trying. A line through candidate c puts frame f at the
// frame count floor((Z + (f - 1) * T) / F) at rate R, Z being c's own count
// times F plus its fraction in 1/F units; so pair p agrees with c exactly when
// Z lies in [n * F - (f - 1) * T, n * F - (f - 1) * T + F) for a count n whose
// timecode compares equal to p's. Those counts (the preimages) are found for
// each pair, and each candidate's agreement is the number of such intervals
// holding its Z: two sorts and a binary search per candidate.
//
// The preimages are complete while every count a line can reach lies from
// two days before 00:00:00:00 to 47 hours after it; there the packed form
// wraps in only four known ways (listed at preimages below). Outside that range, or
// when a candidate is not a plain packed timecode at rate R, false: the
// caller tries every candidate instead.
class AgreementCounter {
public:
    AgreementCounter(int rate, int64_t timecodeUnits, int64_t frameUnits)
        : m_rate(rate), m_T(timecodeUnits), m_F(frameUnits), m_day(static_cast<int64_t>(rate) * 86400) {}

    // Fills `agree` for every plain candidate and leaves -1 for the others.
    bool count(const KtArray<KtTimecodeFrame>& pairs, const KtDArray<KtFractionalTimecode>& candidates,
               std::vector<int>& agree) {
        const int n = candidates.count();
        agree.assign(static_cast<size_t>(n), -1);
        std::vector<int64_t> z(static_cast<size_t>(n));
        std::vector<bool> plain(static_cast<size_t>(n), false);
        int64_t zMin = INT64_MAX, zMax = INT64_MIN, baseMin = INT64_MAX, baseMax = INT64_MIN;
        for (int i = 0; i < n; ++i) {
            KtTimecode tc;
            KtUnpackTimecode(candidates[i].timecode, tc);
            // A candidate whose fields do not pack back (a damaged timecode
            // far past the day) counts at a rate of its own.
            if (tc.rate != m_rate) continue;
            const int64_t base = tc.toFrameNumber(m_rate, false);
            // The same float product the line itself truncates.
            const int64_t a = static_cast<int64_t>(candidates[i].fraction * static_cast<float>(m_F));
            z[static_cast<size_t>(i)] = base * m_F + a;
            plain[static_cast<size_t>(i)] = true;
            zMin = std::min(zMin, z[static_cast<size_t>(i)]);
            zMax = std::max(zMax, z[static_cast<size_t>(i)]);
            baseMin = std::min(baseMin, base);
            baseMax = std::max(baseMax, base);
        }
        if (zMin > zMax) return true;
        int64_t fMin = INT64_MAX, fMax = INT64_MIN;
        for (int i = 0; i < pairs.count(); ++i) {
            fMin = std::min<int64_t>(fMin, pairs[i].frame);
            fMax = std::max<int64_t>(fMax, pairs[i].frame);
        }
        const int64_t lowest = FloorDiv(zMin + (fMin - 1) * m_T, m_F);
        const int64_t highest = FloorDiv(zMax + (fMax - 1) * m_T, m_F);
        if (lowest < -2 * m_day || highest >= static_cast<int64_t>(m_rate) * 3600 * 47) return false;
        // The line moves its anchor by an int number of frames.
        if (lowest - baseMax < INT_MIN || highest - baseMin > INT_MAX) return false;

        std::vector<int64_t> starts;
        starts.reserve(static_cast<size_t>(pairs.count()));
        for (int i = 0; i < pairs.count(); ++i) {
            const unsigned wanted = WithoutRate(pairs[i].timecode);
            const int64_t offset = (static_cast<int64_t>(pairs[i].frame) - 1) * m_T;
            int64_t found[4];
            const int k = preimages(wanted, found);
            for (int j = 0; j < k; ++j) starts.push_back(found[j] * m_F - offset);
        }
        std::sort(starts.begin(), starts.end());
        for (int i = 0; i < n; ++i) {
            if (!plain[static_cast<size_t>(i)]) continue;
            const int64_t at = z[static_cast<size_t>(i)];
            // Intervals [s, s + F) holding at: at - F < s <= at.
            auto from = std::upper_bound(starts.begin(), starts.end(), at - m_F);
            auto to = std::upper_bound(starts.begin(), starts.end(), at);
            agree[static_cast<size_t>(i)] = static_cast<int>(to - from);
        }
        return true;
    }

private:
    // The frame count at rate R whose fields pack to `field`, when its
    // frames field is below R.
    bool countOf(int64_t field, int64_t& out) const {
        if (field < 0 || field % 157 >= m_rate) return false;
        const int64_t hours = field / 565200, minutes = (field % 565200) / 9420,
                      seconds = (field % 9420) / 157;
        out = ((hours * 60 + minutes) * 60 + seconds) * m_rate + field % 157;
        return true;
    }

    // The timecode, without rate, of frame count `n` as a line gives it.
    unsigned timecodeOf(int64_t n) const {
        return WithoutRate(KtAddFramesToTimecode(KtPackTimecode(0, 0, 0, 0, m_rate), static_cast<int>(n)));
    }

    // The counts in the range above whose timecode compares equal to
    // `wanted`: q = wanted / 158 (signed) is the packed sum of its fields.
    // 1. Its own count (q >= 0). 2. That count a day earlier, which a line
    // wraps back onto the same day. 3. Beyond 24:02:50 the packed value
    // turns negative; past 2^32 it comes round again, 27183337 sums later
    // (one more above rate 50, where the rate's remainder rounds up). 4.
    // More than a day before 00:00:00:00 the fields turn negative and the
    // sum packs one higher. Each is checked against the timecode a line
    // would actually give.
    int preimages(unsigned wanted, int64_t* out) const {
        const int64_t q = static_cast<int>(wanted) / 158;
        int64_t maybe[4];
        int m = 0;
        int64_t n = 0;
        if (countOf(q, n)) {
            maybe[m++] = n;
            if (n < m_day) maybe[m++] = n - m_day;
        }
        if (q < 0 && countOf(q + 27183337 - (m_rate > 50 ? 1 : 0), n)) maybe[m++] = n;
        if (q <= 0 && countOf(1 - q, n)) maybe[m++] = -n - m_day;
        int k = 0;
        for (int i = 0; i < m; ++i) {
            if (maybe[i] < -2 * m_day - 1 || maybe[i] > INT_MAX) continue;
            if (timecodeOf(maybe[i]) != wanted) continue;
            bool again = false;
            for (int j = 0; j < k; ++j) again = again || out[j] == maybe[i];
            if (!again) out[k++] = maybe[i];
        }
        return k;
    }

    int m_rate;
    int64_t m_T;
    int64_t m_F;
    int64_t m_day;
};

}  // namespace

KtTimecodeLine::KtTimecodeLine(const KtFractionalTimecode& anchor_, int anchorFrame_, float timecodeRate_,
                               float frameRate_)
    : timecodeRate(timecodeRate_), frameRate(frameRate_), anchor(anchor_), anchorFrame(anchorFrame_) {}

KtFractionalTimecode KtTimecodeLine::timecodeAt(int frame) const {
    // Rates counted in 1/1001 frames per second are integers for every
    // standard rate, so the position is exact however far from the anchor.
    const int64_t T = RateUnits(timecodeRate);
    const int64_t F = RateUnits(frameRate);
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
        if (!Agrees(pairs[i], line)) ++mismatches;
    }
    return mismatches;
}

KtDArray<KtFractionalTimecode> KtTimecodeLineCandidates(const KtArray<KtTimecodeFrame>& pairs,
                                                        float timecodeRate, float frameRate) {
    const int rate = RoundedRate(timecodeRate);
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
    if (pairs.count() == 0) return KtFractionalTimecode();
    KtDArray<KtFractionalTimecode> candidates = KtTimecodeLineCandidates(pairs, timecodeRate, frameRate);
    const int64_t T = RateUnits(timecodeRate);
    const int64_t F = RateUnits(frameRate);
    if (F == 0) return FitConstantLines(pairs, candidates);
    const int rate = RoundedRate(timecodeRate);
    std::vector<int> agree;
    // Lines that leave the range the counter understands are tried whole;
    // the counter leaves the candidates it cannot place at -1 to be tried.
    if (!(rate >= 1 && rate <= 157 && T > 0 && F > 0 &&
          AgreementCounter(rate, T, F).count(pairs, candidates, agree)))
        agree.assign(static_cast<size_t>(candidates.count()), -1);
    TryCandidates(pairs, candidates, timecodeRate, frameRate, agree);
    return Best(candidates, agree);
}
