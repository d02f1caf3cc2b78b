/*
 * Turns the UNITS, BODY, SLIDER_GROUP and INCLUDE blocks of the model file into records and back.
 * The row functions at the end are what the section table calls; a reading row sets a
 * KtStatusMark, runs the block's reader, and asks the mark whether that reader added an error,
 * since the block readers return nothing. A BODY block hands its COORDINATE_SYSTEM text to a
 * nested reader in the same way. Only a record read without errors is appended, and for a body the
 * parent, name and id are first compared with the bodies read before it. The writers test names
 * and texts before their first output and report failures through the status they are given.
 */
#include "modelfile/KaMDSectionsBody.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaMDSliderGroup.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/text/KtValueParse.h"

namespace {

const char kUnknownKey[] = "Unrecognized key word \"%s\".";
const char kWriteFailed[] = "Unable to write file.";

// UNITS.
struct UnitKey {
    const char* key;
    const char* units[2];
    const char* noScale;
    const char* noUnits;
    // Ends in an open quote: the reader appends the offending word and the closing quote, so FEET
    // gives: Unsupported LENGTH units "FEET".
    const char* badUnits;
};
// The order matters: KaReadModelUnits stores into the length fields when the matched row is the
// first one and into the angle fields otherwise.
const UnitKey kUnitKeys[2] = {
    {"LENGTH",
     {"INCHES", "METERS"},
     "Unable to read LENGTH scale factor.",
     "Unable to read LENGTH units.",
     "Unsupported LENGTH units \""},
    {"ANGLE",
     {"DEGREES", "RADIANS"},
     "Unable to read ANGLE scale factor.",
     "Unable to read ANGLE units.",
     "Unsupported ANGLE units \""},
};

// BODY.
const char kBadBodyName[] = "Invalid value for NAME in BODY section.";
const char kBodyNameCharacters[] = "Body name \"%s\" has invalid characters.";
// No full stop here or in the other texts passed to KaAddMDBodyError, which ends the sentence
// itself, with or without the body's name.
const char kNoBodyId[] = "Unable to read ID";
const char kBadBodyId[] = "Invalid value for ID";
const char kNoCoordinateSystem[] = "Unable to read COORDINATE_SYSTEM section";
const char kBadParent[] = "Invalid value for PARENT_NAME";
const char kParentWithBlank[] = "Body names cannot contain spaces.";
const char kBodyKeyPrefix[] = "Unrecognized key word \"";
const char kBodyKeySuffix[] = "\" in BODY section";
const char kBodyWithoutName[] = "No NAME specified in BODY section.";
const char kBodyWithoutSystem[] = "No COORDINATE_SYSTEM specified in BODY section.";
const char kCannotWriteSystem[] = "Unable to write COORDINATE_SYSTEM section.";

// COORDINATE_SYSTEM.
const char kBadTranslation[] = "Unable to read value for TRANSLATION.";
const char kBadRotation[] = "Unable to read value for ROTATION.";
const char kRepeatedAxis[] =
    "The \"%s\" component of the rotation order is specified more than once in the COORDINATE_SYSTEM "
    "section.";
const char kPartialOrder[] = "The rotation order has not been fully specified.";
const char kSystemKey[] = "Unrecognized key word \"%s\" in COORDINATE_SYSTEM section.";
const char kNoTranslation[] = "No TRANSLATION specified in COORDINATE_SYSTEM section.";
const char kNoRotation[] = "No ROTATION specified in COORDINATE_SYSTEM section.";
const char kSystemWriteFailed[] = "Error writing file.";
// An axis is kept in rotationOrder as its index here plus one: X is 1, Y is 2, Z is 3. The reader
// adds the one and the writer takes it off, so both depend on this order.
const char* const kAxes[3] = {"X", "Y", "Z"};

// SLIDER_GROUP.
const char kBadGroupName[] = "Invalid value for NAME in SLIDER_GROUP section.";
const char kGroupNameWithBlank[] = "Slider group names cannot contain spaces.";
const char kNoSliderName[] = "Unable to read slider name from SLIDERS section.";
const char kSliderWithBlank[] = "Slider names cannot contain spaces.";
const char kBadSliderName[] = "Invalid value for slider name in SLIDERS section.";
const char kGroupKey[] = "Unrecognized key word \"%s\" in SLIDER_GROUP section.";

// INCLUDE.
const char kBadIncludeValue[] = "Invalid value for %s.";
const char kNoFileName[] = "No FILE_NAME specified.";

// The rows' own messages.
const char kCannotReadUnits[] = "Unable to read UNITS section.";
const char kCannotReadBody[] = "Unable to read BODY section.";
const char kNoParent[] = "No parent specified for body %s.";
const char kUndefinedParent[] = "Body \"%s\" specifies an undefined parent body \"%s\".";
const char kRepeatedBodyName[] = "Multiple bodies have name \"%s\".";
const char kRepeatedBodyId[] = "Multiple bodies have id %d.";
const char kCannotWriteBody[] = "Unable to write BODY section.";
const char kCannotReadGroup[] = "Unable to read SLIDER_GROUP section.";
const char kCannotWriteGroup[] = "Unable to write SLIDER_GROUP section.";
const char kCannotReadInclude[] = "Unable to read %s section.";

// The parent name of a body that hangs from no other body; it is accepted without a lookup and in
// either case of letters.
const char kGlobal[] = "GLOBAL";

// The text of a block or value entry, read as tagged text of its own.
const char* Text(const KtStr& value) { return KaMDText(value); }

// Accepts letters, digits and punctuation, so blanks, tabs and control characters fail. An empty
// name passes, as there is no character to refuse.
bool ValidBodyName(const KtStr& name) {
    for (int i = 0; i < name.length(); ++i) {
        // The character tests of the C library are undefined for negative values, which a plain
        // char above 127 can have.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && !std::ispunct(c)) return false;
    }
    return true;
}

// The INCLUDE block at the given indent: the top-level form at 0, the
// nested one at 2. The suffix is written as it was read, whatever the body
// names it would make: resolving the include is what refuses those.
bool WriteInclude(const KaMDInclude& include, std::ostream& out, const char* indent, KtStatus* status) {
    // The reader expands variables in the path, so the writer puts the data folder's variable
    // back. The check below is made on this collapsed form because that is the text the file gets,
    // while a refusal quotes the name as the record holds it.
    const KtStr fileName = KtCollapsedEnvPath(include.fileName, KtDataDirVariableName());
    if (!KaMDWritableValue(fileName)) return KaMDRefuse(status, "INCLUDE", include.fileName, "FILE_NAME");
    if (!KaMDWritableValue(include.bodyNameSuffix))
        return KaMDRefuse(status, "INCLUDE", include.fileName, "BODY_NAME_SUFFIX");
    // Both texts have been checked by now, so a refused include leaves no half-written block in
    // the output.
    out << indent << "INCLUDE {\n";
    out << indent << "  FILE_NAME: " << KaMDValue{fileName} << "\n";
    out << indent << "  BODY_ID_OFFSET: " << include.bodyIdOffset << "\n";
    out << indent << "  BODY_NAME_SUFFIX: " << KaMDValue{include.bodyNameSuffix} << "\n";
    out << indent << "}\n";
    return true;
}

}  // namespace

// ------------------------------------------------------------------- UNITS

void KaReadModelUnits(KaModelData& data, std::istream& text) {
    // Each complete entry goes straight into the data, so a repeated LENGTH replaces the earlier
    // one. Neither entry is required: one that is missing leaves the data's present unit and scale
    // as they are.
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) return;
        const UnitKey* unit = nullptr;
        for (const UnitKey& candidate : kUnitKeys)
            if (KaMDKeyIs(key, candidate.key)) unit = &candidate;
        if (!unit) {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
        // A copy to consume: the float parser takes the number off the front and leaves the unit
        // word. From "2.5 METERS" it yields 2.5, and METERS remains for KtParseIdentifier.
        KtStr rest = value;
        float scale = 0;
        if (!KaMDParseFloat(rest, scale)) {
            KtAddError(KtStr(unit->noScale));
            return;
        }
        const KtStr word = KtParseIdentifier(rest, nullptr);
        if (word.isNull()) {
            KtAddError(KtStr(unit->noUnits));
            return;
        }
        // Case is ignored in the comparison, but the word is stored as the file spelled it, so
        // "meters" is also written back as "meters".
        if (word.compareNoCase(unit->units[0]) != 0 && word.compareNoCase(unit->units[1]) != 0) {
            KtAddError(KtStr(unit->badUnits) + word + "\".");
            return;
        }
        if (unit == &kUnitKeys[0]) {
            data.lengthUnits = word;
            data.lengthScale = scale;
        } else {
            data.angleUnits = word;
            data.angleScale = scale;
        }
    }
}

// Reports nothing itself; a failed write stays in the stream's state, which KaMDWriteUnitsSection
// looks at afterwards.
void KaWriteModelUnits(const KaModelData& data, std::ostream& out) {
    out << "UNITS {\n  LENGTH: ";
    KtWriteFloat(out, data.lengthScale) << " " << KaMDValue{data.lengthUnits} << "\n  ANGLE: ";
    KtWriteFloat(out, data.angleScale) << " " << KaMDValue{data.angleUnits} << "\n}\n";
}

// -------------------------------------------------------------------- BODY

bool KaMDBodyNameReads(const KtStr& name) { return ValidBodyName(name) && KaMDWritableValue(name); }

// The name is known only once the NAME entry has been read, so the same failure reads differently
// by entry order: with ID first it is "Invalid value for ID.", after NAME: arm it is "Invalid
// value for ID for body "arm".".
void KaAddMDBodyError(const KaMDBody& body, const char* text) {
    if (body.name.isNull()) {
        KtAddError(KtStr(text) + ".");
        return;
    }
    KtAddError(KtStr(text) + " for body \"" + body.name + "\".");
}

// A syntax error returns at once, while the end of the block breaks out of the loop; only then is
// it fair to say that NAME or COORDINATE_SYSTEM is missing. A missing PARENT_NAME is not reported
// here but by KaMDReadBodySection.
void KaReadMDBody(KaMDBody& body, std::istream& text) {
    bool haveSystem = false;
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        if (KaMDKeyIs(key, "NAME")) {
            if (!isValue) {
                KtAddError(kBadBodyName);
                return;
            }
            if (!ValidBodyName(value)) {
                KtAddError(kBodyNameCharacters, value.c_str());
                return;
            }
            body.name = value;
        } else if (KaMDKeyIs(key, "ID")) {
            KtStr rest = value;
            int id = 0;
            if (!KaMDParseInt(rest, id)) {
                KaAddMDBodyError(body, kNoBodyId);
                return;
            }
            // The runtime model keeps its bodies at the index of their id,
            // with the root at 0.
            if (id < 1 || id > KaMaxBodyId) {
                KaAddMDBodyError(body, kBadBodyId);
                return;
            }
            // The value counts only with the flag cleared. A body without an ID entry keeps the
            // flag, is written without an ID line and takes no part in the check for repeated ids.
            body.id.value = id;
            body.id.unset = false;
        } else if (KaMDKeyIs(key, "COORDINATE_SYSTEM")) {
            // A mark of its own for the nested block: a PARENT_NAME with a blank adds an error and
            // reading goes on, so an error may stand in the status already and must not be blamed
            // on the coordinate system.
            const KtStatusMark reading;
            KtISStream block(Text(value));
            KaReadMDCoordinateSystem(body.coordinateSystem, block);
            if (reading.errorSince()) {
                KaAddMDBodyError(body, kNoCoordinateSystem);
                return;
            }
            haveSystem = true;
        } else if (KaMDKeyIs(key, "PARENT_NAME")) {
            if (!isValue) {
                KaAddMDBodyError(body, kBadParent);
                return;
            }
            if (KaMDHasBlank(value)) {
                // The section has failed, but the rest of it is still read.
                KtAddError(kParentWithBlank);
                KaAddMDBodyError(body, kBadParent);
            }
            // Stored even after the error above; the body is dropped all the same, because the
            // mark in KaMDReadBodySection sees that error.
            body.parentName = value;
        } else {
            KaAddMDBodyError(body, (KtStr(kBodyKeyPrefix) + key + kBodyKeySuffix).c_str());
            return;
        }
    }
    // At most one of the two is reported, the name first.
    if (body.name.isNull())
        KtAddError(kBodyWithoutName);
    else if (!haveSystem)
        KtAddError(kBodyWithoutSystem);
}

void KaWriteMDBody(const KaMDBody& body, std::ostream& out, KtStatus* status) {
    // Done before any output, so a refused body writes nothing. Both refusals name the body, also
    // when it is the parent's name that would not read back.
    if (!KaMDCheckWritable(status, body.name, "BODY", body.name, "NAME") ||
        !KaMDCheckWritable(status, body.parentName, "BODY", body.name, "PARENT_NAME"))
        return;
    out << "BODY {\n  NAME: " << KaMDValue{body.name} << "\n";
    if (!body.id.unset) out << "  ID: " << body.id.value << "\n";
    // Stops before the nested block, whose writer would otherwise report the same stream failure
    // again as one of the coordinate system.
    if (out.fail()) {
        KtAddError(status, kWriteFailed);
        return;
    }
    // The caller's status may hold earlier errors; the mark limits the question to what the
    // coordinate system's writer adds.
    const KtStatusMark writing(status);
    KaWriteMDCoordinateSystem(body.coordinateSystem, out, status);
    if (writing.errorSince()) {
        KtAddError(status, kCannotWriteSystem);
        return;
    }
    out << "  PARENT_NAME: " << KaMDValue{body.parentName} << "\n}\n";
    if (out.fail()) KtAddError(status, kWriteFailed);
}

// The translation and the rotation numbers are used as stored: no scale or unit from the UNITS
// section is applied here.
void KaMDBodyMatrix(const KaMDBody& body, float out[16]) {
    const KaMDCoordinateSystem& system = body.coordinateSystem;
    // An order with fewer than three entries leaves -1 in the remaining places, and entries past
    // the third are ignored, so the array is filled whatever the record holds.
    int order[3] = {-1, -1, -1};
    for (int i = 0; i < 3 && i < system.rotationOrder.count(); ++i) order[i] = system.rotationOrder[i];
    float rotation[9];
    KtEulerToMat3(rotation, system.rotation, order);
    // The scalar matrix has to come first: it sets the whole matrix, and the rotation and
    // translation then replace their own parts of it.
    KtMat4SetScalar(out, 1.0f);
    KtMat4SetRotation(out, rotation);
    KtMat4SetTranslation(out, system.translation);
}

// ------------------------------------------------------- COORDINATE_SYSTEM

void KaReadMDCoordinateSystem(KaMDCoordinateSystem& system, std::istream& text) {
    // Makes the three slots that the ROTATION branch assigns by index.
    system.rotationOrder.setSize(3, -1);
    bool haveTranslation = false;
    bool haveRotation = false;
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        // The point parser strips three numbers from this copy, so that after a ROTATION's angles
        // only the axis letters are left in it.
        KtStr rest = value;
        if (KaMDKeyIs(key, "TRANSLATION")) {
            if (!KaMDParsePoint(rest, system.translation)) {
                KtAddError(kBadTranslation);
                return;
            }
            haveTranslation = true;
        } else if (KaMDKeyIs(key, "ROTATION")) {
            if (!KaMDParsePoint(rest, system.rotation)) {
                KtAddError(kBadRotation);
                return;
            }
            // Each ROTATION entry states the whole order anew.
            bool given[3] = {false, false, false};
            // Turns the three axis words into codes: "10 20 30 Z X Y" gives the order 3, 1, 2.
            // With "X X Y" the second X finds its flag in `given` set and the entry fails.
            for (int i = 0; i < 3; ++i) {
                // Clears what an earlier ROTATION entry left in the slot; otherwise an unknown
                // word would keep the old code and slip through the check after the loop.
                system.rotationOrder[i] = -1;
                const KtStr axis = KtParseIdentifier(rest, nullptr);
                if (axis.isNull()) return;
                for (int a = 0; a < 3; ++a) {
                    if (axis.compareNoCase(kAxes[a]) != 0) continue;
                    if (given[a]) {
                        KtAddError(kRepeatedAxis, kAxes[a]);
                        return;
                    }
                    given[a] = true;
                    system.rotationOrder[i] = a + 1;
                }
            }
            // A word that is none of the three axes matches nothing above and leaves its slot at
            // -1; "X Y W" is caught here by its third slot.
            for (int i = 0; i < 3; ++i) {
                if (system.rotationOrder[i] == -1) {
                    KtAddError(kPartialOrder);
                    return;
                }
            }
            haveRotation = true;
        } else {
            KtAddError(kSystemKey, key.c_str());
            return;
        }
    }
    // Reached only when the block was read to its end; an entry that failed has returned with its
    // own message.
    if (!haveTranslation)
        KtAddError(kNoTranslation);
    else if (!haveRotation)
        KtAddError(kNoRotation);
}

void KaWriteMDCoordinateSystem(const KaMDCoordinateSystem& system, std::ostream& out, KtStatus* status) {
    out << "  COORDINATE_SYSTEM {\n    TRANSLATION: ";
    for (int i = 0; i < 3; ++i) KtWriteFloat(out << (i ? " " : ""), system.translation[i]);
    out << "\n    ROTATION: ";
    for (int i = 0; i < 3; ++i) KtWriteFloat(out << (i ? " " : ""), system.rotation[i]);
    if (out.good()) {
        for (int i = 0; i < system.rotationOrder.count(); ++i) {
            const int code = system.rotationOrder[i];
            // Codes outside 1 to 3, such as the -1 of an unset place, are left out, which also
            // keeps the index into kAxes within its bounds.
            if (code >= 1 && code <= 3) out << " " << kAxes[code - 1];
        }
    }
    out << "\n  }\n";
    if (out.fail()) KtAddError(status, kSystemWriteFailed);
}

// ------------------------------------------------------------ SLIDER_GROUP

namespace {

// The names of a SLIDERS block, sorted by bytes and without repeats. False
// after a reported failure.
bool ReadSliderNames(const KtStr& block, KtDArray<KtStr>& names) {
    KtISStream in(Text(block));
    std::vector<KtStr> read;
    for (;;) {
        KtStr line;
        line.readLine(in);
        if (line.isNull()) {
            // A null line at the end of the input is the normal way out; a null line before that
            // is a failed read.
            if (in.eof()) break;
            KtAddError(kNoSliderName);
            return false;
        }
        line.trimLeft();
        line.trimRight();
        // Tested after trimming, so a line of nothing but blanks is skipped as an empty one is.
        if (line.length() == 0) continue;
        // The outer blanks are gone by now, so a blank found here lies inside the name, as in
        // "left arm".
        if (KaMDHasBlank(line)) {
            KtAddError(kSliderWithBlank);
            KtAddError(kBadSliderName);
            return false;
        }
        read.push_back(line);
    }
    // A sort that stays n log n however many names repeat.
    std::sort(read.begin(), read.end());
    // std::unique drops only neighbours that are equal, so it relies on the sort before it: b, a,
    // b becomes a, b, b and then a, b. The order of the names in the file is not kept.
    read.erase(std::unique(read.begin(), read.end()), read.end());
    // The list must have its full size before the loop assigns to it by index.
    names.setSize(static_cast<int>(read.size()));
    for (size_t i = 0; i < read.size(); ++i) names[static_cast<int>(i)] = read[i];
    return true;
}

}  // namespace

// Neither entry is required here: a block without NAME or SLIDERS ends without an error and leaves
// that part of the group as it was.
void KaReadMDSliderGroup(KaMDSliderGroup& group, std::istream& text) {
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) return;
        if (KaMDKeyIs(key, "NAME")) {
            if (!isValue) {
                KtAddError(kBadGroupName);
                return;
            }
            if (KaMDHasBlank(value)) {
                KtAddError(kGroupNameWithBlank);
                KtAddError(kBadGroupName);
                return;
            }
            group.name = value;
        } else if (KaMDKeyIs(key, "SLIDERS")) {
            KtDArray<KtStr> names;
            if (!ReadSliderNames(value, names)) return;
            group.setSliders(names);
        } else {
            KtAddError(kGroupKey, key.c_str());
            return;
        }
    }
}

void KaWriteMDSliderGroup(const KaMDSliderGroup& group, std::ostream& out, KtStatus* status) {
    if (!KaMDCheckWritable(status, group.name, "SLIDER_GROUP", group.name, "NAME")) return;
    // All slider names are checked before the block is opened, so one bad name keeps the whole
    // group out of the output instead of cutting it short.
    for (int i = 0; i < group.sliderNames.count(); ++i) {
        const KtStr& slider = group.sliderNames[i];
        // A slider line is read trimmed, blanks refused and empty lines skipped.
        if (!KaMDWritableLine(slider) || KaMDHasBlank(slider) || slider.isNull() || slider.length() == 0) {
            KaMDRefuse(status, "SLIDER_GROUP", group.name,
                       (KtStr("slider \"") + KaMDText(slider) + "\"").c_str());
            return;
        }
    }
    out << "SLIDER_GROUP {\n  NAME: " << KaMDValue{group.name} << "\n  SLIDERS {\n";
    for (int i = 0; i < group.sliderNames.count(); ++i)
        out << "    " << KaMDValue{group.sliderNames[i]} << "\n";
    out << "  }\n}\n";
}

// ----------------------------------------------------------------- INCLUDE

void KaReadMDInclude(KaMDInclude& include, std::istream& text) {
    // Starting values for the optional entries: without them the include shifts no ids and adds
    // nothing to the names. The null file name is what the check at the end recognises as missing.
    include.fileName = KtStr();
    include.bodyIdOffset = 0;
    include.bodyNameSuffix = "";
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        if (KaMDKeyIs(key, "FILE_NAME")) {
            include.fileName = KtExpandEnvPath(value);
        } else if (KaMDKeyIs(key, "BODY_ID_OFFSET")) {
            KtStr rest = value;
            int offset = 0;
            // Beyond the id bound an offset could only push ids out of it,
            // or past the int range.
            if (!KaMDParseInt(rest, offset) || std::abs(static_cast<long>(offset)) > KaMaxBodyId) {
                // Quotes the key as the file spelled it, so "body_id_offset" appears in lower case
                // in the message.
                KtAddError(kBadIncludeValue, key.c_str());
                return;
            }
            include.bodyIdOffset = offset;
        } else if (KaMDKeyIs(key, "BODY_NAME_SUFFIX")) {
            // An entry with no value means the same as no entry: the suffix is the empty string,
            // not null.
            include.bodyNameSuffix = value.isNull() ? KtStr("") : value;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    if (include.fileName.isNull()) KtAddError(kNoFileName);
}

// The form nested in another block, indented by two. The answer can be dropped because
// WriteInclude adds an error to the status whenever it answers false.
void KaWriteMDInclude(const KaMDInclude& include, std::ostream& out, KtStatus* status) {
    (void)WriteInclude(include, out, "  ", status);
}

// -------------------------------------------------------------------- rows

bool KaMDReadUnitsSection(KaModelData& data, std::istream& text, const KaMDSectionContext&) {
    const KtStatusMark reading;
    KaReadModelUnits(data, text);
    if (!reading.errorSince()) return true;
    KtAddError(kCannotReadUnits);
    return false;
}

bool KaMDWriteUnitsSection(const KaModelData& data, std::ostream& out, KtStatus* status) {
    KaWriteModelUnits(data, out);
    if (!out.fail()) return true;
    KtAddError(status, kWriteFailed);
    return false;
}

bool KaMDReadBodySection(KaModelData& data, std::istream& text, const KaMDSectionContext& context) {
    KaMDBodyLookup* lookup = context.bodies;
    // A missing lookup is a mistake in the calling code, not in the model file, so it is not
    // reported as a reading error.
    if (!lookup) KtProgrammingError("KaMDReadBodySection: the context carries no body lookup");
    KaMDBody body;
    const KtStatusMark reading;
    KaReadMDBody(body, text);
    if (reading.errorSince()) {
        KtAddError(kCannotReadBody);
        return false;
    }
    const char* name = KaMDText(body.name);
    if (body.parentName.isNull()) {
        KtAddError(kNoParent, name);
        return false;
    }
    // Only earlier bodies are in the lookup, and this one is not added until the end, so a parent
    // must stand before its children. A body that names itself as parent is refused here unless an
    // earlier body bears that name, and then the next check refuses it. This order rules out
    // cycles.
    if (body.parentName.compareNoCase(kGlobal) != 0 && !lookup->hasName(body.parentName)) {
        KtAddError(kUndefinedParent, name, body.parentName.c_str());
        return false;
    }
    if (lookup->hasName(body.name)) {
        KtAddError(kRepeatedBodyName, name);
        return false;
    }
    // Bodies without an id are let through, however many there are.
    if (!body.id.unset && lookup->hasId(body.id.value)) {
        KtAddError(kRepeatedBodyId, body.id.value);
        return false;
    }
    data.addBody(body);
    // Must go with every body appended: without it a later child would not find this body as its
    // parent, and a repeated name or id would go unnoticed.
    lookup->add(body);
    return true;
}

bool KaMDWriteBodySections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    // Bodies marked as external are not written, and that counts as success.
    if (data.bodiesExternal) return true;
    return KaMDWriteEach(data.bodies, status, kCannotWriteBody,
                         [&](const KaMDBody& body) { KaWriteMDBody(body, out, status); });
}

bool KaMDReadSliderGroupSection(KaModelData& data, std::istream& text, const KaMDSectionContext&) {
    KaMDSliderGroup group;
    const KtStatusMark reading;
    KaReadMDSliderGroup(group, text);
    if (reading.errorSince()) {
        KtAddError(kCannotReadGroup);
        return false;
    }
    // No rule ties a group to earlier ones in this row, so unlike a body it is appended as soon as
    // its block has been read.
    data.addSliderGroup(group);
    return true;
}

bool KaMDWriteSliderGroupSections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    return KaMDWriteEach(data.sliderGroups, status, kCannotWriteGroup,
                         [&](const KaMDSliderGroup& group) { KaWriteMDSliderGroup(group, out, status); });
}

bool KaMDReadIncludeSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context) {
    KaMDInclude include;
    const KtStatusMark reading;
    KaReadMDInclude(include, text);
    if (reading.errorSince()) {
        // The key comes from the context, so the message shows the section word in the file's own
        // spelling.
        KtAddError(kCannotReadInclude, KaMDText(context.key));
        return false;
    }
    data.addInclude(include);
    return true;
}

bool KaMDWriteIncludeSections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    // Writes the top-level form, without indent. Empty slots are passed over, and the first
    // refused include ends the walk with the message WriteInclude has already added.
    for (int i = 0; i < data.includes.count(); ++i)
        if (data.includes[i] && !WriteInclude(*data.includes[i], out, "", status)) return false;
    return true;
}
