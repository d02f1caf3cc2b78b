// modelfile/KaGraphicModelFile.h
//
// The graphic model file in its record form: the line "Kel Graphic Model
// File", a version line "v1.30", then one record per element, each
// introduced by its letter (the element classes read and write what follows
// the letter). Versions 1.0 up to below 2.0 are record files and are read
// here, plain or compressed; the writer writes version 1.30. Records may
// come in any order, but an element's body and material must stand before
// it; body ids lie in 0 to KaMaxBodyId and the root "ReferenceSystemZero"
// holds 0. A file of version 2.0 has the same two header lines and goes on
// in the sectioned form (modelfile/KaModelDataFile.h): it is read as model
// data, its includes resolved, and converted into the model
// (modelfile/KaModelDataToModel.h); KaWriteGraphicModelV2 goes the other
// way (modelfile/KaModelToModelData.h). Only the record loop looks at
// records, only the sectioned reader at sections.
//
// Failure: everything reports through the global status and callers may
// test KtIsError; the bool results say the same. A read stops at the first
// error and leaves the model empty, so a caller sees either the whole file
// or nothing beside the messages. A record error's message is followed by
// the text of the last element read without error (its first five lines);
// a sectioned file fails with the messages of the sectioned reader or of
// the conversion, which stops at its first error. The
// line "Unsupported Obj type 'V'" goes to standard error and is no error.
// A save writes the whole file beside the destination and puts it in place
// only once written, closed and its compressor finished; any failure adds
// "Unable to write '%s'." and leaves the old file as it was.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtStr.h"

class KaGraphicModel;

// The two header lines. 1 and the version (when `version` is not null) for
// a version from 1.0 to 2.0; else 0 with one of "Unable to read from
// file.", "Invalid datafile type.", "Unable to read version identifier.",
// "Version identifier not found.", "Unable to read datafile version
// number." or "Unsupported datafile version %.2f. Application supports
// versions %.2f through 2f.". The rest of the version line stays unread.
int KaReadGraphicModelHeader(std::istream& in, float* version);
// Opens `path` (a compressed name through its decompressor, read to its end
// and judged) and checks its header: "Unable to open '%s'." and 0 when it
// cannot be opened.
int KaCheckGraphicModelFile(const char* path, float* version);

// Clears the model and reads a whole file into it; on any error the model
// is left empty. A bad header adds "File is not a valid Kel Graphic Model
// File.". The base directory (against which texture images are completed)
// and the cache key (null: no cache) serve the sectioned form; a cache hit
// takes the parsed data from the installed model-data cache
// (modelfile/KaModelDataCache.h) and reads nothing more from the stream.
[[nodiscard]] bool KaReadGraphicModel(KaGraphicModel& model, std::istream& in, const KtStr& baseDirectory,
                                      const KtStr& cacheKey);
[[nodiscard]] bool KaReadGraphicModel(KaGraphicModel& model, std::istream& in, const KtStr& baseDirectory);
// Opens and reads `path`, with its folder as base directory and the path
// as cache key: "Unable to open '%s'." when it cannot be opened, "Unable to
// read '%s'." on top of a failed read. Only a regular file is opened:
// anything else is refused at once with "'%s' is not a regular file.", the
// name the stream would open.
[[nodiscard]] bool KaReadGraphicModelFile(KaGraphicModel& model, const char* path);

// The records after the header, into a cleared model whose fileVersion is
// the file's: the root body first, then every record to the end of the
// input; at the end the body table is sized to the largest id plus one,
// the lists are trimmed and the body tree is built. A record error stops
// the loop with the error report; a flex2 effect on a missing body, or a
// cancel, also clear the model.
[[nodiscard]] bool readGraphicModelRecords(KaGraphicModel& model, std::istream& in);

// Writes a version 1.30 file: the bodies below the root, then materials,
// lighting models, lights, bones, triangle meshes, textured triangle
// meshes, polygons, textured polygons, flexible polygons and muscles (lines
// and slider groups have no record). Stops at the first failed element
// with its message and "Unable to write <kind>."; a stream that failed by
// the end gives the system's reason and "Unable to write graphic model
// data.". The stream keeps the fixed notation and left adjustment.
[[nodiscard]] bool KaWriteGraphicModel(const KaGraphicModel& model, std::ostream& out);
// Writes a version 1.30 file by name, a compressed name through its
// compressor: "Unable to open '%s'." when it cannot be opened, "Unable to
// write '%s'." when anything of the write, the close or the replacement
// failed; the destination is then as it was.
[[nodiscard]] bool KaSaveGraphicModelFile(const KaGraphicModel& model, const char* path);

// Writes a version 2.0 (sectioned) file by name, a compressed name through
// its compressor: the model becomes model data with equal vertex positions
// of a body merged, which is saved as KaSaveModelDataFile does (the whole
// file beside the destination first, image names inside the path's folder
// written without it so that the file reads back with the model's names,
// then stored in the installed cache).
// Without a cache installed the bodies' vertex sets and geometry are
// converted one at a time as they are written (KaWriteModelAsModelText),
// to the same bytes. A conversion that fails adds "Unable to convert to kel
// format v2.0." on top of its own message and leaves no file; a failed
// save leaves the save's messages and the destination as it was.
[[nodiscard]] bool KaWriteGraphicModelV2(const KaGraphicModel& model, const char* path);
