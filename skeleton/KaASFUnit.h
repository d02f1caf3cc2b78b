// skeleton/KaASFUnit.h
//
// The unit record of ASF and AMC :units sections: a unit code with a scale
// factor that is either multiplied or divided, and the conversions between
// a file's units and the internal ones (kilograms, inches). The arithmetic
// is in float, in a fixed order, so that a value read and written again
// lands on the same float. A unit code of 0 reaching a conversion or a
// clause writer is a programming error and aborts; a code outside the
// tables converts to 0.0. Nothing here reports through a status.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "toolkit/core/KtStr.h"

// Mass codes.
enum { KaASFMilligram = 1, KaASFGram = 2, KaASFKilogram = 3 };
// Length codes.
enum {
    KaASFMillimeter = 1,
    KaASFCentimeter = 2,
    KaASFMeter = 3,
    KaASFInch = 4,
    KaASFFoot = 5,
    KaASFYard = 6
};
// Angle codes.
enum { KaASFDegree = 1, KaASFRadian = 2 };

struct KaASFUnit {
    // 1 = a file value times `factor` is in `unit`; 0 = divided by it.
    float factor = 1.0f;
    uint8_t multiply = 1;
    // 0 = not given (only while a :units section is read, and in AMC headers).
    int unit = 0;

    KaASFUnit() = default;
    KaASFUnit(float f, uint8_t m, int u) : factor(f), multiply(m), unit(u) {}

    float toKilograms(float v) const;
    float fromKilograms(float v) const;
    float toInches(float v) const;
    float fromInches(float v) const;
    // Angles of ASF texts: the factor applied as for lengths, then degrees
    // times 0.017453292 into radians, and back divided by the factor (by
    // its inverse when dividing) and times 57.295776. No code check.
    float toRadians(float v) const;
    float fromRadians(float v) const;

    // The unit clauses of a :units section: "mass " + clause, label (or
    // "length") + " " + clause, "angle " + clause. The clause is the unit's
    // name followed, when the factor is not exactly 1, by the scale part.
    void writeMass(std::ostream& out) const;
    void writeLength(std::ostream& out, const char* label) const;
    void writeAngle(std::ostream& out) const;
    // "*" or "/" and the factor in the six-digit general form ("%g": 10,
    // 2.54, 1e+06) when that reads back as the same float, else in the
    // shortest of 7, 8 or 9 significant digits that does (2.2222223 for
    // 1/0.45, 999.99994 for 1/0.001). The stream's own format is not used.
    void writeScale(std::ostream& out) const;
};

bool operator==(const KaASFUnit& a, const KaASFUnit& b);
bool operator!=(const KaASFUnit& a, const KaASFUnit& b);

// "mm" 1 ... "yd" 6 by exact comparison, 0 for anything else.
int KaASFLengthUnitCode(const KtStr& name);
// The name of length codes 1 to 6, a null string otherwise.
KtStr KaASFLengthUnitName(const KaASFUnit& unit);
