// toolkit/text/KtNumberScan.h
//
// Reading numbers from a text stream fast. The value rows of a motion file
// are the bulk of it, and the stream's own ">>" goes through the locale
// machinery for every character; these read the same texts straight from
// the stream buffer, at several times the speed.
//
// The contract, the same for every function here: like ">>" on a stream in
// the classic locale, they skip white space (line ends included) and read
// one decimal number; when no number is there they set the failbit and give
// 0; when the input ends while they look they set the eofbit; a stream that
// is not good on entry only gets the failbit. A number out of the type's
// range sets the failbit with the nearest value of the type (the largest
// double for an overflowing double; a too small double keeps its tiny or
// zero value). Unlike ">>", KtScanDouble also reads the texts that the
// writers print for values that are not finite ("inf", "-inf", "nan",
// "-nan", in either case), so that every written value reads back. Nothing
// is reported: what a failure means is the caller's to say, as are its
// acceptance rules (a count that must not be negative, an id that must
// match).
#pragma once

#include <iosfwd>

void KtScanDouble(std::istream& in, double& value);
void KtScanInt(std::istream& in, int& value);
// in.ignore(width, '\n') without its per-call overhead: skips up to `width`
// characters, through the first line end among them.
void KtSkipRestOfLine(std::istream& in, int width);
