// skeleton/KaAMCHeaderReader.h
//
// Reading the header of an AMC text: the ':' keyword lines and their
// multi-line sections, the comment lines kept as preamble, and, once the
// header is complete, the ASF skeletons it names or embeds. The header's
// own `read` and `loadASFs` are defined with these readers. Every error
// goes to KtGlobalStatus and stops the read at once; a read judges by its
// own errors, never by one already in the status when it was called.
#pragma once

#include <istream>

#include "toolkit/core/KtStr.h"

class KaAMCHeader;

// Reads into `header`, or into a temporary header when it is null (a syntax
// check); true unless the read ended with an error.
bool KaReadAMCHeader(std::istream& in, KaAMCHeader* header, const KtStr* baseDir, bool skipASF);
// The same from a file (plain or compressed), relative paths taken against
// the file's folder; a compressed file must decompress whole. "Unable to
// open \"%s\"." / "Unable to read \"%s\".".
bool KaReadAMCHeaderFile(const char* path, KaAMCHeader* header, bool skipASF);
// The folder that the relative :asf paths of the AMC file at `path` are
// taken against: the file's directory made absolute, or the current
// directory for a name without one (KtAbsoluteFolder). Null when it cannot
// be found; nothing is reported.
KtStr KaAMCBaseDirectory(const char* path);
// A double-quoted string from the stream, quotes and escapes kept as read.
// "Expected beginning double quote for string value." / "Expected ending
// double quote for string value." (what was read is kept).
void KaReadQuotedString(std::istream& in, KtStr& out);
