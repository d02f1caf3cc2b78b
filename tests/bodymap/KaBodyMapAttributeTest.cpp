// Body-map attributes: values stored in a variable (rounded by type) or in
// a frame tag, and read back from either.
#include "bodymap/KaBodyMapAttribute.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/BodyMapTestSupport.h"

namespace {

// Checks where an attribute keeps its number and what a read gives back. An id that falls within
// the frame's values sends the number there, fitted to the attribute's type; id 0 or an id past
// the values sends it to a frame tag named after body and attribute. Both tests write with
// setValue and read with getValue on the same frame, whose tags stay null until a tag is needed.
TEST(KaBodyMapAttribute, VariableValuesAreRoundedByType) {
    struct Case {
        const char* name;
        int type;
        double value;
        float stored;
    };
    // The field is a float, so the saturated int is stored as 2147483648, the float nearest to
    // 2147483647.
    const Case cases[] = {
        {"int rounds half up", KaBodyMapAttribute::Int, 0.5, 1},
        {"int rounds down", KaBodyMapAttribute::Int, -2.6, -3},
        {"boolean below 0", KaBodyMapAttribute::Boolean, -0.3, 0},
        {"boolean above 1", KaBodyMapAttribute::Boolean, 2.7, 1},
        {"float unchanged", KaBodyMapAttribute::Float, 0.5, 0.5f},
        {"double narrowed", KaBodyMapAttribute::Double, 0.1, 0.1f},
        {"huge int saturates", KaBodyMapAttribute::Int, 1e30, 2147483647.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame frame = kttest::FrameOf({9, 9});
        KaBodyMapAttribute attribute(KtStr("a"), 2, c.type);
        attribute.setValue(frame, 3, c.value);
        // Ids count from 1: id 2 is values[1], and values[0] must keep its 9.
        EXPECT_EQ(frame.values[1].value, c.stored);
        EXPECT_EQ(frame.values[0].value, 9.0f);
        EXPECT_EQ(frame.tags, nullptr);
        double back = -1;
        EXPECT_TRUE(attribute.getValue(back, 3, frame));
        // The read widens the stored float: 0.1 comes back as 0.1f, not as the double given.
        EXPECT_EQ(back, static_cast<double>(c.stored));
    }
}

TEST(KaBodyMapAttribute, ValuesWithoutAVariableLiveInFrameTags) {
    EXPECT_EQ(std::string(KaBodyVariableName(KtStr("visible"), 12).c_str()), "body12.visible");

    KaFrame frame = kttest::FrameOf({1});
    KaBodyMapAttribute label(KtStr("label"), 0, KaBodyMapAttribute::String);
    double value = 42;
    EXPECT_FALSE(label.getValue(value, 3, frame));
    // A failed read leaves the caller's number alone.
    EXPECT_EQ(value, 42);

    label.setValue(frame, 3, 0.5);
    ASSERT_NE(frame.tags, nullptr);
    EXPECT_EQ(std::string(frame.tags->value(KtStr("body3.label")).c_str()), "0.5");
    EXPECT_TRUE(label.getValue(value, 3, frame));
    EXPECT_EQ(value, 0.5);
    // Sixteen digits: a double comes back as it went.
    label.setValue(frame, 3, 1.0 / 3.0);
    // Setting again replaces the tag of the same name.
    EXPECT_EQ(frame.tags->count(), 1);
    EXPECT_TRUE(label.getValue(value, 3, frame));
    EXPECT_EQ(value, 1.0 / 3.0);
    // Another body's tag is another tag.
    EXPECT_FALSE(label.getValue(value, 4, frame));
    // An id beyond the frame's values also goes to the tag.
    KaBodyMapAttribute far(KtStr("label"), 5, KaBodyMapAttribute::Float);
    far.setValue(frame, 4, 2);
    EXPECT_EQ(frame.tags->count(), 2);

    // A tag counts as a number when its whole text is a finite one, so "1.5x" fails despite its
    // good start.
    frame.tags->setTag(KtStr("body3.label"), KtStr("nan"));
    EXPECT_FALSE(label.getValue(value, 3, frame));
    frame.tags->setTag(KtStr("body3.label"), KtStr("1.5x"));
    EXPECT_FALSE(label.getValue(value, 3, frame));
}

}  // namespace
