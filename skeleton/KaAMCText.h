// skeleton/KaAMCText.h
//
// The number texts of AMC files, shared by the AMC reader and writers of
// this folder only: floats with 9 and doubles with 16 significant digits
// (the texts "%.9g" and "%.16g" give), and the reading of one value word
// exactly as the C library's strtod reads a whole word. Nothing here
// reports or allocates beyond the caller's string.
#pragma once

#include <string>

void KaAppendFloat(std::string& out, float value);
void KaAppendDouble(std::string& out, double value);

// Reads the whole of [first, last) as a number (non-finite values
// included); false when the word is not entirely a number.
bool KaParseWholeDouble(const char* first, const char* last, double& value);
