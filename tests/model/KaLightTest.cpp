/*
 * Checks how a light record behaves in memory and as text. Attributes enter a light through a
 * preset, setAttribute or read, and are then inspected as rows of floats or as the text that write
 * produces. Diagnostics go through one global status, so a test looping over several cases clears
 * it before each case and then compares the complete message list, which also catches extra
 * messages.
 */
#include "model/KaLight.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::Messages;

class KaLightTest : public kttest::StatusTest {};

// The list hands back the address of a slot, and the slot holds the attribute pointer, hence the
// cast to a pointer to pointer and the dereference. The index is not checked here, so callers must
// keep it below attributes.count().
Ka_LightAttr* AttrAt(const KaLight& light, int i) {
    return *static_cast<Ka_LightAttr**>(light.attributes[i]);
}

// Kind and packed values of every attribute, in list order.
std::vector<std::vector<float>> Contents(const KaLight& light) {
    std::vector<std::vector<float>> all;
    for (int i = 0; i < light.attributes.count(); ++i) {
        const Ka_LightAttr* attr = AttrAt(light, i);
        float packed[8];
        // pack returns one past the last float it wrote, so row length follows the attribute. The
        // first float is skipped and attr->kind takes its place; the buffer leaves room for seven
        // values after it.
        float* end = attr->pack(packed);
        std::vector<float> row{static_cast<float>(attr->kind)};
        row.insert(row.end(), packed + 1, end);
        all.push_back(row);
    }
    return all;
}

// Fails the calling test if write reports failure, so a caller that discards the text still checks
// success. It has to be EXPECT_TRUE: the ASSERT macros return without a value and cannot be used
// in a function returning a string.
std::string Written(const KaLight& light) {
    std::ostringstream out;
    EXPECT_TRUE(light.write(out));
    return out.str();
}

// What a light with spot defaults writes. The leading numbers are tags of the text format, not the
// in-memory kinds: position is kind 3 but tag 102. The list also holds specular (kind 2) and
// attenuation (kind 5), which have no line here.
// WriteStopsAtTheFirstFailedLineWithoutTheDropWarning relies on the exact length of these lines.
const char* const kSpotText =
    "I   0   0\n"
    "102   0.000000   0.000000   1.000000   1.000000\n"
    "103   0.000000   0.000000   -1.000000\n"
    "104   0.000000   20.000000\n"
    "2   0.000000   0.000000   0.000000\n"
    "101   1.000000   1.000000   1.000000\n"
    "0\n";

TEST_F(KaLightTest, SpotDefaultsWriteWithoutSpecularAndAttenuationAndSayWhy) {
    KaLight light;
    light.setSpotDefaults();
    EXPECT_EQ(Written(light), kSpotText);
    // Must stop the test on a mismatch, because Messages()[0] below would index an empty list.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(KtGlobalStatus.isWarning());
    EXPECT_EQ(
        Messages()[0],
        "Light id 0: the light record cannot store its specular colour and attenuation, so they were not "
        "written.");
}

TEST_F(KaLightTest, TheDropWarningNamesWhatWasLeftOut) {
    struct Case {
        const char* name;
        void (*fill)(KaLight&);
        // Null means the write must leave no message at all.
        const char* warning;
    };
    const Case cases[] = {
        {"specular only", [](KaLight& l) { l.setAttribute(KaLightSpecularAttr(1, 1, 1)); },
         "Light id 5: the light record cannot store its specular colour, so it was not written."},
        {"attenuation only", [](KaLight& l) { l.setAttribute(KaLightAttenuationAttr(1, 0, 0)); },
         "Light id 5: the light record cannot store its attenuation, so it was not written."},
        {"both twice", [](KaLight& l) { l.setPointDefaults(), l.setPointDefaults(); },
         "Light id 5: the light record cannot store its specular colour and attenuation, so they were not "
         "written."},
        {"nothing dropped", [](KaLight& l) { l.setAttribute(KaLightDiffuseAttr(1, 1, 1)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaLight light;
        light.id = 5;
        c.fill(light);
        Written(light);
        if (c.warning) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.warning});
            // Dropping attributes counts as a warning, not an error, and Written has already
            // checked that write still returned true.
            EXPECT_FALSE(KtIsError());
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

TEST_F(KaLightTest, CopyKeepsEveryKindALightHolds) {
    KaLight light;
    light.id = 4;
    light.on = true;
    light.setSpotDefaults();
    KaLight copy(light);
    EXPECT_EQ(copy.id, 4);
    EXPECT_TRUE(copy.on);
    EXPECT_EQ(Contents(copy), Contents(light));
    ASSERT_NE(copy.specularAttribute(), nullptr);
    ASSERT_NE(copy.attenuationAttribute(), nullptr);
    // The copy must own separate attribute objects; equal contents alone would not reveal shared
    // pointers.
    EXPECT_NE(copy.attenuationAttribute(), light.attenuationAttribute());
    EXPECT_EQ(copy.attenuationAttribute()->factors[0], 1.0f);
}

TEST_F(KaLightTest, PresetsAppendInTheirOrder) {
    using Rows = std::vector<std::vector<float>>;
    struct Case {
        const char* name;
        void (KaLight::*preset)();
        // Expected rows as Contents builds them, kind first. For spot, {7, 0, 20} is kind 7 with
        // exponent 0 and cutoff 20, the same values as the 104 line of kSpotText.
        Rows rows;
    };
    const Case cases[] = {
        {"ambient", &KaLight::setAmbientDefaults, Rows{{1, 1, 1, 1}, {0, 0, 0, 0}, {2, 0, 0, 0}}},
        {"spot", &KaLight::setSpotDefaults,
         Rows{{3, 0, 0, 1, 1},
              {6, 0, 0, -1},
              {7, 0, 20},
              {1, 0, 0, 0},
              {0, 1, 1, 1},
              {2, 0, 0, 0},
              {5, 1, 0}}},
        {"directional", &KaLight::setDirectionalDefaults,
         Rows{{1, 0, 0, 0}, {0, 1, 1, 1}, {2, 1, 1, 1}, {5, 1, 0}, {3, 0, 0, 1, 0}}},
        {"point", &KaLight::setPointDefaults,
         Rows{{3, 0, 0, 1, 1}, {1, 0, 0, 0}, {0, 1, 1, 1}, {2, 0, 0, 0}, {5, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaLight light;
        (light.*c.preset)();
        EXPECT_EQ(Contents(light), c.rows);
        // Twice: everything appended again, the first of each kind found.
        Ka_LightAttr* first = AttrAt(light, 0);
        (light.*c.preset)();
        Rows twice = c.rows;
        twice.insert(twice.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(Contents(light), twice);
        EXPECT_EQ(light.findAttribute(first->kind), first);
    }
}

TEST_F(KaLightTest, SetAttributeIgnoresLocalViewerAndUnknownKinds) {
    KaLight light;
    light.setAttribute(KaLightLocalViewerAttr(1));
    KaLightDiffuseAttr odd(1, 1, 1);
    // The C++ type is still a diffuse attribute; only the kind is out of range. That it is ignored
    // shows the choice is made on the kind field.
    odd.kind = 9;
    light.setAttribute(odd);
    EXPECT_EQ(light.attributes.count(), 0);
    KaLightSpotLightAttr spot(2, 30);
    light.setAttribute(spot);
    ASSERT_NE(light.spotLightAttribute(), nullptr);
    // The light stores its own copy, so the caller's object may be a local like this one.
    EXPECT_NE(light.spotLightAttribute(), &spot);
    EXPECT_EQ(light.spotLightAttribute()->cutoff, 30.0f);
    EXPECT_EQ(light.findAttribute(KaLightAttrLocalViewer), nullptr);
    EXPECT_EQ(light.positionAttribute(), nullptr);
    light.clear();
    EXPECT_EQ(light.attributes.count(), 0);
}

struct SpotCase {
    const char* exponent;
    float read;
    const char* warning;
};

// Both limits are inclusive: 0 and 128 pass silently, while -5 becomes 0 and 200 becomes 128, each
// with a warning that quotes the value before and after.
TEST_F(KaLightTest, SpotExponentIsClippedToZeroTo128WithAWarning) {
    const SpotCase cases[] = {
        {"-5", 0.0f,
         "Warning while reading light id 7.\nSpot light exponent (-5.000000) should be between 0.0 and "
         "128.0.  "
         "Value clipped to 0.000000."},
        {"0", 0.0f, nullptr},
        {"128", 128.0f, nullptr},
        {"200", 128.0f,
         "Warning while reading light id 7.\nSpot light exponent (200.000000) should be between 0.0 and "
         "128.0.  "
         "Value clipped to 128.000000."},
    };
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.exponent);
        KtGlobalStatus.clear();
        // Reads as id 7, on, tag 104 with the exponent and cutoff 45, tag 2 with three ambient
        // values, then 0 to end the record. The ambient part is there to prove that clipping does
        // not stop the read.
        std::istringstream in(std::string("7 1 104 ") + c.exponent + " 45 2 0.1 0.1 0.1 0");
        KaLight light;
        ASSERT_TRUE(light.read(in));
        ASSERT_NE(light.spotLightAttribute(), nullptr);
        EXPECT_EQ(light.spotLightAttribute()->exponent, c.read);
        EXPECT_EQ(light.spotLightAttribute()->cutoff, 45.0f);
        EXPECT_EQ(light.attributes.count(), 2) << "reading goes on after the clip";
        if (c.warning) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.warning});
            EXPECT_FALSE(KtIsError());
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }
}

struct BadRecord {
    const char* text;
    const char* message;
    // Attributes left in the light after the failed read. Those completed earlier stay: in "1 1
    // 101 1 1 1 5 0" the colour is kept, then tag 5 is refused, giving 1. An attribute cut short
    // is not added.
    int kept;
};

TEST_F(KaLightTest, ReadStopsAtTheFirstProblemWithItsMessage) {
    const BadRecord cases[] = {
        {"", "Unable to read light id.", 0},
        {"1", "Unable to read light on/off status.", 0},
        {"1 1", "Unable to read light attribute status.", 0},
        {"1 1 101 1 1", "Unable to read light color attribute.", 0},
        {"1 1 2 1 1", "Unable to read light ambient attribute.", 0},
        {"1 1 102 0 0 1", "Unable to read light position attribute.", 0},
        {"1 1 103 0 0", "Unable to read light spot direction attribute.", 0},
        {"1 1 104 1", "Unable to read light spot light attribute.", 0},
        {"1 1 101 1 1 1 5 0", "Invalid light attribute.", 1},
        {"1 1 201 1 0", "Invalid light attribute.", 0},
        {"1 1 202 1 0 0", "Invalid light attribute.", 0},
    };
    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KaLight light;
        EXPECT_FALSE(light.read(in));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(light.attributes.count(), c.kept);
    }
}

TEST_F(KaLightTest, ReadColoursInOrderAndWriteReadWriteIsByteIdentical) {
    const std::string record =
        "I   12   1\n"
        "101   0.100000   0.200000   0.300000\n"
        "2   0.400000   0.500000   0.600000\n"
        "102   1.500000   -2.000000   3.250000   0.000000\n"
        "103   0.000000   -1.000000   0.000000\n"
        "104   64.000000   15.500000\n"
        "0\n";
    // write starts the record with an I, but read expects to begin at the id, so that character is
    // removed first. The comparison further down uses the full record again.
    std::istringstream in(record.substr(1));
    KaLight light;
    ASSERT_TRUE(light.read(in));
    EXPECT_EQ(light.id, 12);
    EXPECT_TRUE(light.on);
    ASSERT_NE(light.diffuseAttribute(), nullptr);
    EXPECT_EQ(light.diffuseAttribute()->r, 0.1f);
    EXPECT_EQ(light.diffuseAttribute()->b, 0.3f);
    EXPECT_EQ(light.positionAttribute()->w, 0.0f);
    EXPECT_EQ(light.specularAttribute(), nullptr) << "101 is always read as diffuse";
    // Also pins the order: attributes are written in the order they were read, not sorted by tag
    // or kind.
    EXPECT_EQ(Written(light), record);
    EXPECT_TRUE(Messages().empty());
}

struct WriteFailure {
    // Number of characters the sink accepts before writing fails.
    size_t limit;
    const char* message;
};

// Spot defaults hold attributes that cannot be stored, so a completed write would warn about them.
// The single expected message shows that a failed write reports only the failure.
TEST_F(KaLightTest, WriteStopsAtTheFirstFailedLineWithoutTheDropWarning) {
    KaLight light;
    light.setSpotDefaults();
    // Line ends in kSpotText: 10, 58, 96, 123, 158, 195, 197.
    const WriteFailure cases[] = {
        {3, "Unable to write id and flag indicating whether the light is on or off."},
        {10, "Unable to write position attribute data."},
        {60, "Unable to write spot direction attribute data."},
        {122, "Unable to write spot light attribute data."},
        {123, "Unable to write ambient attribute data."},
        {194, "Unable to write color attribute data."},
        {196, "Unable to write the end of the light record."},
    };
    for (const WriteFailure& c : cases) {
        SCOPED_TRACE(c.limit);
        KtGlobalStatus.clear();
        kttest::LimitedBuf sink(c.limit);
        std::ostream out(&sink);
        EXPECT_FALSE(light.write(out));
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        // Output accepted before the failure stays in the sink, including part of a line; nothing
        // is rolled back.
        EXPECT_EQ(sink.text(), std::string(kSpotText).substr(0, c.limit));
    }
}

}  // namespace
