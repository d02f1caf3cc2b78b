/*
 * Parses range text, checks ranges against a motion and does set arithmetic on frame numbers.
 * Ranges and motions are turned into masks, one mask is subtracted from another, and the result is
 * read back as ids for erasing or as ranges for printing. Parsing knows nothing of the motion, so
 * a caller that needs the ends in bounds must validate before it builds a mask without a limit.
 */
#include "tool/KaFrameRanges.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "motion/KaMotion.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtValueParse.h"

namespace {

int LargestLast(const KtArray<FrameRange>& ranges) {
    int largest = 0;
    for (int i = 0; i < ranges.count(); ++i) largest = std::max(largest, ranges[i].last);
    return largest;
}

bool TextIsEmpty(const KtStr& text) { return text.isNull() || text.length() == 0; }

// A mask of `size` cleared entries.
KtDArray<bool> ClearedMask(int size) {
    KtDArray<bool> mask;
    if (size > 0) {
        mask.setSize(size);
        std::memset(mask.data(), 0, static_cast<size_t>(size));
    }
    return mask;
}

}  // namespace

int LastFrameNumber(const KaMotion& motion) {
    int n = motion.frames.count();
    return n == 0 ? 0 : motion.frames[n - 1]->number;
}

// Relies on KtParseInt removing the number it reads from the front of `rest`. In "10-20,31" it
// takes 10, drops the dash, takes 20 and appends 10-20; the comma is dropped, 31 becomes 31-31,
// and the empty rest ends the loop.
int ParseFrameRanges(KtDArray<FrameRange>& out, const char* text) {
    KtStr rest(text);
    for (;;) {
        int start = 0;
        if (!KtParseInt(rest, start)) return 0;
        if (start < 1) {
            KtAddError("Invalid start frame: %d\n", start);
            return 0;
        }
        if (!TextIsEmpty(rest) && rest[0] == '-') {
            rest.erase(0, 1);
            int end = 0;
            if (!KtParseInt(rest, end)) return 0;
            if (end < start) {
                KtAddError("Invalid end frame: %d\n", end);
                return 0;
            }
            out.append(FrameRange{start, end});
        } else {
            out.append(FrameRange{start, start});
        }
        if (TextIsEmpty(rest)) return 1;
        if (rest[0] != ',') {
            KtAddError("Missing ','");
            return 0;
        }
        rest.erase(0, 1);
    }
}

bool CheckFrameId(const KaMotion& motion, int id, std::ostream& err) {
    // A motion without frames has no last frame, so no id can be valid.
    if (motion.frames.count() == 0 || id <= 0 || id > LastFrameNumber(motion)) {
        err << "Invalid frame id: " << id << ".\n";
        return false;
    }
    return true;
}

bool ValidateFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err) {
    for (int i = 0; i < ranges.count(); ++i) {
        const FrameRange& r = ranges[i];
        // The ends are checked before their order, so 9-3 on a motion of 5 frames reports frame id
        // 9, and on one of 10 frames the backward range.
        if (!CheckFrameId(motion, r.first, err) || !CheckFrameId(motion, r.last, err)) return false;
        if (r.first > r.last) {
            err << "Invalid frame range: " << r.first << "-" << r.last << "\n";
            return false;
        }
    }
    return true;
}

KtDArray<bool> FrameRangesToSet(const KtArray<FrameRange>& ranges) {
    return FrameRangesToSet(ranges, LargestLast(ranges));
}

KtDArray<bool> FrameRangesToSet(const KtArray<FrameRange>& ranges, int limit) {
    // For 3-5,9-12 and a limit of 10 the size is 10, and the entries for frames 3 to 5, 9 and 10
    // get set.
    int size = std::min(LargestLast(ranges), std::max(limit, 0));
    KtDArray<bool> mask = ClearedMask(size);
    for (int i = 0; i < ranges.count(); ++i) {
        int first = std::max(ranges[i].first, 1);
        int last = std::min(ranges[i].last, size);
        // A range wholly past the mask ends up backwards here; its negative length would turn into
        // a huge size in the memset.
        if (first > last) continue;
        std::memset(mask.data() + (first - 1), 1, static_cast<size_t>(last - first + 1));
    }
    return mask;
}

KtDArray<bool> ExistingFrameSet(const KaMotion& motion) {
    KtDArray<bool> mask = ClearedMask(LastFrameNumber(motion));
    for (int i = 0; i < motion.frames.count(); ++i) {
        int number = motion.frames[i]->number;
        if (number >= 1 && number <= mask.count()) mask[number - 1] = true;
    }
    return mask;
}

KtDArray<bool> FrameSetDifference(const KtDArray<bool>& a, const KtDArray<bool>& b) {
    KtDArray<bool> result(a);
    // Entries of `a` past the end of `b` keep their value, since a frame beyond a mask is not in
    // its set: frames 1-6 less a three-entry mask of 2-3 leaves 1, 4, 5 and 6.
    int n = std::min(a.count(), b.count());
    for (int i = 0; i < n; ++i) {
        if (b[i]) result[i] = false;
    }
    return result;
}

KtDArray<int> FrameSetToIds(const KtDArray<bool>& mask) {
    int set = 0;
    for (int i = 0; i < mask.count(); ++i) set += mask[i] ? 1 : 0;
    KtDArray<int> ids;
    ids.setSize(set);
    int k = 0;
    for (int i = 0; i < mask.count(); ++i) {
        if (mask[i]) ids[k++] = i + 1;
    }
    return ids;
}

KtDArray<FrameRange> FrameSetToRanges(const KtDArray<bool>& mask) {
    KtDArray<FrameRange> ranges;
    int n = mask.count();
    int i = 0;
    while (i < n) {
        if (!mask[i]) {
            ++i;
            continue;
        }
        int start = i;
        while (i < n && mask[i]) ++i;
        // `start` is zero-based and `i` is one past the run, which is already the 1-based last
        // frame: a mask of 0,1,1,0,1 gives 2-3 and 5-5.
        ranges.append(FrameRange{start + 1, i});
    }
    return ranges;
}

KtDArray<int> FramesOutsideRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges) {
    // The difference only looks as far as the motion reaches.
    KtDArray<bool> existing = ExistingFrameSet(motion);
    return FrameSetToIds(FrameSetDifference(existing, FrameRangesToSet(ranges, existing.count())));
}

// Works in two parts, split at the motion's last frame. For frames 1, 2, 5 and ranges 1-4,5-8,9-10
// the masks give 3-4; past frame 5 the pieces 6-8 and 9-10 merge, so the result is 3-4 and 6-10.
KtDArray<FrameRange> MissingFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges) {
    KtDArray<bool> existing = ExistingFrameSet(motion);
    int limit = existing.count();
    KtDArray<FrameRange> missing =
        FrameSetToRanges(FrameSetDifference(FrameRangesToSet(ranges, limit), existing));

    // Beyond the motion's last frame every named frame is missing; those
    // parts are merged as ranges instead of being spelled out in a mask. The
    // last frame itself exists, so no run below the limit touches them.
    std::vector<FrameRange> beyond;
    for (int i = 0; i < ranges.count(); ++i) {
        if (ranges[i].last > limit)
            beyond.push_back(FrameRange{std::max(ranges[i].first, limit + 1), ranges[i].last});
    }
    std::sort(beyond.begin(), beyond.end(),
              [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
    size_t i = 0;
    while (i < beyond.size()) {
        FrameRange run = beyond[i++];
        // The + 1 joins ranges that touch without overlapping, and is added in 64 bits because
        // run.last can be the largest int. This single pass needs the sort by `first`.
        while (i < beyond.size() &&
               static_cast<int64_t>(beyond[i].first) <= static_cast<int64_t>(run.last) + 1) {
            run.last = std::max(run.last, beyond[i].last);
            ++i;
        }
        missing.append(run);
    }
    return missing;
}

KtDArray<FrameRange> ExtraFrameRanges(const KaMotion& motion, const KtArray<FrameRange>& ranges) {
    KtDArray<bool> existing = ExistingFrameSet(motion);
    // The operands of the missing list swapped; nothing past the last frame can be extra, so masks
    // suffice.
    return FrameSetToRanges(FrameSetDifference(existing, FrameRangesToSet(ranges, existing.count())));
}

void PrintFrameRanges(std::ostream& out, const char* label, const KtArray<FrameRange>& ranges) {
    if (ranges.count() == 0) return;
    out << label << ": ";
    for (int i = 0; i < ranges.count(); ++i) {
        if (i > 0) out << ",";
        out << ranges[i].first;
        if (ranges[i].last != ranges[i].first) out << "-" << ranges[i].last;
    }
    out << "\n";
}
