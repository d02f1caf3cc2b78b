/*
 * Stripes, refits, shifts, adjusts, transfers and looks up the master timecodes of a motion's
 * frames. A timecode is a packed unsigned that may carry its own rate, and comparing or
 * range-checking it means turning it into a frame count at some rate, so much of the code settles
 * which rate applies and whether the count stays within a day. The Run functions parse or load
 * what a command needs and call the worker; striping and adjusting then validate the changed
 * motion. Errors are written to the stream directly or gathered on a status and printed by
 * KtReportStatus.
 */
#include "tool/KaTimecodeOps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "tool/KaCommandLine.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"
#include "toolkit/timecode/KtTimecodeLine.h"

namespace {

// Messages that end in a newline are written straight to a stream. The others go through
// KtAddError, except the missing-range text, which is a prefix that PrintMissingTimecodeRange
// completes.
const char* const kMsgInvalidRate = "Invalid timecode rate\n";
const char* const kMsgNoTimecodeForCheck = "Frame %d does not have timecode.";
const char* const kMsgCheckNeedsTimecode =
    "When -check_close is used, all frames must already have timecode.";
const char* const kMsgNotClose =
    "The existing timecode for frame %d is not within %d timecode frames of the newly striped "
    "value %s.";
const char* const kMsgNoFrameRate = "Unable to determine the frame rate of the motion.";
const char* const kMsgNeedOneTimecode = "At least one frame of the motion must have timecode.";
const char* const kMsgRestripeNoTimecode = "Frame %d must already have timecode.";
const char* const kMsgRestripeNotClose =
    "Restripe timecode failed closeness requirement of %d timecode frame(s).";
const char* const kMsgInvalidStart = "Invalid start timecode.\n";
const char* const kMsgInvalidEnd = "Invalid end timecode.\n";
const char* const kMsgMissingRange = "Motion does not contain timecode range ";

// SRCTC is a frame tag with a second timecode kept as text, which adjusting moves along with the
// master one. FRAME_RATE is the header tag a restripe falls back on when it is given no motion
// rate.
const char* const kSourceTimecodeTag = "SRCTC";
const char* const kFrameRateTag = "FRAME_RATE";

// The largest rate a packed timecode can carry.
const int kMaxPackedRate = 157;

// The frame count of a packed timecode at `fps` (its own rate when fps is
// 0 and it has one), without drop frame.
int64_t FrameCount(unsigned packed, int fps) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    return tc.toFrameNumber(fps, false);
}

int64_t FrameCountAtOwnRate(unsigned packed) { return FrameCount(packed, KtPackedTimecodeRate(packed)); }

void SetMasterTimecode(KaFrame& frame, unsigned packed) {
    // Only the timecode moves; the fraction stays where the frame had it.
    frame.masterTimecode = packed;
    frame.noMasterTimecode = false;
}

// As clearTimecode of the master track: the timecode and fraction stay,
// only the flag goes.
void ClearMasterTimecode(KaFrame& frame) { frame.noMasterTimecode = true; }

// The integer rate that a float timecode rate counts in; 0 for none. Rates
// too large to round safely come back as kMaxPackedRate + 1.
int IntegerRate(float timecodeRate) {
    if (timecodeRate == 0.0f) return 0;
    // Rounds to the nearest whole rate, so 29.97 counts as 30 and 23.976 as 24. Callers have to
    // refuse results outside 1 to 157.
    float rounded = std::floor(timecodeRate + 0.5f);
    // Written as a negated comparison so that NaN, which fails every comparison, also lands here
    // and does not reach the cast to int.
    if (!(rounded <= static_cast<float>(kMaxPackedRate))) return kMaxPackedRate + 1;
    if (rounded < 0.0f) return -1;
    return static_cast<int>(rounded);
}

// Whether every timecode offset a stripe can give the motion's frames,
// counted from its first frame or from frame 1, stays well inside an int
// (room for a day's timecode on top).
bool FrameOffsetsFit(const KaMotion& motion, float ratio) {
    const int count = motion.frames.count();
    if (count == 0) return true;
    double first = motion.frames[0]->number, lowest = first, highest = first;
    for (int i = 1; i < count; ++i) {
        lowest = std::min(lowest, static_cast<double>(motion.frames[i]->number));
        highest = std::max(highest, static_cast<double>(motion.frames[i]->number));
    }
    // Four distances are needed because plain striping counts from the first frame and the fitted
    // line from frame 1, and frames may lie on either side of both. Frames 1 to 1000 give 999; at
    // a ratio of 0.25 that is 249.75 timecode frames.
    const double span =
        std::max({highest - first, first - lowest, std::fabs(highest - 1.0), std::fabs(lowest - 1.0)});
    const double limit = INT_MAX - 86400.0 * (kMaxPackedRate + 1);
    // If the ratio overflowed to infinity, a span of 0 makes the product NaN; the comparison is
    // then false and the motion is refused.
    return span * std::fabs(static_cast<double>(ratio)) < limit;
}

// The rates adjusttc counts in. A timecode that carries its own rate counts
// in it; one without counts in the motion's "TIMECODE_RATE"; only a motion
// that states neither has its rate guessed from the largest frames field of
// its master timecodes (at least 24 frames per second).
struct AdjustRates {
    int stated = 0;
    int guessed = 24;

    // Checking and adjusting both take their rate from here. If they chose differently, a timecode
    // could pass the check and still leave the day.
    int countingRate(unsigned packed) const {
        int own = KtPackedTimecodeRate(packed);
        if (own > 0 && own <= kMaxPackedRate) return own;
        return stated > 0 ? stated : guessed;
    }
};

AdjustRates FindAdjustRates(const KaMotion& motion) {
    AdjustRates rates;
    float headerRate = 0.0f;
    if (motion.getTimecodeRate(headerRate)) {
        int rate = IntegerRate(headerRate);
        // A header rate that rounds to something outside 1 to 157 is treated as not stated, which
        // leaves the guess in force.
        if (rate > 0 && rate <= kMaxPackedRate) rates.stated = rate;
    }
    // Starting at 23 is what makes 24 the lowest guess. A largest frames field of 18 gives 24, and
    // one of 29 gives 30. SRCTC tags do not take part.
    int largest = 23;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& frame = *motion.frames[i];
        if (!HasMasterTimecode(frame)) continue;
        KtTimecode tc;
        KtUnpackTimecode(frame.masterTimecode, tc);
        if (tc.frames > largest) largest = tc.frames;
    }
    rates.guessed = largest + 1;
    return rates;
}

// Whether `frames` added to the timecode stays within the day at `fps`. A
// count back past midnight lands on the day before, as a timecode clock
// wraps, but no further.
bool AdjustStaysInDay(unsigned packed, int frames, int fps) {
    const int64_t day = static_cast<int64_t>(fps) * 86400;
    // At 30 frames per second a day is 2592000 frames. Adding 1 to 23:59:59:29 reaches exactly
    // that and is refused, while adding -10 to 00:00:00:05 gives -5 and is accepted. The sum is
    // 64-bit, so a large `frames` cannot overflow it.
    const int64_t moved = FrameCount(packed, fps) + frames;
    return moved < day && moved >= -day;
}

// " leaves the day (00:00:00:00 to 23:59:59:<fps - 1> at <fps> frames per
// second).\n", the end of each message of a timecode beyond the day.
void ReportLeavesDay(std::ostream& err, int fps) {
    char last[16];
    std::snprintf(last, sizeof last, "%02d", fps - 1);
    err << " leaves the day (00:00:00:00 to 23:59:59:" << last << " at " << fps << " frames per second).\n";
}

void ReportAdjustLeavesDay(std::ostream& err, const KaFrame& frame, const char* which, unsigned packed,
                           int frames, int fps) {
    err << "Frame " << frame.number << ": adding " << frames << " to its " << which << " "
        << KtFormatTimecode(packed, false).c_str();
    // The line is still open at this point; ReportLeavesDay ends it with the reason and the
    // newline.
    ReportLeavesDay(err, fps);
}

// Every timecode adjusttc would move, checked before any changes.
bool CheckAdjustInDay(const KaMotion& motion, int frames, std::ostream& err) {
    // This walk has to match AdjustTimecode: the same rates, the master timecode first, then
    // SRCTC, skipping what does not parse. A timecode moved there but not visited here would go
    // unchecked. The first one that fails is reported and ends the walk.
    const AdjustRates rates = FindAdjustRates(motion);
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& frame = *motion.frames[i];
        if (HasMasterTimecode(frame)) {
            int fps = rates.countingRate(frame.masterTimecode);
            if (!AdjustStaysInDay(frame.masterTimecode, frames, fps)) {
                ReportAdjustLeavesDay(err, frame, "timecode", frame.masterTimecode, frames, fps);
                return false;
            }
        }
        if (!frame.tags) continue;
        KtStr source = frame.tags->value(kSourceTimecodeTag);
        unsigned packed;
        if (!source.isNull() && KtParseTimecode(source.c_str(), packed, false)) {
            int fps = rates.countingRate(packed);
            if (!AdjustStaysInDay(packed, frames, fps)) {
                ReportAdjustLeavesDay(err, frame, "SRCTC timecode", packed, frames, fps);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Asked for every frame of most operations: the flag itself, without the
// track name that hasTimecode would build and compare each time.
bool HasMasterTimecode(const KaFrame& frame) { return !frame.noMasterTimecode; }

void PrintMissingTimecodeRange(std::ostream& out, unsigned start, unsigned end) {
    out << kMsgMissingRange << KtFormatTimecode(start, false).c_str() << "-"
        << KtFormatTimecode(end, false).c_str() << "\n";
}

int PrintTimecodeFrameRange(std::ostream& out, const unsigned& start, const unsigned& end,
                            const KaMotion& motion, std::ostream* err) {
    // The result is an exit status, 0 for found and 1 for not found, so a caller that wants a bool
    // has to compare it with 0. With a null `err` the message goes to std::cerr.
    KaFrameRangeResult range = motion.timecodeRangeFrames(start, end);
    if (range.notFound) {
        PrintMissingTimecodeRange(err ? *err : std::cerr, start, end);
        return 1;
    }
    out << range.first << "-" << range.last << "\n";
    return 0;
}

// Settles the rate and the start first, then either fits a line to the existing timecodes ("auto")
// or counts on from the start. For a start of 01:00:00:00, a timecode rate of 30 and a motion rate
// of 120, the ratio is 0.25, and the frame 8 after the first gets floor(8 * 0.25) = 2, so
// 01:00:00:02. A negative checkClose turns the closeness test off.
bool StripeTimecode(KaMotion& motion, const KtStr& startTimecode, int checkClose, float timecodeRate,
                    float motionRate, std::ostream& err) {
    // An infinite rate would put every frame on one timecode, or none.
    if (!std::isfinite(timecodeRate) || !std::isfinite(motionRate)) {
        // When neither rate is finite, the timecode rate is the one named.
        ExitInvalidValue(err, std::isfinite(timecodeRate) ? "-motion_fps" : "-timecode_fps");
        return false;
    }
    int rate = IntegerRate(timecodeRate);
    const bool fit = !startTimecode.isNull() && startTimecode == "auto";

    unsigned start = 0;
    // A missing start means 00:00:00:00, at 30 frames per second unless a rate was given.
    if (startTimecode.isNull()) {
        if (timecodeRate == 0.0f) {
            timecodeRate = 30.0f;
            rate = 30;
        }
        start = KtPackTimecode(0, 0, 0, 0, rate);
    } else if (!fit) {
        KtTimecode parsed;
        if (!KtParseTimecode(startTimecode.c_str(), parsed, true)) {
            KtReportStatus(nullptr, err);
            return false;
        }
        // A rate given by the caller wins over one in the start text, and 30 is the last resort.
        // The other fields are not converted, so frame 10 stays frame 10 whatever the rate
        // becomes.
        if (timecodeRate == 0.0f) {
            rate = parsed.rate != 0 ? parsed.rate : 30;
            timecodeRate = static_cast<float>(rate);
        }
        parsed.rate = rate;
        parsed.pack(start);
    }

    // A packed timecode keeps its rate in 0-157; anything beyond would run
    // into the frames field and corrupt every timecode striped with it.
    if (rate <= 0 || rate > kMaxPackedRate) {
        // Automatic striping has no default rate, so "auto" with a rate of 0 is refused here.
        // `start` may already have been packed with a bad rate, but it is not read before this
        // test.
        err << kMsgInvalidRate;
        return false;
    }
    // With no motion rate each motion frame advances one timecode frame. This has to happen before
    // the division below.
    if (motionRate == 0.0f) motionRate = timecodeRate;
    if (!FrameOffsetsFit(motion, timecodeRate / motionRate)) {
        ExitInvalidValue(err, "-motion_fps");
        return false;
    }

    if (fit) {
        // The returned bool can be ignored because each failure also adds to the status, which the
        // next line tests. The motion rate is nonzero here, so the FRAME_RATE tag is not
        // consulted.
        KaRestripeTimecode(motion, checkClose, &KtGlobalStatus, timecodeRate, motionRate);
        if (KtReportStatus(nullptr, err)) return false;
        if (timecodeRate > 0.0f) motion.setTimecodeRate(timecodeRate);
        return true;
    }

    const int count = motion.frames.count();
    // Without frames there is nothing to stripe, and the timecode rate in the header is left as it
    // was.
    if (count == 0) return true;

    const float ratio = timecodeRate / motionRate;
    const int base = motion.frames[0]->number;
    // Every new value is found, and checked, before any frame changes, so a
    // failed check leaves the motion as it was.
    std::vector<unsigned> striped(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const KaFrame& frame = *motion.frames[i];
        // Rounding down keeps a timecode until the next one is fully reached: at a ratio of 0.25
        // the first four frames share the start and the fifth moves on by one. A frame numbered
        // below the base gets negative steps.
        float steps = std::floor(static_cast<float>(frame.number - base) * ratio);
        // Past the day a timecode would wrap into negative fields.
        const int64_t reached = FrameCount(start, rate) + static_cast<int64_t>(steps);
        if (reached < 0 || reached >= static_cast<int64_t>(rate) * 86400) {
            err << "Frame " << frame.number << ": " << static_cast<int64_t>(steps)
                << " timecode frame(s) after the start " << KtFormatTimecode(start, false).c_str();
            ReportLeavesDay(err, rate);
            return false;
        }
        // The cast to int holds because FrameOffsetsFit has bounded the steps.
        unsigned value = KtAddFramesToTimecode(start, static_cast<int>(steps));
        striped[static_cast<size_t>(i)] = value;
        if (checkClose < 0) continue;
        if (!HasMasterTimecode(frame)) {
            KtAddError(kMsgNoTimecodeForCheck, frame.number);
            KtAddError("%s", kMsgCheckNeedsTimecode);
            KtReportStatus(nullptr, err);
            return false;
        }
        // Timecode read from the text form carries no rate; it counts at
        // the rate being striped, or the two counts would not compare.
        int oldRate = KtPackedTimecodeRate(frame.masterTimecode);
        if (oldRate == 0) oldRate = rate;
        // At 30 frames per second an existing 01:00:00:05 counts as 108005 and a new 01:00:00:02
        // as 108002. The distance of 3 fails a checkClose of 2 and passes one of 3.
        int64_t distance = FrameCountAtOwnRate(value) - FrameCount(frame.masterTimecode, oldRate);
        if (distance < 0) distance = -distance;
        if (distance > checkClose) {
            KtAddError(kMsgNotClose, frame.number, checkClose, KtFormatTimecode(value, false).c_str());
            KtReportStatus(nullptr, err);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) SetMasterTimecode(*motion.frames[i], striped[static_cast<size_t>(i)]);
    if (timecodeRate > 0.0f) motion.setTimecodeRate(timecodeRate);
    return true;
}

// Fits one line through the timecodes the motion has and then gives every frame its value on that
// line, including frames that had none. A negative checkClose skips the closeness test; with the
// test on, each frame must already have timecode. Failures are added to `status` before any frame
// changes.
bool KaRestripeTimecode(KaMotion& motion, int checkClose, KtStatus* status, float timecodeRate,
                        float motionRate) {
    // Zero means the motion rate is unknown; the tag lookup then fills in the local copy.
    if (motionRate == 0.0f && !KaGetRateTag(&motionRate, kFrameRateTag, motion.headerTags)) {
        KtAddError(status, "%s", kMsgNoFrameRate);
        return false;
    }

    const int count = motion.frames.count();
    int withTimecode = 0;
    for (int i = 0; i < count; ++i) {
        if (HasMasterTimecode(*motion.frames[i])) ++withTimecode;
    }
    if (withTimecode == 0) {
        KtAddError(status, "%s", kMsgNeedOneTimecode);
        return false;
    }
    // Sized by the count taken above, so the second loop must skip the same frames as the first.
    KtArray<KtTimecodeFrame> pairs;
    pairs.setSize(withTimecode);
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const KaFrame& frame = *motion.frames[i];
        if (!HasMasterTimecode(frame)) continue;
        pairs[next].timecode = frame.masterTimecode;
        pairs[next].frame = frame.number;
        ++next;
    }

    const int rate = IntegerRate(timecodeRate);
    KtFractionalTimecode anchor = KtFitTimecodeLine(pairs, timecodeRate, motionRate);
    // The fit works with the fractional rate, but a packed timecode counts in whole frames. The
    // rounded rate goes into the anchor before the line is built from it.
    KtSetTimecodeRate(anchor.timecode, rate);
    const KtTimecodeLine line(anchor, 1, timecodeRate, motionRate);

    if (checkClose >= 0) {
        for (int i = 0; i < count; ++i) {
            const KaFrame& frame = *motion.frames[i];
            if (!HasMasterTimecode(frame)) {
                KtAddError(status, kMsgRestripeNoTimecode, frame.number);
                KtAddError(status, kMsgRestripeNotClose, checkClose);
                return false;
            }
            unsigned old = frame.masterTimecode;
            // `old` is a copy, so the frame itself is untouched. Both counts must use the same
            // rate, or the distance would mean nothing.
            KtSetTimecodeRate(old, rate);
            int64_t distance =
                FrameCountAtOwnRate(line.timecodeAt(frame.number).timecode) - FrameCountAtOwnRate(old);
            if (distance < 0) distance = -distance;
            if (distance > checkClose) {
                KtAddError(status, kMsgRestripeNotClose, checkClose);
                return false;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        KaFrame& frame = *motion.frames[i];
        SetMasterTimecode(frame, line.timecodeAt(frame.number).timecode);
    }
    // SetMasterTimecode leaves the old fractions in place, so they are assigned anew once all
    // frames have their final timecode.
    KaAssignSubframeFractions(motion, KaMasterTrack);
    return true;
}

unsigned AddTimecodeFrames(unsigned packed, int frames, int fps) {
    // The count runs at the given rate, whatever rate the timecode names.
    KtSetTimecodeRate(packed, fps);
    return KtAddFramesToTimecode(packed, frames);
}

void AdjustTimecode(KaMotion& motion, int frames) {
    const int count = motion.frames.count();
    if (count == 0) return;
    // The rates are found once, before the loop, because moving timecodes changes the frames
    // fields the guess is based on. At 30 frames per second, adding 5 to 00:00:10:28 gives
    // 00:00:11:03. There is no check of the day here, so CheckAdjustInDay has to run first.
    const AdjustRates rates = FindAdjustRates(motion);
    for (int i = 0; i < count; ++i) {
        KaFrame& frame = *motion.frames[i];
        if (HasMasterTimecode(frame)) {
            int fps = rates.countingRate(frame.masterTimecode);
            SetMasterTimecode(frame, AddTimecodeFrames(frame.masterTimecode, frames, fps));
        }
        if (!frame.tags) continue;
        KtStr source = frame.tags->value(kSourceTimecodeTag);
        unsigned packed;
        if (!source.isNull() && KtParseTimecode(source.c_str(), packed, false)) {
            int fps = rates.countingRate(packed);
            // The tag is rewritten as formatted text; one that does not parse as a timecode keeps
            // its old text.
            frame.tags->setTag(kSourceTimecodeTag,
                               KtFormatTimecode(AddTimecodeFrames(packed, frames, fps), false));
        }
    }
}

void ShiftTimecode(KaMotion& motion, int n) {
    // The old timecodes are copied out first, since reading them from the frames during the second
    // loop would pick up values already shifted. If two frames share a number, the later one
    // counts.
    std::map<int64_t, unsigned> byNumber;
    const int count = motion.frames.count();
    for (int i = 0; i < count; ++i) {
        const KaFrame& frame = *motion.frames[i];
        if (HasMasterTimecode(frame)) byNumber[frame.number] = frame.masterTimecode;
    }
    for (int i = 0; i < count; ++i) {
        KaFrame& frame = *motion.frames[i];
        std::map<int64_t, unsigned>::const_iterator from =
            byNumber.find(static_cast<int64_t>(frame.number) - n);
        if (from != byNumber.end()) {
            SetMasterTimecode(frame, from->second);
        } else {
            ClearMasterTimecode(frame);
        }
    }
}

// Walks both frame lists once, side by side, which needs both in ascending order. With frames 1,
// 2, 3, 5 here and 2, 4, 5 in the source, 2 and 5 are updated, while 1 and 3 keep what they had. A
// source frame without timecode clears its match.
void TransferTimecode(KaMotion& motion, const KaMotion& source) {
    const int count = motion.frames.count();
    int i = 0;
    for (int s = 0; s < source.frames.count() && i < count; ++s) {
        const KaFrame& from = *source.frames[s];
        while (i < count && motion.frames[i]->number < from.number) ++i;
        if (i == count) break;
        KaFrame& to = *motion.frames[i];
        if (to.number != from.number) continue;
        if (HasMasterTimecode(from)) {
            SetMasterTimecode(to, from.masterTimecode);
        } else {
            ClearMasterTimecode(to);
        }
    }
}

void TransferRawTimecode(KaMotion& motion, const KhRDData& raw) {
    const int count = motion.frames.count();
    int i = 0;
    for (int slot = 0; slot < raw.frames.count() && i < count; ++slot) {
        const KhRDFrame* from = raw.frames[slot];
        // Slots can be empty, and a frame is matched by its id, not by its slot. The ids have to
        // ascend for this single walk to find every match.
        if (!from) continue;
        while (i < count && motion.frames[i]->number < from->id) ++i;
        if (i == count) break;
        KaFrame& to = *motion.frames[i];
        if (to.number != from->id) continue;
        if (from->noTimecode) {
            ClearMasterTimecode(to);
        } else {
            SetMasterTimecode(to, from->timecode);
        }
    }
}

bool RunTimecodeFrameRange(const KaMotion& motion, const char* startText, const char* endText,
                           std::ostream& out, std::ostream& err) {
    unsigned start;
    unsigned end;
    if (!KtParseTimecode(startText, start, false)) {
        err << kMsgInvalidStart;
        return false;
    }
    if (!KtParseTimecode(endText, end, false)) {
        err << kMsgInvalidEnd;
        return false;
    }
    // Both texts have parsed by now, and the worker's status of 0 becomes true.
    return PrintTimecodeFrameRange(out, start, end, motion, &err) == 0;
}

bool KaCheckMasterTimecodesValid(const KaMotion& motion, std::ostream& err) {
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& frame = *motion.frames[i];
        if (!HasMasterTimecode(frame)) continue;
        KtTimecode tc;
        KtUnpackTimecode(frame.masterTimecode, tc);
        // Frames flagged as having no timecode were skipped above, as their leftover value does
        // not matter. The check stops at the first invalid timecode and changes nothing itself.
        if (tc.isValid()) continue;
        err << "Frame " << frame.number << " would get the timecode "
            << KtFormatTimecode(frame.masterTimecode, false).c_str()
            << ", which is not a valid timecode (00:00:00:00 to 23:59:59, frames below the "
               "rate).\n";
        return false;
    }
    return true;
}

bool RunStripeTc(KaMotion& motion, const char* startTimecode, int checkClose, float timecodeFps,
                 float motionFps, std::ostream& err) {
    // The validity check reads the striped values, so it runs only after striping has succeeded.
    return StripeTimecode(motion, KtStr(startTimecode), checkClose, timecodeFps, motionFps, err) &&
           KaCheckMasterTimecodesValid(motion, err);
}

// Has no failure to report: a frame with no counterpart n frames earlier just ends up without
// timecode.
void RunShiftTc(KaMotion& motion, int nframes) { ShiftTimecode(motion, nframes); }

bool RunAdjustTc(KaMotion& motion, int nframes, std::ostream& err) {
    // This comes first because AdjustTimecode cannot refuse; once it has started, the old
    // timecodes are gone.
    if (!CheckAdjustInDay(motion, nframes, err)) return false;
    AdjustTimecode(motion, nframes);
    return KaCheckMasterTimecodesValid(motion, err);
}

bool RunXferTc(KaMotion& motion, const char* timecodeMotionPath, std::ostream& err) {
    KaMotion source;
    KaLoadSysVarMotion(source, timecodeMotionPath);
    // A failed load shows only on the global status, so it is tested before any timecode is
    // transferred.
    if (KtReportStatus(nullptr, err)) return false;
    TransferTimecode(motion, source);
    return true;
}

bool RunXferRawTc(KaMotion& motion, const char* rawPath, std::ostream& err) {
    KhRDData raw;
    KhReadRawDataFile(raw, rawPath);
    // As with a motion source, a reported read error ends the command while the motion is still
    // unchanged.
    if (KtReportStatus(nullptr, err)) return false;
    TransferRawTimecode(motion, raw);
    return true;
}
