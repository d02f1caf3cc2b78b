// toolkit/text/KtTextUtil.h
//
// Text services shared by the file readers and writers: re-indenting text
// blocks, natural ordering of names with numbers, numbered names, line
// splitting and identifier scanning. Nothing here reports errors; the few
// that can fail return false.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

// Removes the indentation common to every non-empty line, one kind of
// whitespace at a time (tabs, then spaces, ...). Empty lines at the start
// disappear; a null text stays null.
void KtDedent(KtStr& text);

// Number of '/' characters at the end of the text.
int KtCountTrailingSlashes(const KtStr& text);

// True and the index of the first decimal digit, or false.
bool KtFirstDigitIndex(const KtStr& text, int& index);

// strtol base 10 from the start of the text: false when the number is out
// of range, otherwise the value and the number of characters consumed.
bool KtParseLeadingInt(const KtStr& text, long& value, int& length);

// Orders names with embedded numbers by the numbers' values: take9 before
// take10. Negative, 0 or positive like strcmp.
int KtCompareNatural(const KtStr& a, const KtStr& b);

// Splits off the trailing run of decimal digits: base is the rest and
// number its value. Without trailing digits (or with more than an int
// holds) base is the whole text and number is 1.
void KtSplitTrailingNumber(KtStr& base, int& number, const KtStr& text);

// The base followed by the trailing number plus one: take7 -> take8,
// bone -> bone2.
KtStr KtNextNumberedName(const KtStr& text);

// The pieces between line feeds, the piece after the last one included; a
// null text gives no pieces.
KtDArray<KtStr> KtSplitLines(const KtStr& text);

// Length of the leading identifier (a letter or '_', then letters, digits
// and '_'); 0 when the text does not start with one.
int KtIdentifierLength(const KtStr& text);
