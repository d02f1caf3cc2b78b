// skeleton/KaAMCTimecodeRates.h
//
// The timecode rates an AMC file keeps. Its reader puts a standard rate in
// place of any other rate a timecode specification names (with a warning),
// while the samples keep the timecode counted at the rate it was written
// with; so a take written with any other rate would not read back as it
// was. A writer asks here before anything is written.
//
// Failure: KaCheckAMCTimecodeRate adds one error naming the track, the rate,
// the rate the reader would use and the rates the form keeps; the queries
// report nothing.
#pragma once

#include "toolkit/core/KtStr.h"

class KtStatus;

// Whether a timecode specification of `rate` (drop frame or not), as an
// AMC file writes it, reads back with that rate.
bool KaAMCKeepsTimecodeRate(bool dropFrame, float rate);

// The rates an AMC file keeps, as a message names them: "23.976, 24, 25,
// 29.97, 29.97df, 30, 47.952, 48, 59.94 and 60".
KtStr KaAMCKeptTimecodeRates();

// True when the AMC form keeps `rate` for the track; otherwise the error
// "The timecode rate <rate> of \"<track>\" cannot be kept in an AMC file:
// its reader would use <standard rate> instead. The rates it keeps are
// <KaAMCKeptTimecodeRates>." (rates as "%.3f", "df" after a drop-frame one).
[[nodiscard]] bool KaCheckAMCTimecodeRate(const KtStr& track, bool dropFrame, float rate,
                                          KtStatus* status = nullptr);
