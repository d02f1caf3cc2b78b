// modelfile/KaMDSectionsVertices.h
//
// The VERTICES section of the sectioned model file: a named vertex set with
// its coordinates and its EFFECTS, the FLEX blocks (a weight per vertex
// towards another body) and the BLEND blocks (an offset per vertex driven
// by one slider); with the rows of the section table that read and write
// vertex sets.
//
// The section readers take the text of one block (a stream over it), fill
// one record and report to KtGlobalStatus: each failure adds its message,
// innermost cause first, and ends the section. They return nothing; their
// caller asks a KtStatusMark whether an error came. Keys are matched
// without regard to case; the entry whose read reaches the end of the text
// counts. Numbers are read as ">>" reads them, with the words the writers
// print for values that are not finite. At the normal end of a VERTICES
// section every weight and vector names a vertex of its coordinates.
//
// The writers write with two spaces of indent per nesting level, floats
// with nine significant digits, BLEND blocks before FLEX blocks (a FLEX
// without body without its BODY line), and report
// a failed stream ("Unable to write file.") to the status they are given
// (null: KtGlobalStatus).
//
// Used only inside modelfile/.
#pragma once

#include <iosfwd>

#include "modelfile/KaMDSection.h"
#include "toolkit/geometry/KtPoint.h"

class KaMDBlendVEffects;
class KaMDEffects;
class KaMDFlexVEffects;
class KaMDVertices;
class KaModelData;
class KtStatus;

// NAME (without blanks), COORDINATES (replaced) and EFFECTS (replaced).
// Messages: "Invalid value for NAME in VERTICES section.", "Vertex group
// names cannot contain spaces.", "Unable to read values for COORDINATES.",
// "Unable to read EFFECTS section.", "Unrecognized key word \"<key>\".", "A
// FLEX effect references a vertex (<n>) that does not exist.", "A BLEND
// effect references a vertex (<n>) that does not exist.".
void KaReadMDVertices(KaMDVertices& vertices, std::istream& text);
// Points until the text ends; replaces the coordinates. Messages as
// KaReadMDPoint.
void KaReadMDCoordinates(KaMDVertices& vertices, std::istream& text);
// Three numbers into `point`. False without a message when the text ended
// before the first; else false after "Error reading X coordinate.", "Error
// reading Y coordinate." or "Error reading Z coordinate.".
bool KaReadMDPoint(std::istream& text, KtPoint& point);
// FLEX and BLEND blocks, each appended in file order. Messages: "Unable to
// read FLEX effect.", "Unable to read BLEND effect.", "Unrecognized key
// word \"<key>\".".
void KaReadMDEffects(KaMDEffects& effects, std::istream& text);
// BODY (without blanks) and WEIGHTS (pairs of a weight and a vertex from
// 1). Messages: "Invalid value for BODY in FLEX section.", "Body names
// cannot contain spaces.", "Unable to read weighting in WEIGHTS section.",
// "Unable to read vertex index in WEIGHTS section.", "Invalid vertex index
// (<n>) in WEIGHTS section.", "Unrecognized key word \"<key>\".".
void KaReadMDFlexEffect(KaMDFlexVEffects& flex, std::istream& text);
// SLIDER_GROUP, SLIDER_NAME (both without blanks, both required) and
// VECTORS (an offset x y z and a vertex from 1 each; an incomplete last one
// is dropped). Messages: "Invalid value for SLIDER_GROUP in BLEND
// section.", "Slider group names cannot contain spaces.", "Invalid value
// for SLIDER_NAME in BLEND section.", "Slider names cannot contain
// spaces.", "Unable to read vector in VECTORS section.", "Unable to read
// vertex index in VECTORS section.", "Invalid vertex index (<n>) in VECTORS
// section.", "Unrecognized key word \"<key>\".", "No SLIDER_GROUP specified
// in BLEND section.", "No SLIDER_NAME specified in BLEND section.".
void KaReadMDBlendEffect(KaMDBlendVEffects& blend, std::istream& text);

// A NAME, or an effect's BODY, SLIDER_GROUP or SLIDER_NAME, that would not
// read back as it is (see KaMDWritableValue) is refused before anything is
// written: "VERTICES \"<name>\" cannot be written: its NAME would not read
// back as it is.", "A FLEX of VERTICES \"<name>\" cannot be written: its
// BODY would not read back as it is.", "A BLEND of VERTICES \"<name>\"
// cannot be written: its SLIDER_GROUP would not read back as it is." (or
// its SLIDER_NAME); an effect written alone "FLEX \"<body>\" ..." and
// "BLEND \"<slider>\" ..." with the same ending.
void KaWriteMDVertices(const KaMDVertices& vertices, std::ostream& out, KtStatus* status = nullptr);
void KaWriteMDEffects(const KaMDEffects& effects, std::ostream& out, KtStatus* status = nullptr);
void KaWriteMDFlexEffect(const KaMDFlexVEffects& flex, std::ostream& out, KtStatus* status = nullptr);
void KaWriteMDBlendEffect(const KaMDBlendVEffects& blend, std::ostream& out, KtStatus* status = nullptr);

// --- The rows of the section table (see modelfile/KaMDSection.h).

bool KaMDReadVerticesSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
bool KaMDWriteVerticesSections(const KaModelData& data, std::ostream& out, KtStatus* status);
// One record as the row writes it: "Unable to write VERTICES section." on
// top of the record's messages.
[[nodiscard]] bool KaMDWriteVerticesSection(const KaMDVertices& vertices, std::ostream& out,
                                            KtStatus* status);
