// motion/KaSysVarText.h
//
// The text form of the system-variable file after its two header lines: the
// frame count and the variable count, one line each; every frame as a frame
// line (" Results for frame ", the number in four columns, the master
// timecode without rate when there is one), a tag line (the frame's tags in
// colon form, or the column header "    Value      #   Description") and one
// row per variable (the value in eight significant digits in nine columns,
// a blank, the 1-based id in three columns; a value that is not finite
// prints as "inf", "-inf", "nan" or "-nan" and reads back as such); then
// the header tags, one "key: value" line each. The reader takes the two
// counts as two numbers and skips the rest of the line after the second.
// The frame and value rows themselves are KaFrame::readText/writeText and
// KaVar::readText/writeText.
//
// Reading reports to KtGlobalStatus and leaves an empty motion when a count
// or a frame fails; frames listed out of order are put in ascending order,
// a repeated frame number fails the load. Writing reports to the status it
// is given and stops at the first stream failure.
#pragma once

#include <iosfwd>

#include "motion/KaMotion.h"

// Counts, frames and header tags. Errors "Unable to write number of
// frames.", "Unable to write number of system variables.", and "Unable to
// write frame." on top of the frame's own message.
bool KaWriteSysVarText(const KaMotion& motion, std::ostream& out, KtStatus* status);
// One "key: value" line per header tag, in key order.
void KaWriteHeaderTagsText(std::ostream& out, const KaHeaderTags& headerTags);
// Whether every header tag's line, key + separator + value, reads back
// through the tagged-text reader as the same key and value (a value that
// ends in a backslash continues on the next line, a line break ends it
// early). Both forms' writers call it before writing anything; the first
// tag that fails adds "The header tag \"%s\" cannot be written: its line
// would not read back as the same tag and value." to the status.
bool KaCheckHeaderTagsWritable(const KaHeaderTags& headerTags, const char* separator, KtStatus* status);

// Counts, frames and header tags into the motion, which is cleared first.
// Besides the frame messages: "Invalid frame count" for a negative count.
void KaReadSysVarText(KaMotion& motion, std::istream& in);
// The two counts: two numbers, then the rest of the line (up to 80
// characters) skipped. "Unable to read number of frames." or "Unable to read
// number of variables." (also for a variable count below 0 or above
// KaMaxSysVars).
bool KaReadSysVarTextCounts(std::istream& in, int* frames, int* sysVars);
// Skips one frame of numSysVars rows and returns its number; 0 after
// "Unable to read frame number." or "File read error.".
int KaSkipTextFrame(std::istream& in, int numSysVars);
