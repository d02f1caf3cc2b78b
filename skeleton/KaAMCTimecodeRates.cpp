/*
 * Tests whether a rate survives being written with three decimals and then replaced by a standard
 * rate on reading. The query and the error message round a finite rate the same way, so the
 * message names the rate the query compared against. The list of kept rates follows the toolkit's
 * enumeration.
 */
#include "skeleton/KaAMCTimecodeRates.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const char kRateNotKept[] =
    "The timecode rate %.3f%s of \"%s\" cannot be kept in an AMC file: its reader would use %.3f%s "
    "instead. The rates it keeps are %s.";

// The rate as the reader finds it: the file holds it with three decimals.
float WrittenRate(float rate) {
    std::ostringstream text;
    KtWriteFixed(text, 3, rate);
    return std::strtof(text.str().c_str(), nullptr);
}

}  // namespace

bool KaAMCKeepsTimecodeRate(bool dropFrame, float rate) {
    if (!std::isfinite(rate)) return false;
    // The rounded rate is judged, not the given one: 23.9761 is written as 23.976 and compared as
    // that.
    float written = WrittenRate(rate);
    // The tolerance the reader allows before it warns.
    return std::fabs(KtStandardTimecodeRate(dropFrame, written) - written) <= 0.0001f;
}

KtStr KaAMCKeptTimecodeRates() {
    std::string text;
    for (unsigned i = 0; i < KtTimecodeRateEnd; ++i) {
        // Only the last name gets " and " before it, as in "59.94 and 60".
        if (i > 0) text += i + 1 == KtTimecodeRateEnd ? " and " : ", ";
        text += KtTimecodeRateName(static_cast<KtTimecodeRate>(i)).c_str();
    }
    return KtStr(text.c_str());
}

bool KaCheckAMCTimecodeRate(const KtStr& track, bool dropFrame, float rate, KtStatus* status) {
    if (KaAMCKeepsTimecodeRate(dropFrame, rate)) return true;
    const char* suffix = dropFrame ? "df" : "";
    // A non-finite rate skips the text round trip.
    float used = KtStandardTimecodeRate(dropFrame, std::isfinite(rate) ? WrittenRate(rate) : rate);
    KtAddError(status, kRateNotKept, double(rate), suffix, track.isNull() ? "" : track.c_str(), double(used),
               suffix, KaAMCKeptTimecodeRates().c_str());
    return false;
}
