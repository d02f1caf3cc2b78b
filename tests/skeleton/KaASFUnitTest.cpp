/*
 * Checks a unit made of a factor, a flag that says whether the factor multiplies (1) or divides
 * (0), and a unit code. Tables of cases run it through conversion to and from kilograms and
 * inches, and through the text it is written as. The remaining tests cover codes outside the known
 * range and the mapping between length codes and their names.
 */
#include "skeleton/KaASFUnit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

enum Direction { ToInternal, FromInternal };
enum Quantity { Mass, Length };

struct ConversionCase {
    const char* name;
    KaASFUnit unit;
    Quantity quantity;
    Direction direction;
    float value;
    float expected;
};

// Going to internal units applies the factor first and the unit second: 5.08 in cm/2 is 2.54 cm,
// which is 1 inch. Coming back undoes both, so 1 inch is 2.54 cm and then 5.08. With a multiplying
// factor the way back divides, as 3 kg in kg*2 gives 1.5. Codes 9 and 7 are unknown and give 0.
TEST(KaASFUnit, ConvertsInFloatInTheStatedOrder) {
    const ConversionCase cases[] = {
        {"cm divided by 2 to inches", {2.0f, 0, KaASFCentimeter}, Length, ToInternal, 5.08f, 1.0f},
        {"cm divided by 2 from inches", {2.0f, 0, KaASFCentimeter}, Length, FromInternal, 1.0f, 5.08f},
        {"grams to kilograms", {1.0f, 1, KaASFGram}, Mass, ToInternal, 1500.0f, 1.5f},
        {"milligrams to kilograms", {1.0f, 1, KaASFMilligram}, Mass, ToInternal, 2e6f, 2.0f},
        {"kilograms from kilograms times 2", {2.0f, 1, KaASFKilogram}, Mass, FromInternal, 3.0f, 1.5f},
        {"1.1 length factor 1/0.45", {1.0f / 0.45f, 1, KaASFInch}, Length, ToInternal, 4.5f, 10.0f},
        {"feet to inches", {1.0f, 1, KaASFFoot}, Length, ToInternal, 2.0f, 24.0f},
        {"yards from inches", {1.0f, 1, KaASFYard}, Length, FromInternal, 72.0f, 2.0f},
        {"one inch in cm", {1.0f, 1, KaASFCentimeter}, Length, FromInternal, 1.0f, 2.54f},
        {"mm to inches", {1.0f, 1, KaASFMillimeter}, Length, ToInternal, 25.4f, 1.0f},
        {"metres to inches", {1.0f, 1, KaASFMeter}, Length, ToInternal, 0.0254f, 1.0f},
        {"unknown length code", {1.0f, 1, 9}, Length, ToInternal, 3.0f, 0.0f},
        {"unknown mass code", {1.0f, 1, 7}, Mass, FromInternal, 3.0f, 0.0f},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        float got;
        // Quantity and direction together select one of the four conversion methods.
        if (c.quantity == Mass)
            got = c.direction == ToInternal ? c.unit.toKilograms(c.value) : c.unit.fromKilograms(c.value);
        else
            got = c.direction == ToInternal ? c.unit.toInches(c.value) : c.unit.fromInches(c.value);
        // Every case lands on the float nearest the exact answer.
        EXPECT_FLOAT_EQ(got, c.expected);
    }
}

// An unset code ends the program, unlike the unknown codes in the table above, which give 0.
// EXPECT_DEATH runs the call in a child process and looks for the text in its error output.
TEST(KaASFUnit, CodeZeroIsAProgrammingError) {
    KaASFUnit unset(1.0f, 1, 0);
    EXPECT_DEATH(unset.toInches(1.0f), "Invalid case");
    EXPECT_DEATH(unset.fromKilograms(1.0f), "Invalid case");
}

TEST(KaASFUnit, WritesClauses) {
    struct ClauseCase {
        const char* name;
        KaASFUnit unit;
        int which;  // 0 mass, 1 length, 2 angle, 3 length with a label
        const char* expected;
    };
    // A factor of 1 is left out, so plain kilograms give "mass kg" with no operator. Otherwise the
    // flag picks "*" or "/". A label replaces the word "length" in front of the unit.
    const ClauseCase cases[] = {
        {"plain kilograms", {1.0f, 1, KaASFKilogram}, 0, "mass kg"},
        {"mm times 25.4", {25.4f, 1, KaASFMillimeter}, 1, "length mm*25.4"},
        {"cm times 2.5", {2.5f, 1, KaASFCentimeter}, 1, "length cm*2.5"},
        {"yards divided", {3.0f, 0, KaASFYard}, 1, "length yd/3"},
        {"radians", {1.0f, 1, KaASFRadian}, 2, "angle rad"},
        {"labelled", {1.0f, 1, KaASFCentimeter}, 3, "units cm"},
        {"short general factor", {2.54f, 0, KaASFGram}, 0, "mass g/2.54"},
        {"large factor in general form", {1e6f, 1, KaASFMilligram}, 0, "mass mg*1e+06"},
        // Six digits where they read back as the same float, else the
        // fewest above six that do: 2.22222 would read as another factor.
        {"1/0.45 in eight digits", {1.0f / 0.45f, 1, KaASFInch}, 1, "length in*2.2222223"},
        {"factor of eight digits", {1.0f / 3.0f, 0, KaASFFoot}, 1, "length ft/0.33333334"},
        {"short factor stays short", {25.4f, 0, KaASFMillimeter}, 1, "length mm/25.4"},
    };
    for (const ClauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        // A fixed format left on the stream does not reach the factor.
        out.setf(std::ios_base::fixed);
        // If the writer used these settings, 25.4 would come out as 25.399999619.
        out.precision(9);
        if (c.which == 0) c.unit.writeMass(out);
        if (c.which == 1) c.unit.writeLength(out, nullptr);
        if (c.which == 2) c.unit.writeAngle(out);
        if (c.which == 3) c.unit.writeLength(out, "units");
        EXPECT_EQ(out.str(), c.expected);
        // The writer has to leave the stream's precision and flags as it found them, since the
        // caller's later numbers depend on them.
        EXPECT_EQ(out.precision(), 9);
        EXPECT_TRUE(out.flags() & std::ios_base::fixed);
    }
}

TEST(KaASFUnit, LengthUnitNames) {
    // Ordered by code, with code 1 at index 0, which is why the loop reads names[code - 1].
    const char* names[] = {"mm", "cm", "m", "in", "ft", "yd"};
    for (int code = 1; code <= 6; ++code) {
        EXPECT_EQ(KaASFLengthUnitCode(names[code - 1]), code);
        KaASFUnit u(1.0f, 1, code);
        EXPECT_EQ(std::string(KaASFLengthUnitName(u).c_str()), names[code - 1]);
    }
    // The lookup is case sensitive, and 0 stands for no match, also for a null string. In the
    // other direction, codes 0 and 7 lie outside the range and give a null name.
    EXPECT_EQ(KaASFLengthUnitCode("MM"), 0);
    EXPECT_EQ(KaASFLengthUnitCode(KtStr()), 0);
    EXPECT_TRUE(KaASFLengthUnitName(KaASFUnit(1.0f, 1, 0)).isNull());
    EXPECT_TRUE(KaASFLengthUnitName(KaASFUnit(1.0f, 1, 7)).isNull());
}

}  // namespace
