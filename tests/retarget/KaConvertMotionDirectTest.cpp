// The variable-by-variable conversion between two mappings of one
// skeleton: the identity over generated motions, the mean of shared
// targets, the checks with their messages in order, and what the target
// motion keeps.
#include "retarget/KaConvertMotionDirect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::BodyMapOf;
using kttest::DofList;
using kttest::MessagesOldestFirst;

// Message texts in the order they were raised, oldest first, so that comparing two lists also
// checks the order.
typedef std::vector<std::string> Texts;

// A refused conversion ends with these two texts in this order, after the message that names the
// cause, if there is one.
const char* const kIncompatible = "Body mappings are incompatible.";
const char* const kUnable = "Unable to convert motion.";

// Sets the flag as well as the ids. Ids already in the set stay, so repeated calls add up.
void Lock(KaLockedMapping& mapping, std::initializer_list<int> ids) {
    mapping.locked = true;
    for (int id : ids) mapping.ids.insert(id);
}

// A mapping of the body maps (dof lists by body id), counting its variables.
void MappingOf(KaLockedMapping& mapping, const std::vector<std::pair<int, DofList>>& bodies) {
    for (const auto& b : bodies) mapping.addBodyMap(BodyMapOf(b.first, b.second));
    // The count is taken once the body maps are in. Code that appends to a body map afterwards has
    // to call updateNumSysVars again, as the combination case further down does.
    mapping.updateNumSysVars();
}

// A motion of one frame per number, each holding the given values.
void MotionOf(KaMotion& motion, const std::vector<std::pair<int, std::vector<float>>>& frames) {
    for (const auto& f : frames) {
        // The frame is as wide as its list of values. Variable ids start at 1 and values at index
        // 0, so f.second[0] is variable 1.
        KaFrame frame(f.first, static_cast<int>(f.second.size()));
        for (size_t i = 0; i < f.second.size(); ++i) frame.values[static_cast<int>(i)].value = f.second[i];
        motion.appendFrame(frame);
    }
}

// Compares the bit patterns, because == takes -0.0f and 0.0f as equal and would miss a lost or
// added sign.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class KaConvertMotionDirectTest : public kttest::StatusTest {};

// Identical mappings over generated motions: four bodies of six dofs each,
// some unmapped, one combination rotation, two variables locked in the
// target; values far beyond ±pi/2, a negative zero, tags, timecodes.
TEST_F(KaConvertMotionDirectTest, IdenticalMappingsCopyEveryMappedSimpleVariable) {
    // The fixed seed repeats the same numbers on each run, so a failing round can be reproduced
    // with the same standard library.
    std::mt19937 random(32);
    std::uniform_real_distribution<float> value(-7.0f, 7.0f);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        KaLockedMapping source, target;
        // Both mappings come out of the same loop and differ only by the variables locked in the
        // target below.
        for (KaLockedMapping* mapping : {&source, &target}) {
            for (int body = 1; body <= 4; ++body) {
                // Body n owns the six ids after (n - 1) * 6: body 1 has 1 to 6, body 2 has 7 to
                // 12, body 3 has 13 to 18 and body 4 has 19 to 24.
                const int base = (body - 1) * 6;
                KaUnlockedBodyMap map = BodyMapOf(body, {{1, base + 1},
                                                         {2, base + 2},
                                                         {3, body == 2 ? 0 : base + 3},
                                                         {6, base + 4},
                                                         {5, base + 5}});
                // Body 3's x rotation combines its own variable 18 with variable 2, which body 1
                // also maps as its y translation. A combination is accepted when both sides hold
                // the same one, but its variables are not copied on its account.
                if (body == 3)
                    map.append(4, kttest::Ints({base + 6, 2}), kttest::Floats({0.5f, 0.5f}), 0.1f);
                else
                    map.append(4, base + 6);
                mapping->addBodyMap(map);
            }
            mapping->updateNumSysVars();
        }
        // 9 is body 2's unmapped tz slot, 18 the combination's own id.
        Lock(target, {4, 11});
        // Variable 2 is not listed although the combination uses it: body 1 maps it on its own, so
        // it is still copied. Ids 4 and 11 are the locked z rotation of body 1 and y rotation of
        // body 2.
        const std::vector<int> zeroIds = {4, 9, 11, 18};

        KaMotion sourceMotion;
        for (int f = 0; f < 6; ++f) {
            KaFrame frame(3 * f + 1, 24);
            for (int i = 0; i < 24; ++i) frame.values[i].value = value(random);
            // Rounds 0 to 19 put the negative zero on variables 1 to 20 in turn. In round 3 it
            // falls on variable 4, which is locked in the target, and there the result must be a
            // positive zero.
            frame.values[round % 24].value = -0.0f;
            // Frames at even indices carry a timecode and tags while the others keep the defaults
            // of KaFrame, so both kinds are converted in one motion.
            if (f % 2 == 0) {
                frame.noMasterTimecode = false;
                frame.masterTimecode = 0x01020304u + f;
                frame.masterFraction = 0.25f * f;
                frame.tags = new KaTagValueList;
                frame.tags->setTag("note", "take");
                frame.tags->setTag("$$tc_audio", "01:00:00:05");
            }
            sourceMotion.appendFrame(frame);
        }

        KaMotion targetMotion;
        KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        // Stops the test here if the counts differ, since the loop below indexes both motions with
        // the same f.
        ASSERT_EQ(targetMotion.frames.count(), sourceMotion.frames.count());
        for (int f = 0; f < sourceMotion.frames.count(); ++f) {
            const KaFrame& in = *sourceMotion.frames[f];
            const KaFrame& out = *targetMotion.frames[f];
            EXPECT_EQ(out.number, in.number);
            EXPECT_EQ(out.noMasterTimecode, in.noMasterTimecode);
            // The timecode is compared only where the source frame says it has one; the fraction
            // and the tags are compared in either case.
            if (!in.noMasterTimecode) {
                EXPECT_EQ(out.masterTimecode, in.masterTimecode);
            }
            EXPECT_EQ(out.masterFraction, in.masterFraction);
            EXPECT_TRUE(KaTagValueList::equal(out.tags, in.tags));
            ASSERT_EQ(out.values.count(), 24);
            for (int id = 1; id <= 24; ++id) {
                const bool zero = std::find(zeroIds.begin(), zeroIds.end(), id) != zeroIds.end();
                // Variables that are not copied must read exactly 0.0f, even though the source
                // holds a generated value for them.
                const float expected = zero ? 0.0f : in.values[id - 1].value;
                EXPECT_TRUE(SameBits(out.values[id - 1].value, expected))
                    << "frame " << in.number << " id " << id << ": " << out.values[id - 1].value << " for "
                    << expected;
            }
        }
    }
}

TEST_F(KaConvertMotionDirectTest, SharedTargetTakesTheMeanAndAxesAreNotCompared) {
    KaLockedMapping source, target;
    // Source rotations about x and y feed one target variable about z.
    MappingOf(source, {{1, {{4, 1}, {5, 2}, {1, 3}}}});
    // Entries are paired by their position in the body map, not by axis. Positions 0 and 1 both
    // write target variable 1, and position 2 carries source variable 3 from an x translation to a
    // y translation.
    MappingOf(target, {{1, {{6, 1}, {6, 1}, {2, 2}}}});
    KaMotion sourceMotion;
    MotionOf(sourceMotion, {{5, {0.2f, 0.4f, 7.5f}}});
    KaMotion targetMotion;
    KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(targetMotion.frames.count(), 1);
    const KaFrame& out = *targetMotion.frames[0];
    // The width comes from the target mapping, which has two variables, and not from the three
    // values of the source frame.
    ASSERT_EQ(out.values.count(), 2);
    // (0.2f + 0.4f) / 2 in float.
    EXPECT_EQ(out.values[0].value, (0.2f + 0.4f) / 2.0f);
    EXPECT_NEAR(out.values[0].value, 0.3f, 1e-7f);
    EXPECT_EQ(out.values[1].value, 7.5f);
}

// Each case breaks one rule and expects the specific message first, then the two general ones. The
// source motion has two frames, so an empty target shows that the checks finish before a frame is
// added.
TEST_F(KaConvertMotionDirectTest, ChecksStopWithTheirMessagesAndAddNoFrame) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, DofList>> source;
        std::vector<std::pair<int, DofList>> target;
        bool sourceCombination;  // a combination rx of variable 1 appended to source body 2
        std::vector<int> sourceLocked;
        int targetNumSysVars;  // -1: as counted
        Texts messages;
    };
    const Case cases[] = {
        {"no source body map",
         {{1, {{1, 1}}}},
         {{1, {{1, 1}}}, {7, {{1, 2}}}},
         false,
         {},
         -1,
         {"Could not find mapping for body id 7.", kIncompatible, kUnable}},
        {"translation facing a rotation",
         {{3, {{1, 1}, {2, 2}}}},
         {{3, {{1, 1}, {4, 2}}}},
         false,
         {},
         -1,
         {"The body maps for body 3 do not match.", kIncompatible, kUnable}},
        {"rotation facing a translation",
         {{3, {{6, 1}}}},
         {{3, {{3, 1}}}},
         false,
         {},
         -1,
         {"The body maps for body 3 do not match.", kIncompatible, kUnable}},
        {"locked source under a mapped unlocked target",
         {{2, {{1, 1}, {2, 2}}}},
         {{2, {{1, 1}, {2, 2}}}},
         false,
         {2},
         -1,
         {"The body maps for body 2 do not match.", kIncompatible, kUnable}},
        {"unmapped source under a mapped target",
         {{2, {{1, 0}}}},
         {{2, {{1, 1}}}},
         false,
         {},
         -1,
         {"The body maps for body 2 do not match.", kIncompatible, kUnable}},
        {"combination source under a simple target",
         {{2, {}}},
         {{2, {{4, 1}}}},
         true,
         {},
         -1,
         {"The body maps for body 2 do not match.", kIncompatible, kUnable}},
        {"target id beyond the target mapping's variables",
         {{4, {{1, 1}, {2, 2}}}},
         {{4, {{1, 1}, {2, 9}}}},
         false,
         {},
         3,
         {"Body 4 maps system variable 9, beyond the 3 system variables of the target mapping.",
          kIncompatible, kUnable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status is global and outlives a case. An error left from the case before would block
        // the next conversion and show up among its messages.
        KtGlobalStatus.clear();
        KaLockedMapping source, target;
        MappingOf(source, c.source);
        MappingOf(target, c.target);
        if (c.sourceCombination) {
            // Source body 2 starts empty in this case, so the combination lands at position 0,
            // opposite the target's x rotation. With factor 1.0 and offset 0.0 it equals variable
            // 1, yet it is refused for being a combination.
            source.bodyMapsById[2]->append(4, kttest::Ints({1}), kttest::Floats({1.0f}), 0.0f);
            source.updateNumSysVars();
        }
        if (!c.sourceLocked.empty()) {
            source.locked = true;
            for (int id : c.sourceLocked) source.ids.insert(id);
        }
        // Set after MappingOf, which would otherwise overwrite it with its own count. With 3 in
        // place, variable 9 of body 4 lies outside the target's range.
        if (c.targetNumSysVars >= 0) target.numSysVars = c.targetNumSysVars;
        KaMotion sourceMotion;
        MotionOf(sourceMotion, {{1, {1.0f, 2.0f, 3.0f}}, {2, {4.0f, 5.0f, 6.0f}}});
        KaMotion targetMotion;
        KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
        // Compares the whole list, so an extra, missing or reordered message fails the case.
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(targetMotion.frames.count(), 0);
    }
}

TEST_F(KaConvertMotionDirectTest, EarlierErrorBlocksTheConversion) {
    KaLockedMapping source, target;
    MappingOf(source, {{1, {{1, 1}}}});
    MappingOf(target, {{1, {{1, 1}}}});
    KaMotion sourceMotion;
    MotionOf(sourceMotion, {{1, {1.0f}}});
    // The two mappings match, so this error alone causes the refusal. That is why the two general
    // messages follow it without a specific cause between them.
    KtAddError("earlier");
    KaMotion targetMotion;
    KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"earlier", kIncompatible, kUnable}));
    EXPECT_EQ(targetMotion.frames.count(), 0);
}

// Positions past the end of a shorter target body map count as unmapped
// targets, a target's locked variable stays 0.0, and a source variable
// that the source frames do not hold reads 0.0.
TEST_F(KaConvertMotionDirectTest, ShortBodyMapsFramesAndLockedTargets) {
    struct Case {
        const char* name;
        DofList source;
        DofList target;
        std::vector<int> targetLocked;
        std::vector<float> expected;
    };
    // The first two cases cross the variables: position 0 carries source variable 1 (1.5) to
    // target variable 2, and position 1 carries source variable 2 (2.5) to target variable 1. In
    // the last case source variable 9 lies beyond the six values of the frame, which gives 0.0 and
    // no message.
    const Case cases[] = {
        {"shorter target body map",
         {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}},
         {{1, 2}, {2, 1}},
         {},
         {2.5f, 1.5f}},
        {"locked target", {{1, 1}, {2, 2}}, {{1, 2}, {2, 1}}, {1}, {0.0f, 1.5f}},
        {"source variable beyond the frame", {{1, 9}, {2, 2}}, {{1, 1}, {2, 2}}, {}, {0.0f, 2.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the same reason as in the checks above: a leftover error would stop the
        // conversion.
        KtGlobalStatus.clear();
        KaLockedMapping source, target;
        MappingOf(source, {{1, c.source}});
        MappingOf(target, {{1, c.target}});
        if (!c.targetLocked.empty()) {
            target.locked = true;
            for (int id : c.targetLocked) target.ids.insert(id);
        }
        KaMotion sourceMotion;
        MotionOf(sourceMotion, {{1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}}});
        KaMotion targetMotion;
        KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        ASSERT_EQ(targetMotion.frames.count(), 1);
        const KaFrame& out = *targetMotion.frames[0];
        // Must hold before the loop, which indexes c.expected by the positions of the converted
        // frame.
        ASSERT_EQ(out.values.count(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < out.values.count(); ++i) EXPECT_EQ(out.values[i].value, c.expected[i]) << i;
    }
}

// The target motion is not cleared: its frame 10 stays before the
// converted one, and its count of variables stays as it was.
TEST_F(KaConvertMotionDirectTest, ExistingFramesAndCountStay) {
    KaLockedMapping source, target;
    MappingOf(source, {{1, {{1, 1}}}});
    MappingOf(target, {{1, {{1, 1}}}});
    KaMotion sourceMotion;
    MotionOf(sourceMotion, {{10, {2.0f}}, {12, {3.0f}}});
    KaMotion targetMotion;
    // Frame 10 exists on both sides with different values, and 11 falls between the source's 10
    // and 12, so both the handling of equal numbers and the ordering show in the result.
    MotionOf(targetMotion, {{10, {9.0f, 9.0f, 9.0f}}, {11, {8.0f, 8.0f, 8.0f}}});
    KaConvertMotionDirect(targetMotion, sourceMotion, source, target);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    ASSERT_EQ(targetMotion.frames.count(), 4);
    // Frames are kept in order of their number. The converted 10 (first value 2.0) follows the
    // existing 10 (9.0), and the converted 12 (3.0) goes after 11.
    const int numbers[] = {10, 10, 11, 12};
    const float firsts[] = {9.0f, 2.0f, 8.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(targetMotion.frames[i]->number, numbers[i]) << i;
        EXPECT_EQ(targetMotion.frames[i]->values[0].value, firsts[i]) << i;
    }
    // The count was 3 before the call, from the frames of three values; the mapping's single
    // variable does not lower it.
    EXPECT_EQ(targetMotion.numSysVars, 3);

    // A source motion without frames adds nothing and reports nothing.
    KaMotion empty;
    // Runs on the target already filled above, so the four frames there must survive a second
    // call.
    KaConvertMotionDirect(targetMotion, empty, source, target);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    EXPECT_EQ(targetMotion.frames.count(), 4);
}

}  // namespace
