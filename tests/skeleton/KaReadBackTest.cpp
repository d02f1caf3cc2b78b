// Reading back what the writers wrote: the writers' text forms, and the
// choice among the conversion's product and its two neighbours.
#include "skeleton/KaReadBack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(KaReadBack, NineDigitTexts) {
    struct Case {
        const char* text;
        bool written;
        bool full;
    };
    const Case cases[] = {
        {"9.99999905", true, true},     {"10", true, false},
        {"-4.5", true, false},          {"0", true, false},
        {"0.449999988", true, true},    {"1e-05", false, false},
        {"117.4", false, false},        {"0.45", false, false},
        {"117.400002", true, true},     {"9.999999050", true, true},
        {"1.00000007e-05", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double read = std::strtod(c.text, nullptr);
        bool full = !c.full;
        EXPECT_EQ(KaIsNineDigitValue(read, float(read), &full), c.written);
        if (c.written) {
            EXPECT_EQ(full, c.full);
        }
    }
}

TEST(KaReadBack, FixedNineTexts) {
    struct Case {
        const char* text;
        float value;
        bool shaped;
        bool written;
    };
    const Case cases[] = {
        {"30.000000000", 30.0f, true, true},
        {"30", 30.0f, false, false},
        {"-159.999984741", -159.999984741f, true, true},
        {"-159.999984000", -159.999984741f, true, false},
        {"0.000000012", 1.2e-8f, true, true},
        {"0.000000012", 1.23e-8f, true, true},
        {"1.5000000000", 1.5f, false, false},
        {"1.50000000x", 1.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int length = int(std::strlen(c.text));
        EXPECT_EQ(KaHasNineDecimals(c.text, length), c.shaped);
        EXPECT_EQ(KaIsFixedNineText(c.text, length, c.value), c.written);
    }
}

// Degrees read into radians by 0.017453292 and written back by 57.295776:
// 10 is written as 9.99999905, whose own product would be written as
// 9.99999809; read as the writer's text it gives the radians of 10 back.
TEST(KaReadBack, TakesTheNeighbourTheWriterWritesAsTheNumber) {
    auto write = [](float r) { return r * 57.295776f; };
    const float radiansOf10 = 10.0f * 0.017453292f;
    ASSERT_EQ(write(radiansOf10), 9.99999905f);
    const float product = 9.99999905f * 0.017453292f;
    ASSERT_EQ(write(product), 9.99999809f);
    struct Case {
        const char* name;
        bool writtenForm;
        float want;
    };
    const Case cases[] = {
        {"the writer's text", true, radiansOf10},
        {"a text from elsewhere", false, product},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            KaReadBack(
                product, write, [](float w) { return w == 9.99999905f; }, [&] { return c.writtenForm; }),
            c.want);
    }
    // A product the writer turns into the number already is kept, and one
    // whose neighbours do not help either.
    EXPECT_EQ(KaReadBack(
                  radiansOf10, write, [](float w) { return w == 9.99999905f; }, [] { return true; }),
              radiansOf10);
    EXPECT_EQ(KaReadBack(
                  product, write, [](float w) { return w == 12.0f; }, [] { return true; }),
              product);
}

}  // namespace
