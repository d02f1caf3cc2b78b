// modelfile/KaMDSection.h
//
// What the section readers and writers of the sectioned model file share.
// A section kind is one row of {key, reader, writer}; the rows stand in one
// table (modelfile/KaMDSectionTable.h) in the order the writer writes them.
// A row's reader gets one entry's text (for a block: the text between its
// braces) as a stream of its own; it makes a fresh record, reads it through
// the kind's section reader, applies the rules that bind the record to those
// read before (names and ids that must be unique, parents defined earlier),
// appends it to the model data and answers true. On failure it has added
// the section's messages and its own top-level one ("Unable to read BODY
// section." and the like) to KtGlobalStatus, leaves the data without the
// record and answers false. A row's writer writes every record of its kind
// that the data wants written and answers false after adding its messages
// to the status it is given.
//
// Besides the row type, the entry reading and the number parsing of the
// single-value entries live here: an entry read whole counts also when it
// ends the input, and numbers are read as ">>" reads them, with the words
// "inf", "-inf" and "nan" that the writers print for values that are not
// finite. The section loops read their numbers through KtNumberScan.
//
// Used only inside modelfile/.
#pragma once

#include <iosfwd>
#include <string>
#include <unordered_set>

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtTaggedText.h"

class KaMDBody;
class KaMDMaterial;
class KaModelData;
class KtStatus;

// The names and ids of the bodies of model data, for the checks of a new
// body against those before it in constant time: a model of many bodies is
// read in time linear in its size.
class KaMDBodyLookup {
public:
    // The bodies the data holds already.
    explicit KaMDBodyLookup(const KaModelData& data);

    // Whether a body of that name (null equals null only) or id is held.
    bool hasName(const KtStr& name) const;
    bool hasId(int id) const;
    // Takes in a body that was appended; an unset id is not kept.
    void add(const KaMDBody& body);

private:
    std::unordered_set<std::string> m_names;
    bool m_nullName = false;
    std::unordered_set<int> m_ids;
};

// The names of the materials of model data, for the check of a new
// material against those before it and of each material group's material
// in constant time: a model of many materials is read in time linear in
// its size. Names compare as the string type compares them (exactly, a
// null name equal only to a null one), so the answers are those of
// KaModelData::findMaterial. During a parse the materials change only
// through the MATERIAL row, which adds each one here; a list whose count
// changed otherwise is indexed anew at the next question.
class KaMDMaterialLookup {
public:
    // The materials the list holds already.
    explicit KaMDMaterialLookup(const KtDArray<KaMDMaterial*>& materials);

    // Whether a material of that name is held.
    bool hasName(const KtStr& name);
    // Takes in a material that was appended to the list.
    void add(const KaMDMaterial& material);

private:
    void index();

    const KtDArray<KaMDMaterial*>& m_materials;
    std::unordered_set<std::string> m_names;
    bool m_nullName = false;
    // The count of the list when it was last indexed or added to.
    int m_count = 0;
};

// What a row's reader may need besides its text.
class KaMDSectionContext {
public:
    // The entry's key as the file wrote it, for messages that quote it.
    KtStr key;
    // The folder that relative file names of the section are completed
    // against; null leaves them as written.
    KtStr baseDir;
    // The bodies of the data being read, kept up to date by the BODY row;
    // the top-level reader sets it for the whole parse.
    KaMDBodyLookup* bodies = nullptr;
    // The materials of the data being read, kept up to date by the
    // MATERIAL row and asked by the GEOMETRY row; when the top-level reader
    // leaves it null the rows look at the data's list instead.
    KaMDMaterialLookup* materials = nullptr;
};

typedef bool (*KaMDSectionReader)(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
typedef bool (*KaMDSectionWriter)(const KaModelData& data, std::ostream& out, KtStatus* status);

class KaMDSectionRow {
public:
    // Matched without regard to case.
    const char* key;
    KaMDSectionReader read;
    KaMDSectionWriter write;
    // After a section of this kind only COMMENT, INCLUDE and END may follow.
    bool endsRecords;
};

// Reads the next tagged entry into `key` and `value` (both null first).
// False after a syntax error, which the tagged reader has reported; true
// otherwise, with `key` null when the input ended before an entry.
bool KaMDNextEntry(std::istream& in, KtStr& key, KtStr& value, bool& isValue);
// The same with a block handed over where it lies in the text (see
// KtTaggedValue), for the sections whose nested blocks hold the bulk of a
// model: read through a KtTaggedValueStream, they are not copied per level.
bool KaMDNextEntry(std::istream& in, KtStr& key, KtTaggedValue& value, bool& isValue);

// Room to make ahead for the records of a large block, so that a list sized
// once is not copied as it grows: once `read` records took at least an
// eighth of the characters the stream's buffer held (`before`, its
// in_avail() when the first record was read), the count the block likely
// holds in all, its rest read at the same length a record (a sixteenth
// more). The estimate comes from text that is there, never from a count
// the text states. 0 before that, or when the buffer tells nothing.
int KaMDLikelyCount(std::istream& text, std::streamsize before, int read);

// The text of a name for a message or a file: "" for a null one.
const char* KaMDText(const KtStr& text);

// A name or text value written as the last thing on its line, as
// `out << KaMDValue{text}`: its text ("" for a null one), and a blank after
// a value that ends in "\", which the reader trims, so that the "\" does
// not join the next line to it and the value reads back as it was.
struct KaMDValue {
    const KtStr& text;
};
std::ostream& operator<<(std::ostream& out, const KaMDValue& value);

// Whether the text holds a blank or a tab.
bool KaMDHasBlank(const KtStr& text);

// Whether a text written as the value of a value entry (KaMDValue) reads
// back as it is: it neither starts nor ends with white space (the reader
// trims it off), and holds no zero byte (the text would end there), no line
// feed or carriage return (its line would end there), and no "{" that only
// blanks or a comment follow (its line would open a block). A null text is
// written as the empty one and passes.
bool KaMDWritableValue(const KtStr& text);
// The same for a text written as a line of its own inside a block: nor may
// it start with "#" (a comment line) or "}" (a closing line).
bool KaMDWritableLine(const KtStr& text);
// A writer's refusal of a record whose field would not read back: adds
// "<kind> \"<name>\" cannot be written: its <field> would not read back as
// it is." to `status` and answers false.
bool KaMDRefuse(KtStatus* status, const char* kind, const KtStr& name, const char* field);
// Whether `text` is written as a value that reads back (KaMDWritableValue);
// when not, the record is refused as by KaMDRefuse.
bool KaMDCheckWritable(KtStatus* status, const KtStr& text, const char* kind, const KtStr& name,
                       const char* field);
// The same for a record inside another: "A <kind> of <owner kind>
// \"<owner name>\" cannot be written: its <field> would not read back as it
// is.".
bool KaMDRefuseInner(KtStatus* status, const char* kind, const char* ownerKind, const KtStr& ownerName,
                     const char* field);

// Whether an entry's key is the section word, without regard to case.
bool KaMDKeyIs(const KtStr& key, const char* word);

// Writes one record with `write`; when that leaves an error in `status`,
// adds `failure` and answers false.
template <class T, class Write>
bool KaMDWriteOne(const T& record, KtStatus* status, const char* failure, Write write) {
    const KtStatusMark writing(status);
    write(record);
    if (writing.errorSince()) {
        KtAddError(status, "%s", failure);
        return false;
    }
    return true;
}

// Writes every record a list holds with `write`, empty slots skipped; the
// first record whose writing leaves an error in `status` adds `failure` and
// ends the walk.
template <class T, class Write>
bool KaMDWriteEach(const KtDArray<T*>& records, KtStatus* status, const char* failure, Write write) {
    for (int i = 0; i < records.count(); ++i)
        if (records[i] && !KaMDWriteOne(*records[i], status, failure, write)) return false;
    return true;
}

// A name entry: a value without blanks, stored in `name`. Otherwise adds
// `bad` (after `blank` when the value holds one) and gives false.
bool KaMDReadName(const KtStr& value, bool isValue, const char* bad, const char* blank, KtStr& name);

// Number parsers that take the number from the front of `text` (leading
// white space skipped) and remove it; what follows is left. A failure
// leaves the value alone and adds to KtGlobalStatus "No value given." (an
// empty text) or "Invalid floating point value." (also for a finite number
// beyond the float range), "Invalid integer value." (no number, or one
// beyond the int range), and for a point, after the number's message,
// "Invalid X component", "Invalid Y component" or "Invalid Z component".
bool KaMDParseFloat(KtStr& text, float& value);
bool KaMDParseInt(KtStr& text, int& value);
// The point is stored only when all three numbers were read.
bool KaMDParsePoint(KtStr& text, float point[3]);
