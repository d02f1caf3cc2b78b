// In-betweening a stretch of an animated model's motion into n frames or to
// a length: the frames made, their numbers, the callback's calls and stops,
// time curves, failures with the frames they leave, and the property that
// in-betweening a stretch into its own length gives the source back.
#include "retarget/KaInterpolateFrames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::FrameNumbers;
using kttest::NumberedMotion;
using kttest::Range;

// Where in the source each frame lies: its first value, checked against
// the second (ten times it, to the rounding of a blend).
std::vector<float> Positions(const KaMotion& motion) {
    // The second value is checked as well, so that a blend which treats the two variables
    // differently is noticed even when the first value is right.
    std::vector<float> v;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame& f = *motion.frames[i];
        EXPECT_NEAR(f.values[1].value, 10.0f * f.values[0].value, 1e-4f) << "frame " << f.number;
        v.push_back(f.values[0].value);
    }
    return v;
}

// Positions are blends of whole numbers below 20 at fractions of a few
// steps: 1e-5 is a few ulps of them.
void ExpectPositions(const KaMotion& motion, const std::vector<float>& expected) {
    const std::vector<float> actual = Positions(motion);
    // A fatal assertion leaves only this helper, not the calling test, but that is enough to keep
    // the loop from reading past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "frame " << i;
}

// Records the callback's calls; answers false at call `stopAt` (1-based;
// 0 never).
struct Recorder {
    // The two vectors grow with each call, while out and framesSeen keep only what the latest call
    // saw. Only RecordStep fills steps.
    std::vector<int> numbers;
    std::vector<float> steps;
    int stopAt = 0;
    KaMotion* out = nullptr;
    int framesSeen = -1;
};

bool Record(KaAnimatedModel&, KaMotion& out, void* data, int frameNumber) {
    Recorder& r = *static_cast<Recorder*>(data);
    r.numbers.push_back(frameNumber);
    r.out = &out;
    r.framesSeen = out.frames.count();
    // The call is recorded before the answer is worked out, so the refusing call is in the list
    // too. With stopAt 2 the first call compares 1 < 2 and goes on, the second compares 2 < 2 and
    // stops.
    return r.stopAt == 0 || static_cast<int>(r.numbers.size()) < r.stopAt;
}

bool RecordStep(KaAnimatedModel& model, KaMotion& out, void* data, int frameNumber, float step) {
    static_cast<Recorder*>(data)->steps.push_back(step);
    // Passing the call on to Record keeps one stop rule for both callback signatures, and steps
    // and numbers stay equally long.
    return Record(model, out, data, frameNumber);
}

// Maps every fraction to 0.
class ZeroCurve : public KtInterpCurve {
public:
    bool isEmpty() const override { return false; }
    float evaluate(float) const override { return 0.0f; }
    KtInterpCurve* clone() const override { return new ZeroCurve; }
};

// The model only points at its mapping and motion. Each test sets model.motion to a motion of its
// own, or to null, before it calls the code under test.
class KaInterpolateFramesTest : public kttest::StatusTest {
protected:
    // tx on variable 1, ty on 2: blended linearly.
    void SetUp() override {
        StatusTest::SetUp();
        mapping.addBodyMap(kttest::BodyMapOf(1, {{1, 1}, {2, 2}}));
        // The mapping is a member, so it lives as long as the model that points at it.
        model.mapping = &mapping;
    }
    KaMapping mapping;
    KaAnimatedModel model;
};

// The stretch is frames 3 to 7, and n counts both ends. With n 9, frame 3 keeps its number, seven
// in-betweens take 4 to 10, frame 7 becomes 11, and 8 to 10 become 12 to 14. The callback is asked
// only about the in-betweens, so n 2, 1 and 0 make no calls.
TEST_F(KaInterpolateFramesTest, FramesNumbersAndCallbacks) {
    struct Case {
        const char* name;
        std::vector<int> source;
        int n;
        bool withMapping;
        std::vector<int> numbers;
        std::vector<float> positions;
        std::vector<int> calls;
    };
    const std::vector<int> ten = Range(1, 10);
    // The first frame after the stretch is numbered from + n, and later ones keep their distance
    // to it. With source frames 9 and 12 after the stretch and n 1, 9 becomes 3 + 1 = 4 and 12
    // becomes 7: the gap at 8 closes, the one between 9 and 12 stays. With n 1 the single frame is
    // the middle of the stretch, position 5, not one of its ends.
    const Case cases[] = {
        {"n 9: 3..7 sampled at i/8",
         ten,
         9,
         true,
         Range(1, 14),
         {1, 2, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 8, 9, 10},
         Range(4, 10)},
        {"n 9 without a mapping blends every value linearly",
         ten,
         9,
         false,
         Range(1, 14),
         {1, 2, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 8, 9, 10},
         Range(4, 10)},
        {"n 5 reproduces the source", ten, 5, true, Range(1, 10), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {4, 5, 6}},
        {"n 2 keeps only the ends", ten, 2, true, Range(1, 7), {1, 2, 3, 7, 8, 9, 10}, {}},
        {"n 1: the middle, numbered from", ten, 1, true, Range(1, 6), {1, 2, 5, 8, 9, 10}, {}},
        {"n 0 removes the stretch", ten, 0, true, Range(1, 5), {1, 2, 8, 9, 10}, {}},
        {"the frames after keep their gaps",
         {1, 2, 3, 4, 5, 6, 7, 9, 12},
         1,
         true,
         {1, 2, 3, 4, 7},
         {1, 2, 5, 9, 12},
         {}},
        {"a gap before from is kept", {1, 3, 4, 5, 6, 7, 8}, 2, true, {1, 3, 4, 5}, {1, 3, 7, 8}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion source = NumberedMotion(c.source);
        model.motion = &source;
        // The mapping is set anew for every case, because the model is shared and one case runs
        // without any.
        model.mapping = c.withMapping ? &mapping : nullptr;
        Recorder r;
        KaMotion out;
        EXPECT_TRUE(KaInterpolateFrames(model, 3, 7, c.n, out, nullptr, Record, &r));
        EXPECT_EQ(FrameNumbers(out), c.numbers);
        ExpectPositions(out, c.positions);
        EXPECT_EQ(r.numbers, c.calls);
        // The model holds a pointer through which the source could be changed, so it is compared
        // with a freshly built motion.
        EXPECT_TRUE(source == NumberedMotion(c.source)) << "the source is left as it was";
    }
    EXPECT_TRUE(kttest::Messages().empty());
}

TEST_F(KaInterpolateFramesTest, InBetweensComeWithTheirSourceFrames) {
    KaMotion source = NumberedMotion(Range(1, 10));
    model.motion = &source;
    KaMotion out;
    // The callback, its data and the curve may all be null. The assertion is fatal because the
    // loop below indexes up to frame 13 of the result.
    ASSERT_TRUE(KaInterpolateFrames(model, 3, 7, 9, out, nullptr, nullptr, nullptr));
    // Frame 4 is the blend of 3 and 4 at 0.5 (the tags of the later one),
    // frame 5 a copy of source frame 4, 11 of 7, 14 of 10.
    const struct {
        int index;
        const char* tag;
    } expected[] = {{2, "3"}, {3, "4"}, {4, "4"}, {10, "7"}, {13, "10"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_STREQ(out.frames[e.index]->tags->value(KtStr("n")).c_str(), e.tag);
    }
}

// Step i lies at fraction i / (length - 1), for as long as that is at most 1. Length 5 thus makes
// steps 1 to 4, and the last one is frame 7 itself. So the callback is also asked about the end of
// the stretch, which the version by count does not do.
TEST_F(KaInterpolateFramesTest, ToLength) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float length;
        std::vector<int> numbers;
        std::vector<float> positions;
        std::vector<float> steps;
    };
    const std::vector<float> unchanged = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // A length of 1 or less leaves no room for a step: frame 3 stays and 8 follows it as number 4.
    // This differs from n 1 by count, which keeps the middle frame, 5. NaN takes the same path.
    const std::vector<float> closed = {1, 2, 3, 8, 9, 10};
    const Case cases[] = {
        {"5.0 as n 5", 5.0f, Range(1, 10), unchanged, {1, 2, 3, 4}},
        {"9.0 as n 9",
         9.0f,
         Range(1, 14),
         {1, 2, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 6.5f, 7, 8, 9, 10},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1.0: 8 follows 3", 1.0f, Range(1, 6), closed, {}},
        {"0.5 as 1.0", 0.5f, Range(1, 6), closed, {}},
        {"a negative length as 1.0", -3.0f, Range(1, 6), closed, {}},
        {"NaN as 1.0", nan, Range(1, 6), closed, {}},
        // c = 2.5: t = 0.4 and 0.8, positions 4.6 and 6.2; 8 gets 5 + 1.
        {"3.5 never reaches 7", 3.5f, Range(1, 8), {1, 2, 3, 4.6f, 6.2f, 8, 9, 10}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion source = NumberedMotion(Range(1, 10));
        model.motion = &source;
        Recorder r;
        KaMotion out;
        EXPECT_TRUE(KaInterpolateFramesToLength(model, 3, 7, out, nullptr, RecordStep, &r, c.length));
        EXPECT_EQ(FrameNumbers(out), c.numbers);
        ExpectPositions(out, c.positions);
        EXPECT_EQ(r.steps, c.steps);
        std::vector<int> calls;
        // Step s is made as frame from + s, here 3 + s, so the expected frame numbers follow from
        // the steps.
        for (float s : c.steps) calls.push_back(3 + static_cast<int>(s));
        EXPECT_EQ(r.numbers, calls);
    }
    EXPECT_TRUE(kttest::Messages().empty());
}

// The callback is asked before its frame is made: the second call sees the
// frames up to `from` and one in-between, and its false leaves them so.
TEST_F(KaInterpolateFramesTest, ACallbackStopsAtOnce) {
    KaMotion source = NumberedMotion(Range(1, 10));
    model.motion = &source;
    {
        SCOPED_TRACE("n 9");
        Recorder r;
        // The first call allows frame 4, at position 3.5, and the second refuses frame 5. The
        // frames after the stretch are not appended either, so the output ends at 4.
        r.stopAt = 2;
        KaMotion out;
        EXPECT_FALSE(KaInterpolateFrames(model, 3, 7, 9, out, nullptr, Record, &r));
        EXPECT_EQ(FrameNumbers(out), Range(1, 4));
        ExpectPositions(out, {1, 2, 3, 3.5f});
        EXPECT_EQ(r.numbers, (std::vector<int>{4, 5}));
        // The callback receives the caller's own motion, not a temporary one, and can therefore
        // look at the frames made so far.
        EXPECT_EQ(r.out, &out);
        EXPECT_EQ(r.framesSeen, 4);
    }
    {
        SCOPED_TRACE("length 9");
        Recorder r;
        r.stopAt = 2;
        KaMotion out;
        EXPECT_FALSE(KaInterpolateFramesToLength(model, 3, 7, out, nullptr, RecordStep, &r, 9.0f));
        EXPECT_EQ(FrameNumbers(out), Range(1, 4));
        EXPECT_EQ(r.steps, (std::vector<float>{1, 2}));
    }
    EXPECT_TRUE(kttest::Messages().empty());
}

// By count, the curve moves only the seven in-betweens to 3, and the end frame 7 is still copied
// as it is. To length 5, the last step goes through the curve too, so steps 1 to 4 all become
// copies of frame 3 and position 7 does not appear.
TEST_F(KaInterpolateFramesTest, ACurveMappingEverythingToZeroCopiesFrom) {
    KaMotion source = NumberedMotion(Range(1, 10));
    model.motion = &source;
    ZeroCurve curve;
    KaMotion out;
    ASSERT_TRUE(KaInterpolateFrames(model, 3, 7, 9, out, &curve, nullptr, nullptr));
    EXPECT_EQ(FrameNumbers(out), Range(1, 14));
    ExpectPositions(out, {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 7, 8, 9, 10});
    KaMotion toLength;
    ASSERT_TRUE(KaInterpolateFramesToLength(model, 3, 7, toLength, &curve, nullptr, nullptr, 5.0f));
    ExpectPositions(toLength, {1, 2, 3, 3, 3, 3, 3, 8, 9, 10});
}

// Each failure answers false with one error; what was appended before it
// stays, and nothing is appended before the checks of the arguments.
TEST_F(KaInterpolateFramesTest, Failures) {
    const float inf = std::numeric_limits<float>::infinity();
    // The flag toLength picks the function, and with it whether n or length is used; the other of
    // the two is then ignored.
    struct Case {
        const char* name;
        bool toLength;
        bool withMotion;
        std::vector<int> source;
        int from;
        int n;
        float length;
        std::vector<int> numbers;
        const char* message;
    };
    const std::vector<int> ten = Range(1, 10);
    // Without frame 5, a run by count or length 9 still makes positions 3.5 and 4 as frames 4 and
    // 5 before it fails. With n 1 the missing frame is the middle itself, so only the copies of 1
    // and 2 are there.
    const std::vector<int> no5 = {1, 2, 3, 4, 6, 7, 8, 9, 10};
    // The number checks look at the last frame to be made. From INT_MAX - 2 with n 4 it would be
    // INT_MAX + 1. The length 2e8 fits into an int by itself, but added to 2000000000 it gives
    // 2.2e9, which does not.
    const Case cases[] = {
        {"no motion", false, false, ten, 3, 9, 0, {}, "The animated model has no motion to in-between."},
        {"no motion, to a length",
         true,
         false,
         ten,
         3,
         0,
         9,
         {},
         "The animated model has no motion to in-between."},
        {"a negative n", false, true, ten, 3, -1, 0, {}, "Invalid number of in-between frames -1."},
        // 3.5 and 4 are made; 4.5 needs frame 5.
        {"a missing frame of the stretch",
         false,
         true,
         no5,
         3,
         9,
         0,
         {1, 2, 3, 4, 5},
         "Frame 5 does not exist."},
        {"a missing frame, to a length",
         true,
         true,
         no5,
         3,
         0,
         9,
         {1, 2, 3, 4, 5},
         "Frame 5 does not exist."},
        {"the middle of n 1 is missing", false, true, no5, 3, 1, 0, {1, 2}, "Frame 5 does not exist."},
        {"numbers beyond int",
         false,
         true,
         ten,
         INT_MAX - 2,
         4,
         0,
         {},
         "The in-between frames after frame 2147483645 would be numbered beyond 2147483647."},
        {"an infinite length",
         true,
         true,
         ten,
         3,
         0,
         inf,
         {},
         "The in-between length inf after frame 3 gives frame numbers beyond 2147483647."},
        {"a length beyond int",
         true,
         true,
         ten,
         3,
         0,
         3e9f,
         {},
         "The in-between length 3e+09 after frame 3 gives frame numbers beyond 2147483647."},
        {"a length that ends beyond int",
         true,
         true,
         ten,
         2000000000,
         0,
         2e8f,
         {},
         "The in-between length 2e+08 after frame 2000000000 gives frame numbers beyond 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one message, so those of the previous case have to go first.
        KtGlobalStatus.clear();
        KaMotion source = NumberedMotion(c.source);
        model.motion = c.withMotion ? &source : nullptr;
        KaMotion out;
        const bool done =
            c.toLength
                ? KaInterpolateFramesToLength(model, c.from, 7, out, nullptr, nullptr, nullptr, c.length)
                : KaInterpolateFrames(model, c.from, 7, c.n, out, nullptr, nullptr, nullptr);
        EXPECT_FALSE(done);
        EXPECT_EQ(FrameNumbers(out), c.numbers);
        EXPECT_EQ(kttest::Messages(), std::vector<std::string>{c.message});
    }
}

// The count is the span divided by the mean of the two speeds, plus one for the starting frame,
// rounded by adding a half and truncating. A mean of 4 over 10 frames gives 2.5 + 1.5 = 4. At -2
// the sum is -5 + 1.5 = -3.5, which truncates to -3, where rounding to the nearest would give -4.
TEST(KaInbetweenFrameCount, SpanOverTheMeanSpeed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int from, to;
        float startSpeed, endSpeed;
        int count;
    };
    // The answer is -1 wherever the division yields no usable count: a zero mean, 0 / 0, NaN, or a
    // result too large for an int. From INT_MIN to INT_MAX the span itself does not fit into an
    // int. An infinite speed is no error, since 10 / inf is 0 and leaves one frame.
    const Case cases[] = {
        {"speed 1", 0, 10, 1, 1, 11},
        {"speed 2", 0, 10, 2, 2, 6},
        {"a mean of 3: 3.33 rounds down", 0, 10, 2, 4, 4},
        {"a mean of 4: 2.5 rounds up", 0, 10, 3, 5, 4},
        {"backwards at a negative speed", 10, 0, -2, -2, 6},
        {"backwards at a positive speed, truncated towards zero", 0, 10, -2, -2, -3},
        {"a mean speed of 0", 0, 10, 1, -1, -1},
        {"no span at no speed", 5, 5, 0, 0, -1},
        {"a count beyond int", 0, 10, 1e-30f, 1e-30f, -1},
        {"a span beyond int", INT_MIN, INT_MAX, 1, 1, -1},
        {"an infinite speed: no frames between", 0, 10, inf, 1, 1},
        {"a NaN speed", 0, 10, nan, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KaInbetweenFrameCount(c.from, c.to, c.startSpeed, c.endSpeed), c.count);
    }
}

// Generated motions with a body of three translations and a body of three
// rotations: a stretch in-betweened into its own number of frames, or to
// its own length, gives the source back, exactly where every position is
// a whole number in float (spans that are powers of two), else to the
// rounding of the positions.
TEST_F(KaInterpolateFramesTest, ItsOwnLengthGivesTheSourceBack) {
    KaMapping bodies;
    bodies.addBodyMap(kttest::BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}}));
    bodies.addBodyMap(kttest::BodyMapOf(2, {{6, 4}, {5, 5}, {4, 6}}));
    // The fixture's mapping covers only two variables, while these frames have six, so the model
    // is pointed at a local mapping instead.
    model.mapping = &bodies;
    // The fixed seed repeats the same motions on every run, so a failing trial can be run again.
    std::mt19937 random(34);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        // There are 2 to 40 frames, numbered without gaps from a first number of 1 to 5. At least
        // two are needed for a stretch with different ends.
        const int count = 2 + static_cast<int>(random() % 39);
        const int firstNumber = 1 + static_cast<int>(random() % 5);
        KaMotion source;
        for (int i = 0; i < count; ++i) {
            KaFrame frame(firstNumber + i, 6);
            for (int v = 0; v < 6; ++v) frame.values[v].value = value(random);
            frame.tags = new KaTagValueList;
            // Each frame's tag is its own index, so a result that took its tags from a neighbour
            // is noticed even where the values are close.
            frame.tags->setTag(KtStr("i"), KtStr(std::to_string(i).c_str()));
            source.appendFrame(frame);
        }
        model.motion = &source;
        // The start is never the last frame, which keeps the modulus for the end at 1 or more.
        // With frames 1 to 10 and from 3, that modulus is 7 and the end falls in 4 to 10.
        const int from = firstNumber + static_cast<int>(random() % (count - 1));
        const int to = from + 1 + static_cast<int>(random() % (firstNumber + count - 1 - from));
        const int span = to - from;
        SCOPED_TRACE("frames " + std::to_string(count) + " from " + std::to_string(from) + " to " +
                     std::to_string(to));
        KaMotion byCount;
        // Both ends count, so a stretch has span + 1 frames: 3 to 7 has span 4 and is reproduced
        // with n 5 or length 5.
        ASSERT_TRUE(KaInterpolateFrames(model, from, to, span + 1, byCount, nullptr, nullptr, nullptr));
        KaMotion byLength;
        ASSERT_TRUE(KaInterpolateFramesToLength(model, from, to, byLength, nullptr, nullptr, nullptr,
                                                static_cast<float>(span + 1)));
        for (const KaMotion* out : {&byCount, &byLength}) {
            // Equal numbers also mean equally many frames, which the indexing below relies on.
            ASSERT_EQ(FrameNumbers(*out), FrameNumbers(source));
            // The span is at least 1, so this is zero just for powers of two: 4 & 3 is 0, but 6 &
            // 5 is 4. For those, step / span is exact in float and every position is whole, so
            // values and tags must match exactly.
            if ((span & (span - 1)) == 0) {
                EXPECT_TRUE(*out == source);
                continue;
            }
            // A position one ulp off a whole number blends the neighbour in
            // at about 4e-6 (positions below 48): values of at most 2 apart
            // move by under 1e-5; angles through the orientation the same.
            for (int f = 0; f < source.frames.count(); ++f) {
                const KaFrame& a = *out->frames[f];
                const KaFrame& b = *source.frames[f];
                // Tags are not blended but taken whole from one frame, so they must match exactly
                // even here. A position a hair off a whole number still has to take them from the
                // nearer frame.
                EXPECT_TRUE(KaTagValueList::equal(a.tags, b.tags)) << "frame " << b.number;
                for (int v = 0; v < 6; ++v) EXPECT_NEAR(a.values[v].value, b.values[v].value, 1e-4f);
            }
        }
    }
}

}  // namespace
