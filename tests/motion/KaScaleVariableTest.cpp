/*
 * Checks that a scale is stored in a frame as scale minus one, so that a value of zero reads as
 * the neutral scale one.
 */
#include "motion/KaScaleVariable.h"

#include <gtest/gtest.h>

#include "motion/KaFrame.h"

namespace {

TEST(ScaleVariable, StoresTheScaleMinusOne) {
    struct Case {
        const char* name;
        float scale;
        float stored;
    } cases[] = {
        {"unscaled", 1.0f, 0.0f},
        {"stretched", 2.5f, 1.5f},
        {"collapsed", 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame frame(1, 3);
        // Variable ids count from 1: id 2 is values[1]. The neighbours are checked too, as an
        // index off by one would land there.
        KaSetScaleVariable(frame, 2, c.scale);
        EXPECT_EQ(frame.values[1].value, c.stored);
        EXPECT_EQ(frame.values[0].value, 0.0f);
        EXPECT_EQ(frame.values[2].value, 0.0f);
        float back = -7.0f;
        KaGetScaleVariable(frame, 2, &back);
        EXPECT_EQ(back, c.scale);
    }
}

TEST(ScaleVariable, AZeroValueIsTheScaleOne) {
    KaFrame frame(1, 1);
    float scale = 0.0f;
    KaGetScaleVariable(frame, 1, &scale);
    EXPECT_EQ(scale, 1.0f);
}

}  // namespace
