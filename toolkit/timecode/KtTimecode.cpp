/*
 * Converts times of day between hour, minute, second and frame fields, running frame numbers, one
 * packed unsigned and text, and looks up standard frame rates. fromFrameNumber and toFrameNumber
 * of KtTimecode do the frame arithmetic, including the labels that drop frame skips.
 * KtAddFramesToTimecode and KtSetTimecodeRate unpack a value, change the fields and pack again,
 * while KtTimecodeAtFrame joins parsing, counting and packing. Drop frame is not part of the
 * packed value, so callers carry that flag themselves.
 */
#include "toolkit/timecode/KtTimecode.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/core/KtCString.h"
#include "toolkit/core/KtStatus.h"

namespace {

// A row's place in kRates is its KtTimecodeRate code, so the rows must keep the enum's order.
// Their values must not fall either, because KtFindTimecodeRate takes the last smaller row as the
// nearest below.
struct RateEntry {
    const char* name;
    float value;
};

// The fractional rates are one float step below the nearest float to
// N * 1000 / 1001; stored files and rate lookups rely on these exact values.
const RateEntry kRates[KtTimecodeRateEnd] = {
    {"23.976", 23.976023f},  {"24", 24.0f}, {"25", 25.0f},          {"29.97", 29.970028f},
    {"29.97df", 29.970028f}, {"30", 30.0f}, {"47.952", 47.952045f}, {"48", 48.0f},
    {"59.94", 59.940056f},   {"60", 60.0f},
};

const double kRateTolerance = 0.0001;

// Frames of ten minutes of 29.97 drop frame, of one minute that drops two
// labels, and of one day.
const int kDropTenMinutes = 17982;
// With 30 labels a second, 17982 is 18000 - 9 * 2, 1798 is 1800 - 2, and the day is 144 blocks of
// 17982.
const int kDropMinute = 1798;
const int kDropFrameDay = 2589408;

const char* const kPartNames[4] = {"hour", "minute", "second", "frame"};

const char* const kMsgInvalidPart = "Invalid timecode part.\n";
const char* const kMsgUnsupportedRate = "Unsupported timecode rate.";
const char* const kMsgNoRate = "No value given for timecode frame rate.";
const char* const kMsgInvalidRate = "Invalid value \"%s\" given for timecode frame rate.";
const char* const kMsgRateTooHigh = "The timecode frame rate cannot be greater than %d.";
const char* const kMsgNoValue = "No value given for %s.";
const char* const kMsgWhitespace = "Invalid character ' ' in timecode.";
const char* const kMsgInvalidValue = "Invalid value (%.*s) for %s.";
const char* const kMsgOutOfRange = "Invalid value (%ld) for %s.  Valid range of value is 0-%d.";
const char* const kMsgSeparator = "Expecting separator character '%c' after %s.";
const char* const kMsgFraction = "Invalid value \"%.*s\" for timecode fraction.";
const char* const kMsgExtra = "Unexpected extra characters \"%.*s\" in timecode.";

// The packed form has room for rates 0-157 and frames 0-156. Raising this means changing the
// multipliers in KtPackTimecode and KtUnpackTimecode and the limit in KtTimecodePartMax.
const int kMaxRate = 157;

const RateEntry& rateEntry(KtTimecodeRate rate) {
    if (rate == KtTimecodeRateEnd) abort();
    return kRates[rate];
}

[[noreturn]] void invalidPart() {
    fputs(kMsgInvalidPart, stderr);
    abort();
}

// Access by index for loops over the parts, in the order of kPartNames. Going from hour to frame
// lets KtCompareTimecodes decide on the first difference.
int& field(KtTimecode& tc, int index) {
    switch (index) {
        case 0:
            return tc.hours;
        case 1:
            return tc.minutes;
        case 2:
            return tc.seconds;
        default:
            return tc.frames;
    }
}

int field(const KtTimecode& tc, int index) { return field(const_cast<KtTimecode&>(tc), index); }

// Timecodes are parsed and formatted once per frame of a motion, so these
// work on the caller's characters and the stack: a successful parse
// allocates nothing, a format only the returned string.

// "0" + the n characters at p, read as a fraction.
bool FractionValue(const char* p, size_t n, float& value) {
    char local[64];
    // n + 2 counts the leading 0 and the terminator. p starts at the dot, so ".5/30" with n = 2 is
    // read as "0.5".
    if (n + 2 <= sizeof local) {
        local[0] = '0';
        memcpy(local + 1, p, n);
        local[n + 1] = '\0';
        return KtTextToFloat(local, value, false);
    }
    std::string text = "0" + std::string(p, n);
    return KtTextToFloat(text.c_str(), value, false);
}

}  // namespace

// ---------------------------------------------------------------- rates

KtStr KtTimecodeRateName(const KtTimecodeRate& rate) {
    if (rate > KtTimecodeRateEnd) return KtStr();
    return KtStr(rateEntry(rate).name);
}

float KtTimecodeRateValue(const KtTimecodeRate& rate) {
    if (rate > KtTimecodeRateEnd) return 0.0f;
    return rateEntry(rate).value;
}

void KtTimecodeRateInfo(float* value, bool* dropFrame, KtTimecodeRate rate) {
    float v = KtTimecodeRateValue(rate);
    if (value) *value = v;
    if (dropFrame) *dropFrame = rate == KtTimecodeRate29_97DF;
}

KtTimecodeRate KtTimecodeRateFromName(const KtStr& name) {
    for (unsigned i = 0; i < KtTimecodeRateEnd; ++i) {
        if (name == kRates[i].name) return static_cast<KtTimecodeRate>(i);
    }
    return KtTimecodeRateNone;
}

KtTimecodeRate KtFindTimecodeRate(bool dropFrame, bool exactOnly, float rate) {
    KtTimecodeRate below = KtTimecodeRateNone;
    for (unsigned i = 0; i < KtTimecodeRateEnd; ++i) {
        // 29.97 and 29.97df have the same value, so the flag alone decides which of the two rows
        // can match.
        if ((i == KtTimecodeRate29_97DF) != dropFrame) continue;
        float value = kRates[i].value;
        double diff = static_cast<double>(value - rate);
        if (std::fabs(diff) <= kRateTolerance) return static_cast<KtTimecodeRate>(i);
        if (value < rate) below = static_cast<KtTimecodeRate>(i);
    }
    // Without exactOnly, 26 gives the code of 25, and 20 gives none because no row lies below it.
    return exactOnly ? KtTimecodeRateNone : below;
}

// A rate within the tolerance is returned as given, not as the table has it. Other non-drop rates
// go up to the next row, with 60 as the ceiling: 20 becomes 23.976023, 26 becomes 29.970028 and 72
// becomes 60.
float KtStandardTimecodeRate(bool dropFrame, float rate) {
    if (KtFindTimecodeRate(dropFrame, true, rate) != KtTimecodeRateNone) return rate;
    if (dropFrame) return kRates[KtTimecodeRate29_97DF].value;
    if (static_cast<double>(rate) - 60.0 > kRateTolerance) return kRates[KtTimecodeRate60].value;
    KtTimecodeRate below = KtFindTimecodeRate(false, false, rate);
    if (below == KtTimecodeRateNone) return kRates[KtTimecodeRate23_976].value;
    // The drop-frame entry is not a step above 29.97 for a non-drop rate.
    unsigned next = below == KtTimecodeRate29_97 ? KtTimecodeRate30 : below + 1;
    if (next >= KtTimecodeRateEnd) return kRates[KtTimecodeRate60].value;
    return kRates[next].value;
}

bool KtParseTimecodeRate(KtStr& text, KtTimecodeRate& rate) {
    if (!text.isNull()) text.trimLeft();
    // Reading from a copy leaves the name in text when it is unknown; leading whitespace is gone
    // by then.
    KtStr rest = text;
    KtStr token = rest.extractToken(" \t\n\r");
    KtTimecodeRate code = token.isNull() ? KtTimecodeRateNone : KtTimecodeRateFromName(token);
    if (code == KtTimecodeRateNone) {
        KtAddError("%s", kMsgUnsupportedRate);
        return false;
    }
    text = rest;
    rate = code;
    return true;
}

// ---------------------------------------------------------------- parts

const char* KtTimecodePartName(KtTimecodePart part) {
    if (part == KtTimecodePartInvalid) invalidPart();
    if (part < KtTimecodePartHour || part > KtTimecodePartFrame) return "";
    return kPartNames[part - 1];
}

int KtTimecodePartIndex(KtTimecodePart part) {
    if (part < KtTimecodePartHour || part > KtTimecodePartFrame) abort();
    return part - 1;
}

KtTimecodePart KtTimecodePartAt(int index) {
    if (index < 0 || index > 3) abort();
    return static_cast<KtTimecodePart>(index + 1);
}

int KtTimecodePartMax(KtTimecodePart part, int fps) {
    switch (part) {
        case KtTimecodePartInvalid:
            invalidPart();
        case KtTimecodePartHour:
            return 23;
        case KtTimecodePartMinute:
            return 59;
        case KtTimecodePartSecond:
            return 59;
        case KtTimecodePartFrame:
            // Without a rate the limit is the largest frame that KtPackTimecode can keep apart
            // from a second.
            return fps == 0 ? 156 : fps - 1;
    }
    return 0;
}

// ---------------------------------------------------------------- KtTimecode

void KtTimecode::fromFrameNumber(int frame, int fps, bool dropFrame) {
    // No rate to count in: there is nothing sound to compute.
    if (fps == 0) return;
    int64_t n = frame;
    // One day is added, so -1 at 24 becomes 2073599, which is 23:59:59:23. Numbers must not lie
    // more than a day below zero.
    if (n < 0) {
        // A drop-frame day has fewer frames than fps * 86400; adding the
        // nominal day would land 2592 frames too late.
        n += dropFrame ? static_cast<int64_t>(kDropFrameDay) : static_cast<int64_t>(fps) * 86400;
    }
    // Frame 1799 adds 0 and is 00:00:59;29. Frame 1800 adds 2 * (1798 / 1798) = 2 and, as 1802, is
    // 00:01:00;02. Frame 17982 adds 18 and, as 18000, is 00:10:00;00.
    if (dropFrame) {
        // Skip the labels 00 and 01 of every minute but each tenth; the
        // second term is 0 for the first two frames of a ten-minute block.
        n += 18 * (n / kDropTenMinutes) + 2 * ((n % kDropTenMinutes - 2) / kDropMinute);
    }
    rate = fps;
    frames = static_cast<int>(n % fps);
    int64_t s = n / fps;
    // Hours are not wrapped: frame 2073600 at 24 gives hour 24.
    hours = static_cast<int>(s / 3600);
    minutes = static_cast<int>((s % 3600) / 60);
    seconds = static_cast<int>(s % 60);
}

int KtTimecode::toFrameNumber(int fps, bool dropFrame) const {
    int64_t c = ((static_cast<int64_t>(hours) * 60 + minutes) * 60 + seconds) * fps + frames;
    // c counts labels as if none were skipped. Two come off per full minute, except per full ten:
    // 00:01:00;02 is label 1802, less 2 * (1 - 0), so frame 1800. The constants assume 30 labels a
    // second.
    if (dropFrame) c -= 2 * (c / 1800 - c / 18000);
    return static_cast<int>(c);
}

// Rounds down: 1.5 seconds at 24 is frame 36, or 00:00:01:12, and a slightly negative time falls
// in the last frame of the day.
void KtTimecode::fromSeconds(int fps, double secs) {
    fromFrameNumber(static_cast<int>(std::floor(fps * secs)), fps, false);
}

// Uses the fps passed in, not the rate field, and does not correct for dropped labels. fps must
// not be 0.
double KtTimecode::toSeconds(int fps) const {
    return hours * 3600.0 + minutes * 60.0 + seconds + static_cast<double>(frames) / fps;
}

// A field that reaches its limit resets and steps the next one; the early returns end the carry.
// 23:59:59:23 at 24 becomes 00:00:00:00, and decrement goes the other way.
void KtTimecode::increment(int fps) {
    if (++frames < fps) return;
    frames = 0;
    if (++seconds < 60) return;
    seconds = 0;
    if (++minutes < 60) return;
    minutes = 0;
    if (++hours < 24) return;
    hours = 0;
}

void KtTimecode::decrement(int fps) {
    if (--frames >= 0) return;
    frames = fps - 1;
    if (--seconds >= 0) return;
    seconds = 59;
    if (--minutes >= 0) return;
    minutes = 59;
    if (--hours >= 0) return;
    hours = 23;
}

// Carries at most one unit out of a field, which is enough after adding two valid timecodes field
// by field: 30 frames at 24 become 6 and a second. A carry out of the hours is dropped, and
// negative fields stay negative.
void KtTimecode::normalize(int fps) {
    int* parts[4] = {&frames, &seconds, &minutes, &hours};
    const int maxima[4] = {fps - 1, 59, 59, 23};
    int carry = 0;
    for (int i = 0; i < 4; ++i) {
        *parts[i] += carry;
        carry = 0;
        if (*parts[i] > maxima[i]) {
            *parts[i] -= maxima[i] + 1;
            carry = 1;
        }
    }
}

bool KtTimecode::isPartValid(KtTimecodePart part) const {
    int value = field(*this, KtTimecodePartIndex(part));
    return value >= 0 && value <= KtTimecodePartMax(part, rate);
}

bool KtTimecode::isValid() const {
    return isPartValid(KtTimecodePartHour) && isPartValid(KtTimecodePartMinute) &&
           isPartValid(KtTimecodePartSecond) && isPartValid(KtTimecodePartFrame);
}

void KtTimecode::pack(unsigned& packed) const {
    packed = KtPackTimecode(hours, minutes, seconds, frames, rate);
}

// For valid timecodes the packed number sorts by hour, minute, second, frame and then rate; the
// fraction decides when these are equal.
bool KtFractionalTimecode::operator<(const KtFractionalTimecode& other) const {
    int a = static_cast<int>(timecode);
    int b = static_cast<int>(other.timecode);
    if (a != b) return a < b;
    return fraction < other.fraction;
}

// ---------------------------------------------------------------- packed

unsigned KtPackTimecode(int hours, int minutes, int seconds, int frames, int rate) {
    // Unsigned arithmetic: out-of-range fields wrap instead of overflowing.
    unsigned q = static_cast<unsigned>(hours) * 565200u + static_cast<unsigned>(minutes) * 9420u +
                 static_cast<unsigned>(seconds) * 157u + static_cast<unsigned>(frames);
    // The rate is the lowest digit, then frames in steps of 157 and seconds and minutes in steps
    // of 60: 157 * 60 = 9420 and 9420 * 60 = 565200. 00:00:01:12 at 24 is (157 + 12) * 158 + 24 =
    // 26726. The largest valid value, 23:59:59:156 at 157, is 2143238399 and fits an int.
    return q * 158u + static_cast<unsigned>(rate);
}

// Undoes KtPackTimecode by division and remainder: 26726 gives rate 24 and q = 169, which is 1
// second and 12 frames.
void KtUnpackTimecode(const unsigned& packed, KtTimecode& out) {
    int value = static_cast<int>(packed);
    int q = value / 158;
    out.rate = value % 158;
    out.hours = q / 565200;
    out.minutes = (q % 565200) / 9420;
    out.seconds = (q % 9420) / 157;
    out.frames = q % 157;
}

int KtPackedTimecodeRate(const unsigned& packed) { return static_cast<int>(packed % 158u); }

// Relabels without converting: 12 frames at 24 stay 12 at 30, although they then name a different
// moment.
void KtSetTimecodeRate(unsigned& packed, int rate) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    tc.rate = rate;
    tc.pack(packed);
}

unsigned KtAddFramesToTimecode(const unsigned& packed, int frames) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    // Without a rate, frames cannot be carried into seconds, so the value comes back unchanged.
    if (tc.rate == 0) return packed;
    int64_t n = static_cast<int64_t>(tc.toFrameNumber(tc.rate, false)) + frames;
    tc.fromFrameNumber(static_cast<int>(n), tc.rate, false);
    unsigned result;
    tc.pack(result);
    return result;
}

// Ignores the rate, unlike comparing the packed numbers: 00:00:01:12 at 24 and at 30 give 0.
int KtCompareTimecodes(unsigned a, unsigned b) {
    KtTimecode ta, tb;
    KtUnpackTimecode(a, ta);
    KtUnpackTimecode(b, tb);
    for (int i = 0; i < 4; ++i) {
        int x = field(ta, i), y = field(tb, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

namespace {

// Takes the shorter way round midnight: 00:00:01 minus 23:59:59 is -86398 and becomes 2. One step
// is enough for two times within 0-24 hours.
double wrapIntoDay(double d) {
    if (d > 43200.0) return d - 86400.0;
    if (d < -43200.0) return d + 86400.0;
    return d;
}

}  // namespace

double KtTimecodeDifference(const unsigned& a, const unsigned& b, int fps) {
    KtTimecode ta, tb;
    KtUnpackTimecode(a, ta);
    KtUnpackTimecode(b, tb);
    return wrapIntoDay(ta.toSeconds(fps) - tb.toSeconds(fps));
}

// Reads the frames of a and b at their own packed rates, which must not be 0; the form above
// applies one fps to both.
double KtTimecodeDifference(const unsigned& a, const unsigned& b) {
    KtTimecode ta, tb;
    KtUnpackTimecode(a, ta);
    KtUnpackTimecode(b, tb);
    return wrapIntoDay(ta.toSeconds(ta.rate) - tb.toSeconds(tb.rate));
}

void KtInterpolateTimecode(unsigned& out, float& outFraction, const unsigned& a, const unsigned& b, float fa,
                           float fb, float t) {
    // Copies first: out may be a or b.
    const unsigned ca = a, cb = b;
    // Different timecodes are treated as neighbouring frames, whatever their real distance, so b
    // lies one frame further on. With fa = fb = 0.5 and t = 0.75, v is 0.125 + 1.125 = 1.25, which
    // is b with fraction 0.25.
    float end = ca != cb ? fb + 1.0f : fb;
    float v = (1.0f - t) * fa + t * end;
    if (v >= 1.0f) {
        out = cb;
        outFraction = v - 1.0f;
    } else {
        out = ca;
        outFraction = v;
    }
}

unsigned KtTimecodeAtFrame(const char* start, bool dropFrame, int startFrame, int frame, float* subFrame,
                           float timecodeRate, float frameRate) {
    // Rescales motion frames to timecode frames: 7 frames at 120 with timecode at 30 give 1.75,
    // one whole frame and a subframe of 0.75.
    float x = static_cast<float>(static_cast<int64_t>(frame) - startFrame) * (timecodeRate / frameRate);
    // A zero or non-finite rate gives no sound offset: the start itself.
    if (!std::isfinite(x)) x = 0.0f;
    // Rounding down keeps the subframe from being negative before the start: -0.25 gives n = -1
    // and 0.75.
    float n = std::floor(x);
    KtTimecode tc;
    if (!KtParseTimecode(start, tc, false)) {
        // The fields read before the failure stay; the field that failed its
        // range check holds whatever the text said and must not be counted.
        for (int index = 0; index < 4; ++index) {
            if (!tc.isPartValid(KtTimecodePartAt(index))) field(tc, index) = 0;
        }
    }
    // Labels are counted at a whole rate, 30 for 29.97. A rate that is NaN, negative or above 157
    // after rounding gives 0, and the start is then packed without an offset.
    const double rounded = std::floor(static_cast<double>(timecodeRate) + 0.5);
    const int fps = rounded >= 0.0 && rounded <= kMaxRate ? static_cast<int>(rounded) : 0;
    tc.rate = fps;
    if (fps > 0) {
        int64_t count = static_cast<int64_t>(tc.toFrameNumber(fps, dropFrame));
        // Offsets beyond any motion's length still name a time of day.
        const int64_t day = dropFrame ? kDropFrameDay : static_cast<int64_t>(fps) * 86400;
        const double offset = static_cast<double>(n);
        // A float can exceed int64_t, where the cast would be undefined, so large offsets are
        // first reduced to the remainder of a day.
        if (std::fabs(offset) < 1e15) {
            count += static_cast<int64_t>(offset);
        } else {
            count += static_cast<int64_t>(std::fmod(offset, static_cast<double>(day)));
        }
        // The count must fit an int. The remainder keeps its sign, and fromFrameNumber adds the
        // day to a negative one.
        if (count > INT_MAX || count < INT_MIN) count %= day;
        tc.fromFrameNumber(static_cast<int>(count), fps, dropFrame);
    }
    unsigned packed;
    tc.pack(packed);
    if (subFrame) *subFrame = x - n;
    return packed;
}

// ---------------------------------------------------------------- text

KtStr KtFormatTimecode(const KtTimecode& tc, bool dropFrame, bool withRate, float fraction) {
    // Four fields of at most 11 characters, a separator, the fraction's dot
    // and four digits and "/" with a rate: well below the buffer.
    char text[96];
    int used = snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
                        dropFrame ? ';' : ':', tc.frames);
    // -1 stands for no fraction, as KtParseTimecode sets it. The part before the dot is left out:
    // 0.25 is written as .2500.
    if (fraction != -1.0f) {
        // The largest float takes 39 digits before the dot.
        char digits[64];
        snprintf(digits, sizeof digits, "%.4f", static_cast<double>(fraction));
        // A non-finite fraction has no digits to show.
        if (const char* dot = strchr(digits, '.'))
            used += snprintf(text + used, sizeof text - static_cast<size_t>(used), "%s", dot);
    }
    if (withRate && tc.rate > 0)
        snprintf(text + used, sizeof text - static_cast<size_t>(used), "/%d", tc.rate);
    return KtStr(text);
}

KtStr KtFormatTimecode(const unsigned& packed, bool dropFrame, bool withRate, float fraction) {
    KtTimecode tc;
    KtUnpackTimecode(packed, tc);
    return KtFormatTimecode(tc, dropFrame, withRate, fraction);
}

KtStr KtFormatTimecode(const KtTimecode& tc, bool withRate) {
    return KtFormatTimecode(tc, false, withRate, -1.0f);
}

KtStr KtFormatTimecode(const unsigned& packed, bool withRate) {
    return KtFormatTimecode(packed, false, withRate, -1.0f);
}

// Takes "01:02:03;04.5/30" as rate 30, then 1, 2, 3, drop frame from the ';', 4 and fraction 0.5.
// The fields of out are written as they are read, so a failure leaves the earlier ones and a
// refused one in place, which KtTimecodeAtFrame deals with. The rate is written on success alone.
bool KtParseTimecode(const char* text, KtTimecode& out, float& fraction, bool& dropFrame, bool reportErrors) {
    fraction = -1.0f;
    dropFrame = false;
    int rate = 0;
#define KT_TC_FAIL(...)                            \
    do {                                           \
        if (reportErrors) KtAddError(__VA_ARGS__); \
        return false;                              \
    } while (0)

    if (!text) text = "";
    // The timecode proper ends at the first '/', where the rate begins.
    const char* slash = strchr(text, '/');
    const char* const end = slash ? slash : text + strlen(text);
    if (slash) {
        const char* rateText = slash + 1;
        if (*rateText == '\0') KT_TC_FAIL("%s", kMsgNoRate);
        int value = 0;
        // The rate is read before the fields because it limits the frame. A written 0 is refused;
        // inside, 0 means that no rate was given.
        if (!KtTextToInt(rateText, value) || value <= 0) KT_TC_FAIL(kMsgInvalidRate, rateText);
        if (value > kMaxRate) KT_TC_FAIL(kMsgRateTooHigh, kMaxRate);
        rate = value;
    }

    const char* p = text;
    for (int index = 0; index < 4; ++index) {
        KtTimecodePart part = KtTimecodePartAt(index);
        const char* name = kPartNames[index];
        if (p == end) KT_TC_FAIL(kMsgNoValue, name);
        // strtol would skip the whitespace and accept the number, so this test has to come first.
        if (isspace(static_cast<unsigned char>(*p))) KT_TC_FAIL("%s", kMsgWhitespace);
        // strtol stops at the '/' (no digit), so it never reads into the rate.
        char* stop = nullptr;
        long value = strtol(p, &stop, 10);
        if (stop == p) {
            // Up to the next ':' of the timecode proper (no '/' lies before end).
            int t = static_cast<int>(strcspn(p, ":/"));
            // "01::03:04" has no value for the minute, while "01:ab:03:04" has the invalid value
            // ab.
            if (t == 0) KT_TC_FAIL(kMsgNoValue, name);
            KT_TC_FAIL(kMsgInvalidValue, t, p, name);
        }
        p = stop;
        // A value beyond int must not wrap into the valid range.
        field(out, index) = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        int maximum = KtTimecodePartMax(part, rate);
        // Tests the long as read, not the clamped field, so the message shows the number strtol
        // returned.
        if (value < 0 || value > maximum) KT_TC_FAIL(kMsgOutOfRange, value, name, maximum);
        // A text that ends early fails at the top of the next round: "01:02" has no value for the
        // second.
        if (index == 3 || p == end) continue;
        if (*p == ';' && part == KtTimecodePartSecond) {
            dropFrame = true;
        } else if (*p != ':') {
            KT_TC_FAIL(kMsgSeparator, *p, name);
        }
        ++p;
    }

    const int rest = static_cast<int>(end - p);
    if (rest > 0 && *p == '.') {
        float value = 0.0f;
        if (!FractionValue(p, static_cast<size_t>(rest), value)) KT_TC_FAIL(kMsgFraction, rest, p);
        fraction = value;
    } else if (rest > 0) {
        KT_TC_FAIL(kMsgExtra, rest, p);
    }
#undef KT_TC_FAIL
    out.rate = rate;
    return true;
}

bool KtParseTimecode(const char* text, KtTimecode& out, bool reportErrors) {
    float fraction;
    bool dropFrame;
    return KtParseTimecode(text, out, fraction, dropFrame, reportErrors);
}

// packed changes on success alone, while fraction and dropFrame are written either way.
bool KtParseTimecode(const char* text, unsigned& packed, float& fraction, bool& dropFrame,
                     bool reportErrors) {
    KtTimecode tc;
    if (!KtParseTimecode(text, tc, fraction, dropFrame, reportErrors)) return false;
    tc.pack(packed);
    return true;
}

bool KtParseTimecode(const char* text, unsigned& packed, bool reportErrors) {
    float fraction;
    bool dropFrame;
    return KtParseTimecode(text, packed, fraction, dropFrame, reportErrors);
}
