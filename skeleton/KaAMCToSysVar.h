// skeleton/KaAMCToSysVar.h
//
// An AMC motion turned into the system-variable motion every operation of
// the tool works on. The skeleton's body maps number the variables (one
// per translation, rotation and scale dof and per numeric attribute); each
// sample becomes one frame of values converted to inches, radians and
// scale minus one. Attribute values without a variable and the timecodes
// of tracks other than "master" become internal frame tags ("$$a_" + name,
// "$$tc_" + track); the sample's own tags are copied as they are.
//
// Everything reports to KtGlobalStatus; a conversion has failed when it
// added an error (an error already in the status does not count). A
// conversion that stops keeps the frames made so far in the motion. A
// skeleton whose dofs stand for named dof groups is refused before any
// frame is made: its nodes share variables, so values could not be carried
// back into the node lines they came from. So is a take with a sample
// numbered above KaMaxFrameNumber ("Invalid frame id %d.", the
// system-variable readers' own limit and message): its motion would hold
// that many frames.
#pragma once

#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/timecode/KtTimecodeStream.h"

void KaAMCToSysVarMotion(KaMotion& motion, const KaASFSkeleton* skeleton, KaAMCMotion& amc,
                         bool withAttributes);
void KaBuildSysVarMotionFromAMC(KaMotion& motion, const KaASFSkeleton& skeleton,
                                const KaASFSkeleton* reference, KaAMCMotion& amc, bool withAttributes);
// Reads the file and converts it; on success copies the header and the
// timecode tracks out where the pointers are given.
void KaLoadAMCAsSysVarMotion(KaMotion& motion, const char* path, const KaASFSkeleton* skeleton,
                             KaAMCHeader* headerOut, KtDArray<KtTimecodeStream>* tracksOut, float thinning);
