/*
 * Owns a list of frames sorted by number and offers lookup, editing, header tags, timecode ranges
 * and the spreading of sub-frame fractions. Lookups by number are binary searches, so they hold
 * only while numbers ascend; equal numbers may stand side by side, and a search by number finds
 * the first of them. Inserting keeps that order by itself, whereas appending, renumbering and
 * shifting trust the caller's numbers. The erase methods build an ascending list of numbers and
 * share one routine. The motion deletes its frames, so frames coming in are copied, except in a
 * merge, which takes over the other motion's pointers.
 */
#include "motion/KaMotion.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const char* const kFrameRateTag = "FRAME_RATE";
const char* const kTimecodeRateTag = "TIMECODE_RATE";

const char* const kAnalyzedFrameMismatch =
    "The shipped analyzed frame's number of system variables (%d) does not match the current "
    "motion's number of system variables (%d).";

KtStr FormatRate(float rate) {
    // Six decimals are kept: the float nearest 29.97 is stored as "29.969999", which reads back as
    // the same float.
    KtStr text;
    text.sprintf("%f", rate);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

KaMotion::KaMotion() : objectTag(ObjectTag), fileType(TextFile), numSysVars(0), loadSet(nullptr) {}

KaMotion::KaMotion(int numSysVars_, int numFrames)
    : objectTag(ObjectTag), fileType(TextFile), numSysVars(numSysVars_), loadSet(nullptr) {
    for (int i = 1; i <= numFrames; ++i) frames.append(new KaFrame(i, numSysVars_));
}

KaMotion::KaMotion(const KaAnalyzedFrame& record)
    : objectTag(ObjectTag), fileType(TextFile), numSysVars(0), loadSet(nullptr) {
    // The frame gets number 0 and not the record's number, as in mergeAnalyzedFrame() on an empty
    // motion.
    KaFrame* frame = new KaFrame(0, record.values.count());
    frame->setValues(record);
    frames.append(frame);
    numSysVars = record.values.count();
}

KaMotion::KaMotion(const KaMotion& other)
    : objectTag(ObjectTag), fileType(TextFile), numSysVars(0), loadSet(nullptr) {
    copyFrom(other);
}

KaMotion& KaMotion::operator=(const KaMotion& other) {
    // Without this test clear() would delete the very frames that are to be copied.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

KaMotion::~KaMotion() {
    clear();
    headerTags.clear();
    frames.freeElements();
    objectTag = 0;
}

void KaMotion::copyFrom(const KaMotion& other) {
    // Appends to the frames already there, so the motion must be empty on entry. The loadSet is
    // not copied; the new motion keeps its null pointer.
    numSysVars = other.numSysVars;
    fileType = other.fileType;
    headerTags = other.headerTags;
    for (int i = 0; i < other.frames.count(); ++i) frames.append(new KaFrame(*other.frames[i]));
}

void KaMotion::clear() {
    // Header tags and file type survive this; only frames, the system variable count and the
    // loadSet go.
    for (int i = 0; i < frames.count(); ++i) delete frames[i];
    frames.setSize(0);
    numSysVars = 0;
    delete loadSet;
    loadSet = nullptr;
}

bool KaMotion::operator==(const KaMotion& other) const {
    // Header tags and file type take no part in the comparison.
    if (frames.count() != other.frames.count() || numSysVars != other.numSysVars) return false;
    for (int i = 0; i < frames.count(); ++i) {
        if (!(*frames[i] == *other.frames[i])) return false;
    }
    return true;
}

int64_t KaFrameMemorySize(int numSysVars, int numFrames) {
    // Widened to 64 bits before multiplying, so long motions do not overflow an int. For 100
    // system variables and 10 frames this gives (28 + 400) * 10 = 4280.
    return (28 + 4 * static_cast<int64_t>(numSysVars)) * numFrames;
}

int64_t KaMotion::frameMemorySize() const { return KaFrameMemorySize(numSysVars, 1); }

int64_t KaMotion::memorySize() const { return KaFrameMemorySize(numSysVars, frames.count()); }

// ---------------------------------------------------------------------------
// Lookup

int KaMotion::lowerBoundIndex(int number) const {
    // Finds the first index whose number is not below the one asked for, or the frame count if
    // there is none. In 2, 4, 4, 7 the number 4 gives index 1, 5 gives 3 and 8 gives 4.
    int lo = 0;
    int hi = frames.count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (frames[mid]->number < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int KaMotion::upperBoundIndex(int number) const {
    // Finds the first index whose number is greater, so in 2, 4, 4, 7 the number 4 gives 3.
    // Together with lowerBoundIndex() it encloses all frames of one number, and is the place to
    // insert behind them.
    int lo = 0;
    int hi = frames.count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (frames[mid]->number <= number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int KaMotion::indexOf(int number) const {
    int i = lowerBoundIndex(number);
    return i < frames.count() && frames[i]->number == number ? i : -1;
}

KaFrame* KaMotion::findFrame(int number) {
    int i = indexOf(number);
    return i < 0 ? nullptr : frames[i];
}

const KaFrame* KaMotion::findFrame(int number) const {
    int i = indexOf(number);
    return i < 0 ? nullptr : frames[i];
}

int KaMotion::nextFrameNumber(int number, int step) const {
    if (step == 0) return number;
    int n = frames.count();
    int l = lowerBoundIndex(number);
    if (l == n) return -1;
    // When the number itself has no frame, l already stands on the next one, which uses up one
    // step. In 2, 4, 7 a step of 1 from 3 gives index 1 + 1 - 1, frame 4, and from 4 it gives
    // index 2, frame 7.
    int i = l + step - (frames[l]->number != number ? 1 : 0);
    return i >= 0 && i < n ? frames[i]->number : -1;
}

int KaMotion::previousFrameNumber(int number, int step) const {
    if (step == 0) return number;
    // Needs no correction for an absent number, because the frame before the lower bound is
    // smaller either way. In 2, 4, 7 one step back from 5 gives 4, and from 4 gives 2.
    int i = lowerBoundIndex(number) - step;
    return i >= 0 && i < frames.count() ? frames[i]->number : -1;
}

int KaMotion::nearestFrameNumber(int number, int direction) const {
    if (indexOf(number) >= 0) return number;
    int p = previousFrameNumber(number, 1);
    int n = nextFrameNumber(number, 1);
    // If both neighbours are missing the motion is empty, and this returns the -1 held in p.
    if (n == -1) return p;
    if (p == -1) return n;
    // The differences are taken in 64 bits, since numbers far apart could overflow an int.
    int64_t toPrevious = static_cast<int64_t>(number) - p;
    int64_t toNext = static_cast<int64_t>(n) - number;
    if (toNext < toPrevious) return n;
    if (toPrevious < toNext) return p;
    // The direction matters only in a tie: between frames 2 and 6 the number 4 gives 6 for
    // direction 0 and 2 for direction 1.
    if (direction == 0) return n;
    if (direction == 1) return p;
    KtProgrammingError("Invalid search direction.");
}

int KaMotion::lastFrameOfRun(int number) const {
    int i = indexOf(number);
    if (i < 0) return -1;
    // A run is a stretch of numbers rising by exactly 1: in 3, 4, 5, 8 the run of 3 ends at 5, and
    // 8 is a run by itself.
    int n = frames.count();
    while (i + 1 < n && frames[i + 1]->number == frames[i]->number + 1) ++i;
    return frames[i]->number;
}

int KaMotion::nextFreeFrameNumber(int number) const {
    int n = nextFrameNumber(number, 1);
    if (n == -1) return number + 1;
    // The following number is taken, so the search moves past the whole run. In 3, 4, 5, 8 the
    // numbers 2 and 3 both give 6; 5 also gives 6, but directly, since 6 lies before 8.
    if (number + 1 >= n) return lastFrameOfRun(n) + 1;
    return number + 1;
}

int KaMotion::countFramesInRange(int first, int last) const {
    // An inverted range would otherwise yield a negative count.
    if (last < first) return 0;
    return upperBoundIndex(last) - lowerBoundIndex(first);
}

void KaMotion::missingFrameNumbers(KtDArray<int>& out, int first, int last) const {
    int i = indexOf(first);
    int j = indexOf(last);
    // Both ends must be existing frames. Results are added to whatever the list already holds:
    // frames 2, 5, 6 from 2 to 6 add 3 and 4.
    if (i < 0 || j < 0) return;
    for (; i < j; ++i) {
        for (int k = frames[i]->number + 1; k < frames[i + 1]->number; ++k) out.append(k);
    }
}

// ---------------------------------------------------------------------------
// Editing

KaFrame* KaMotion::appendFrame(const KaFrame& frame) {
    KaFrame* copy = new KaFrame(frame);
    // The first frame decides the motion's number of system variables. The frame goes to the end
    // whatever its number, so the caller must pass one that keeps the order.
    if (frames.count() == 0) numSysVars = copy->values.count();
    frames.append(copy);
    return copy;
}

KaFrame* KaMotion::insertFrame(const KaFrame& frame) {
    if (frames.count() == 0) return appendFrame(frame);
    // After every frame of the same number, so a duplicate lands behind the
    // frame that was there first.
    int i = upperBoundIndex(frame.number);
    KaFrame* copy = new KaFrame(frame);
    frames.insert(i, 1, copy);
    return copy;
}

KaFrame* KaMotion::replaceFrame(const KaFrame& frame) {
    KaFrame* own = findFrame(frame.number);
    // Assigning into the existing frame keeps its address, so pointers to it stay valid. Null is
    // returned when no frame has the number.
    if (own) *own = frame;
    return own;
}

int KaEraseFrameList(KaMotion& motion, const KtArray<int>& ids, bool renumber) {
    if (ids.count() == 0) return 0;
    KtDArray<KaFrame*>& frames = motion.frames;
    // The ids must ascend, as they are matched against the frames in one parallel walk. It starts
    // at the frame nearest the first id; frames before that are unaffected.
    int start = motion.nearestFrameNumber(ids[0], 0);
    if (start == -1) return 0;
    int i = motion.lowerBoundIndex(start);
    int j = 0;
    int consumed = 0;
    int erased = 0;
    int n = frames.count();
    while (j < ids.count() && i < n) {
        int num = frames[i]->number;
        int id = ids[j];
        if (id > num) {
            // Each id passed so far closes one number, even if no frame had it. Frames 1, 2, 3, 5,
            // 6 with ids 2 and 4 become 1, 2, 3, 4: frame 3 drops by 1, frames 5 and 6 by 2.
            if (renumber) frames[i]->number = num - consumed;
            ++i;
        } else if (id == num) {
            ++consumed;
            ++j;
            delete frames[i];
            // Leaves a hole for now; the holes are closed in a single pass below instead of moving
            // the tail for each erased frame.
            frames[i] = nullptr;
            ++erased;
            ++i;
        } else {
            ++consumed;
            ++j;
        }
    }
    if (renumber) {
        // The frames behind the last id were not reached by the walk but must still close up by
        // the full amount.
        for (; i < n; ++i) {
            if (frames[i]) frames[i]->number -= consumed;
        }
    }
    if (erased > 0) {
        int kept = 0;
        for (int k = 0; k < n; ++k) {
            if (frames[k]) frames[kept++] = frames[k];
        }
        frames.setSize(kept);
    }
    // This counts ids passed, not frames deleted: in the example above it is 2 although one frame
    // went. Ids beyond the last frame are not counted.
    return consumed;
}

int KaMotion::eraseFrames(const KtArray<int>& ids, bool renumber) {
    return KaEraseFrameList(*this, ids, renumber);
}

int KaMotion::eraseFrame(int number, bool renumber) {
    KtDArray<int> ids;
    ids.append(number);
    return eraseFrames(ids, renumber);
}

int KaMotion::eraseFrameSteps(int a, int b, int step, bool renumber) {
    // A step that does not move forward would never reach the range's end.
    if (step <= 0) return 0;
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    KtDArray<int> ids;
    // The 64-bit counter can step beyond the largest int and end the loop. Steps count from the
    // smaller end: 10 and 1 with step 4 give 1, 5, 9.
    for (int64_t id = lo; id <= hi; id += step) ids.append(static_cast<int>(id));
    return eraseFrames(ids, renumber);
}

int KaMotion::eraseFramesOutside(int a, int b, bool renumber) {
    if (frames.count() == 0) return 0;
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    int lastNumber = frames[frames.count() - 1]->number;
    KtDArray<int> ids;
    // Numbers are listed from 1 whether or not frames exist, so with renumbering the kept range
    // begins at 1: keeping 4 to 6 of frames 1 to 10 leaves 1, 2, 3.
    for (int id = 1; id < lo; ++id) ids.append(id);
    for (int64_t id = static_cast<int64_t>(hi) + 1; id <= lastNumber; ++id) ids.append(static_cast<int>(id));
    return eraseFrames(ids, renumber);
}

int KaMotion::eraseEvenFrames(int first, int last, bool renumber) {
    KtDArray<int> ids;
    for (int64_t id = first; id <= last; ++id) {
        if (id % 2 == 0) ids.append(static_cast<int>(id));
    }
    return eraseFrames(ids, renumber);
}

int KaMotion::eraseOddFrames(int first, int last, bool renumber) {
    KtDArray<int> ids;
    for (int64_t id = first; id <= last; ++id) {
        // Compared with 0 rather than 1, because the remainder of a negative odd number is -1.
        if (id % 2 != 0) ids.append(static_cast<int>(id));
    }
    return eraseFrames(ids, renumber);
}

void KaMotion::renumberFrames(int first, int last, const KtArray<int>& ids, bool exact) {
    if (exact) {
        int i = indexOf(first);
        int j = indexOf(last);
        if (i < 0 || j < 0) return;
        // Here the ids go to the frames in list order, gaps ignored: frames 10 and 12 with ids 1,
        // 2, 3 become 1 and 2. The new numbers must ascend and fit between the neighbours, as
        // nothing is sorted afterwards.
        for (int k = 0; i + k <= j && k < ids.count(); ++k) frames[i + k]->number = ids[k];
        return;
    }
    // In this mode the ends need not exist; each moves inward to the nearest frame within the
    // range.
    int a = indexOf(first) >= 0 ? first : nextFrameNumber(first, 1);
    if (a == -1 || a > last) return;
    int b = indexOf(last) >= 0 ? last : previousFrameNumber(last, 1);
    if (b == -1) return;
    int i = lowerBoundIndex(a);
    int j = upperBoundIndex(b) - 1;
    for (; i <= j; ++i) {
        // The id is picked by distance from first, so gaps survive: frames 10 and 12 with first 10
        // and ids 1, 2, 3 become 1 and 3. Frames beyond the end of the list keep their numbers.
        int64_t slot = static_cast<int64_t>(frames[i]->number) - first;
        if (slot >= 0 && slot < ids.count()) frames[i]->number = ids[static_cast<int>(slot)];
    }
}

void KaMotion::shiftFrames(int first, int last, int offset) {
    if (offset == 0) return;
    if (indexOf(first) < 0 || indexOf(last) < 0) return;
    int i = lowerBoundIndex(first);
    int end = upperBoundIndex(last);
    // The frames stay at their places in the list, so the offset must not carry them past a
    // neighbour outside the range.
    for (; i < end; ++i) frames[i]->number += offset;
}

void KaMotion::reverseFrames(int first, int last) {
    int i = lowerBoundIndex(first);
    if (i == frames.count()) return;
    int j = upperBoundIndex(last) - 1;
    // Each number is mirrored within the range by subtracting it from this sum. From 1 to 5,
    // frames 1, 2, 5 become 1, 4, 5, holding the contents of the old 5, 2 and 1.
    int sum = first + last;
    while (i < j) {
        KaFrame* swap = frames[i];
        frames[i] = frames[j];
        frames[j] = swap;
        frames[i]->number = sum - frames[i]->number;
        frames[j]->number = sum - frames[j]->number;
        ++i;
        --j;
    }
    // A middle frame has no partner to swap with, but its number still has to be mirrored, like
    // the 2 that becomes 4 above.
    if (i == j) frames[i]->number = sum - frames[i]->number;
}

void KaMotion::moveFrame(int from, int to) {
    const KaFrame* frame = findFrame(from);
    if (!frame) return;
    // Copied first because erasing deletes the frame. Both findFrame() and eraseFrame() take the
    // first frame of a number, so the copied one is the one that goes.
    KaFrame copy(*frame);
    eraseFrame(from, false);
    copy.number = to;
    insertFrame(copy);
}

void KaMotion::copyFramesTo(int first, int last, KaMotion& dest) const {
    if (indexOf(first) < 0 || indexOf(last) < 0) return;
    int end = upperBoundIndex(last);
    for (int i = lowerBoundIndex(first); i < end; ++i) {
        // A frame already at this number in dest is overwritten in place; otherwise a copy is
        // inserted at its sorted position.
        KaFrame* own = dest.findFrame(frames[i]->number);
        if (own)
            *own = *frames[i];
        else
            dest.insertFrame(*frames[i]);
    }
}

void KaMotion::extractFrames(KaMotion& dest, int first, int last) const {
    int a = indexOf(first) >= 0 ? first : nextFrameNumber(first, 1);
    int b = indexOf(last) >= 0 ? last : previousFrameNumber(last, 1);
    // With no frame in the range, dest is left unchanged rather than emptied.
    if (a == -1 || b == -1 || a > b) return;
    // Copies first, so that extracting into this same motion reads the
    // frames before they go.
    KtDArray<KaFrame*> copies;
    int end = upperBoundIndex(b);
    for (int i = lowerBoundIndex(a); i < end; ++i) copies.append(new KaFrame(*frames[i]));
    int sysVars = numSysVars;
    for (int i = 0; i < dest.frames.count(); ++i) delete dest.frames[i];
    // Copies the pointers alone, which hands the new frames over to dest.
    dest.frames = copies;
    dest.numSysVars = sysVars;
}

void KaMotion::mergeFrames(KaMotion& other) {
    // Merging with itself would list every frame twice, then empty the list at the end.
    if (&other == this) return;
    KtDArray<KaFrame*> merged;
    int i = 0;
    int j = 0;
    int n = frames.count();
    int m = other.frames.count();
    while (i < n || j < m) {
        // On equal numbers the other motion's frame goes first and both stay: 1, 3 merged with 2,
        // 3 gives 1, 2, 3, 3, and findFrame(3) then returns the one that came from other.
        if (j < m && (i == n || other.frames[j]->number <= frames[i]->number))
            merged.append(other.frames[j++]);
        else
            merged.append(frames[i++]);
    }
    frames = merged;
    // The list is emptied without deleting, since this motion now owns those frames.
    other.frames.setSize(0);
    if (frames.count() > 0) numSysVars = frames[0]->values.count();
}

int KaAppendMotion(KaMotion& motion, const KaMotion& other) {
    int n = motion.frames.count();
    int first = n == 0 ? 1 : motion.frames[n - 1]->number + 1;
    KaAppendMotion(motion, other, first);
    return first;
}

void KaAppendMotion(KaMotion& motion, const KaMotion& other, int first) {
    int m = other.frames.count();
    if (m == 0) return;
    if (motion.frames.count() == 0) motion.numSysVars = other.numSysVars;
    // One offset for all frames keeps the gaps: frames 10 and 12 with first 6 become 6 and 8. To
    // keep the order, first must be above the motion's last number.
    int offset = first - other.frames[0]->number;
    // Counted up front: appending a motion to itself copies its frames once.
    for (int i = 0; i < m; ++i) {
        KaFrame* copy = new KaFrame(*other.frames[i]);
        copy->number += offset;
        motion.frames.append(copy);
    }
}

void KaMotion::setNumSysVars(int n) {
    for (int i = 0; i < frames.count(); ++i) frames[i]->setNumValues(n);
    numSysVars = n;
}

void KaMotion::reorderSysVars(const KtArray<int>& ids) {
    for (int i = 0; i < frames.count(); ++i) frames[i]->reorderValues(ids);
    // The frames already have this many values after reordering; the call brings the motion's own
    // count in line.
    setNumSysVars(ids.count());
}

void KaMotion::mergeAnalyzedFrame(const KaAnalyzedFrame& record) {
    int count = record.values.count();
    if (frames.count() == 0) {
        KaFrame* frame = new KaFrame(0, count);
        frame->setValues(record);
        frames.append(frame);
        numSysVars = count;
        return;
    }
    // A record of another size is reported and changes nothing, so the frames keep a common value
    // count.
    if (count != numSysVars) {
        KtAddError(kAnalyzedFrameMismatch, count, numSysVars);
        return;
    }
    KaFrame* own = findFrame(record.number);
    if (own) {
        // Only the values are replaced; the frame's tags and timecode stay.
        own->setValues(record);
        return;
    }
    KaFrame* frame = new KaFrame(record.number, count);
    frame->setValues(record);
    frames.insert(upperBoundIndex(record.number), 1, frame);
}

// ---------------------------------------------------------------------------
// Header tags

KtStr KaMotion::headerTag(const KtStr& key) const {
    KaHeaderTags::const_iterator it = headerTags.find(key);
    if (it == headerTags.end()) return KtStr("");
    return it->second;
}

void KaMotion::setHeaderTag(const KtStr& key, const KtStr& value) { headerTags[key] = value; }

void KaMotion::setHeaderTags(const KaHeaderTags& tags) { headerTags = tags; }

bool KaGetRateTag(float* out, const KtStr& key, const KaHeaderTags& headerTags) {
    KaHeaderTags::const_iterator it = headerTags.find(key);
    if (it == headerTags.end() || it->second.isNull()) return false;
    bool parsed = it->second.toFloat(*out, false);
    // The range test also turns down NaN and infinity. The parsed number is already in *out by
    // then, so callers must look at the result before using it.
    return parsed && *out >= 0.001f && *out <= FLT_MAX;
}

bool KaMotion::getFrameRate(float& rate) const { return KaGetRateTag(&rate, kFrameRateTag, headerTags); }

bool KaMotion::getTimecodeRate(float& rate) const {
    return KaGetRateTag(&rate, kTimecodeRateTag, headerTags);
}

void KaMotion::setFrameRate(float rate) {
    // A rate of zero or less means no rate, so the tag is removed instead of storing text that
    // getFrameRate() would refuse.
    if (rate <= 0) {
        removeFrameRate();
        return;
    }
    headerTags[kFrameRateTag] = FormatRate(rate);
}

void KaMotion::setTimecodeRate(float rate) { headerTags[kTimecodeRateTag] = FormatRate(rate); }

void KaMotion::removeFrameRate() { headerTags.erase(kFrameRateTag); }

void KaMotion::removeTimecodeRate() { headerTags.erase(kTimecodeRateTag); }

// ---------------------------------------------------------------------------
// Frame tags and timecode tracks

void KaMotion::removeFrameTag(const KtStr& tag) {
    for (int i = 0; i < frames.count(); ++i) {
        KaFrame* frame = frames[i];
        if (!frame->tags) continue;
        frame->tags->setTag(tag, KtStr());
        // Keeps the frames' rule that an empty tag list is deleted and its pointer null.
        if (frame->tags->count() == 0) {
            delete frame->tags;
            frame->tags = nullptr;
        }
    }
}

std::vector<KtStr> KaMotion::collectTagNames(bool withoutInternal) const {
    std::set<KtStr> names;
    for (int i = 0; i < frames.count(); ++i) {
        const KaTagValueList* tags = frames[i]->tags;
        if (!tags) continue;
        for (KtListIterator<KaTagValue> it(*tags); !it.atEnd(); it.next()) {
            const KtStr& tag = it.data()->tag;
            // This prefix also covers the timecode track tags. The set makes the result sorted and
            // free of duplicates.
            if (withoutInternal && tag.comparePrefix("$$") == 0) continue;
            names.insert(tag);
        }
    }
    return std::vector<KtStr>(names.begin(), names.end());
}

void KaMotion::collectTimecodeTracks(std::set<KtStr>& tracks) const {
    for (int i = 0; i < frames.count(); ++i) frames[i]->collectTimecodeTracks(tracks);
}

bool KaMotion::hasTimecodeTrack(const KtStr& track) const {
    // The master needs its own test, because collectTimecodeTracks() names it for any frame, with
    // or without timecode.
    if (track == KaMasterTrack) {
        for (int i = 0; i < frames.count(); ++i) {
            if (!frames[i]->noMasterTimecode) return true;
        }
        return false;
    }
    std::set<KtStr> tracks;
    collectTimecodeTracks(tracks);
    return tracks.count(track) != 0;
}

// ---------------------------------------------------------------------------
// Timecode ranges

KaFrameRangeResult KaMotion::timecodeRangeFrames(unsigned start, unsigned end) const {
    KaFrameRangeResult result = {0, 0, true};
    bool haveFirst = false;
    bool haveLast = false;
    int first = 0;
    int last = 0;
    for (int i = 0; i < frames.count(); ++i) {
        const KaFrame* frame = frames[i];
        if (frame->noMasterTimecode) continue;
        // Fixed at the first frame in list order at or after the start, while the test below keeps
        // moving to the latest frame at or before the end. Frames without master timecode count
        // for neither.
        if (!haveFirst && KtCompareTimecodes(frame->masterTimecode, start) >= 0) {
            first = frame->number;
            haveFirst = true;
        }
        if (KtCompareTimecodes(frame->masterTimecode, end) <= 0) {
            last = frame->number;
            haveLast = true;
        }
    }
    // The first covering frame after the last one means the range falls
    // between two frames' timecodes (or runs backwards): no frame lies in it.
    if (haveFirst && haveLast && first <= last) {
        result.first = first;
        result.last = last;
        result.notFound = false;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Text dump

std::ostream& operator<<(std::ostream& out, const KaMotion& motion) {
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeText(out, &KtGlobalStatus);
        out << "\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sub-frame fractions

namespace {

// A frame that has timecode on the track being spread: its index in the
// frame list and that timecode.
struct TrackStamp {
    int index;
    uint32_t timecode;
};

typedef std::vector<TrackStamp> TrackStamps;

// The fractions of one track from the frames that have timecode on it, in
// list order. The frames without timecode only matter where one follows a
// frame with timecode and so closes its run, which the gaps between the
// stamps' indices show; so the cost follows the stamps, not the motion.
void SpreadFractions(KaMotion& motion, const KtStr& track, const TrackStamps& stamps) {
    const int n = motion.frames.count();

    // Measure the runs of frames that share one timecode. The first run may
    // have started before the motion and the last may go on after it, so
    // neither counts unless a frame without timecode closes it.
    int start = -1;
    uint32_t startTimecode = 0;
    bool first = true;
    int runs = 0;
    int total = 0;
    for (size_t k = 0; k < stamps.size(); ++k) {
        const TrackStamp& stamp = stamps[k];
        // The index just behind the previous stamp. If it is below this stamp's index, the frame
        // there has no timecode and ended the run, whose length is then closer - start. For the
        // first stamp the two are equal, so no gap is seen.
        int closer = k > 0 ? stamps[k - 1].index + 1 : stamp.index;
        if (closer < stamp.index) {
            total += closer - start;
            ++runs;
            start = -1;
        }
        if (start == -1) {
            start = stamp.index;
            startTimecode = stamp.timecode;
        } else if (stamp.timecode != startTimecode) {
            // Drops a first run that ends in a change of timecode, since its true length is
            // unknown.
            if (first) {
                first = false;
            } else {
                ++runs;
                total += stamp.index - start;
            }
            start = stamp.index;
            startTimecode = stamp.timecode;
        }
    }
    // A frame without timecode follows the last stamp, so the final run is complete and counts
    // after all.
    if (!stamps.empty() && stamps.back().index + 1 < n) {
        total += stamps.back().index + 1 - start;
        ++runs;
    }
    // No run has a known length, for instance when all frames share one timecode; the fractions
    // then stay as they were.
    if (runs == 0) return;

    // One over the average run length. Runs of 4, 4, 4 and a last frame of a fourth timecode count
    // the middle two, so the step is 0.25 and each run gets 0.125, 0.375, 0.625, 0.875.
    float step = 1.0f / (static_cast<float>(total) / static_cast<float>(runs));
    float f = 0.5f * step;
    for (size_t k = 0; k < stamps.size(); ++k) {
        uint32_t tc = stamps[k].timecode;
        // A new timecode takes one whole unit off, carrying the phase over: after 0.875 comes
        // 1.125, which becomes 0.125.
        if (k > 0 && tc != stamps[k - 1].timecode) f = f - 1.0f;
        if (f <= 0.0f) {
            // The timecode changed sooner than predicted, so the step grows by half the shortfall:
            // f = -0.375 turns a step of 0.25 into 0.4375.
            step = step - 0.5f * f;
            f = 0.01f;
        } else if (f >= 1.0f) {
            // The timecode lasts longer than predicted, so the step shrinks by half the excess: f
            // = 1.125 turns 0.25 into 0.1875. Both corrections keep the stored fraction strictly
            // between 0 and 1.
            step = step - (f - 1.0f) * 0.5f;
            f = 0.99f;
        }
        motion.frames[stamps[k].index]->setTimecode(track, tc, f);
        f = f + step;
    }
}

// The stamps of one track while every frame's tags are walked once.
struct TrackGather {
    TrackStamps stamps;
    // Only the first tag of a name holds the track's timecode.
    int lastFrame = -1;
};

}  // namespace

void KaAssignSubframeFractions(KaMotion& motion, const KtStr& track) {
    TrackStamps stamps;
    for (int i = 0; i < motion.frames.count(); ++i) {
        uint32_t packed = 0;
        float fraction = 0.0f;
        // Just the timecode is kept; an earlier fraction has no influence on the new one.
        if (motion.frames[i]->getTimecode(track, packed, fraction)) stamps.push_back({i, packed});
    }
    SpreadFractions(motion, track, stamps);
}

void KaAssignAllSubframeFractions(KaMotion& motion) {
    // One walk over every frame's tags gathers the stamps of all tracks; a
    // pass per track over all frames would cost tracks times frames. The
    // tracks do not touch each other's timecode, so their order is free.
    TrackStamps master;
    std::map<KtStr, TrackGather> tracks;
    const int prefixLength = KtStr(KaTimecodeTagPrefix).length();
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame* frame = motion.frames[i];
        if (!frame->noMasterTimecode) master.push_back({i, frame->masterTimecode});
        if (!frame->tags) continue;
        for (KtListIterator<KaTagValue> it(*frame->tags); !it.atEnd(); it.next()) {
            const KaTagValue& pair = *it.data();
            if (!KaIsTimecodeTag(pair.tag)) continue;
            KtStr name = pair.tag.fromIndex(prefixLength);
            // That name is the frame's own timecode, not a tag's.
            if (name == KaMasterTrack) continue;
            TrackGather& gather = tracks[name];
            if (gather.lastFrame == i) continue;
            // Set before parsing, so when the first tag of a name holds no timecode, a second one
            // in the same frame does not take its place.
            gather.lastFrame = i;
            uint32_t packed = 0;
            float fraction = 0.0f;
            if (KaParseTrackTimecode(pair.value, packed, fraction)) gather.stamps.push_back({i, packed});
        }
    }
    // Spreading starts only after the walk is over, because setTimecode() changes the tag lists
    // that the walk reads.
    SpreadFractions(motion, KtStr(KaMasterTrack), master);
    for (const auto& entry : tracks) SpreadFractions(motion, entry.first, entry.second.stamps);
}
