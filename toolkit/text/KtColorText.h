// toolkit/text/KtColorText.h
//
// The text form of a packed 0xRRGGBB colour: written as "#rrggbb" in lower
// case, read as "#" with exactly six hexadecimal digits or as "0x" with one or
// more. The scanners answer false for a text that holds no colour and report
// nothing; KtParseColor, which consumes a colour from the front of a text as
// the value parsers do, adds "Invalid color value." to KtGlobalStatus.
#pragma once

#include "toolkit/core/KtStr.h"

#include <cstdint>

// "#%02x%02x%02x" of the red, green and blue bytes of `rgb`.
KtStr KtColorText(const unsigned& rgb);

// Finds a colour after leading white space: *start is the position of its
// '#' or "0x", *end the position after its last digit (0 when nothing was
// found). The colour must be followed by white space or the end of the text.
bool KtScanColorText(unsigned& rgb, int* start, int* end, const char* text);

// The whole text must be one colour.
bool KtParseColorText(unsigned& rgb, const char* text);

// Skips leading white space and consumes one colour from the front of `text`.
// On failure adds "Invalid color value." and consumes nothing else.
bool KtParseColor(KtStr& text, uint32_t& out);
