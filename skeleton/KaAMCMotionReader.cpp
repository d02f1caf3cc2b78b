// Reading a whole AMC motion: the header, then the samples (thinned or
// limited on request), kept in ascending sample-number order, checked and
// repaired where their timecodes contradict their specifications.
#include <algorithm>
#include <climits>
#include <istream>
#include <set>
#include <vector>

#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"

namespace {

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

// Reads and drops whatever is left, so that a decompressor feeding the
// stream can finish.
void Drain(std::istream& in) {
    char piece[1024];
    while (in.read(piece, sizeof piece).gcount() == std::streamsize(sizeof piece)) {}
}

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
    int kept = 0, consumed = 0, pending = INT_MIN;
    SeenNumbers seen;
    bool adjusted = false;
    bool failed = false;
    for (;;) {
        if (kept >= samples.count()) samples.setSize(kept + 250);
        int next = 0;
        // Only the first sample read defines the node table: a later sample
        // never binds names its groups cannot hold, even after an empty
        // first sample.
        bool found = samples[kept].readSample(in, header, nodes, adjusted, pending, &next, kept == 0);
        if (KtIsError()) {
            KtAddError(kCannotReadSample);
            failed = true;
            break;
        }
        if (!found) break;
        if (!seen.insert(samples[kept].number)) {
            KtAddError(kDuplicateSample, samples[kept].number);
            failed = true;
            break;
        }
        pending = next;
        if (in.eof() || (maxSamples != 0 && maxSamples == kept + 1)) {
            ++kept;
            break;
        }
        if ((kept + 1) % 20 == 0 && KtCheckCanceled()) {
            failed = true;
            break;
        }
        ++kept;
        ++consumed;
        bool ended = false;
        while (float(consumed) * keep < float(kept)) {
            KaAMCSample::skip(in, pending, &next);
            if (KtIsError()) {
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
    bindSamples();

    if (adjusted) KtAddWarning(kAdjusted);
    if (header.dataFormat == KaAMCHeader::FullySpecifiedByChannel) {
        if (header.referenceASF)
            checkASFReferenceChannels(*header.referenceASF, false);
        else if (header.asf)
            checkASFReferenceChannels(*header.asf, true);
        // A channel list that contradicts the reference fails the read,
        // whatever warnings would follow.
        if (KtIsError()) {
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
    const KtMessage* before = KtGlobalStatus.newest();
    in.open(path, &KtGlobalStatus);
    if (KtGlobalStatus.newest() != before && KtIsError()) return;
    if (!in.good()) {
        KtAddError(kCannotOpen, path);
        return;
    }
    KtStr base = KaAMCBaseDirectory(KtStr(path));
    read(in, base.isNull() ? nullptr : &base, 0, thinning);
    bool failed = KtIsError();
    if (!failed && in.isCompressed()) Drain(in);
    // A decompressor that failed leaves a short stream: the motion read from
    // it is not the file's.
    if (!in.close() && !failed) {
        clear();
        failed = true;
    }
    if (failed) KtAddError(kCannotRead, path);
}

void KaAMCMotion::readHeaderAndFirstSample(std::istream& in, const KtStr* baseDir) {
    read(in, baseDir, 1, 0.0f);
    Drain(in);
}

void KaAMCMotion::readFileHeaderAndFirstSample(const char* path) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.good()) {
        KtAddError(kCannotOpenQuoted, path);
        return;
    }
    KtStr base = KaAMCBaseDirectory(KtStr(path));
    readHeaderAndFirstSample(in, base.isNull() ? nullptr : &base);
    bool failed = KtIsError();
    if (!in.close() && !failed) {
        clear();
        failed = true;
    }
    if (failed) KtAddError(kCannotReadQuoted, path);
}

bool KaAMCMotion::conformDropFrameFlags(std::set<KtStr>& changedSpecs) {
    for (int s = 0; s < samples.count(); ++s) {
        size_t i = 0;
        for (KtDLListNode* n = samples[s].timecodes.head(); n && i < header.timecodeSpecs.size();
             n = n->next) {
            if (n->deleted) continue;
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
