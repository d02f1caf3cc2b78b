// modelfile/KaMDSectionsBody.h
//
// The sections of the sectioned model file that give a model its frame of
// reference and its structure: UNITS (the length and angle units, stored
// and written back, never applied), BODY with its nested COORDINATE_SYSTEM,
// SLIDER_GROUP and INCLUDE; with the rows of the section table that read
// and write them, and the rest matrix of a body record.
//
// The section readers take the text of one block (a stream over it), fill
// one record and report to KtGlobalStatus: each failure adds its message,
// innermost cause first, and ends the section, except a PARENT_NAME with a
// blank, which records its errors and lets the reading go on. They return
// nothing; their caller asks a KtStatusMark whether an error came. The
// record keeps what was read before a failure. Keys are matched without
// regard to case; the entry whose read reaches the end of the text counts.
// Numbers are read as KaMDParseFloat and KaMDParseInt read them. A body id
// lies from 1 to KaMaxBodyId, a body id offset within that bound of 0.
//
// The section writers write with two spaces of indent per nesting level,
// floats with nine significant digits (so that they read back exactly),
// and report a failed stream to the status they are given (null:
// KtGlobalStatus).
//
// Used only inside modelfile/.
#pragma once

#include <iosfwd>

#include "modelfile/KaMDSection.h"

class KaMDBody;
class KaMDCoordinateSystem;
class KaMDInclude;
class KaMDSliderGroup;
class KaModelData;
class KtStatus;

// LENGTH: a number and INCHES or METERS; ANGLE: a number and DEGREES or
// RADIANS (words in any case, stored as written, text after them ignored).
// Messages: "Unable to read LENGTH scale factor.", "Unable to read LENGTH
// units.", "Unsupported LENGTH units \"<word>\"." and the same for ANGLE;
// "Unrecognized key word \"<key>\".".
void KaReadModelUnits(KaModelData& data, std::istream& text);
void KaWriteModelUnits(const KaModelData& data, std::ostream& out);

// NAME (letters, digits and punctuation only), ID, COORDINATE_SYSTEM and
// PARENT_NAME (without blanks). Messages: "Invalid value for NAME in BODY
// section.", "Body name \"<name>\" has invalid characters.", "No NAME
// specified in BODY section.", "No COORDINATE_SYSTEM specified in BODY
// section.", "Body names cannot contain spaces."; through KaAddMDBodyError
// "Unable to read ID", "Invalid value for ID" (outside 1 to KaMaxBodyId),
// "Unable to read COORDINATE_SYSTEM section", "Invalid value for
// PARENT_NAME" and "Unrecognized key word \"<key>\" in BODY section".
void KaReadMDBody(KaMDBody& body, std::istream& text);
// "Unable to write file." or "Unable to write COORDINATE_SYSTEM section."
// when writing failed. A NAME or PARENT_NAME that would not read back as it
// is (see KaMDWritableValue) is refused before anything is written: "BODY
// \"<name>\" cannot be written: its NAME would not read back as it is."
// (its PARENT_NAME for the parent's).
void KaWriteMDBody(const KaMDBody& body, std::ostream& out, KtStatus* status = nullptr);
// Whether a body of that name reads as it stands and, written, reads back
// so: the NAME reader takes it and KaMDWritableValue passes it.
bool KaMDBodyNameReads(const KtStr& name);

// TRANSLATION (three numbers) and ROTATION (three angles, then the axis
// letters X, Y and Z in the order the rotations apply). Messages: "Unable
// to read value for TRANSLATION.", "Unable to read value for ROTATION.",
// "The \"X\" component of the rotation order is specified more than once in
// the COORDINATE_SYSTEM section." (and "Y", "Z"), "The rotation order has
// not been fully specified.", "Unrecognized key word \"<key>\" in
// COORDINATE_SYSTEM section.", "No TRANSLATION specified in
// COORDINATE_SYSTEM section.", "No ROTATION specified in COORDINATE_SYSTEM
// section.".
void KaReadMDCoordinateSystem(KaMDCoordinateSystem& system, std::istream& text);
// "Error writing file." when writing failed.
void KaWriteMDCoordinateSystem(const KaMDCoordinateSystem& system, std::ostream& out,
                               KtStatus* status = nullptr);

// Adds the error `text` + " for body \"<name>\".", or `text` + "." while
// the body has no name.
void KaAddMDBodyError(const KaMDBody& body, const char* text);

// The body's rest matrix: the rotation of its three angles in its rotation
// order in the upper-left 3x3, its translation in elements 12 to 14, 0 in
// elements 3, 7 and 11 and 1 in element 15. Angles are taken as stored.
void KaMDBodyMatrix(const KaMDBody& body, float out[16]);

// NAME (without blanks) and SLIDERS (one name per line, stored sorted by
// bytes with repeats removed). Messages: "Invalid value for NAME in
// SLIDER_GROUP section.", "Slider group names cannot contain spaces.",
// "Unable to read slider name from SLIDERS section.", "Slider names cannot
// contain spaces.", "Invalid value for slider name in SLIDERS section.",
// "Unrecognized key word \"<key>\" in SLIDER_GROUP section.".
void KaReadMDSliderGroup(KaMDSliderGroup& group, std::istream& text);
// Writes nothing but the section; the caller looks at the stream. A name
// or slider that would not read back as it is (see KaMDWritableValue and
// KaMDWritableLine; a slider also not empty nor holding a blank) is refused
// before anything is written: "SLIDER_GROUP \"<name>\" cannot be written:
// its NAME would not read back as it is." (its slider "<slider>" for a
// slider).
void KaWriteMDSliderGroup(const KaMDSliderGroup& group, std::ostream& out, KtStatus* status = nullptr);

// FILE_NAME ("$" references expanded), BODY_ID_OFFSET and
// BODY_NAME_SUFFIX (any text, kept as written; resolving the include
// refuses one that would give a body a name KaMDBodyNameReads refuses);
// the record is reset first. Messages: "Invalid value for <key>.",
// "Unrecognized key word \"<key>\".", "No FILE_NAME specified.".
void KaReadMDInclude(KaMDInclude& include, std::istream& text);
// The nested form, indented by two spaces; the file name with the data
// folder written as its variable. The caller looks at the stream. A file
// name or suffix that would not read back as it is (see KaMDWritableValue)
// is refused before anything is written: "INCLUDE \"<file name>\" cannot be
// written: its FILE_NAME would not read back as it is." (its
// BODY_NAME_SUFFIX for the suffix).
void KaWriteMDInclude(const KaMDInclude& include, std::ostream& out, KtStatus* status = nullptr);

// --- The rows of the section table (see modelfile/KaMDSection.h).

bool KaMDReadUnitsSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
bool KaMDWriteUnitsSection(const KaModelData& data, std::ostream& out, KtStatus* status);
bool KaMDReadBodySection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
bool KaMDWriteBodySections(const KaModelData& data, std::ostream& out, KtStatus* status);
bool KaMDReadSliderGroupSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
bool KaMDWriteSliderGroupSections(const KaModelData& data, std::ostream& out, KtStatus* status);
bool KaMDReadIncludeSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
bool KaMDWriteIncludeSections(const KaModelData& data, std::ostream& out, KtStatus* status);
