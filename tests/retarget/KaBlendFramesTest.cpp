// Blending two frames: values linearly, bodies through their body maps
// (three rotations through the rotation between the orientations), the
// master timecode, and the tags of the nearer frame or of both.
#include "retarget/KaBlendFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "retarget/KaBodyEvaluation.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

using kttest::BodyMapOf;
using kttest::FrameOf;

// Blends of values of order 1: 1e-6 is a few ulps.
const float kTol = 1e-6f;
// Angles and matrices that went through a rotation matrix, its
// interpolation and the Euler conversion (a dozen float operations on
// angles up to 4 radians): 1e-5.
const float kRotTol = 1e-5f;

void SetTags(KaFrame& frame, const std::vector<std::pair<const char*, const char*>>& tags) {
    for (const auto& t : tags) {
        if (!frame.tags) frame.tags = new KaTagValueList;
        frame.tags->setTag(KtStr(t.first), KtStr(t.second));
    }
}

std::string Tags(const KaFrame& frame) { return KaTagValueList::format(frame.tags, false).c_str(); }

KtStr TagValue(const KaFrame& frame, const char* tag) {
    return frame.tags ? frame.tags->value(KtStr(tag)) : KtStr();
}

double TagNumber(const KaFrame& frame, const char* tag) {
    double v = NAN;
    EXPECT_TRUE(TagValue(frame, tag).toDouble(v, false)) << tag;
    return v;
}

KaMapping MappingOf(const std::vector<KaUnlockedBodyMap>& bodyMaps) {
    KaMapping mapping;
    for (const KaUnlockedBodyMap& b : bodyMaps) mapping.addBodyMap(b);
    return mapping;
}

void Rotation(float m[9], const KaFrame& frame, const KaUnlockedBodyMap& bodyMap) {
    KaBodyRotationMatrix(m, frame, KaReadOnlyBodyMapWrapper(&bodyMap));
}

// rz on 1, ry on 2, rx on 3: the rotation Rx·Ry·Rz of order (3, 2, 1).
KaUnlockedBodyMap ThreeRotations(int bodyId, int first) {
    return BodyMapOf(bodyId, {{6, first}, {5, first + 1}, {4, first + 2}});
}

class KaBlendFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedMode = KtGetEulerMode();
        KtSetEulerMode(1);
    }
    void TearDown() override { KtSetEulerMode(savedMode); }
    int savedMode = 1;
};

TEST_F(KaBlendFramesTest, WeightZeroGivesFrameA) {
    // Body 1: tx on 1, a scale on 2, an int attribute on 3 and a double
    // attribute kept in a tag. Body 2: three rotations on 4 to 6, with a's
    // middle angle beyond pi/2 and its z angle beyond pi, so that the
    // matrix's own angles are another triple than a's.
    KaUnlockedBodyMap body1 = BodyMapOf(1, {{1, 1}});
    body1.scaleSysVarIds[0] = 2;
    body1.attributes.append(KaBodyMapAttribute(KtStr("count"), 3, KaBodyMapAttribute::Int));
    body1.attributes.append(KaBodyMapAttribute(KtStr("weight"), 0, KaBodyMapAttribute::Double));
    const KaUnlockedBodyMap body2 = ThreeRotations(2, 4);
    const KaMapping mapping = MappingOf({body1, body2});

    KaFrame a = FrameOf({1.5f, 0.25f, 7.0f, 4.0f, 2.0f, 0.3f});
    KaFrame b = FrameOf({-3.0f, 2.0f, 1.0f, 0.2f, -0.5f, 1.0f});
    SetTags(a, {{"body1.weight", "0.125"}});
    SetTags(b, {{"body1.weight", "9"}});
    KaFrame out(b);
    KaBlendFrames(out, a, b, mapping, false, 0.0f);

    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.values[k].value, a.values[k].value) << "variable " << k + 1;
    EXPECT_EQ(TagNumber(out, "body1.weight"), 0.125);
    // The rotations: a's orientation, as a's own angles (the triple nearest
    // to them).
    for (int k = 3; k < 6; ++k)
        EXPECT_NEAR(out.values[k].value, a.values[k].value, kRotTol) << "variable " << k + 1;
    float ra[9];
    float ro[9];
    Rotation(ra, a, body2);
    Rotation(ro, out, body2);
    kttest::ExpectNear(ra, ro, 9, kRotTol, "rotation");
}

TEST_F(KaBlendFramesTest, RotationsLinearlyOrThroughTheOrientations) {
    // Two rotations about x and z: their angles blend linearly.
    {
        SCOPED_TRACE("rx and rz only");
        const KaUnlockedBodyMap body = BodyMapOf(1, {{4, 1}, {6, 2}});
        KaFrame a = FrameOf({0.2f, 0.4f});
        KaFrame b = FrameOf({0.6f, 0.8f});
        KaFrame out(a);
        KaBlendFrames(out, a, b, MappingOf({body}), false, 0.5f);
        EXPECT_NEAR(out.values[0].value, 0.4f, kTol);
        EXPECT_NEAR(out.values[1].value, 0.6f, kTol);
    }
    // Three rotations whose frames differ only in the angle that acts
    // first: the orientation half-way turns that angle half-way.
    struct Case {
        const char* name;
        std::vector<float> a;  // rz, ry, rx
        std::vector<float> b;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"rz alone", {0.2f, 0, 0}, {0.6f, 0, 0}, {0.4f, 0, 0}},
        {"rz under ry and rx", {0.2f, 0.3f, 0.1f}, {0.6f, 0.3f, 0.1f}, {0.4f, 0.3f, 0.1f}},
    };
    const KaUnlockedBodyMap body = ThreeRotations(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaFrame a = FrameOf({c.a[0], c.a[1], c.a[2]});
        const KaFrame b = FrameOf({c.b[0], c.b[1], c.b[2]});
        const KaFrame expected = FrameOf({c.expected[0], c.expected[1], c.expected[2]});
        KaFrame out(a);
        KaBlendFrames(out, a, b, MappingOf({body}), false, 0.5f);
        float re[9];
        float ro[9];
        Rotation(re, expected, body);
        Rotation(ro, out, body);
        kttest::ExpectNear(re, ro, 9, kRotTol, "rotation");
    }
    {
        // The order is that of the three counted rotations: an unmapped rx
        // in front would make it four axes, one of them not in the matrix.
        SCOPED_TRACE("an unmapped rotation before the three");
        const KaUnlockedBodyMap withUnmapped = BodyMapOf(1, {{4, 0}, {6, 1}, {5, 2}, {4, 3}});
        const KaFrame a = FrameOf({0.2f, 0.3f, 0.1f});
        const KaFrame b = FrameOf({0.6f, 0.3f, 0.1f});
        KaFrame out(a);
        KaBlendFrames(out, a, b, MappingOf({withUnmapped}), false, 0.5f);
        const float expected[3] = {0.4f, 0.3f, 0.1f};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out.values[k].value, expected[k], kRotTol) << "variable " << k + 1;
    }
    {
        SCOPED_TRACE("rz alone against a literal");
        KaFrame a = FrameOf({0.2f, 0, 0});
        KaFrame b = FrameOf({0.6f, 0, 0});
        KaBlendFrames(a, a, b, MappingOf({body}), false, 0.5f);
        float expected[9];
        float ro[9];
        kttest::AxisMatrix(expected, 3, 0.4f);
        Rotation(ro, a, body);
        kttest::ExpectNear(expected, ro, 9, kRotTol, "rotation");
    }
}

TEST_F(KaBlendFramesTest, ThreeRotationsFollowTheRotationNotTheAngles) {
    // From the identity to a turn of 2 radians about (1, 2, 2)/3: half-way
    // is the turn of 1 radian about that axis, which the linear blend of
    // the angles misses.
    const KaUnlockedBodyMap body = ThreeRotations(1, 1);
    const int order[3] = {3, 2, 1};
    float rb[9];
    kttest::AxisRotation(rb, 1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f);
    float eb[3] = {0, 0, 0};
    KtMat3ToEuler(eb, order, rb);
    const KaFrame a = FrameOf({0, 0, 0});
    const KaFrame b = FrameOf({eb[2], eb[1], eb[0]});
    float check[9];
    Rotation(check, b, body);
    kttest::ExpectNear(rb, check, 9, kRotTol, "frame b");

    KaFrame out(a);
    KaBlendFrames(out, a, b, MappingOf({body}), false, 0.5f);
    float expected[9];
    float ro[9];
    kttest::AxisRotation(expected, 1.0f / 3, 2.0f / 3, 2.0f / 3, 1.0f);
    Rotation(ro, out, body);
    kttest::ExpectNear(expected, ro, 9, kRotTol, "rotation");
    float linearMiss = 0.0f;
    for (int k = 0; k < 3; ++k) linearMiss += std::fabs(out.values[k].value - 0.5f * b.values[k].value);
    EXPECT_GT(linearMiss, 0.05f);
}

TEST_F(KaBlendFramesTest, TimecodeAndTagsOfTheNearerFrame) {
    const unsigned tcA = KtPackTimecode(1, 0, 0, 10, 30);
    const unsigned tcOut = KtPackTimecode(2, 0, 0, 0, 30);
    struct Case {
        const char* name;
        bool aHasTimecode;
        bool bHasTags;
        float w;
        bool expectTimecode;
        float expectFraction;
        const char* expectTags;
    };
    const Case cases[] = {
        {"0.49 takes a", true, true, 0.49f, true, 0.25f, "x \"1\""},
        {"0.5 takes b", true, true, 0.5f, false, 0.75f, "y \"2\"  $$tc_X \"01:00:00:05\""},
        {"b without tags at 0.5", true, false, 0.5f, false, 0.75f, ""},
        {"a without timecode at 0.49", false, true, 0.49f, false, 0.25f, "x \"1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame a = FrameOf({1.0f});
        KaFrame b = FrameOf({2.0f});
        if (c.aHasTimecode) a.setTimecode(KtStr(KaMasterTrack), tcA, 0.25f);
        a.masterFraction = 0.25f;
        b.masterFraction = 0.75f;
        SetTags(a, {{"x", "1"}});
        if (std::string(c.name) != "b without tags at 0.5")
            SetTags(b, {{"y", "2"}, {"$$tc_X", "01:00:00:05"}});
        // out starts with a timecode and tags of its own, which all go.
        KaFrame out = FrameOf({0.0f});
        out.setTimecode(KtStr(KaMasterTrack), tcOut, 0.5f);
        SetTags(out, {{"old", "0"}});
        KaBlendFrames(out, a, b, KaMapping(), false, c.w);
        EXPECT_EQ(out.hasTimecode(KtStr(KaMasterTrack)), c.expectTimecode);
        if (c.expectTimecode) {
            EXPECT_EQ(out.masterTimecode, tcA);
        }
        EXPECT_EQ(out.masterFraction, c.expectFraction);
        EXPECT_EQ(Tags(out), c.expectTags);
        EXPECT_EQ(out.tags == nullptr, std::string(c.expectTags).empty());
    }
}

TEST_F(KaBlendFramesTest, MasterTimecodeInterpolatedWhenBothHaveOne) {
    KaFrame a = FrameOf({0.0f});
    KaFrame b = FrameOf({0.0f});
    a.setTimecode(KtStr(KaMasterTrack), KtPackTimecode(1, 0, 0, 10, 30), 0.0f);
    b.setTimecode(KtStr(KaMasterTrack), KtPackTimecode(1, 0, 0, 11, 30), 0.0f);
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merging tags" : "nearer frame's tags");
        KaFrame out(a);
        // Past the middle, where the nearer frame alone would give b's.
        KaBlendFrames(out, a, b, KaMapping(), merge, 0.75f);
        EXPECT_TRUE(out.hasTimecode(KtStr(KaMasterTrack)));
        EXPECT_EQ(out.masterTimecode, KtPackTimecode(1, 0, 0, 10, 30));
        EXPECT_NEAR(out.masterFraction, 0.75f, kTol);
    }
}

TEST_F(KaBlendFramesTest, MergedTagsAreNotDoubled) {
    // out is a copy of a, as when neighbours are blended; merging a's tags
    // into it used to store each again as "T2" and "$$tc_X2", the latter a
    // phantom track X2.
    struct Case {
        const char* name;
        float w;
        const char* expectTags;
        bool expectTimecode;
    };
    const Case cases[] = {
        {"nearer a", 0.25f, "T \"1\"  $$tc_X \"01:00:00:01\"  T2 \"2\"", true},
        {"nearer b", 0.75f, "T \"1\"  T2 \"2\"  $$tc_X \"02:00:00:02\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame a = FrameOf({0.0f});
        KaFrame b = FrameOf({1.0f});
        a.setTimecode(KtStr(KaMasterTrack), KtPackTimecode(1, 0, 0, 1, 30), 0.0f);
        SetTags(a, {{"T", "1"}, {"$$tc_X", "01:00:00:01"}});
        SetTags(b, {{"T", "2"}, {"$$tc_X", "02:00:00:02"}});
        KaFrame out(a);
        KaBlendFrames(out, a, b, KaMapping(), true, c.w);
        EXPECT_EQ(Tags(out), c.expectTags);
        std::set<KtStr> tracks;
        out.collectTimecodeTracks(tracks);
        EXPECT_EQ(tracks, (std::set<KtStr>{KtStr("X"), KtStr(KaMasterTrack)}));
        // Only the nearer frame's master timecode, although out was a's copy.
        EXPECT_EQ(out.hasTimecode(KtStr(KaMasterTrack)), c.expectTimecode);
    }
    {
        SCOPED_TRACE("a frame blended with itself");
        KaFrame a = FrameOf({0.0f});
        SetTags(a, {{"T", "1"}, {"$$tc_X", "01:00:00:01"}});
        KaFrame out(a);
        KaBlendFrames(out, a, a, KaMapping(), true, 0.5f);
        EXPECT_EQ(Tags(out), "T \"1\"  T2 \"1\"  $$tc_X \"01:00:00:01\"");
    }
}

TEST_F(KaBlendFramesTest, AttributesInTags) {
    // A numeric attribute kept in a tag that only b carries, and a string
    // attribute that both carry.
    KaUnlockedBodyMap body = BodyMapOf(3, {});
    body.attributes.append(KaBodyMapAttribute(KtStr("gain"), 0, KaBodyMapAttribute::Float));
    body.attributes.append(KaBodyMapAttribute(KtStr("label"), 0, KaBodyMapAttribute::String));
    const KaMapping mapping = MappingOf({body});
    KaFrame a = FrameOf({0.0f});
    KaFrame b = FrameOf({0.0f});
    SetTags(a, {{"body3.label", "left"}});
    SetTags(b, {{"body3.gain", "0.5"}, {"body3.label", "right"}});
    struct Case {
        bool merge;
        float w;
        const char* label;
        const char* label2;
    };
    const Case cases[] = {
        {false, 0.0f, "left", nullptr}, {false, 0.3f, "left", nullptr}, {false, 1.0f, "right", nullptr},
        {true, 0.0f, "left", "right"},  {true, 0.8f, "left", "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.merge ? "merged, w " : "nearer, w ") + std::to_string(c.w));
        KaFrame out(a);
        KaBlendFrames(out, a, b, mapping, c.merge, c.w);
        EXPECT_EQ(TagNumber(out, "body3.gain"), 0.5);
        EXPECT_STREQ(TagValue(out, "body3.label").c_str(), c.label);
        if (c.label2)
            EXPECT_STREQ(TagValue(out, "body3.label2").c_str(), c.label2);
        else
            EXPECT_TRUE(TagValue(out, "body3.label2").isNull());
        EXPECT_TRUE(TagValue(out, "body3.gain2").isNull());
    }
}

TEST_F(KaBlendFramesTest, OnlyValuesAllThreeHoldBlendLinearly) {
    const KaFrame a = FrameOf({1.0f, 2.0f});
    const KaFrame b = FrameOf({3.0f, 4.0f, 5.0f});
    KaFrame out = FrameOf({9.0f, 9.0f, 9.0f, 9.0f});
    KaBlendFrames(out, a, b, KaMapping(), false, 0.5f);
    const float expected[] = {2.0f, 3.0f, 9.0f, 9.0f};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.values[k].value, expected[k]) << "variable " << k + 1;
}

TEST_F(KaBlendFramesTest, OutMayBeOneOfTheFrames) {
    // Blending into a itself reads a as it was, not as step one left it.
    const KaUnlockedBodyMap body = ThreeRotations(1, 1);
    const KaMapping mapping = MappingOf({body});
    KaFrame a = FrameOf({0.2f, 0.3f, 0.1f});
    SetTags(a, {{"T", "1"}});
    KaFrame b = FrameOf({0.6f, -0.4f, 0.5f});
    SetTags(b, {{"T", "2"}});
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merging tags" : "nearer frame's tags");
        KaFrame separate(a);
        KaBlendFrames(separate, a, b, mapping, merge, 0.3f);
        KaFrame inPlace(a);
        KaBlendFrames(inPlace, inPlace, b, mapping, merge, 0.3f);
        EXPECT_TRUE(inPlace == separate) << Tags(inPlace);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(inPlace.values[k].value, separate.values[k].value);
    }
}

TEST(KaBlendBodyVariables, LocksAndScales) {
    // A combination translation x = v1 + v2 and a simple ty on 3; a scale on
    // 4. out starts at zeros so that every write shows.
    KaUnlockedBodyMap body = BodyMapOf(1, {{2, 3}});
    body.append(1, kttest::Ints({1, 2}), kttest::Floats({1, 1}), 0.0f);
    body.scaleSysVarIds[0] = 4;
    const KaFrame a = FrameOf({1, 1, 2, 0});
    const KaFrame b = FrameOf({3, 3, 4, 1});
    struct Case {
        const char* name;
        std::vector<int> locked;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"nothing locked", {}, {2, 2, 3, 0.5f}},
        // The change goes to v2 alone; the locked ty and the scale's lock
        // are: ty stays, the scale is written all the same.
        {"v1, ty and the scale locked", {1, 3, 4}, {0, 4, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaSysVarIdSet locked;
        locked.locked = true;
        locked.ids.insert(c.locked.begin(), c.locked.end());
        KaFrame out = FrameOf({0, 0, 0, 0});
        KaBlendBodyVariables(out, a, b, KaWritableBodyMapWrapper(&body, &locked), 0.5f);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out.values[k].value, c.expected[k], kTol) << "variable " << k + 1;
    }
}

}  // namespace
