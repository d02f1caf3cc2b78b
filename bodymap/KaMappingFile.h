// bodymap/KaMappingFile.h
//
// The graphic mapping file, the stored form of a KaMapping: the line "Kel
// Graphic Mapping File", a version line "v1.0", the number of system
// variables, the number of bodies and one body record per body map, then
// tagged-text sections: MATERIAL_TEXTURE_INDEX_MAPS, one BLEND_EFFECT_MAP
// per slider group and one INCLUDE per mapping file to merge, up to "END:"
// or the end of the input. Any version from 1.0 up to below 2.0 is read;
// real numbers are written with nine significant digits, so they read back
// exactly.
//
// Every failure adds its messages to KtGlobalStatus, innermost cause first,
// and the readers stop at the first one. Reading clears the mapping once
// the header has passed; after a later failure it holds what was read up
// to there (nothing, when a body record failed). Includes are resolved all
// or nothing: a failed include leaves the mapping as the file alone made
// it. A file that includes itself, directly or through others, is refused,
// and so is an include whose name leads to anything but a regular file (a
// device, a named pipe, a folder), before it is opened; so is a path the
// caller names ("'<path>' is not a regular file."). Include chains and
// lists cost what their body maps do, however deep or long: they are
// followed without a call per level, each level is judged on running sums,
// and the body maps are moved into place once.
// The saver replaces an existing file only once the whole new content is
// written.
#pragma once

#include <cstdio>
#include <iosfwd>

#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "toolkit/core/KtStr.h"

// "Kel Graphic Mapping File".
extern const KtStr KaGraphicMappingFileId;

// The id line and the version line of an open file or stream. On failure
// one of "Unable to read file." (C file) or "Error reading file." (stream),
// "Invalid datafile header id.", "Unable to read datafile version number."
// or "Unsupported datafile version %.2f.  Application uses version %.2f.".
bool KaCheckDatafileHeader(FILE* file);
bool KaCheckDatafileHeader(std::istream& in);
// Opens the path, checks and closes; failures add "'%s' is not a regular
// file." (before anything is opened), "Unable to open file '%s'.", or
// "Unable to validate datafile header." and "Invalid datafile." after the
// cause.
bool KaCheckDatafileHeader(const KtStr& path);

// Reads a whole mapping file (possibly compressed); with `resolveIncludes`
// its includes are read and merged. False with "Unable to read file '%s'."
// on top of the cause.
bool KaReadMappingFile(KaMapping& mapping, const KtStr& path, bool resolveIncludes);
// The same from an open stream; false, with "Unable to read file." on top
// of the cause, when reading failed.
bool KaReadMappingBody(KaMapping& mapping, std::istream& in, bool resolveIncludes);

// The section parsers, each on a stream over the section's text; false
// after a reported failure.
bool KaReadMaterialTextureIndexMaps(KaMapping& mapping, std::istream& text);
bool KaParseBlendEffectMap(KaMapping& mapping, std::istream& text);
bool KaReadMappingInclude(KaMapping& mapping, std::istream& text);

// Reads every include record's file (its own includes first) and merges
// them under their offsets; then the include records are deleted. False,
// with "Unable to include sub-mapping." on top of the cause ("'%s' is not
// a regular file.", "The mapping file '%s' includes itself, directly or
// through other files.", a merge's clash or a read's failure), leaving the
// mapping as it was.
bool KaResolveMappingIncludes(KaMapping& mapping);

// One body record; a dof without a transform is written unmapped.
void KaWriteBodyRecord(std::ostream& out, const KaUnlockedBodyMap& bodyMap);
// The whole file; the stream is flushed, nothing is reported (the caller
// looks at the stream).
void KaWriteGraphicMappingFile(const KaMapping& mapping, std::ostream& out);
std::ostream& operator<<(std::ostream& out, const KaMapping& mapping);
// Writes the file (compressed by its name). False after the messages of
// the writability check, "Unable to open '%s'.", or the system's reason
// and "Unable to write '%s'."; an existing file is then left as it was.
bool KaSaveGraphicMappingFile(const KaMapping& mapping, const char* path);
