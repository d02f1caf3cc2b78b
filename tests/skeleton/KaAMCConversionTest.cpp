#include "skeleton/KaAMCConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "skeleton/KaASFReader.h"
#include "toolkit/core/KtStatus.h"

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

TEST(AMCConversion, ChannelNamesAndTypes) {
    const char* const names[] = {"X Translation", "Y Translation", "Z Translation", "X Rotation",
                                 "Y Rotation",    "Z Rotation",    nullptr,         "X Scale",
                                 "Y Scale",       "Z Scale"};
    for (int code = 0; code <= 11; ++code) {
        KtStr n = KaDofChannelName(code);
        const char* want = code >= 1 && code <= 10 ? names[code - 1] : nullptr;
        if (want)
            EXPECT_EQ(std::string(n.c_str()), want) << code;
        else
            EXPECT_TRUE(n.isNull()) << code;
    }
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_stretch22.asf").c_str());
    ASSERT_FALSE(KtIsError());
    int dofs = 0, attrs = 0, numeric = 0;
    KaCountNodeChannels(*skeleton.roots[0], dofs, attrs, numeric);
    EXPECT_EQ(std::vector<int>({dofs, attrs, numeric}), std::vector<int>({6, 1, 0}));
    KaCountNodeChannels(*skeleton.bones[0], dofs, attrs, numeric);
    EXPECT_EQ(std::vector<int>({dofs, attrs, numeric}), std::vector<int>({1, 1, 1}));
}

// A take whose floats are in the writer's nine-digit form up to one that
// keeps all nine digits is one the tool wrote; its numbers in that form
// read back to the radians they were written from. Any other take, and a
// number in another form, reads as the conversion gives it.
TEST(AMCConversion, TakesTheToolWroteReadBackExactly) {
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        bool writer;
    };
    const Case cases[] = {
        {"the writer's texts", {"9.99999905", "90", "-4.5"}, true},
        {"short numbers before the first full one", {"0", "90", "-4.5", "9.99999905"}, true},
        {"short numbers only", {"10", "90", "-4.5"}, false},
        {"a number from elsewhere first", {"117.4", "9.99999905"}, false},
        {"a number from elsewhere after the first full one", {"9.99999905", "117.4"}, true},
        {"no numbers", {}, false},
    };
    KaAMCEffectiveUnits units;
    units.angle = KaASFUnit(1.0f, 1, KaASFDegree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaAMCMotion amc;
        amc.header.effectiveUnits = new KaAMCEffectiveUnits(units);
        amc.samples.setSize(1);
        amc.samples[0].setGroupCount(1);
        KtDArray<KaAMCChannelValue>& values = amc.samples[0].groups[0].values;
        for (const char* text : c.texts) {
            KaAMCChannelValue v;
            v.type = KaAMCChannelValue::Float;
            v.value = std::strtod(text, nullptr);
            values.append(v);
        }
        EXPECT_EQ(KaIsAMCWriterTake(amc), c.writer);
        if (values.count() == 0) continue;
        KaMapping mapping;
        KaAMCFrameState state(amc, mapping);
        // 9.99999905 read as the writer's text is the radians of 10; the
        // conversion's own product would be written as 9.99999809.
        const float want = c.writer ? 10.0f * 0.017453292f : 9.99999905f * 0.017453292f;
        for (int v = 0; v < values.count(); ++v) {
            const std::string text = c.texts[size_t(v)];
            if (text == "9.99999905") {
                EXPECT_EQ(state.toSysVar(values[v], KaAMCRotationChannel), want);
            }
            // Not the writer's text of any float: as the conversion gives it.
            if (text == "117.4") {
                EXPECT_EQ(state.toSysVar(values[v], KaAMCRotationChannel), float(117.4 * 0.017453292f));
            }
        }
        // 10 as the conversion gives it is written as 9.99999905; in a take
        // the tool wrote it is the neighbour that is written as 10.
        KaAMCChannelValue ten;
        ten.type = KaAMCChannelValue::Float;
        ten.value = 10.0;
        const float tenRead = state.toSysVar(ten, KaAMCRotationChannel);
        EXPECT_EQ(tenRead * 57.295776f, c.writer ? 10.0f : 9.99999905f);
        EXPECT_EQ(std::nextafter(10.0f * 0.017453292f, 1.0f) == tenRead, c.writer);
    }
}

}  // namespace
