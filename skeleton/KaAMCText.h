// skeleton/KaAMCText.h
//
// The number texts of AMC files, shared by the AMC reader and writers:
// floats with 9 and doubles with 16 significant digits (the texts "%.9g"
// and "%.16g" give), the reading of one value word exactly as the C
// library's strtod reads a whole word, and of a sample number. Used only
// inside skeleton/. Nothing here reports or allocates beyond the caller's
// string.
#pragma once

#include <string>

void KaAppendFloat(std::string& out, float value);
void KaAppendDouble(std::string& out, double value);

// The plain decimal that starts at `p` (an optional '-', digits, an
// optional point and digits, at least one digit, no exponent) read without
// a library call: when its digits make an integer that a double holds
// exactly and it has at most 22 decimals, that integer divided by the exact
// power of ten is the correctly rounded value, which is what strtod gives.
// Answers the position after it; null, with nothing stored, for any other
// text, which the caller then reads otherwise.
const char* KaReadPlainDecimal(const char* p, const char* last, double& value);

// Reads the whole of [first, last) as a number (non-finite values
// included); false when the word is not entirely a number.
bool KaParseWholeDouble(const char* first, const char* last, double& value);

// The `length` characters at `text` are an optional '-' and then only
// decimal digits, and the number fits an int; it is stored when `value` is
// given.
bool KaParseIntegerText(const char* text, int length, int* value);
