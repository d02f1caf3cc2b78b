/*
 * Holds a motion as a header, a table of node names and an array of numbered samples bound to that
 * table. Lookups by number are binary searches, so read sorts what it loaded, and code that
 * changes the samples must keep their numbers ascending. Copying, setNames and setSamples bind the
 * samples again, because they must refer to this motion's own table. save wraps write in value
 * checks and a replacement file, while the file and first-sample readers all go through one read.
 * KtStatusMark tells new errors from those already in a status.
 */
#include "skeleton/KaAMCMotion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "skeleton/KaAMCChannelLayout.h"
#include "skeleton/KaAMCChannels.h"
#include "skeleton/KaAMCHeaderReader.h"
#include "skeleton/KaAMCSamplePass.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaSkeletonVersion.h"
#include "toolkit/core/KtNameMap.h"
#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"

// The AMC motion: construction and copies, sample lookups and edits, name
// maps and timecode fractions, writing and saving, and reading: the header,
// then the samples (thinned or limited on request), kept in ascending
// sample-number order, checked against the reference channels and repaired
// where their timecodes contradict their specifications.

namespace {

const char* const kCannotWriteSample = "Unable to write sample.";
const char* const kNodeCountDiffers =
    "The number of skeleton nodes in sample %d differs from the number of skeleton nodes in previous "
    "samples.";
const char* const kInvalidOverExisting =
    "The AMC data one or more invalid floating point values, save aborted.  The existing file \"%s\" has not "
    "be "
    "overwritten.";
const char* const kInvalidValues =
    "The AMC data has one or more invalid floating point values, save aborted.";
const char* const kCannotCreate = "Unable to create \"%s\".";
const char* const kCannotWrite = "Unable to write \"%s\".";

// Null when the sample has no value at position i, so callers must test the result before using
// it.
KaAMCTimecodeValue* TimecodeAt(KaAMCSample& sample, int i) {
    KtDLListNode* node = sample.timecodes.nodeAt(i);
    return node ? static_cast<KaAMCTimecodeValue*>(node->item) : nullptr;
}

// Index of the first sample whose number is at least `number`.
int LowerBound(const KtDArray<KaAMCSample>& samples, int number) {
    int lo = 0, hi = samples.count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (samples[mid].number < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Writes the motion to `path` through a compressed-or-plain stream; false
// after an error in `status`.
bool WriteFile(const KaAMCMotion& motion, const char* path, KtStatus* status) {
    KtCompOFStream out;
    if (!KaOpenAMCFile(out, path, status)) return false;
    KtStatusMark writing(status);
    // Cleared so that a value left by some earlier call cannot be taken for the cause of a failure
    // in this write.
    errno = 0;
    motion.write(out, status);
    // The file is closed after a failed write as well; the third argument tells the closing step
    // whether the text went out without an error.
    return KaCloseAMCFile(out, path, !writing.errorSince(), status);
}

}  // namespace

KaAMCMotion::KaAMCMotion() = default;

KaAMCMotion::KaAMCMotion(const KaAMCMotion& other) { *this = other; }

KaAMCMotion& KaAMCMotion::operator=(const KaAMCMotion& other) {
    // Without this test, clear() would wipe the very motion that is about to be copied.
    if (this == &other) return *this;
    clear();
    header = other.header;
    nodes = other.nodes;
    samples = other.samples;
    // The samples must refer to this object's table and not to the one in other, which may change
    // or be destroyed first.
    bindSamples();
    return *this;
}

KaAMCMotion::~KaAMCMotion() {
    // The samples go before the name table they are bound to.
    samples.freeElements();
    nodes.clear();
}

void KaAMCMotion::clear() {
    header.reset();
    nodes.clear();
    samples.setSize(0);
}

void KaAMCMotion::bindSamples() {
    for (int i = 0; i < samples.count(); ++i) samples[i].bindNames(&nodes);
}

// ---------------------------------------------------------------------------
// Samples by number

int KaAMCMotion::findSampleIndex(int number) const {
    // With ascending, unique numbers, the first sample not below the number is the only one that
    // can match it.
    int i = LowerBound(samples, number);
    return i < samples.count() && samples[i].number == number ? i : -1;
}

// The result points into the samples array, so it should not be held across a call that adds,
// removes or reorders samples: compact, for one, moves later samples into earlier places.
KaAMCSample* KaAMCMotion::findSample(int number) {
    int i = findSampleIndex(number);
    return i < 0 ? nullptr : &samples[i];
}

// Returns -1 when fewer than n samples lie below the number, which itself need not exist. With
// samples 10, 20 and 30, the number 25 and n = 1, the lower bound is 2 and index 1 gives 20. For n
// = 0 the number comes back unchecked.
int KaAMCMotion::previousSampleNumber(int number, int n) const {
    if (n == 0) return number;
    if (samples.count() == 0) return -1;
    // The n-th existing number below `number`, counting downwards.
    int i = LowerBound(samples, number) - n;
    return i >= 0 ? samples[i].number : -1;
}

int KaAMCMotion::nextSampleNumber(int number, int n) const {
    if (n == 0) return number;
    if (samples.count() == 0) return -1;
    int first = LowerBound(samples, number);
    // A sample at the number itself does not count as a next one. With samples 10, 20 and 30 and n
    // = 1, the number 20 steps on to 30, while 15 stays at the lower bound and gives 20.
    if (first < samples.count() && samples[first].number == number) ++first;
    int i = first + n - 1;
    return i < samples.count() ? samples[i].number : -1;
}

// An existing number is its own nearest, and -1 means that there are no samples. The direction
// only settles ties: between samples 10 and 20, the number 15 gives 20 for direction 0 and 10 for
// direction 1, while 13 gives 10 for either.
int KaAMCMotion::nearestSampleNumber(int number, int direction) const {
    if (findSampleIndex(number) >= 0) return number;
    int p = previousSampleNumber(number, 1);
    int q = nextSampleNumber(number, 1);
    if (q == -1) return p;
    if (p == -1) return q;
    // Widened before subtracting, since the distance between two int values may not fit in an int.
    long long toPrevious = static_cast<long long>(number) - p;
    long long toNext = static_cast<long long>(q) - number;
    if (toNext < toPrevious) return q;
    if (toPrevious < toNext) return p;
    if (direction == 0) return q;
    if (direction == 1) return p;
    KtProgrammingError("Invalid search direction.");
}

// The caller must pass a number above the last sample's, because nothing is sorted here and the
// lookups need ascending order. The new sample gets one group per name in the table before it is
// bound.
KaAMCSample* KaAMCMotion::appendSample(int number) {
    samples.extend(1);
    KaAMCSample& s = samples[samples.count() - 1];
    s.number = number;
    s.setGroupCount(int(nodes.names.size()));
    s.bindNames(&nodes);
    return &s;
}

// Expects the numbers in strictly ascending order, as both lists are walked in step. Removing 2
// and 4 from samples 1 to 5 with renumbering turns 3 into 2 and 5 into 3, leaving 1, 2, 3. The
// result counts the listed numbers passed, including those without a sample, but not those beyond
// the last sample.
int KaAMCMotion::removeSamples(const KtArray<int>& numbers, bool renumber) {
    if (numbers.count() == 0) return 0;
    int start = nearestSampleNumber(numbers[0], 0);
    if (start == -1) return 0;
    int s = findSampleIndex(start);
    int j = 0, skipped = 0, removed = 0;
    std::vector<bool> gone(size_t(samples.count()), false);
    while (s < samples.count() && j < numbers.count()) {
        if (numbers[j] > samples[s].number) {
            if (renumber) samples[s].number -= skipped;
            ++s;
        } else if (numbers[j] == samples[s].number) {
            gone[size_t(s)] = true;
            ++j;
            ++s;
            ++skipped;
            ++removed;
        } else {
            // A listed number without a sample still closes its gap.
            ++j;
            ++skipped;
        }
    }
    // Once the list is used up, the samples after it still have to move down by the full count. If
    // the samples ran out first, there is no tail to renumber.
    if (j >= numbers.count() && renumber)
        for (; s < samples.count(); ++s) samples[s].number -= skipped;
    compact(gone, removed);
    return skipped;
}

// Closes the gaps in one pass and keeps the order of the remaining samples. gone needs an entry
// for each sample, and removed only lets the call return early when nothing is marked.
void KaAMCMotion::compact(const std::vector<bool>& gone, int removed) {
    if (removed == 0) return;
    int to = 0;
    for (int from = 0; from < samples.count(); ++from) {
        if (gone[size_t(from)]) continue;
        if (to != from) samples[to] = samples[from];
        ++to;
    }
    samples.setSize(to);
}

int KaAMCMotion::keepSampleRange(int a, int b, bool renumber) {
    // The same as removeSamples of 1 .. lo - 1 and hi + 1 .. last, without
    // listing those numbers: sample numbers run to two thousand million.
    if (samples.count() == 0) return 0;
    // The bounds may come in either order. For samples 1 to 10 and bounds 7 and 4, below and above
    // are both 3, samples 4 to 7 become 1 to 4 and the result is 6. long long keeps the sums and
    // differences from overflowing.
    long long lo = std::min(a, b), hi = std::max(a, b);
    long long last = samples[samples.count() - 1].number;
    long long below = lo > 1 ? lo - 1 : 0;
    long long above = last > hi ? last - hi : 0;
    if (below + above == 0) return 0;
    std::vector<bool> gone(size_t(samples.count()), false);
    int removed = 0;
    for (int i = 0; i < samples.count(); ++i) {
        long long n = samples[i].number;
        if (n < lo || n > hi) {
            gone[size_t(i)] = true;
            ++removed;
        } else if (renumber) {
            samples[i].number = int(n - below);
        }
    }
    compact(gone, removed);
    // below is capped at the last sample's number: with samples 1 to 5 and a range of 10 to 20,
    // below is 9 but only 5 numbers were there to drop.
    return int(std::min(below, last) + above);
}

void KaAMCMotion::setSamples(const KtDArray<KaAMCSample>& from) {
    samples = from;
    // With an empty name table there is nothing to bind to, so the samples stay as assigned.
    if (!nodes.names.empty()) bindSamples();
}

// Replaces the whole table. The index is rebuilt after the names are in and before the samples are
// bound, so that binding sees a finished table.
void KaAMCMotion::setNames(const KtArray<KtStr>& names) {
    nodes.clear();
    for (int i = 0; i < names.count(); ++i) nodes.names.push_back(names[i]);
    nodes.rebuildIndex();
    bindSamples();
}

// ---------------------------------------------------------------------------
// Timecode fractions and names

void KaAMCMotion::clearTimecodeFraction(const KtStr& specName) {
    int index = -1;
    if (!header.findTimecodeSpec(specName, &index)) return;
    for (int s = 0; s < samples.count(); ++s) {
        KaAMCTimecodeValue* v = TimecodeAt(samples[s], index);
        // A fraction of -1 fails the test for values above 0 in specsWithFractions, so the spec is
        // no longer listed there on account of this sample.
        if (v) v->fraction = -1.0f;
    }
}

void KaAMCMotion::keepTimecodeFractions(const KtArray<KtStr>& specNames) {
    // The samples' values are walked once, not once per name.
    std::vector<bool> clear = KaAMCFractionsToClear(header, specNames);
    // An empty mask means that no spec has fractions to clear, which saves the walk over the
    // samples.
    if (clear.empty()) return;
    for (int s = 0; s < samples.count(); ++s) KaClearAMCTimecodeFractions(samples[s], clear);
}

void KaAMCMotion::specsWithFractions(KtDArray<KtStr>& out) const {
    out.setSize(0);
    std::vector<bool> found(header.timecodeSpecs.size(), false);
    for (int s = 0; s < samples.count(); ++s) {
        size_t i = 0;
        for (const KtDLListNode* n = samples[s].timecodes.head(); n && i < found.size(); n = n->next) {
            // Values belong to specs by position, counting only the nodes that are not deleted, so
            // i must not advance here. The names are collected afterwards in header order, each
            // spec once however many samples have a fraction for it.
            if (n->deleted) continue;
            if (static_cast<const KaAMCTimecodeValue*>(n->item)->fraction > 0.0f) found[i] = true;
            ++i;
        }
    }
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i]) out.append(header.timecodeSpecs[i].name);
}

void KaAMCMotion::applyNameMap(const KtNameMap& map) {
    if (map.prefixFrom == map.prefixTo && map.suffixFrom == map.suffixTo) return;
    // Only the table and the header are rewritten; no sample is visited.
    for (KtStr& name : nodes.names) name = map.map(name);
    header.applyNameMap(map);
}

// ---------------------------------------------------------------------------
// Writing

void KaAMCMotion::write(std::ostream& out, KtStatus* status) const {
    if (!status) status = &KtGlobalStatus;
    KtStatusMark headerMark(status);
    header.write(out, status);
    if (headerMark.errorSince()) return;
    for (int i = 0; i < samples.count(); ++i) {
        KtStatusMark mark(status);
        // A sample may report to the global status even when the caller passed another one, so
        // both are watched.
        KtStatusMark globalMark;
        samples[i].write(out, header, status);
        if (mark.errorSince() || globalMark.errorSince()) {
            KtAddError(kCannotWriteSample);
            return;
        }
        // The count is compared after the sample's text has gone out, so an error leaves partial
        // text in the stream. save can afford this because it writes to a replacement file.
        if (i > 0 && samples[i].groups.count() != samples[0].groups.count()) {
            KtAddError(status, kNodeCountDiffers, samples[i].number);
            return;
        }
    }
}

// True means that a bad value was found, not that the check passed; the search stops at the first
// such sample.
bool KaAMCMotion::checkValues(KtStatus* status) const {
    for (int i = 0; i < samples.count(); ++i)
        if (samples[i].checkValues(header, status)) return true;
    return false;
}

bool KaAMCMotion::save(const char* path, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    if (!KtCheckWritable(path, status)) return false;
    // The values are checked before any file is begun, and the mark also catches errors that the
    // check reports only to the global status.
    KtStatusMark globalMark;
    if (checkValues(status) || globalMark.errorSince()) {
        if (KtFileExists(path))
            KtAddError(status, kInvalidOverExisting, path);
        else
            KtAddError(status, kInvalidValues);
        return false;
    }

    // The new text goes to a file beside the old one that takes its place
    // only once it is complete, so a failed write (a full disk, a failing
    // compressor) leaves an existing file as it was and no partial file.
    KtFileReplacement replacement;
    if (!replacement.begin(path, status)) {
        KtAddError(status, kCannotCreate, path);
        return false;
    }
    KtStatus local;
    bool written = WriteFile(*this, replacement.writePath().c_str(), &local);
    // The messages are handed on before the result is tested, so the caller sees them after a
    // failed write too.
    replacement.takeMessages(local, status);
    if (!written) return false;
    if (!replacement.commit(status)) {
        KtAddError(status, kCannotWrite, path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

const char* const kNoChannels =
    "The amc specifies a root/node named \"%s\" that doesn't have channels in the REFERENCE-ASF.";
const char* const kMoreChannels =
    "The ASF-REFERENCE specifies more channels for \"%s\" than exist in the amc for sample %d.";
const char* const kFewerChannels =
    "The ASF-REFERENCE specifies fewer channels for \"%s\" than exist in the amc for sample %d.";
const char* const kOrderDiffers =
    "The ASF-REFERENCE channel order for \"%s\" does not match sample %d of the amc.";
const char* const kWarnNoChannels =
    "The following bones are specified in the amc but don't have channels in the reference ASF: ";
const char* const kWarnMore =
    "The reference ASF specifies more channels for the following bones than exist in the AMC: ";
const char* const kWarnFewer =
    "The reference ASF specifies fewer channels for the following bones than exist in the AMC: ";
const char* const kWarnOrder =
    "The reference ASF channel order for the following bones do not match the AMC: ";

void WarnList(const char* heading, const std::set<KtStr>& names) {
    if (names.empty()) return;
    KtAddWarning(KtStr(heading) + KaJoinNames(names));
}

const char* const kCannotReadHeader = "Unable to read AMC header.";
const char* const kCannotReadSample = "Unable to read sample.";
const char* const kCannotSkipSample = "Unable to skip sample.";
const char* const kDuplicateSample = "Sample %d specified more than once.";
const char* const kAdjusted =
    "Timecode sample values were adjusted to conform to their specification's frame rates.";
const char* const kWrongDropFrame = "Incorrect drop frame indicator in timecode value.";
const char* const kModifiedSpecs = "Improper timecode values were modified for the following timecode specs:";
const char* const kCannotOpen = "Unable to open \"%s\".";
const char* const kCannotRead = "Unable to read \"%s\".";
const char* const kCannotOpenQuoted = "Unable to open '%s'.";
const char* const kCannotReadQuoted = "Unable to read '%s'.";

// The sample numbers read so far. Takes list them in ascending order, so a
// number above every earlier one is new without a lookup; only the others
// are searched.
class SeenNumbers {
public:
    // False when the number was seen before.
    bool insert(int number) {
        if (m_ascending.empty() || number > m_ascending.back()) {
            m_ascending.push_back(number);
            return true;
        }
        if (std::binary_search(m_ascending.begin(), m_ascending.end(), number)) return false;
        return m_others.insert(number).second;
    }

private:
    std::vector<int> m_ascending;
    std::set<int> m_others;
};

bool SortedByNumber(const KtDArray<KaAMCSample>& samples) {
    for (int i = 1; i < samples.count(); ++i)
        if (samples[i - 1].number > samples[i].number) return false;
    return true;
}

}  // namespace

void KaAMCMotion::read(std::istream& in, const KtStr* baseDir, float thinning) {
    read(in, baseDir, 0, thinning);
}

void KaAMCMotion::read(std::istream& in, const KtStr* baseDir, int maxSamples, float thinning) {
    {
        // The header is read into a temporary, so a failure here leaves the motion as it was. A
        // failure among the samples, by contrast, empties it.
        KaAMCHeader fresh;
        if (!KaReadAMCHeader(in, &fresh, baseDir, false)) {
            KtAddError(kCannotReadHeader);
            return;
        }
        header = fresh;
    }
    // Samples left from an earlier read would be bound to a table this read
    // rebuilds.
    nodes.clear();
    samples.setSize(0);
    float keep = 1.0f - thinning;
    // The number that readSample or skip returns in next is handed to the following call as
    // pending, so each call continues where the last one stopped. INT_MIN stands for no earlier
    // call. kept counts the samples stored, consumed those taken from the stream.
    int kept = 0, consumed = 0, pending = INT_MIN;
    SeenNumbers seen;
    bool adjusted = false;
    bool failed = false;
    // Every error of the samples stops the read at once, so one mark
    // serves the whole loop.
    KtStatusMark samplesMark;
    for (;;) {
        // The array grows 250 samples at a time and is cut back to kept after the loop, which also
        // drops the slot of a read that found nothing.
        if (kept >= samples.count()) samples.setSize(kept + 250);
        int next = 0;
        // Only the first sample read defines the node table: a later sample
        // never binds names its groups cannot hold, even after an empty
        // first sample.
        bool found = samples[kept].readSample(in, header, nodes, adjusted, pending, &next, kept == 0);
        if (samplesMark.errorSince()) {
            KtAddError(kCannotReadSample);
            failed = true;
            break;
        }
        if (!found) break;
        // Bound while its lines are fresh in the cache: a pass over all
        // the groups of a large take afterwards costs a second read of them.
        // The table no longer changes once the first sample stands.
        samples[kept].bindNames(&nodes);
        // Only stored samples are compared; the numbers that thinning passes over are not entered
        // here.
        if (!seen.insert(samples[kept].number)) {
            KtAddError(kDuplicateSample, samples[kept].number);
            failed = true;
            break;
        }
        pending = next;
        // A maxSamples of 0 means no limit. The current sample is complete at this point, so it is
        // counted before the loop ends.
        if (in.eof() || (maxSamples != 0 && maxSamples == kept + 1)) {
            ++kept;
            break;
        }
        // Polled on every twentieth sample. A cancelled read takes the same path as a failed one
        // and leaves the motion empty, but no message is added here.
        if ((kept + 1) % 20 == 0 && KtCheckCanceled()) {
            failed = true;
            break;
        }
        ++kept;
        ++consumed;
        bool ended = false;
        // Skips until the stored samples are no more than the wanted share. With thinning 0.5,
        // keep is 0.5: after one stored sample 0.5 < 1, so one is skipped, then 1.0 < 1 fails and
        // the next is read. With thinning 0 nothing is skipped; with 1 the rest of the stream is,
        // since the left side stays 0.
        while (float(consumed) * keep < float(kept)) {
            KaAMCSample::skip(in, pending, &next);
            if (samplesMark.errorSince()) {
                KtAddError(kCannotSkipSample);
                failed = true;
                break;
            }
            pending = next;
            ++consumed;
            if (in.eof()) {
                ended = true;
                break;
            }
        }
        if (failed || ended) break;
    }
    if (failed) {
        clear();
        return;
    }
    samples.setSize(kept);
    // Lookups search by number, so the samples are kept in ascending order
    // whatever order the file lists them in.
    if (!SortedByNumber(samples)) samples.sort(KaCompareAMCSampleNumbers, 0, 0, samples.count() - 1);

    if (adjusted) KtAddWarning(kAdjusted);
    if (header.dataFormat == KaAMCHeader::FullySpecifiedByChannel) {
        KtStatusMark channelsMark;
        // An embedded reference skeleton is binding, so a mismatch is an error. A skeleton that is
        // only named gives warnings and leaves the motion usable.
        if (header.referenceASF)
            checkASFReferenceChannels(*header.referenceASF, false);
        else if (header.asf)
            checkASFReferenceChannels(*header.asf, true);
        // A channel list that contradicts the reference fails the read,
        // whatever warnings would follow.
        if (channelsMark.errorSince()) {
            clear();
            return;
        }
    }
    std::set<KtStr> changed;
    if (conformDropFrameFlags(changed)) {
        KtAddWarning(kWrongDropFrame);
        KtStr text(kModifiedSpecs);
        for (const KtStr& name : changed) text += KtStr(" ") + name;
        KtAddWarning(text);
    }
}

void KaAMCMotion::readFile(const char* path, float thinning) {
    KtCompIFStream in;
    KtStatusMark opening;
    in.open(path, &KtGlobalStatus);
    // The error from opening is already in the status, so no second message is added. The test
    // below covers a stream that is unusable without having reported anything.
    if (opening.errorSince()) return;
    if (!in.good()) {
        KtAddError(kCannotOpen, path);
        return;
    }
    KtStr base = KaAMCBaseDirectory(path);
    KtStatusMark reading;
    read(in, base.isNull() ? nullptr : &base, 0, thinning);
    bool failed = reading.errorSince();
    // A decompressor that failed leaves a short stream: the motion read from
    // it is not the file's. After the read's own error only the file is
    // closed.
    if (failed) {
        in.close();
    } else if (!in.finish()) {
        clear();
        failed = true;
    }
    if (failed) KtAddError(kCannotRead, path);
}

void KaAMCMotion::readHeaderAndFirstSample(std::istream& in, const KtStr* baseDir) {
    read(in, baseDir, 1, 0.0f);
    // The maximum count makes ignore run to the end of the stream, so nothing after the first
    // sample is left for the caller to read.
    in.ignore(std::numeric_limits<std::streamsize>::max());
}

void KaAMCMotion::readFileHeaderAndFirstSample(const char* path) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.good()) {
        KtAddError(kCannotOpenQuoted, path);
        return;
    }
    KtStr base = KaAMCBaseDirectory(path);
    KtStatusMark reading;
    read(in, base.isNull() ? nullptr : &base, 1, 0.0f);
    bool failed = reading.errorSince();
    // finish() stands first so that it is called after a failed read too; its result matters only
    // if the read itself succeeded.
    if (!in.finish() && !failed) {
        clear();
        failed = true;
    }
    if (failed) KtAddError(kCannotReadQuoted, path);
}

// Gives each value the drop-frame flag of its spec and collects the names of the specs affected.
// The result is judged by the set alone, so the set must be empty when passed in.
bool KaAMCMotion::conformDropFrameFlags(std::set<KtStr>& changedSpecs) {
    for (int s = 0; s < samples.count(); ++s) {
        size_t i = 0;
        for (KtDLListNode* n = samples[s].timecodes.head(); n && i < header.timecodeSpecs.size();
             n = n->next) {
            if (n->deleted) continue;
            // i advances before the skip below, so that a spec with an unknown rate or flag still
            // uses up its own value and the later pairs stay aligned.
            const KaAMCTimecodeSpec& spec = header.timecodeSpecs[i++];
            if (spec.rateUnknown || spec.dropFrameUnknown) continue;
            KaAMCTimecodeValue* v = static_cast<KaAMCTimecodeValue*>(n->item);
            if (v->dropFrame != spec.dropFrame) {
                v->dropFrame = spec.dropFrame;
                changedSpecs.insert(spec.name);
            }
        }
    }
    return !changedSpecs.empty();
}

// Compares each sample's groups with the channel lists of the skeleton's roots and bones. In error
// mode the first mismatch ends the check; in warning mode the names gather in sets, so a bone that
// differs in a thousand samples is still listed once.
void KaAMCMotion::checkASFReferenceChannels(const KaASFSkeleton& skeleton, bool warnOnly) {
    std::map<KtStr, KtDArray<KtStr>> table;
    for (int i = 0; i < skeleton.roots.count(); ++i) KaAddASFNodeChannels(table, *skeleton.roots[i]);
    for (int i = 0; i < skeleton.bones.count(); ++i) KaAddASFNodeChannels(table, *skeleton.bones[i]);
    std::set<KtStr> unknown, more, fewer, order;
    for (int s = 0; s < samples.count(); ++s) {
        const KaAMCSample& sample = samples[s];
        for (int g = 0; g < sample.groups.count(); ++g) {
            const KaAMCDOFGroup& group = sample.groups[g];
            KtStr name = group.nodeName ? *group.nodeName : KtStr("");
            auto it = table.find(name);
            if (it == table.end()) {
                if (!warnOnly) {
                    KtAddError(kNoChannels, name.c_str());
                    return;
                }
                unknown.insert(name);
                continue;
            }
            const KtDArray<KtStr>& channels = it->second;
            int n = group.values.count();
            if (n != channels.count()) {
                // "More" is seen from the skeleton's side: four channels there against three
                // values in the sample puts the name in more, five values in fewer.
                bool isMore = n < channels.count();
                if (!warnOnly) {
                    KtAddError(isMore ? kMoreChannels : kFewerChannels, name.c_str(), sample.number);
                    return;
                }
                (isMore ? more : fewer).insert(name);
            }
            // In warning mode a differing count does not end the comparison, so only the part both
            // lists share is checked for order.
            int common = n < channels.count() ? n : channels.count();
            for (int v = 0; v < common; ++v) {
                if (group.values[v].channel == channels[v]) continue;
                if (!warnOnly) {
                    KtAddError(kOrderDiffers, name.c_str(), sample.number);
                    return;
                }
                order.insert(name);
                break;
            }
        }
    }
    if (!warnOnly) return;
    WarnList(kWarnNoChannels, unknown);
    WarnList(kWarnMore, more);
    WarnList(kWarnFewer, fewer);
    WarnList(kWarnOrder, order);
}

// ---------------------------------------------------------------------------
// Checks against the skeleton: units, :asf-scale entries, attribute types

void KaAMCMotion::validateAgainstASF(const KaASFSkeleton& skeleton) {
    // The units are set even if the scale check then fails; in that case the attribute values are
    // left unconverted. An embedded reference skeleton decides their types in preference to the
    // one passed in.
    header.setEffectiveUnits(skeleton);
    if (!KaCheckAMCScaleEntries(header, skeleton, nullptr)) return;
    convertAttributeValues(header.referenceASF ? *header.referenceASF : skeleton);
}

void KaAMCMotion::convertAttributeValues(const KaASFSkeleton& skeleton) {
    // One typing object serves all samples, and finish runs only after every sample succeeded. An
    // early return leaves the samples before the failing one already typed.
    KaAMCAttributeTyping typing(header, nodes, skeleton);
    // Sample by sample: a take is large, and each sample's lines lie
    // together in memory.
    for (int s = 0; s < samples.count(); ++s)
        if (!typing.typeSample(samples[s], nullptr)) return;
    typing.finish(nullptr);
}
