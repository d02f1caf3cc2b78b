/*
 * Converts values between the units a file declares and kilograms, inches or radians, and writes
 * those declarations back as text. Both directions handle the scale factor first and the unit's
 * size second. The mass, length and angle writers share one helper, which looks the name up by
 * unit code and lets the record append its scale.
 */
#include "skeleton/KaASFUnit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "toolkit/core/KtProgrammingError.h"

namespace {

// The index is the unit code, so the order must match the enums in the header; slot 0 is null
// because code 0 has no name.
const char* const kMassNames[] = {nullptr, "mg", "g", "kg"};
const char* const kLengthNames[] = {nullptr, "mm", "cm", "m", "in", "ft", "yd"};
const char* const kAngleNames[] = {nullptr, "deg", "rad"};

// A code of 0 only exists while a :units section is being read; reaching a
// conversion with it means a caller skipped the section's checks.
void RequireCode(int code) {
    if (code == 0) KtProgrammingError("Invalid case.");
}

// Dividing goes through the rounded reciprocal, which can differ from v / factor in the last bit;
// Unscaled uses the same reciprocal to undo it.
float Scaled(const KaASFUnit& u, float v) { return u.multiply ? v * u.factor : v * (1.0f / u.factor); }

float Unscaled(const KaASFUnit& u, float v) { return u.multiply ? v / u.factor : v / (1.0f / u.factor); }

// `count` includes the null slot 0. A code outside the table writes no name, but its scale still
// follows. Inches divided by 0.45 give "in/0.45".
void WriteClause(std::ostream& out, const KaASFUnit& u, const char* const* names, int count) {
    RequireCode(u.unit);
    if (u.unit > 0 && u.unit < count) out << names[u.unit];
    if (u.factor != 1.0f) u.writeScale(out);
}

}  // namespace

float KaASFUnit::toKilograms(float v) const {
    RequireCode(unit);
    float w = Scaled(*this, v);
    switch (unit) {
        case KaASFMilligram:
            return w / 1e6f;
        case KaASFGram:
            return w / 1000.0f;
        case KaASFKilogram:
            return w;
        default:
            return 0.0f;
    }
}

float KaASFUnit::fromKilograms(float v) const {
    RequireCode(unit);
    float w = Unscaled(*this, v);
    switch (unit) {
        case KaASFMilligram:
            return w * 1e6f;
        case KaASFGram:
            return w * 1000.0f;
        case KaASFKilogram:
            return w;
        default:
            return 0.0f;
    }
}

float KaASFUnit::toInches(float v) const {
    RequireCode(unit);
    // With inches divided by 0.45, a file value of 9 becomes about 20 here, and the switch then
    // leaves it alone.
    float w = Scaled(*this, v);
    switch (unit) {
        case KaASFMillimeter:
            return w / 10.0f / 2.54f;
        case KaASFCentimeter:
            return w / 2.54f;
        case KaASFMeter:
            return w / 0.0254f;
        case KaASFInch:
            return w;
        case KaASFFoot:
            return w * 12.0f;
        case KaASFYard:
            return w * 36.0f;
        default:
            return 0.0f;
    }
}

float KaASFUnit::fromInches(float v) const {
    RequireCode(unit);
    // The scale comes off before the unit's size is applied, not in mirrored order; swapping the
    // steps could change the rounding.
    float w = Unscaled(*this, v);
    switch (unit) {
        case KaASFMillimeter:
            return w * 2.54f * 10.0f;
        case KaASFCentimeter:
            return w * 2.54f;
        case KaASFMeter:
            return w * 0.0254f;
        case KaASFInch:
            return w;
        case KaASFFoot:
            return w / 12.0f;
        case KaASFYard:
            return w / 36.0f;
        default:
            return 0.0f;
    }
}

float KaASFUnit::toRadians(float v) const {
    float w = Scaled(*this, v);
    // Any code but KaASFDegree, 0 included, counts as radians.
    return unit == KaASFDegree ? w * 0.017453292f : w;
}

float KaASFUnit::fromRadians(float v) const {
    float w = Unscaled(*this, v);
    return unit == KaASFDegree ? w * 57.295776f : w;
}

void KaASFUnit::writeMass(std::ostream& out) const {
    out << "mass ";
    WriteClause(out, *this, kMassNames, 4);
}

void KaASFUnit::writeLength(std::ostream& out, const char* label) const {
    out << (label ? label : "length") << ' ';
    WriteClause(out, *this, kLengthNames, 7);
}

void KaASFUnit::writeAngle(std::ostream& out) const {
    out << "angle ";
    WriteClause(out, *this, kAngleNames, 3);
}

void KaASFUnit::writeScale(std::ostream& out) const {
    // The six-digit general form ("%g") whenever it reads back as the same
    // float, whatever format the stream is left in: 10, 1780, 2.54, 1e+06
    // and 1e-05 as stored skeletons and motions hold them. Only a factor
    // that six digits would turn into another float takes the shortest of
    // seven to nine: 1/0.45 is 2.2222223 (2.22222 is another factor), 1/0.001
    // is 999.99994 (1000 is another factor).
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(factor));
    // The test runs before each longer attempt, so the first text that reads back exactly stays.
    // Nine digits need no test: they identify any finite float.
    for (int digits = 7; digits <= 9 && std::strtof(text, nullptr) != factor; ++digits)
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(factor));
    out << (multiply ? '*' : '/') << text;
}

bool operator==(const KaASFUnit& a, const KaASFUnit& b) {
    // Compares the stored form, not the effect: factor 1 multiplied and factor 1 divided convert
    // alike but are unequal.
    return a.factor == b.factor && a.multiply == b.multiply && a.unit == b.unit;
}

bool operator!=(const KaASFUnit& a, const KaASFUnit& b) { return !(a == b); }

int KaASFLengthUnitCode(const KtStr& name) {
    if (name.isNull()) return 0;
    // Starts at 1 to pass over the null entry.
    for (int code = 1; code <= 6; ++code)
        if (name == kLengthNames[code]) return code;
    return 0;
}

KtStr KaASFLengthUnitName(const KaASFUnit& unit) {
    if (unit.unit < 1 || unit.unit > 6) return KtStr();
    return KtStr(kLengthNames[unit.unit]);
}
