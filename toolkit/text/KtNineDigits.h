// toolkit/text/KtNineDigits.h
//
// Floats as text at nine significant digits, the bytes std::to_chars gives
// in its general format at that precision (printf's "%.9g"), which is what
// every float of the model and motion files is written as. Most floats are
// done in double arithmetic, whose error lies far below anything that could
// change the ninth digit; a float whose last digit that error could decide,
// and one beyond the exactly held powers of ten, goes through
// std::to_chars itself, so the bytes are always the library's.
//
// Failure: none for a finite float. A float that is not finite is the
// caller's to refuse or to write otherwise.
#pragma once

// Writes the finite `value` at `out` and answers the end of its text: at
// most 16 bytes, though up to 32 bytes from `out` may be scribbled on.
char* KtFormatNineDigits(char* out, float value);

// The value of the text KtFormatNineDigits gives the finite `value`, as the
// double nearest it (what a correct reader of that text reads), and the
// number of its significant digits, without the text being made. False,
// with nothing set, for the few floats whose text only the library's
// formatting decides; the caller then formats and reads them.
bool KtNineDigitsValue(float value, double& written, int& digits);
