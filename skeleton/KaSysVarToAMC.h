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
#pragma once

#include <iosfwd>

#include "bodymap/KaMapping.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/timecode/KtTimecodeStream.h"

class KtStatus;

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
