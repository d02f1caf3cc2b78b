// skeleton/KaSysVarToAMC.h
//
// A system-variable motion written back into an AMC motion for its
// skeleton: the header of the AMC it came from, one sample per frame, one
// node line per skeleton node with channels, values converted back to the
// AMC's units, attribute values from their variables or their "$$a_" tags,
// timecodes from the frame and its "$$tc_" tags. The timecode tracks of the
// source AMC are collected first, and the output keeps those the frames
// still carry.
//
// Each node line lists its values in the order the positional reader takes
// them back from that very file: the embedded reference skeleton's dof
// order when the output carries one, else the skeleton's own dof list,
// scale dofs in their place; the attributes follow. A skeleton with named
// dof groups is refused. Errors go to the given status (null: the global
// one) and leave the output without samples; the caller saves only when
// the status holds no error.
//
// KaSysVarToAMCWriter makes the same output one sample at a time and
// writes each sample to a file as soon as it is made and checked, so that
// the whole output never stands in memory: a take holds millions of
// values. It keeps the messages of the whole conversion and of its save,
// each kind apart, so that its caller can report them in the order that
// converting first and saving after gives; it writes the file a save would
// write, but leaves putting it in place to its caller.
#pragma once

#include <iosfwd>
#include <memory>

#include "bodymap/KaMapping.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/timecode/KtTimecodeStream.h"

// Appends one track per timecode specification of the AMC, rates snapped
// to the standard ones (with a warning when that changed the rate).
void KaCollectAMCTimecodeTracks(KtDArray<KtTimecodeStream>& tracks, const KaAMCMotion& amc);
// Makes the AMC's timecode specifications those of the tracks the motion
// still carries.
void KaWriteAMCTimecodeTracks(KaAMCMotion& amc, const KtDArray<KtTimecodeStream>& tracks,
                              const KaMotion& motion);
void KaSysVarMotionToAMC(KaAMCMotion& out, const KaASFSkeleton* skeleton, const KaAMCMotion& source,
                         const KtDArray<KtTimecodeStream>& tracks, const KaMapping& mapping,
                         const KaMotion& motion, KtStatus* status);

class KaSysVarToAMCWriter {
public:
    KaSysVarToAMCWriter();
    ~KaSysVarToAMCWriter();
    KaSysVarToAMCWriter(const KaSysVarToAMCWriter&) = delete;
    KaSysVarToAMCWriter& operator=(const KaSysVarToAMCWriter&) = delete;

    // The output's header and node table as KaSysVarMotionToAMC makes
    // them, and what each node gives every sample; false after an error in
    // `status` (null: KtGlobalStatus). The arguments must outlive the
    // writer.
    bool begin(const KaASFSkeleton* skeleton, const KaAMCMotion& source,
               const KtDArray<KtTimecodeStream>& tracks, const KaMapping& mapping, const KaMotion& motion,
               KtStatus* status);
    // The output as begin made it: the header and the node table, no
    // samples.
    const KaAMCMotion& output() const { return m_output; }
    // Converts every frame and checks each sample against the skeleton, as
    // the whole conversion does. With a path, writes the header there and
    // then each sample once it is made, until an error comes or a sample
    // holds a number that is not finite. The conversion's messages go to
    // `status`, those of the checks against the skeleton (which the whole
    // conversion makes after its last sample) to `checks`, the file's wait
    // for finish. False when the conversion stopped (an error, a cancel):
    // there is nothing to save then.
    bool convert(const char* path, KtStatus* status, KtStatus* checks);
    // Ends the file as a save of the whole output would have written it:
    // a sample with a number that is not finite refuses the save with the
    // save's own messages; a failed write, flush or close is reported with
    // the system's reason. Messages to `status` (null: KtGlobalStatus, which
    // also gets those that a save gives it directly). True when the file
    // holds the whole output.
    bool finish(KtStatus* status);

private:
    struct Plan;
    std::unique_ptr<Plan> m_plan;
    KaAMCMotion m_output;
    // The one sample that every frame is made into in turn.
    KaAMCSample m_sample;
    KtStr m_path;
    KtCompOFStream m_stream;
    // The file's messages until finish.
    KtStatus m_fileStatus;
    bool m_opened = false;
    bool m_writeFailed = false;
    bool m_sampleFailed = false;
    bool m_checking = false;
    bool m_invalidFound = false;
};

// Axis slots name the six dofs: rx 0, ry 1, rz 2, tx 3, ty 4, tz 5.
// "rx" ... "tz" or "RX" ... "TZ"; null for another slot.
KtStr KaAxisSlotName(int slot, bool lowerCase);
// Slots 0-5 to dof codes 4, 5, 6, 1, 2, 3; -1 for another slot.
int KaAxisSlotToDofCode(int slot);
// Codes 2-6 to slots 4, 5, 0, 1, 2; every other code to 3 (tx).
int KaDofCodeToAxisSlot(int code);
// An axis slot in words, for messages.
struct KaAxisSlot {
    int slot;
};
// The upper-case name; an invalid slot sets the stream's badbit.
std::ostream& operator<<(std::ostream& out, KaAxisSlot slot);
