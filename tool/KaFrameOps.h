// tool/KaFrameOps.h
//
// The kinetool operations that select, erase, renumber, shift, append,
// check, report and smooth the frames of one loaded motion. Each works on the
// motion in place or writes its report to `out`.
//
// Failure: an operation that cannot be done prints its message to `err` and
// returns false, leaving the motion as it was; the driver then ends the run
// with exit status 1 and writes nothing. Operations never give a frame a
// number outside KaMinFrameNumber to KaMaxFrameNumber (which no reader
// accepts): such a request fails with "Frame numbers would run from <a> to
// <b>, outside 1 to 10000000.\n".
#pragma once

#include <iosfwd>

#include "tool/KaFrameRanges.h"
#include "toolkit/core/KtArray.h"

class KaMotion;

// selectframes: keeps the frames of the first range (when there is one) and
// closes the gaps the erased frames leave.
void SelectFrames(KaMotion& motion, const KtArray<FrameRange>& ranges);
// eraseframes / eraseotherframes: the ranges are validated against the
// motion first; frame numbers stay as they are.
bool EraseFrames(KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err);
bool EraseOtherFrames(KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& err);
// deleteoddframes / deleteevenframes, closing the gaps.
void DeleteOddFrames(KaMotion& motion);
void DeleteEvenFrames(KaMotion& motion);
// packstart: the first frame becomes frame 1, the spacing stays.
void PackStart(KaMotion& motion);
// pack: the frames become 1, 2, 3, ... in order.
void Pack(KaMotion& motion);
// setfirstframe: the first frame becomes `first`, the spacing stays.
bool SetFirstFrame(KaMotion& motion, int first, std::ostream& err);

// combine: loads the system-variable file `secondPath` (its messages are
// reported to `err`) and appends its frames after the motion's last frame.
bool CombineMotions(KaMotion& motion, const char* secondPath, std::ostream& err);
// The append step of combine: takes over second's frames (second is left
// without frames), after checking that both have the same number of system
// variables ("The first motion has <n> system variables, but the second
// motion has <m>.\n") and that the new numbers stay in range.
bool AppendMotionFrames(KaMotion& motion, KaMotion& second, std::ostream& err);

// checkframes: "Missing Frames: ..." and "Extra Frames: ..." lines on `out`
// (each only when it has ranges); the ranges are not validated.
void CheckFrames(const KaMotion& motion, const KtArray<FrameRange>& ranges, std::ostream& out);

// firstframe, framerange and timecoderange reports. A motion without frames
// gives "Motion has no frames.\n"; timecoderange also needs the master
// timecode on the first and the last frame ("Timecode missing on first
// frame.\n", "Timecode missing on last frame.\n").
bool PrintFirstFrame(const KaMotion& motion, std::ostream& out, std::ostream& err);
bool PrintFrameRange(const KaMotion& motion, std::ostream& out, std::ostream& err);
bool PrintTimecodeRange(const KaMotion& motion, std::ostream& out, std::ostream& err);

// smoothvars: every system variable smoothed over the frames with
// KtSmoothCurve (window 5, both penalty amounts smoothness * 0.2828427); one
// "." per variable on `err`. A motion without frames keeps its (absent)
// values. Linear in the number of frames.
bool SmoothVars(KaMotion& motion, float smoothness, std::ostream& err);
