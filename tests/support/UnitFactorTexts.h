// tests/support/UnitFactorTexts.h
//
// Scale factors of :units clauses with the text the ASF and the AMC writer
// must give each: the six-digit general form ("%g") wherever that reads
// back as the same float, and only otherwise the shortest of seven to nine
// significant digits that does. The texts are worked by hand from the
// floats; the skeleton and the AMC header tests check both writers against
// the one table. Header-only; nothing here fails.
#pragma once

namespace kttest {

struct UnitFactorText {
    const char* name;
    float factor;
    const char* text;
};

// 1/0.45 is the float 2.22222233 (2.22222 reads as 2.22222004), 1/0.3 is
// 3.33333325 (3.333333 reads as 3.33333302), 1/0.001 is 999.999939 (1000
// and 999.9999 read as other floats).
const UnitFactorText kUnitFactorTexts[] = {
    {"ten", 10.0f, "10"},
    {"hundred", 100.0f, "100"},
    {"thousand", 1000.0f, "1000"},
    {"forty", 40.0f, "40"},
    {"four digits", 1780.0f, "1780"},
    {"inch in cm", 2.54f, "2.54"},
    {"inch in mm", 25.4f, "25.4"},
    {"half", 0.5f, "0.5"},
    {"1/0.45 needs eight digits", 1.0f / 0.45f, "2.2222223"},
    {"1/0.3 needs eight digits", 1.0f / 0.3f, "3.3333333"},
    {"1/0.001 needs eight digits", 1.0f / 0.001f, "999.99994"},
    {"million in exponent form", 1e6f, "1e+06"},
    {"small factor in exponent form", 1e-5f, "1e-05"},
};

}  // namespace kttest
