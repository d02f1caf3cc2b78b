// skeleton/KaASFReader.h
//
// Reads ASF skeleton text of versions 1.1, 2.1 and 2.2 into a KaASFSkeleton,
// from a stream or from a file (plain or compressed), or only its version.
// The text is read section by section up to the end of input, or up to
// ":asf-reference-end" in 2.x (the end of a skeleton embedded in an AMC
// header; the stream is left after that keyword). Relative skin paths are
// made absolute against a base directory (null: the current directory).
// After the last section every node without an id gets the smallest free
// one.
//
// Failure: every message goes to the global status; a read has failed when
// it added an error (an error already in the status does not count). A
// failed read leaves the skeleton without nodes, skin data, name or
// documentation (version code and units keep what was read; an
// unsupported version leaves it empty). A text is refused when any
// bone does not hang from a root through the :hierarchy section.
#pragma once

#include <istream>

#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFTokenizer.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

void KaReadASF(KaASFSkeleton& skel, std::istream& in, const KtStr& baseDir);
// Reads the file with its own directory as the base directory; adds
// "Unable to read '<path>'." after a failure.
void KaReadASFFile(KaASFSkeleton& skel, const char* path);
// Only the :version section; its result.
bool KaReadASFVersion(std::istream& in, float* version);
bool KaReadASFVersionFile(const char* path, float* version);
// The body of a 2.x :skin section; entries completed before an error stay.
void KaParseSkinSection(KaASFTokenizer& tok, KtList<KaASFSkinEntry*>& entries, const KtStr& baseDir);
