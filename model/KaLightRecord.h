// model/KaLightRecord.h
//
// The text form shared by the lighting model ("G") and light ("I") records:
// a head line of the letter, the id and the
// on/off flag, one line per attribute of its type code and values, and a
// closing "0". Each record names its codes, what it writes per kind and its
// messages in a KaLightRecordForm. Used only inside model/.
//
// Reading and writing add one error to the given status (null: the global
// one) and stop at the first problem; the attributes read before it stay.
// Writing refuses a record an attribute of which, among those it writes,
// holds a value that is not a finite number, before any of it is written
// (model/KaRecordFinite.h).
#pragma once

#include <iosfwd>

#include "model/Ka_LightAttr.h"
#include "toolkit/core/KtList.h"

class KtStatus;

// One attribute code a record reads: its values and the attribute they make.
struct KaLightRecordCode {
    int code;
    int numValues;
    const char* readFailure;
    // The new attribute from `values`; the light's id and the status serve
    // a maker that warns about a value it changes.
    Ka_LightAttr* (*make)(const float* values, int id, KtStatus* status);
};

struct KaLightRecordForm {
    char letter;
    // The record in a message: "Light", "Lighting model".
    const char* name;
    const char* headWriteFailure;
    // Per kind 0 to 7: the message of a failed line, null for a kind the
    // record does not write.
    const char* kindWriteFailure[8];
    const char* endWriteFailure;
    const char* idReadFailure;
    const char* flagReadFailure;
    const char* typeReadFailure;
    const KaLightRecordCode* codes;
    int numCodes;
    // Adds the error for a code the record does not know.
    void (*unknownCode)(KtStatus* status, int code);
};

// The record after its letter. Numbers are read as doubles, kept as floats.
bool KaReadLightRecord(std::istream& in, const KaLightRecordForm& form, int& id, bool& on,
                       KtList<Ka_LightAttr*>& attributes, KtStatus* status);

// The whole record; values in fixed notation with 6 decimals, three blanks
// between fields. The stream keeps the fixed notation afterwards.
bool KaWriteLightRecord(std::ostream& out, const KaLightRecordForm& form, int id, bool on,
                        const KtList<Ka_LightAttr*>& attributes, KtStatus* status);
