// motion/KaVar.h
//
// One system-variable value of a frame (KaVar) and the {id, value} record
// (KaSysVarValue) that other code hands around by pointer. A frame holds one
// KaVar per system variable; a variable is identified by its 1-based
// position in the frame. Values are plain floats: nothing here allocates,
// fails or reports.
#pragma once

#include <iosfwd>

class KtStatus;

// A system variable's value together with its 1-based id.
struct KaSysVarValue {
    int id = 0;
    float value = 0.0f;
};

class KaVar {
public:
    KaVar() : value(0.0f) {}
    KaVar(float v) : value(v) {}
    KaVar(const KaVar& other) = default;
    KaVar& operator=(const KaVar& other) = default;
    ~KaVar() {}

    // Takes the record's value (the id is the caller's business).
    void set(const KaSysVarValue* record) { value = record->value; }

    // One value row of the system-variable text file; defined with the text
    // file form. Reading reports to KtGlobalStatus.
    void readText(std::istream& in, int id);
    void writeText(std::ostream& out, int id, KtStatus* status) const;

    float value;
};
