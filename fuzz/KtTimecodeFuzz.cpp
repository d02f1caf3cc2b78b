// Timecode texts: every parse form, the rate names, and the timecode a start
// text gives at other motion frames. A text that parses must format back to
// a text that parses to the same fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

bool SameFields(const KtTimecode& a, const KtTimecode& b) {
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames &&
           a.rate == b.rate;
}

void CheckRoundTrip(const KtTimecode& tc, float fraction, bool dropFrame) {
    KtStr text = KtFormatTimecode(tc, dropFrame, true, fraction);
    KtTimecode again;
    float againFraction = 0.0f;
    bool againDrop = false;
    if (!KtParseTimecode(text.c_str(), again, againFraction, againDrop, false) || !SameFields(tc, again) ||
        againDrop != dropFrame) {
        std::fprintf(stderr, "timecode \"%s\" does not read back\n", text.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();

    KtTimecode tc;
    float fraction = 0.0f;
    bool dropFrame = false;
    if (KtParseTimecode(s, tc, fraction, dropFrame, true)) CheckRoundTrip(tc, fraction, dropFrame);
    KtFuzzResetStatus();
    unsigned packed = 0;
    if (KtParseTimecode(s, packed, false)) {
        KtFormatTimecode(packed, true);
        KtAddFramesToTimecode(packed, 1);
        KtAddFramesToTimecode(packed, -1);
    }

    KtStr rateText(s);
    KtTimecodeRate rate = KtTimecodeRateNone;
    if (KtParseTimecodeRate(rateText, rate)) KtTimecodeRateValue(rate);
    KtFuzzResetStatus();

    // The rates a take is striped with, and frames from its first to the
    // largest frame number a motion may hold.
    static const float kRates[][2] = {{30.0f, 30.0f}, {30.0f, 120.0f}, {29.97f, 29.97f}, {24.0f, 60.0f}};
    static const int kFrames[] = {1, 2, 1000, 10000000};
    for (const auto& r : kRates) {
        for (int frame : kFrames) {
            float subFrame = 0.0f;
            KtTimecodeAtFrame(s, r[0] == 29.97f, 1, frame, &subFrame, r[0], r[1]);
        }
    }
    KtFuzzResetStatus();
    return 0;
}
