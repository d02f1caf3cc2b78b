// skeleton/KaAMCMotion.h
//
// An AMC motion: its header, the node table, and the samples, kept in
// ascending sample-number order once read. Reading (header, then samples,
// optionally thinned or stopped after the first), writing and saving, the
// non-finite checks, sample lookups by number, removal with renumbering,
// name maps and timecode fractions.
//
// Errors go to KtGlobalStatus (writers to the status they are given, null
// standing for it). A failed header read leaves the motion unchanged; a
// failure among the samples clears it; either way the status holds the
// cause under the reader's summary ("Unable to read AMC header.", "Unable
// to read sample."). A read judges by the errors it added itself, never by
// one already in the status when it was called. A save refuses non-finite numbers before touching any
// file, and replaces an existing file only once the new one is complete.
// An invalid search direction given to nearestSampleNumber is a programming
// error: it prints "Invalid search direction.\n" and aborts.
#pragma once

#include <climits>
#include <iosfwd>
#include <set>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCSample.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaASFSkeleton;
class KtNameMap;
class KtStatus;

class KaAMCMotion {
public:
    KaAMCMotion();
    KaAMCMotion(const KaAMCMotion& other);
    KaAMCMotion& operator=(const KaAMCMotion& other);
    ~KaAMCMotion();

    // Header reset, table emptied, no samples.
    void clear();

    // Reads header and samples into this motion, which must be empty.
    // maxSamples 0 reads all; thinning is the fraction of samples dropped.
    void read(std::istream& in, const KtStr* baseDir, int maxSamples, float thinning);
    void read(std::istream& in, const KtStr* baseDir, float thinning);
    // "Unable to open \"%s\"." / "Unable to read \"%s\".".
    void readFile(const char* path, float thinning);
    // The header and the first sample; the rest of the stream is drained.
    void readHeaderAndFirstSample(std::istream& in, const KtStr* baseDir);
    // "Unable to open '%s'." / "Unable to read '%s'.".
    void readFileHeaderAndFirstSample(const char* path);
    // Gives every timecode value the drop-frame flag of its specification
    // when the specification knows rate and drop frame; the names of the
    // specifications changed go into changedSpecs. True when any did.
    bool conformDropFrameFlags(std::set<KtStr>& changedSpecs);
    // The channel lists of a by-channel motion against the skeleton's nodes:
    // errors, or with warnOnly warnings that name the nodes.
    void checkASFReferenceChannels(const KaASFSkeleton& skeleton, bool warnOnly);

    // The checks against the skeleton:
    // settles the effective units, checks the :asf-scale entries, then
    // types the attribute values as the reference skeleton (else the given
    // one) declares them. Errors and warnings go to KtGlobalStatus.
    void validateAgainstASF(const KaASFSkeleton& skeleton);
    void convertAttributeValues(const KaASFSkeleton& skeleton);

    // Checks, writes to a new file and puts it in place; false on failure.
    bool save(const char* path, KtStatus* status);
    void write(std::ostream& out, KtStatus* status) const;
    // True when some value is NaN or infinite (reported).
    bool checkValues(KtStatus* status) const;

    // Samples by number (binary search over ascending numbers).
    int findSampleIndex(int number) const;
    KaAMCSample* findSample(int number);
    int previousSampleNumber(int number, int n) const;
    int nextSampleNumber(int number, int n) const;
    // direction 0 prefers the higher number on a tie, 1 the lower.
    int nearestSampleNumber(int number, int direction) const;
    // A new sample with one empty group per node, added at the end.
    KaAMCSample* appendSample(int number);
    // Removes the samples of the ascending numbers; with renumber closes the
    // gaps. Returns the count of listed numbers walked past.
    int removeSamples(const KtArray<int>& numbers, bool renumber);
    int keepSampleRange(int a, int b, bool renumber);
    void setSamples(const KtDArray<KaAMCSample>& samples);
    void setNames(const KtArray<KtStr>& names);
    void clearTimecodeFraction(const KtStr& specName);
    void keepTimecodeFractions(const KtArray<KtStr>& specNames);
    void specsWithFractions(KtDArray<KtStr>& out) const;
    void applyNameMap(const KtNameMap& map);

    // First, so that a motion serves wherever a header is expected.
    KaAMCHeader header;
    KaAMCNodeNames nodes;
    KtDArray<KaAMCSample> samples;

private:
    // Rebinds every sample to this motion's table.
    void bindSamples();
    // Drops the samples marked gone, keeping the others in order.
    void compact(const std::vector<bool>& gone, int removed);
};
