// toolkit/core/KtCString.h
//
// Small helpers on plain C strings: copying, appending, formatting into a
// caller's buffer, in-place trimming, a case-blind comparison, and the
// whole-text number conversions behind KtStr's (which parsers of hot paths
// call on their own characters, allocating nothing). None of them checks
// bounds or reports errors: the caller provides destinations large enough
// and non-null strings.
#pragma once

#include <cstdarg>
#include <cstddef>

// strcpy / strncpy / strcat; the destination size is not consulted.
char* KtStrcpy(char* destination, size_t destinationSize, const char* source);
char* KtStrncpy(char* destination, size_t destinationSize, const char* source, size_t n);
char* KtStrcat(char* destination, size_t destinationSize, const char* source);

// vsnprintf; both return the character count vsnprintf reports.
int KtVsnprintf(char* buffer, size_t size, const char* format, va_list args);
int KtSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Reallocates `string` (from the C allocator, or null) to hold `text` after
// it, appends `text` and returns the new pointer (null when memory ran out;
// the old string then stays valid).
char* KtStrAppendRealloc(char* string, const char* text);

// The last occurrence of c, or null (also for an empty string and for c 0).
const char* KtStrrchr(const char* string, char c);

// A copy from the C allocator (free()).
char* KtStrdup(const char* string);

// Remove trailing, leading, or both kinds of whitespace in place; return
// the string.
char* KtTrimRight(char* string);
char* KtTrimLeft(char* string);
char* KtTrim(char* string);

// Case-blind comparison with a reversed sign: positive when a sorts before
// b. An empty a gives b's first character, an empty b minus a's; at the
// first pair differing after upper-casing, b's character minus a's as they
// stand.
int KtStrcasecmp(const char* a, const char* b);
// The same over at most n characters; n = 0 gives 0, n < 0 gives b's first
// character minus a's.
int KtStrncasecmp(const char* a, const char* b, int n);

// True when the whole text is a base-10 number of the type (leading white
// space allowed, nothing after it, as strtod and strtol read it in the
// current locale). The value is set even on failure: what was converted,
// saturated at the type's limits. KtTextToDouble refuses a value that is
// not finite unless allowNonFinite; KtTextToFloat refuses, besides, a
// finite double that only a float overflows (from the largest float plus
// half its last step on; below that it rounds to the largest float).
bool KtTextToDouble(const char* text, double& value, bool allowNonFinite);
bool KtTextToFloat(const char* text, float& value, bool allowNonFinite);
bool KtTextToLong(const char* text, long& value);
bool KtTextToInt(const char* text, int& value);
