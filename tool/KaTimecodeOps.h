// tool/KaTimecodeOps.h
//
// Timecode operations on a loaded motion: stripe a straight run of master
// timecode over the frames (from a given start, or fitted to the timecode
// the frames already carry), move it by frames, shift it to later frames,
// copy it from a second motion or from a raw camera-data file, and report
// the frames that a timecode range covers. The Run* functions are the
// kinetool operation bodies; they take the values the command line already
// validated.
//
// Failure: the operation bodies never exit. One that cannot be done prints
// its messages to `err` (the message status through KtReportStatus, plain
// lines directly) and returns false with the motion left exactly as it was;
// the driver then ends the run with exit status 1 and writes nothing.
// KaRestripeTimecode reports to the status it is given instead.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtStr.h"

class KaFrame;
class KaMotion;
class KhRDData;
class KtStatus;

// Whether the frame carries master timecode.
bool HasMasterTimecode(const KaFrame& frame);

// "Motion does not contain timecode range <start>-<end>\n".
void PrintMissingTimecodeRange(std::ostream& out, unsigned start, unsigned end);
// "<first>-<last>\n" on `out` and 0 when the range is covered; otherwise the
// missing-range line on `err` (standard error when null) and 1.
int PrintTimecodeFrameRange(std::ostream& out, const unsigned& start, const unsigned& end,
                            const KaMotion& motion, std::ostream* err);

// Stripes master timecode over every frame: frame k motion frames after the
// first gets start + floor(k * timecodeRate / motionRate) timecode frames,
// counted at the integer rate nearest timecodeRate (30 when no rate and no
// start is given). startTimecode null starts at 00:00:00:00; "auto" fits the
// start to the existing timecode (KaRestripeTimecode). checkClose >= 0
// demands that every frame already carries timecode within that many
// timecode frames of its new value. motionRate 0 means timecodeRate. Sets
// the header tag "TIMECODE_RATE". Refuses an integer rate outside 1 to 157
// ("Invalid timecode rate\n"), which a packed timecode cannot hold, and,
// before that, a rate that is not finite or a motion rate so small that the
// frames' timecode offsets would not fit an int ("Invalid value specified
// for -timecode_fps\n" or "... -motion_fps\n"). A frame whose timecode
// would fall outside the day fails the stripe before any frame changes:
// "Frame <n>: <offset> timecode frame(s) after the start <tc> leaves the day
// (00:00:00:00 to 23:59:59:<rate - 1> at <rate> frames per second).\n".
bool StripeTimecode(KaMotion& motion, const KtStr& startTimecode, int checkClose, float timecodeRate,
                    float motionRate, std::ostream& err);

// Fits the straight timecode line through frame 1 that agrees with the most
// frames' master timecode and puts it on every frame, then spreads the
// sub-frame fractions. motionRate 0 takes the "FRAME_RATE" header tag. Errors
// (on `status`, null for KtGlobalStatus): "Unable to determine the frame rate
// of the motion.", "At least one frame of the motion must have timecode.",
// and with checkClose >= 0 "Frame %d must already have timecode." and
// "Restripe timecode failed closeness requirement of %d timecode frame(s)."
// False on an error; no frame has changed then.
bool KaRestripeTimecode(KaMotion& motion, int checkClose, KtStatus* status, float timecodeRate,
                        float motionRate);

// The packed timecode moved by `frames` frames counted at `fps` (non-drop);
// the result carries the rate fps. A negative result counts back from the
// end of the day.
unsigned AddTimecodeFrames(unsigned packed, int frames, int fps);

// Moves every master timecode, and every "SRCTC" frame tag that holds a
// timecode, by `frames` frames. Each counts at the rate the motion states
// for it: its own rate when it carries one, else the motion's
// "TIMECODE_RATE"; a motion that states neither counts at 1 + the largest
// frames field of its master timecodes (at least 24 frames per second).
void AdjustTimecode(KaMotion& motion, int frames);

// Moves the master timecode of frame i to frame i + n; a frame whose frame
// i - n has no master timecode (or does not exist) loses its own.
void ShiftTimecode(KaMotion& motion, int n);

// Each frame of `motion` whose number a frame of `source` also has takes
// that frame's master timecode, or loses its own when that frame has none.
// Other frames keep theirs. Fractions are not touched.
void TransferTimecode(KaMotion& motion, const KaMotion& source);
// The same with the present frames of raw camera data, matched by id.
void TransferRawTimecode(KaMotion& motion, const KhRDData& raw);

// ---------------------------------------------------------------------------
// kinetool operation bodies.

// timecodeframerange: the two texts parse as timecodes ("Invalid start
// timecode.\n", "Invalid end timecode.\n" on `err`), then the covered frames
// are printed on `out`; an uncovered range prints the missing-range line on
// `err`. True when the range was printed.
bool RunTimecodeFrameRange(const KaMotion& motion, const char* startText, const char* endText,
                           std::ostream& out, std::ostream& err);
// Whether every master timecode of the motion is valid: within one day
// (00:00:00:00 up to the last frame of 23:59:59) with its frames below its
// rate. The text form cannot hold any other, so writing one would give a
// file that does not read back. The first invalid one is named on `err`:
// "Frame <n> would get the timecode <tc>, which is not a valid timecode
// (00:00:00:00 to 23:59:59, frames below the rate).\n".
bool KaCheckMasterTimecodesValid(const KaMotion& motion, std::ostream& err);
// stripetc: -start_tc text (null when not given), -check_close (-1 when not
// given), -timecode_fps, -motion_fps (0 when not given). A stripe that would
// give a frame an invalid timecode fails as KaCheckMasterTimecodesValid says,
// and the motion is then not to be written.
bool RunStripeTc(KaMotion& motion, const char* startTimecode, int checkClose, float timecodeFps,
                 float motionFps, std::ostream& err);
// shifttc <nframes>, nframes >= 1.
void RunShiftTc(KaMotion& motion, int nframes);
// adjusttc <nframes>, any sign. A count that takes a timecode past the end
// of the day, or back beyond the day before, fails before anything changes:
// "Frame <n>: adding <nframes> to its timecode <tc> leaves the day
// (00:00:00:00 to 23:59:59:<rate - 1> at <rate> frames per second).\n"
// ("its SRCTC timecode" for the tag). Fails like stripetc when a timecode
// is invalid otherwise.
bool RunAdjustTc(KaMotion& motion, int nframes, std::ostream& err);
// xfertc: the timecode motion is read as a system-variable file; its
// messages are reported on `err`, and a read error fails the operation.
bool RunXferTc(KaMotion& motion, const char* timecodeMotionPath, std::ostream& err);
// xferrawtc: the raw camera-data file is read whole; as RunXferTc.
bool RunXferRawTc(KaMotion& motion, const char* rawPath, std::ostream& err);
