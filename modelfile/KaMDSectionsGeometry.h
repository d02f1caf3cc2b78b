// modelfile/KaMDSectionsGeometry.h
//
// The GEOMETRY section of the sectioned model file, with its nested
// MATERIAL_GROUP blocks: the body a shape belongs to, the vertex set it
// draws from, its texture coordinates, and per material the bones,
// polygons, triangle strips, their textured forms and lines, each by
// 1-based vertex index; with the rows of the section table that read and
// write geometry.
//
// The section readers take the text of one block (a stream over it), fill
// one record and report to KtGlobalStatus: each failure adds its message,
// innermost cause first, and ends the section; they return nothing and
// their caller asks a KtStatusMark whether an error came. Keys are matched
// without regard to case, LINE_WIDTH only as written; the entry whose read
// reaches the end of the text counts. Consecutive repeats of an index, the
// last index of a closed kind (polygons, lines) that repeats its first,
// and primitives left with too few indices (three, for lines two) are
// removed with the warnings "Duplicate vertex in <kind> removed." and
// "Degenerate <kind> removed.". Vertex indices are checked against the
// vertex set only after the whole file; texture-coordinate indices at the
// normal end of the GEOMETRY section.
//
// The writers write with two spaces of indent per nesting level, floats
// with nine significant digits, no BODY or MATERIAL line for a name that
// was not given (so the record reads back as it was), and never LINE_WIDTH; a failed stream
// gives "Unable to write file." on the status they are given (null:
// KtGlobalStatus).
//
// Used only inside modelfile/.
#pragma once

#include <iosfwd>

#include "modelfile/KaMDPrimitiveList.h"
#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaMDGeometry;
class KaMDMaterial;
class KaMDMaterialGroup;
class KaModelData;
class KtStatus;

// BODY and VERTICES (names without blanks), TEXTURE_COORDINATES (u v pairs,
// replaced) and MATERIAL_GROUP blocks. `materials` is null when materials
// are external, else the materials a group may name. Messages: "Invalid
// value for BODY.", "Body names cannot contain spaces.", "Invalid value for
// VERTICES.", "Vertex group names cannot contain spaces.", "Error reading
// texture coordinate.", "Unable to read MATERIAL_GROUP section.", "Unable
// to read MATERIAL_GROUP section \"<material>\".", "Invalid texture
// coordinate index.", "Unrecognized key word \"<key>\".".
void KaReadMDGeometry(KaMDGeometry& geometry, std::istream& text, const KtDArray<KaMDMaterial*>* materials);
// MATERIAL, BONES (six numbers per bone), POLYGONS, TRIANGLE_STRIPS,
// TEXTURED_POLYGONS, TEXTURED_TRIANGLE_STRIPS, LINES (appended) and
// LINE_WIDTH (below 1 stored as 1). Messages: "Invalid value for MATERIAL
// in MATERIAL_GROUP section.", "Material names cannot contain spaces.",
// "Non-existant material '<name>' specified in MATERIAL_GROUP section.",
// "Unable to read BONE coordinates.", "Unable to read vertex indices for
// <KIND> section." (POLYGON, TRIANGLE_STRIPS, TEXTURED_POLYGONS,
// TEXTURED_TRIANGLE_STRIPS, LINES), "Unable to read LINE_WIDTH.",
// "Unrecognized key word \"<key>\".".
void KaReadMDMaterialGroup(KaMDMaterialGroup& group, std::istream& text,
                           const KtDArray<KaMDMaterial*>* materials);
// One primitive per line of indices separated by blanks, appended to
// `list`. Messages: "Indices must be greater than zero.", "Unable to read
// vertex index.".
void KaReadMDIndexList(std::istream& text, KaMDPrimitiveList<int>& list, bool closed, bool isLine,
                       const KtStr& kind);
// One primitive per line of v/t pairs (any one non-blank character between
// the two numbers, blanks around it allowed). Messages as
// KaReadMDIndexList, and "Unable to read delimiter.", "Unable to read
// texture coordinate index.".
void KaReadMDTexturedIndexList(std::istream& text, KaMDPrimitiveList<KaMDTVertexIndex>& list, bool closed,
                               bool isLine, const KtStr& kind);

// Groups without primitives are skipped, and bones not written, unless
// `writeBones`. A BODY, VERTICES or group MATERIAL that would not read back
// as it is (see KaMDWritableValue) is refused before anything is written:
// "GEOMETRY \"<body>\" cannot be written: its BODY would not read back as
// it is." (its VERTICES), "A MATERIAL_GROUP of GEOMETRY \"<body>\" cannot
// be written: its MATERIAL would not read back as it is."; a group alone
// "MATERIAL_GROUP \"<material>\" cannot be written: its MATERIAL would not
// read back as it is.".
void KaWriteMDGeometry(const KaMDGeometry& geometry, std::ostream& out, bool writeBones,
                       KtStatus* status = nullptr);
void KaWriteMDMaterialGroup(const KaMDMaterialGroup& group, std::ostream& out, bool writeBones,
                            KtStatus* status = nullptr);
// The indices separated by one blank.
void KaWriteMDIndices(const int* indices, int count, std::ostream& out);
// v/t pairs separated by one blank.
void KaWriteMDTexturedIndices(const KaMDTVertexIndex* indices, int count, std::ostream& out);

// --- The rows of the section table (see modelfile/KaMDSection.h).

// A group may name only a material read before, unless materials are
// external.
bool KaMDReadGeometrySection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
// With bodies external, geometry without primitives and bones are not
// written.
bool KaMDWriteGeometrySections(const KaModelData& data, std::ostream& out, KtStatus* status);
// One record as the row writes it for data whose bodies are external or
// not: "Unable to write GEOMETRY section." on top of the record's messages.
[[nodiscard]] bool KaMDWriteGeometrySection(const KaMDGeometry& geometry, bool bodiesExternal,
                                            std::ostream& out, KtStatus* status);
