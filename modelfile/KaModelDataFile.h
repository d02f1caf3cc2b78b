// modelfile/KaModelDataFile.h
//
// The sectioned graphic model file, the text form of a KaModelData: the line
// "Kel Graphic Model File", a version line "v2.00" (only version 2.0 is
// read), then tagged-text entries up to END or the end of the input: the
// flags BODIES and MATERIALS (exactly "EXTERNAL") and COMBINE_VERTEX_NORMALS,
// COMMENT anywhere, and one block per record section, whose kinds stand in
// the section table (modelfile/KaMDSectionTable.h). After an INCLUDE only
// COMMENT, INCLUDE and END may follow. Keys are matched without regard to
// case. Text after END is never read; an entry read whole counts also when
// it ends the input. Floats are written with nine significant digits and
// read back exactly, values that are not finite included.
//
// Failure: every reader adds its messages to KtGlobalStatus, innermost
// cause first (the section's, then "Unable to read BODY section." and the
// like, then "Unable to read '<path>'." when read by path), stops at the
// first error and answers false. The data is filled in place and never
// cleared: records read before an error stay, and reading into filled data
// appends (its records take part in the checks for duplicates). Once the
// whole text is read, geometry must name defined bodies and existing
// vertices, and blend effects existing sliders. The writers stop at the
// first failure, nothing taken back, after adding their message. A read
// with a cache key consults the installed model-data cache
// (modelfile/KaModelDataCache.h): a hit replaces the data by the cached copy
// without parsing, and a successful parse is stored; the cache keeps the
// INCLUDE records unresolved.
//
// Includes: a read asked to resolve them, after its parse or its cache hit,
// reads every included file as model data of its own, its own includes
// resolved in turn, and only when all were read merges each into the data
// (modelfile/KaMergeModelData.h) with the include's body id offset and name
// suffix; the INCLUDE records are then gone. Include names are used as they
// stand ("$" references were expanded when read): absolute, or relative to
// the current directory. An include must name a regular file ("'<name>' is
// not a regular file.": a device or a named pipe would block the reader),
// and a file already being read along the chain of includes, by whatever
// name, is refused ("Include cycle: '<name>' is already being read."); one
// file included twice side by side is no cycle. A failed read adds "Unable
// to include sub-model." and leaves the data and its INCLUDE records as
// they were; a failed merge adds "Unable to include file <name>." and the
// later includes are still merged.
#pragma once

#include <functional>
#include <iosfwd>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// "Kel Graphic Model File".
extern const char KaModelFileId[];

// The id line (at most 79 characters, beginning with KaModelFileId) and the
// version; the stream is left behind the version number, and the version
// (narrowed to float) stored when `version` is given. Messages to `status`:
// "Unable to read from file.", "Invalid datafile type.", "Unable to read
// version identifier.", "Version identifier not found.", "Unable to read
// datafile version number.", "Unsupported datafile version <v>.
// Application supports version 2.00.".
[[nodiscard]] bool KaReadModelHeaderV2(std::istream& in, float* version, KtStatus* status = nullptr);
// Opens the path (its messages to `status`) and reads the header; false
// without a message of its own when the file does not open, and with
// "'<path>' is not a regular file." before opening anything but a regular
// file. A compressed
// file is read to its end, so that its decompressor is judged whole.
[[nodiscard]] bool KaCheckModelFileHeaderV2(const char* path, float* version, KtStatus* status = nullptr);

// The folder a model file at `path` is read from, against which its
// relative texture image names are completed: the path's folder, "." for a
// bare name. A file saved to `path` is written for the same folder.
KtStr KaModelFileImageFolder(const char* path);

// Parses the entries behind the header into `data`, then, when the text
// ended at END or at its end, checks the result. Messages: the tagged
// reader's, "Unrecognized key word \"<key>\".", "Invalid value for BODIES
// section.", "Invalid value for MATERIALS section.", "Invalid value for
// COMBINE_VERTEX_NORMALS.", "<key> cannot occur after an INCLUDE
// section.", "Canceled." (the cancel hook is polled every 40 entries), the
// sections' own, and those of checkGeometryBodies and
// KaCheckModelBlendSliders.
[[nodiscard]] bool KaParseModelText(KaModelData& data, std::istream& in, const KtStr& baseDir);

// With a non-null `cacheKey` and a cache installed, a cached entry for the
// key replaces `data` whole; otherwise KaParseModelText, and after a
// successful parse the data is stored under the key; then, with
// `resolveIncludes`, the includes are resolved.
[[nodiscard]] bool KaReadModelData(KaModelData& data, std::istream& in, const KtStr& baseDir,
                                   bool resolveIncludes, const KtStr& cacheKey);
[[nodiscard]] bool KaReadModelData(KaModelData& data, std::istream& in, const KtStr& baseDir,
                                   bool resolveIncludes);
// The header, then KaReadModelData; a bad header adds "File is not a valid
// Kel Graphic Model File." on top of its own message.
[[nodiscard]] bool KaReadModelDataWithHeader(KaModelData& data, std::istream& in, const KtStr& baseDir,
                                             bool resolveIncludes, const KtStr& cacheKey);
[[nodiscard]] bool KaReadModelDataWithHeader(KaModelData& data, std::istream& in, const KtStr& baseDir,
                                             bool resolveIncludes);
// Opens the path (possibly compressed) and reads it with its folder ("."
// for a bare name) as base directory. Only a regular file is opened, as for
// an include: anything else is refused at once with "'<path>' is not a
// regular file." (the name the stream would open). Other messages: the
// open's, "Unable to open '<path>'.", with `resolveIncludes` "Include
// cycle: '<path>' is already being read." (the file is not read then), and
// after any failure while reading "Unable to read '<path>'.". The file is
// closed before its includes are read, so a deep chain of includes holds
// no file open. Defined in modelfile/KaModelDataIncludes.cpp.
[[nodiscard]] bool KaReadModelDataFile(KaModelData& data, const char* path, bool resolveIncludes);

// Resolves the INCLUDE records of `data` in place (see above); data without
// any is left alone. Includes nest to any depth: they are followed without
// a call per level, and the records of all levels are moved into `target`
// once, so a chain costs what its files hold, not that times its depth.
// An include whose BODY_NAME_SUFFIX would give a body it brings a name no
// BODY section holds (see KaMDBodyNameReads) fails as a read does, before
// anything is merged: "INCLUDE \"<file>\" cannot be resolved: its
// BODY_NAME_SUFFIX \"<suffix>\" would give body \"<name>\" the name
// \"<name><suffix>\", which a model file cannot hold.", then "Unable to
// include sub-model.".
// Reports to KtGlobalStatus only: callers tell failure by a KtStatusMark.
// Defined in modelfile/KaModelDataIncludes.cpp.
void KaResolveModelIncludes(KaModelData& target);

// Each blend effect of each vertex set must name a slider of the first
// slider group of its group name: "Invalid slider name '<slider>' used in
// the blend effects.".
[[nodiscard]] bool KaCheckModelBlendSliders(const KaModelData& data, KtStatus* status = nullptr);

// The header and every section, messages to KtGlobalStatus: "Unable to
// write file." and the sections' messages, among them the refusal of a
// name the text could not give back ("<record> cannot be written: its
// <field> would not read back as it is.").
[[nodiscard]] bool KaWriteModelText(const KaModelData& data, std::ostream& out);
// The same for a file that will stand in `imageFolder`, the folder its
// reader completes relative image names against (KaModelFileImageFolder of
// its path): a texture's NAME or ALPHA_OVERRIDE_IMAGE inside that folder is
// written without it, so that the file reads back with the names it was
// written from instead of moving them one folder deeper with each save.
// Names elsewhere are written as by KaWriteModelText; a null folder writes
// every name so.
[[nodiscard]] bool KaWriteModelText(const KaModelData& data, std::ostream& out, const KtStr& imageFolder);
// Every section without the header: the flags, then the sections in table
// order (units, bodies unless external, materials unless external, slider
// groups, vertex sets, geometry, includes). No COMMENT and no END is
// written. Messages: "Unable to write file.", "Unable to write BODY
// section." and the like.
[[nodiscard]] bool KaWriteModelSections(const KaModelData& data, std::ostream& out,
                                        KtStatus* status = nullptr);
// Writes vertex sets and geometry records in place of those of the data
// (a conversion can make them one body at a time as they are written);
// false after adding its messages to the status it is given.
typedef std::function<bool(std::ostream& out, KtStatus* status)> KaMDRecordWriter;
// As KaWriteModelText for `imageFolder`, with `verticesAndGeometry` writing
// the VERTICES and GEOMETRY sections where they stand; those of `data` are
// not written.
[[nodiscard]] bool KaWriteModelTextWith(const KaModelData& data, std::ostream& out, const KtStr& imageFolder,
                                        const KaMDRecordWriter& verticesAndGeometry);
// Every vertex set, then every geometry record.
[[nodiscard]] bool KaWriteModelVerticesAndGeometry(const KaModelData& data, std::ostream& out,
                                                   KtStatus* status = nullptr);
