// toolkit/timecode/KtTimecode.h
//
// Video timecode: hours, minutes, seconds and frames counted at an integer
// rate, with the 29.97 drop-frame count, the table of standard rates, the
// packed 32-bit form that frames and files store, the text form and its
// parser, stepping, comparison and interpolation.
//
// Parsing reports through KtGlobalStatus (only when asked to) and returns
// false; nothing else reports or allocates beyond the returned strings.
// Invalid enumeration values (rate index 10, timecode part 0, part codes
// outside 1-4) abort the process. Frame arithmetic needs a rate: at rate 0
// it leaves the timecode unchanged, so callers set a rate first.
#pragma once

#include "toolkit/core/KtStr.h"

// Index into the table of standard rates; stored as an unsigned 32-bit value.
enum KtTimecodeRate : unsigned {
    KtTimecodeRate23_976 = 0,
    KtTimecodeRate24 = 1,
    KtTimecodeRate25 = 2,
    KtTimecodeRate29_97 = 3,
    KtTimecodeRate29_97DF = 4,  // the only drop-frame rate
    KtTimecodeRate30 = 5,
    KtTimecodeRate47_952 = 6,
    KtTimecodeRate48 = 7,
    KtTimecodeRate59_94 = 8,
    KtTimecodeRate60 = 9,
    KtTimecodeRateEnd = 10,  // end of the table: name and value abort
    KtTimecodeRateNone = 11  // no rate: null name, value 0
};

// The name ("23.976" ... "60"); null for index 11 and above; aborts for 10.
KtStr KtTimecodeRateName(const KtTimecodeRate& rate);
// The rate in frames per second; 0 for index 11 and above; aborts for 10.
float KtTimecodeRateValue(const KtTimecodeRate& rate);
// Value and drop-frame flag of one index (aborts for 10).
void KtTimecodeRateInfo(float* value, bool* dropFrame, KtTimecodeRate rate);
// The index whose name equals the text exactly, else KtTimecodeRateNone.
KtTimecodeRate KtTimecodeRateFromName(const KtStr& name);
// The standard rate within 0.0001 of `rate` (only the drop-frame rate when
// dropFrame is set, only the others when not). Without a match: None when
// exactOnly, else the largest standard rate below `rate` (None if there is
// none).
KtTimecodeRate KtFindTimecodeRate(bool dropFrame, bool exactOnly, float rate);
// `rate` itself when it is standard, else the standard rate to use in its
// place (the next one above it, capped at 60).
float KtStandardTimecodeRate(bool dropFrame, float rate);

// Consumes the next token of `text` (after leading whitespace) as a rate
// name. Fails with "Unsupported timecode rate." on KtGlobalStatus when the
// token is no rate name or there is no token.
bool KtParseTimecodeRate(KtStr& text, KtTimecodeRate& rate);

enum KtTimecodePart {
    KtTimecodePartInvalid = 0,
    KtTimecodePartHour = 1,
    KtTimecodePartMinute = 2,
    KtTimecodePartSecond = 3,
    KtTimecodePartFrame = 4
};

// "hour", "minute", "second" or "frame"; part 0 prints
// "Invalid timecode part.\n" to standard error and aborts.
const char* KtTimecodePartName(KtTimecodePart part);
// Field index 0-3 (hours to frames) of parts 1-4; aborts otherwise.
int KtTimecodePartIndex(KtTimecodePart part);
// The part code (1-4) of field index 0-3; aborts otherwise.
KtTimecodePart KtTimecodePartAt(int index);
// Largest valid value of a part: 23, 59, 59 and fps - 1 (156 when fps is 0).
// Part 0 prints "Invalid timecode part.\n" and aborts; other codes give 0.
int KtTimecodePartMax(KtTimecodePart part, int fps);

// One timecode split into its fields. `rate` is the integer frame rate it
// counts in, 0 when none is given. Valid: hours 0-23, minutes and seconds
// 0-59, frames 0 to rate - 1 (0-156 without a rate), rate 0-157.
class KtTimecode {
public:
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int rate = 0;

    // Sets the fields from a frame count at `fps`; the rate becomes fps (fps
    // 0 leaves the timecode unchanged). A negative count is taken as counted back from the
    // end of one day. Hours are not wrapped at 24. Drop frame counts at a
    // nominal 30 and skips the labels 00 and 01 of each minute but every
    // tenth.
    void fromFrameNumber(int frame, int fps, bool dropFrame);
    // The frame count from 00:00:00:00 at `fps`.
    int toFrameNumber(int fps, bool dropFrame) const;
    // fromFrameNumber of floor(fps * seconds), without drop frame.
    void fromSeconds(int fps, double seconds);
    double toSeconds(int fps) const;

    // One frame forward or back at `fps` (> 0), wrapping at 24 hours; no
    // drop-frame rules.
    void increment(int fps);
    void decrement(int fps);
    // Carries parts above their maxima one step upwards (frames, seconds,
    // minutes, hours); the carry out of the hours is dropped.
    void normalize(int fps);

    bool isPartValid(KtTimecodePart part) const;
    bool isValid() const;
    void pack(unsigned& packed) const;
};

// A packed timecode with the position inside its frame (0 <= fraction < 1;
// the text operations take -1 for "no fraction"). Ordered by timecode
// compared as signed 32-bit, then by fraction.
struct KtFractionalTimecode {
    unsigned timecode = 0;
    float fraction = 0.0f;

    bool operator<(const KtFractionalTimecode& other) const;
};

// A frame number with the master timecode it carries.
struct KtTimecodeFrame {
    unsigned timecode = 0;
    int frame = 0;
};

// Packed timecode: ((hours * 565200 + minutes * 9420 + seconds * 157 +
// frames) * 158 + rate). Valid timecodes pack below 2^31.
unsigned KtPackTimecode(int hours, int minutes, int seconds, int frames, int rate);
void KtUnpackTimecode(const unsigned& packed, KtTimecode& out);
int KtPackedTimecodeRate(const unsigned& packed);
void KtSetTimecodeRate(unsigned& packed, int rate);
// Adds (or with a negative count subtracts) frames at the timecode's own
// rate; non-drop arithmetic. A timecode without a rate is returned as is.
unsigned KtAddFramesToTimecode(const unsigned& packed, int frames);
// -1, 0 or 1 over hours, minutes, seconds and frames; the rate is ignored.
int KtCompareTimecodes(unsigned a, unsigned b);
// a - b in seconds, wrapped into [-43200, 43200] so that times on either side
// of midnight are close.
double KtTimecodeDifference(const unsigned& a, const unsigned& b, int fps);
// The same with each timecode counted at its own rate.
double KtTimecodeDifference(const unsigned& a, const unsigned& b);
// The timecode and fraction a fraction t of the way from (a, fa) to (b, fb),
// where b is taken as the frame after a when the two differ.
void KtInterpolateTimecode(unsigned& out, float& outFraction, const unsigned& a, const unsigned& b, float fa,
                           float fb, float t);
// The packed timecode of motion frame `frame` when `startFrame` carries the
// timecode text `start` and timecode advances timecodeRate / frameRate
// timecode frames per motion frame. subFrame, when given, receives the
// position inside the timecode frame. The start text is parsed silently; of
// a text that does not parse, the fields read before the failure count and
// a field out of its range counts as 0. A rate that is 0, not finite or
// rounds outside 0-157 gives no offset (the start, with rate 0 when it is
// timecodeRate that fails); an offset beyond the int range is taken within
// one day.
unsigned KtTimecodeAtFrame(const char* start, bool dropFrame, int startFrame, int frame, float* subFrame,
                           float timecodeRate, float frameRate);

// "hh:mm:ss:ff" (';' before the frames for drop frame), then the fraction's
// digits from its '.' when fraction is not -1 ("%.4f"; it must be finite),
// then "/rate" when withRate is set and the rate is above 0.
KtStr KtFormatTimecode(const KtTimecode& tc, bool dropFrame, bool withRate, float fraction);
KtStr KtFormatTimecode(const unsigned& packed, bool dropFrame, bool withRate, float fraction);
KtStr KtFormatTimecode(const KtTimecode& tc, bool withRate);
KtStr KtFormatTimecode(const unsigned& packed, bool withRate);

// Parses "h:m:s:f[.fraction][/rate]" (';' before the frames sets dropFrame).
// fraction is -1 when none is given. On failure returns false and, only when
// reportErrors is set, adds one error to KtGlobalStatus; fields read before
// the failure keep their values. A null text reads as empty.
bool KtParseTimecode(const char* text, KtTimecode& out, float& fraction, bool& dropFrame, bool reportErrors);
bool KtParseTimecode(const char* text, KtTimecode& out, bool reportErrors);
// Packed forms: `packed` is written only on success.
bool KtParseTimecode(const char* text, unsigned& packed, float& fraction, bool& dropFrame, bool reportErrors);
bool KtParseTimecode(const char* text, unsigned& packed, bool reportErrors);
