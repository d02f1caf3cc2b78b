// skeleton/KaAMCSamplePass.h
//
// The checks and edits of an AMC motion against its skeleton that go
// sample by sample: the :asf-scale entries of the header, the typing of
// attribute values (and the refusal of a dof value that is no number), and
// the clearing of timecode fractions a track no longer keeps. A motion
// held whole runs them over all its samples; a motion written as it is
// made runs them on each sample before it is written, so that both give
// the same samples and the same messages. Used only inside skeleton/.
//
// Also the opening and closing of the file an AMC motion is written to,
// which both forms share.
//
// Messages go to the status given (null: KtGlobalStatus), in the words and
// order of the whole-motion checks: the typing reports its warnings only
// from finish(), after the last sample, and stops at its first error.
#pragma once

#include <set>
#include <vector>

#include "skeleton/KaAMCChannelLayout.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaAMCHeader;
class KaAMCSample;
class KaASFNode;
class KaASFSkeleton;
struct KaAMCNodeNames;
class KtCompOFStream;
class KtStatus;

// The :asf-scale entries against the skeleton; false after the first
// error.
bool KaCheckAMCScaleEntries(const KaAMCHeader& header, const KaASFSkeleton& skeleton, KtStatus* status);

// Gives the attribute values of each sample the type the skeleton declares
// for them, and refuses a dof value that is no number.
class KaAMCAttributeTyping {
public:
    // Finds once per skeleton node its line in the node table and what
    // its attributes expect. A 1.x header over a skeleton without version
    // is a programming error.
    KaAMCAttributeTyping(const KaAMCHeader& header, const KaAMCNodeNames& nodes,
                         const KaASFSkeleton& skeleton);
    // Types the sample's values; false after "Invalid value of %s for %s
    // dof.", after which the typing is over (finish reports nothing).
    bool typeSample(KaAMCSample& sample, KtStatus* status);
    // The warnings for the values that had to be converted, one per target
    // type, then "Converted amc attr values to expected types.".
    void finish(KtStatus* status);

private:
    // What each node with channels needs, found once.
    struct NodeWork {
        const KaASFNode* node;
        int index;  // of its name in the node table
        int dofs;
        int attributes;
        std::vector<int> expected;
        KtStr amcName;
        // By channel: where the values of the last line resolved stand.
        KaAMCChannelLayout layout;
        std::vector<int> positions;
    };
    bool m_byChannel = false;
    bool m_failed = false;
    std::vector<NodeWork> m_work;
    std::set<KtStr> m_reported[6];
};

// Per timecode specification of the header, whether its values lose their
// fractions: those of a name not in `kept` (a name stands for its first
// specification). Empty when none does.
std::vector<bool> KaAMCFractionsToClear(const KaAMCHeader& header, const KtArray<KtStr>& kept);
// Clears the fractions of the sample's timecodes that `clear` marks.
void KaClearAMCTimecodeFractions(KaAMCSample& sample, const std::vector<bool>& clear);

// Opens the file to write; false after "Unable to create \"%s\".".
bool KaOpenAMCFile(KtCompOFStream& out, const char* path, KtStatus* status);
// Flushes (when `ok`, that is nothing failed while writing) and closes the
// file; a failure adds the system's reason. False, after "Unable to write
// \"%s\".", unless all of it went well.
bool KaCloseAMCFile(KtCompOFStream& out, const char* path, bool ok, KtStatus* status);
