// toolkit/text/KtValueParse.h
//
// Parsers that consume typed pieces from the front of a KtStr holding the
// unread rest of a text: identifiers, integers, unsigned numbers, booleans,
// floating-point numbers, tokens, expected strings and quoted strings. A
// line is parsed by calling them in sequence.
//
// Each parser returns true on success and removes what it consumed. On
// failure it adds one error to the given status (a null status pointer
// stands for KtGlobalStatus; the forms without a status use it too) and
// consumes nothing beyond the leading whitespace it skipped. A null text
// parses as an empty one.
#pragma once

#include <cstdint>

#include "toolkit/core/KtStr.h"

class KtStatus;

// A letter or '_' followed by letters, digits and '_'. Errors: "Expecting
// identifier." on an empty text, "Invalid identifier." otherwise; the
// result is then the null string.
KtStr KtParseIdentifier(KtStr& text, KtStatus* status);

// Decimal integers. "Invalid integer value." when no digit was converted
// or the number does not fit the result.
bool KtParseLong(KtStr& text, long& value, KtStatus* status);
bool KtParseLong(KtStr& text, long& value);
bool KtParseInt(KtStr& text, int& value, KtStatus* status);
bool KtParseInt(KtStr& text, int& value);

// Decimal, hexadecimal after 0x or octal after a leading 0. "Invalid integer
// value." to KtGlobalStatus when no digit was converted or the number does
// not fit the result.
bool KtParseUnsigned(KtStr& text, uint32_t& value);
bool KtParseUnsigned(KtStr& text, uint64_t& value);

// The leading run of letters and digits as a boolean word (1, TRUE, ON,
// YES, 0, FALSE, OFF, NO, case ignored). "Invalid boolean value."; the value
// is then untouched.
bool KtParseBool(KtStr& text, bool& value, KtStatus* status);

// A finite floating-point number. With `report`: "No value given." on an
// empty text, "Invalid floating point value." otherwise; without it no
// message. A non-empty text gives `value` the converted number even on
// failure.
bool KtParseDouble(KtStr& text, double& value, bool report, KtStatus* status);
bool KtParseDouble(KtStr& text, double& value, bool report);

// KtParseDouble with messages, narrowed to float; a number beyond the float
// range is refused as "Invalid floating point value.". The value is
// untouched on failure.
bool KtParseFloat(KtStr& text, float& value, KtStatus* status);
bool KtParseFloat(KtStr& text, float& value);

// extractToken: the text becomes null when the token reaches its end or no
// token is left. "Expecting token."; the token is then "".
bool KtParseToken(KtStr& text, const char* delimiters, KtStr& token, KtStatus* status);

// The characters before the first c; c stays in the text. "'%c' expected."
// to KtGlobalStatus.
bool KtParseUntil(KtStr& text, char c, KtStr& value);

// The text, after leading whitespace, starts with s; s is removed.
// "'%s' expected.".
bool KtExpectString(KtStr& text, const char* s, KtStatus* status);

// A string in double (or single) quotes; a backslash escapes the quote and
// itself. A missing opening quote is reported to KtGlobalStatus as
// "'\"' expected." (or "'''"); a missing closing one as "No closing '\"'
// found." (or "'''") to the status.
bool KtParseQuotedString(KtStr& text, KtStr& value, KtStatus* status);
bool KtParseSingleQuotedString(KtStr& text, KtStr& value);

// Removes everything up to and including the first line feed; without one
// the text becomes "".
void KtSkipLine(KtStr& text);
// Skips whitespace (stopping at line breaks with keepLineBreaks) and, with
// skipComments, whole lines starting with '#'.
void KtSkipBlanksAndComments(KtStr& text, bool skipComments, bool keepLineBreaks);
void KtSkipBlanks(KtStr& text, bool skipComments);
