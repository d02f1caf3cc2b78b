// motion/KaPredictionFile.h
//
// The system-variable prediction file: one frame of values in the frame
// layout of the text form behind a header of its own. Line 1 begins with
// "Kel System Variable Prediction File" (the rest of the line is ignored),
// line 2 is "v" and the version; then the frame line (" Results for frame "
// and the number), one line that is skipped (column header or tags; tags are
// not read), and value rows up to the end of the file, whose count becomes
// the motion's number of system variables. Reading replaces the motion's
// frames by that one frame; nothing writes the form.
//
// Failures are reported to KtGlobalStatus. A header failure leaves the
// motion untouched, a body failure leaves it empty. The end of the rows is
// found by the row reader failing at the end of the file; the messages of
// that last attempt are taken back out of the status, and whatever the
// status held before the read stays as it was.
#pragma once

#include <iosfwd>

class KaMotion;

// Opens the file (through the compressed streams) and reads it; "Unable to
// open file '%s'." when it cannot be opened. False on any failure.
bool KaLoadPredictionFile(KaMotion& motion, const char* path);
// The header, then the body. A header failure adds "Unable to validate
// datafile header." and "Not a valid Kel System Variable Prediction File.".
bool KaReadPrediction(KaMotion& motion, std::istream& in);
// Lines 1 and 2; the version read goes to `version` when it is not null.
// "Error reading file.", "Invalid datafile header id.", "Unable to read
// datafile version number." or "Unsupported datafile version %.2f.
// Application uses version %.2f.".
bool KaReadPredictionHeader(std::istream& in, float* version);
// The frame into the emptied motion; "Unable to read frame." on top of the
// frame's message when it fails.
bool KaReadPredictionBody(KaMotion& motion, std::istream& in);
// Whether the file opens and has a prediction header; the header's messages
// stay in KtGlobalStatus.
bool KaIsPredictionFile(const char* path);
