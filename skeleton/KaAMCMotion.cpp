// The AMC motion: construction and copies, sample lookups and edits, name
// maps and timecode fractions, and writing and saving.
#include "skeleton/KaAMCMotion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "toolkit/core/KtNameMap.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtFileCheck.h"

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
const char* const kCannotReplace = "Unable to replace \"%s\" by the new file: %s.";

// Whether an error was added on top of `before`.
bool AddedError(const KtStatus* status, const KtMessage* before) {
    return status->newest() != before && status->isError();
}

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

// Moves the messages of `from` onto `to` in their order, the temporary
// file's name read as the user's: the user never sees the stand-in's name.
void TakeMessages(KtStatus& from, KtStatus* to, const char* tempPath, const char* userPath) {
    std::vector<const KtMessage*> newestFirst;
    for (const KtMessage* m = from.newest(); m; m = m->older()) newestFirst.push_back(m);
    for (size_t i = newestFirst.size(); i-- > 0;) {
        KtStr text = newestFirst[i]->text();
        if (!text.isNull()) text.replaceAll(tempPath, userPath);
        if (newestFirst[i]->isWarning())
            to->addWarning(text);
        else
            to->addError(text);
    }
    from.clear();
}

// Writes the motion to `path` through a compressed-or-plain stream; false
// after an error in `status`.
bool WriteFile(const KaAMCMotion& motion, const char* path, KtStatus* status) {
    KtCompOFStream out;
    out.open(path, status);
    if (!out.is_open() || !out.good()) {
        KtAddError(status, kCannotCreate, path);
        return false;
    }
    const KtMessage* before = status->newest();
    errno = 0;
    motion.write(out, status);
    bool ok = !AddedError(status, before);
    if (ok) out.flush();
    if (ok && out.fail()) {
        if (errno != 0) KtAddSystemError(status, errno);
        ok = false;
    }
    before = status->newest();
    errno = 0;
    if (!out.close() && ok) {
        if (!AddedError(status, before) && errno != 0) KtAddSystemError(status, errno);
        ok = false;
    }
    if (!ok) KtAddError(status, kCannotWrite, path);
    return ok;
}

}  // namespace

KaAMCMotion::KaAMCMotion() = default;

KaAMCMotion::KaAMCMotion(const KaAMCMotion& other) { *this = other; }

KaAMCMotion& KaAMCMotion::operator=(const KaAMCMotion& other) {
    if (this == &other) return *this;
    clear();
    header = other.header;
    nodes = other.nodes;
    samples = other.samples;
    bindSamples();
    return *this;
}

KaAMCMotion::~KaAMCMotion() {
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
    int i = LowerBound(samples, number);
    return i < samples.count() && samples[i].number == number ? i : -1;
}

KaAMCSample* KaAMCMotion::findSample(int number) {
    int i = findSampleIndex(number);
    return i < 0 ? nullptr : &samples[i];
}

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
    if (first < samples.count() && samples[first].number == number) ++first;
    int i = first + n - 1;
    return i < samples.count() ? samples[i].number : -1;
}

int KaAMCMotion::nearestSampleNumber(int number, int direction) const {
    if (findSampleIndex(number) >= 0) return number;
    int p = previousSampleNumber(number, 1);
    int q = nextSampleNumber(number, 1);
    if (q == -1) return p;
    if (p == -1) return q;
    long long toPrevious = static_cast<long long>(number) - p;
    long long toNext = static_cast<long long>(q) - number;
    if (toNext < toPrevious) return q;
    if (toPrevious < toNext) return p;
    if (direction == 0) return q;
    if (direction == 1) return p;
    std::fputs("Invalid search direction.\n", stderr);
    std::abort();
}

KaAMCSample* KaAMCMotion::appendSample(int number) {
    samples.extend(1);
    KaAMCSample& s = samples[samples.count() - 1];
    s.number = number;
    s.setGroupCount(int(nodes.names.size()));
    s.bindNames(&nodes);
    return &s;
}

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
    if (j >= numbers.count() && renumber)
        for (; s < samples.count(); ++s) samples[s].number -= skipped;
    compact(gone, removed);
    return skipped;
}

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
    return int(std::min(below, last) + above);
}

void KaAMCMotion::setSamples(const KtDArray<KaAMCSample>& from) {
    samples = from;
    if (!nodes.names.empty()) bindSamples();
}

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
        if (v) v->fraction = -1.0f;
    }
}

void KaAMCMotion::keepTimecodeFractions(const KtArray<KtStr>& specNames) {
    std::vector<KtStr> clear;
    for (const KaAMCTimecodeSpec& spec : header.timecodeSpecs) {
        bool kept = false;
        for (int i = 0; i < specNames.count() && !kept; ++i) kept = specNames[i] == spec.name;
        if (!kept) clear.push_back(spec.name);
    }
    for (const KtStr& name : clear) clearTimecodeFraction(name);
}

void KaAMCMotion::specsWithFractions(KtDArray<KtStr>& out) const {
    out.setSize(0);
    for (size_t i = 0; i < header.timecodeSpecs.size(); ++i) {
        bool found = false;
        for (int s = 0; s < samples.count() && !found; ++s) {
            KaAMCTimecodeValue* v = TimecodeAt(const_cast<KaAMCSample&>(samples[s]), int(i));
            found = v && v->fraction > 0.0f;
        }
        if (found) out.append(header.timecodeSpecs[i].name);
    }
}

void KaAMCMotion::applyNameMap(const KtNameMap& map) {
    if (map.prefixFrom == map.prefixTo && map.suffixFrom == map.suffixTo) return;
    for (KtStr& name : nodes.names) name = map.map(name);
    header.applyNameMap(map);
}

// ---------------------------------------------------------------------------
// Writing

void KaAMCMotion::write(std::ostream& out, KtStatus* status) const {
    if (!status) status = &KtGlobalStatus;
    const KtMessage* before = status->newest();
    header.write(out, status);
    if (AddedError(status, before)) return;
    for (int i = 0; i < samples.count(); ++i) {
        before = status->newest();
        const KtMessage* globalBefore = KtGlobalStatus.newest();
        samples[i].write(out, header, status);
        if (AddedError(status, before) || AddedError(&KtGlobalStatus, globalBefore)) {
            KtAddError(kCannotWriteSample);
            return;
        }
        if (i > 0 && samples[i].groups.count() != samples[0].groups.count()) {
            KtAddError(status, kNodeCountDiffers, samples[i].number);
            return;
        }
    }
}

bool KaAMCMotion::checkValues(KtStatus* status) const {
    for (int i = 0; i < samples.count(); ++i)
        if (samples[i].checkValues(header, status)) return true;
    return false;
}

bool KaAMCMotion::save(const char* path, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    if (!KtCheckWritable(path, status)) return false;
    const KtMessage* globalBefore = KtGlobalStatus.newest();
    if (checkValues(status) || AddedError(&KtGlobalStatus, globalBefore)) {
        if (KtFileExists(path))
            KtAddError(status, kInvalidOverExisting, path);
        else
            KtAddError(status, kInvalidValues);
        return false;
    }

    // The new text goes to a file beside the old one that takes its place
    // only once it is complete, so a failed write (a full disk, a failing
    // compressor) leaves an existing file as it was and no partial file.
    // Through a symbolic link the file itself is replaced, not the link.
    KtStr target(path);
    struct stat original;
    bool exists = stat(path, &original) == 0;
    if (exists) {
        char* real = realpath(path, nullptr);
        if (real) {
            target = real;
            std::free(real);
        }
    }
    KtStr ext, suffix(""), stem(target);
    if (KtCompressedExtension(target.c_str(), &ext)) {
        suffix = KtStr(".") + ext;
        stem = target.substr(0, target.length() - suffix.length());
    }
    KtStr pattern = stem + ".ktXXXXXX" + suffix;
    std::vector<char> temp(pattern.c_str(), pattern.c_str() + pattern.length() + 1);
    int fd = mkstemps(temp.data(), suffix.length());
    // A folder where no new file can be made is written in place.
    if (fd < 0) return WriteFile(*this, path, status);
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (original.st_mode & 07777) : (0666 & ~mask));
    close(fd);

    KtStatus local;
    bool ok = WriteFile(*this, temp.data(), &local);
    TakeMessages(local, status, temp.data(), path);
    if (!ok) {
        unlink(temp.data());
        return false;
    }
    if (rename(temp.data(), target.c_str()) != 0) {
        KtStr reason = KtErrorNumberText(errno);
        unlink(temp.data());
        KtAddError(status, kCannotReplace, path, reason.c_str());
        KtAddError(status, kCannotWrite, path);
        return false;
    }
    return true;
}
