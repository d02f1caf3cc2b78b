/*
 * Pins the behaviour of KaMotion, a container that owns a list of numbered frames together with a
 * value count, header tags and a file form. Most lookups and edits are checked on small motions
 * built by the helpers, which stamp each frame with its original position so that a test can
 * follow frames through sorting, renumbering and merging. The tests separate operations that keep
 * the frames ordered by number, such as inserting and merging, from those that do not, such as
 * appending, renumbering and shifting. Ownership is a second theme: copies are deep, merged frames
 * change owner, and a pending load set stays with its motion. The last part covers the sub-frame
 * fractions that are spread over runs of frames sharing a timecode.
 */
#include "motion/KaMotion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/motion/SysVarTestSupport.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

// Frames with the given numbers in the given order; each frame's userWord
// is its position + 1, so tests can tell which frame went where.
void Fill(KaMotion& motion, const std::vector<int>& numbers, int numSysVars = 1) {
    for (size_t i = 0; i < numbers.size(); ++i) {
        KaFrame frame(numbers[i], numSysVars);
        frame.userWord = i + 1;
        // The motion stores a copy, so the local frame may go out of scope. The first frame added
        // also sets the motion's value count to numSysVars.
        motion.appendFrame(frame);
    }
}

// The frame numbers in storage order, so a comparison checks both the numbers and the sorting.
std::vector<int> Numbers(const KaMotion& motion) {
    std::vector<int> out;
    for (int i = 0; i < motion.frames.count(); ++i) out.push_back(motion.frames[i]->number);
    return out;
}

// The user words in storage order. After Fill they are the 1-based starting positions, which
// identify frames even when numbers change or repeat.
std::vector<uint64_t> Origins(const KaMotion& motion) {
    std::vector<uint64_t> out;
    for (int i = 0; i < motion.frames.count(); ++i) out.push_back(motion.frames[i]->userWord);
    return out;
}

KtDArray<int> IntArray(const std::vector<int>& v) {
    KtDArray<int> out;
    for (int x : v) out.append(x);
    return out;
}

std::vector<int> Vector(const KtArray<int>& a) {
    std::vector<int> out;
    for (int i = 0; i < a.count(); ++i) out.push_back(a[i]);
    return out;
}

using kttest::Messages;
using svtest::SetTag;

// ---------------------------------------------------------------------------
// Life cycle

TEST(KaMotion, Construction) {
    KaMotion empty;
    EXPECT_EQ(empty.objectTag, 0x987654u);
    EXPECT_EQ(empty.fileType, 1);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.numSysVars, 0);
    EXPECT_EQ(empty.loadSet, nullptr);
    EXPECT_TRUE(empty.headerTags.empty());

    // The arguments are the value count and then the frame count. Frames are numbered from 1 and
    // their values start at 0.
    KaMotion sized(3, 4);
    EXPECT_EQ(Numbers(sized), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(sized.numSysVars, 3);
    for (int i = 0; i < sized.frames.count(); ++i) {
        EXPECT_EQ(sized.frames[i]->values.count(), 3);
        EXPECT_EQ(sized.frames[i]->values[2].value, 0.0f);
    }

    KaAnalyzedFrame record;
    record.number = 17;
    record.values.append(KaSysVarValue{1, 1.5f});
    record.values.append(KaSysVarValue{2, 2.5f});
    KaMotion analyzed(record);
    // The record's number 17 is not used: a motion made from a record holds it as frame 0.
    EXPECT_EQ(Numbers(analyzed), (std::vector<int>{0}));
    EXPECT_EQ(analyzed.numSysVars, 2);
    EXPECT_EQ(analyzed.frames[0]->values[1].value, 2.5f);
}

TEST(KaMotion, CopyIsDeep) {
    KaMotion src;
    Fill(src, {1, 2}, 2);
    SetTag(*src.frames[0], "a", "1");
    src.setHeaderTag("FRAME_RATE", "30");
    src.fileType = 2;

    KaMotion copy(src);
    EXPECT_TRUE(copy == src);
    EXPECT_EQ(copy.fileType, 2);
    EXPECT_STREQ(copy.headerTag("FRAME_RATE").c_str(), "30");
    EXPECT_NE(copy.frames[0], src.frames[0]);
    EXPECT_NE(copy.frames[0]->tags, src.frames[0]->tags);

    KaMotion assigned;
    // The target starts with more frames and another value count than the source, so leftovers of
    // the old contents would break the equality.
    Fill(assigned, {5, 6, 7}, 1);
    assigned = src;
    EXPECT_TRUE(assigned == src);
    EXPECT_EQ(assigned.numSysVars, 2);

    KaMotion* alias = &assigned;
    // An assignment that emptied the target before copying would find no frames left to copy here.
    assigned = *alias;
    EXPECT_EQ(Numbers(assigned), (std::vector<int>{1, 2}));

    // A change to the copy must leave src alone, and a single differing value is enough to make
    // the motions unequal.
    copy.frames[1]->values[0].value = 9.0f;
    EXPECT_FALSE(copy == src);
    // Header tags and the file form are not part of equality.
    assigned.fileType = 1;
    assigned.setHeaderTag("X", "y");
    EXPECT_TRUE(assigned == src);
}

TEST(KaMotion, CopiesNeverShareTheLoadSet) {
    // The load set belongs to the read in progress: a copy taken meanwhile
    // must not own it too, or both motions would free it.
    KaMotion src;
    Fill(src, {1, 2});
    src.loadSet = new std::set<int>{1, 2};
    KaMotion copy(src);
    EXPECT_EQ(copy.loadSet, nullptr);

    KaMotion assigned;
    // The target's own load set has to be given up as well: after the assignment it holds neither
    // its old set nor the source's.
    assigned.loadSet = new std::set<int>{7};
    assigned = src;
    EXPECT_EQ(assigned.loadSet, nullptr);
    EXPECT_EQ(Numbers(assigned), (std::vector<int>{1, 2}));
    EXPECT_NE(src.loadSet, nullptr);
}

TEST(KaMotion, ClearKeepsHeaderTagsAndFileForm) {
    KaMotion motion;
    Fill(motion, {1, 2}, 2);
    motion.fileType = 2;
    motion.setHeaderTag("FRAME_RATE", "30");
    motion.loadSet = new std::set<int>{1, 2};
    motion.clear();
    EXPECT_TRUE(motion.isEmpty());
    // With the count back at 0 and no frames left, the next frame added can set a new value count.
    EXPECT_EQ(motion.numSysVars, 0);
    EXPECT_EQ(motion.loadSet, nullptr);
    EXPECT_EQ(motion.fileType, 2);
    EXPECT_STREQ(motion.headerTag("FRAME_RATE").c_str(), "30");
}

TEST(KaMotion, MemorySizeAtTheFrameNumberLimit) {
    // The expected sizes fit (28 + 4 * values) * frames: 36 * 3 = 108 here, and 48 * 3 = 144 for
    // the motion below.
    EXPECT_EQ(KaFrameMemorySize(2, 3), 108);
    // The largest file motion must not overflow a 32-bit count.
    EXPECT_EQ(KaFrameMemorySize(1000, KaMaxFrameNumber), 40280000000LL);
    KaMotion motion(5, 3);
    EXPECT_EQ(motion.frameMemorySize(), 48);
    EXPECT_EQ(motion.memorySize(), 144);
}

// ---------------------------------------------------------------------------
// Lookup

TEST(KaMotion, FindFrame) {
    KaMotion motion;
    // The numbers are in ascending order and include both ends of the allowed range, so a lookup
    // is tried at the first and the last position as well as inside.
    Fill(motion, {KaMinFrameNumber, 5, 9, KaMaxFrameNumber});
    for (int n : {KaMinFrameNumber, 5, 9, KaMaxFrameNumber}) {
        SCOPED_TRACE(n);
        ASSERT_NE(motion.findFrame(n), nullptr);
        EXPECT_EQ(motion.findFrame(n)->number, n);
        EXPECT_EQ(motion.getFrame(n), motion.findFrame(n));
    }
    // Numbers below the first frame, in the gaps and above the last frame must give null and not a
    // neighbour.
    for (int n : {0, 2, 10, KaMaxFrameNumber + 1, -1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(motion.findFrame(n), nullptr);
    }
    KaMotion empty;
    EXPECT_EQ(empty.findFrame(1), nullptr);
    // The result is the index of the first frame whose number is not below the argument: 6 leads
    // to frame 9 at index 2. When there is no such frame it is the frame count, 4, which is not a
    // valid index.
    EXPECT_EQ(motion.lowerBoundIndex(0), 0);
    EXPECT_EQ(motion.lowerBoundIndex(6), 2);
    EXPECT_EQ(motion.lowerBoundIndex(KaMaxFrameNumber + 1), 4);
}

TEST(KaMotion, StepsToNeighbours) {
    KaMotion motion;
    Fill(motion, {2, 4, 6});
    struct StepCase {
        int number;
        int step;
        int next;
        int previous;
    };
    // A step counts frames and not numbers: two steps on from 2 pass 4 and reach 6. The start need
    // not be a frame, so one step from 3 gives 4 or 2. Running out of frames gives -1, and step 0
    // returns the number itself even where there is no such frame, as with 5.
    const StepCase cases[] = {
        {4, 1, 6, 2},  {3, 1, 4, 2},  {6, 1, -1, 4}, {7, 1, -1, 6}, {5, 0, 5, 5},  {5, 1, 6, 4},
        {2, 1, 4, -1}, {1, 1, 2, -1}, {9, 1, -1, 6}, {2, 2, 6, -1}, {1, 3, 6, -1}, {6, 2, -1, 2},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " step " + std::to_string(c.step));
        EXPECT_EQ(motion.nextFrameNumber(c.number, c.step), c.next);
        EXPECT_EQ(motion.previousFrameNumber(c.number, c.step), c.previous);
    }
    KaMotion empty;
    EXPECT_EQ(empty.nextFrameNumber(1, 1), -1);
    EXPECT_EQ(empty.previousFrameNumber(1, 1), -1);
}

TEST(KaMotion, NearestFrameNumber) {
    KaMotion motion;
    Fill(motion, {2, 6});
    struct NearCase {
        int number;
        int direction;
        int nearest;
    };
    // The closer frame wins, and the direction settles a tie: 4 lies 2 away from both, so
    // direction 0 gives 6 and direction 1 gives 2. At a number that is a frame the direction is
    // not even checked, which is why 7 passes with frame 6.
    const NearCase cases[] = {{4, 0, 6}, {4, 1, 2}, {5, 0, 6}, {5, 1, 6}, {3, 0, 2},
                              {2, 1, 2}, {1, 1, 2}, {9, 0, 6}, {6, 7, 6}};
    for (const NearCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " direction " + std::to_string(c.direction));
        EXPECT_EQ(motion.nearestFrameNumber(c.number, c.direction), c.nearest);
    }
    KaMotion empty;
    EXPECT_EQ(empty.nearestFrameNumber(3, 0), -1);
}

// Google Test runs suites whose names end in DeathTest ahead of the others, since these tests
// start child processes.
TEST(KaMotionDeathTest, NearestFrameNumberRejectsBadDirection) {
    KaMotion motion;
    Fill(motion, {2, 6});
    // 4 is a tie between 2 and 6, so the direction is really needed here. The anchored pattern
    // requires the message to be the whole error output.
    EXPECT_DEATH(motion.nearestFrameNumber(4, 2), "^Invalid search direction\\.\n$");
}

TEST(KaMotion, RunsAndFreeNumbers) {
    KaMotion motion;
    // Three runs of consecutive numbers: 1 to 3, 5 to 6, and 9 alone. The search may start
    // anywhere inside a run, but a number that is no frame gives -1.
    Fill(motion, {1, 2, 3, 5, 6, 9});
    EXPECT_EQ(motion.lastFrameOfRun(1), 3);
    EXPECT_EQ(motion.lastFrameOfRun(2), 3);
    EXPECT_EQ(motion.lastFrameOfRun(5), 6);
    EXPECT_EQ(motion.lastFrameOfRun(9), 9);
    EXPECT_EQ(motion.lastFrameOfRun(4), -1);

    struct FreeCase {
        int number;
        int free;
    };
    // The search starts after the given number, so the number itself is not offered even when
    // free: 4 is unused, yet the answer is 7, because 5 and 6 are taken. A number past the last
    // frame gives its successor, 20 to 21.
    const FreeCase cases[] = {{0, 4}, {2, 4}, {3, 4}, {4, 7}, {6, 7}, {7, 8}, {8, 10}, {9, 10}, {20, 21}};
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(motion.nextFreeFrameNumber(c.number), c.free);
    }
}

TEST(KaMotion, CountAndMissingNumbers) {
    KaMotion motion;
    Fill(motion, {1, 2, 5, 6, 9});
    EXPECT_EQ(motion.countFramesInRange(1, 9), 5);
    EXPECT_EQ(motion.countFramesInRange(3, 6), 2);
    EXPECT_EQ(motion.countFramesInRange(3, 4), 0);
    // A range given backwards counts as empty; its ends are not swapped. Compare
    // eraseFramesOutside, which accepts both orders.
    EXPECT_EQ(motion.countFramesInRange(6, 2), 0);
    EXPECT_EQ(motion.countFramesInRange(-5, 100), 5);

    KtDArray<int> missing;
    missing.append(-1);  // appended to, not replaced
    motion.missingFrameNumbers(missing, 1, 9);
    // The gaps in 1 to 9 are 3, 4 and 7, 8. The -1 that was already in the array shows that
    // earlier entries survive.
    EXPECT_EQ(Vector(missing), (std::vector<int>{-1, 3, 4, 7, 8}));

    KtDArray<int> part;
    motion.missingFrameNumbers(part, 2, 6);
    EXPECT_EQ(Vector(part), (std::vector<int>{3, 4}));
    KtDArray<int> none;
    // A range of one existing frame has no gap, and a range starting at a number without a frame
    // adds nothing either.
    motion.missingFrameNumbers(none, 5, 5);
    motion.missingFrameNumbers(none, 3, 9);  // 3 is no frame
    EXPECT_EQ(none.count(), 0);
}

// ---------------------------------------------------------------------------
// Adding frames

TEST(KaMotion, AppendFrameTakesValueCountOnlyWhenEmpty) {
    KaMotion motion;
    KaFrame three(1, 3);
    KaFrame* own = motion.appendFrame(three);
    // The motion keeps a copy of its own and returns a pointer to it. Later changes go through
    // that pointer and not through the frame passed in.
    EXPECT_NE(own, &three);
    EXPECT_EQ(motion.frames[0], own);
    EXPECT_EQ(motion.numSysVars, 3);
    KaFrame five(2, 5);
    motion.appendFrame(five);
    EXPECT_EQ(motion.numSysVars, 3);

    // Appending does not sort.
    KaFrame early(1, 3);
    motion.appendFrame(early);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 1}));
}

TEST(KaMotion, InsertFrameKeepsTheOrder) {
    // A file may list frames in any order; inserting them one by one gives
    // a sorted motion.
    KaMotion motion;
    // KaMinFrameNumber + 3 is 4. The order forces insertions at the front (1), at the end (the
    // maximum) and in the middle (3, 2 and 4).
    for (int n : {5, 1, KaMaxFrameNumber, 3, 2, KaMinFrameNumber + 3}) {
        KaFrame frame(n, 2);
        frame.userWord = n;
        KaFrame* own = motion.insertFrame(frame);
        EXPECT_EQ(own->number, n);
        // The lookup must return the very frame that insertFrame returned, right after each
        // insertion, so the motion is sorted at every stage.
        EXPECT_EQ(motion.findFrame(n), own);
    }
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3, 4, 5, KaMaxFrameNumber}));
    EXPECT_EQ(motion.numSysVars, 2);

    KaFrame other(3, 7);
    motion.insertFrame(other);
    EXPECT_EQ(motion.numSysVars, 2);  // only an empty motion takes the count
}

TEST(KaMotion, InsertFrameGoesAfterEqualNumbers) {
    KaMotion motion;
    Fill(motion, {2, 4, 6});
    KaFrame four(4, 1);
    four.userWord = 10;
    motion.insertFrame(four);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{2, 4, 4, 6}));
    // The new frame with user word 10 stands behind the old frame 4 with user word 2.
    EXPECT_EQ(Origins(motion), (std::vector<uint64_t>{1, 2, 10, 3}));
    // Reusing the variable also shows that a copy was stored: the frame inserted before still
    // reads 10 afterwards.
    four.userWord = 11;
    motion.insertFrame(four);
    EXPECT_EQ(Origins(motion), (std::vector<uint64_t>{1, 2, 10, 11, 3}));
    // A lookup of a duplicated number finds the first of them.
    EXPECT_EQ(motion.findFrame(4)->userWord, 2u);
}

TEST(KaMotion, ReplaceFrame) {
    KaMotion motion;
    Fill(motion, {1, 2});
    // The replacement has three values where the old frame has one, so it must be taken over whole
    // and not value by value into the old size.
    KaFrame replacement(2, 3);
    replacement.values[2].value = 4.0f;
    KaFrame* own = motion.replaceFrame(replacement);
    ASSERT_EQ(own, motion.frames[1]);
    EXPECT_EQ(own->values.count(), 3);
    EXPECT_EQ(own->values[2].value, 4.0f);
    KaFrame absent(7, 1);
    // A number that is not in the motion gives null, and the frame is not added instead.
    EXPECT_EQ(motion.replaceFrame(absent), nullptr);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------
// Erasing

struct EraseCase {
    const char* name;
    std::vector<int> frames;
    std::vector<int> ids;
    bool renumber;
    std::vector<int> numbers;
    std::vector<uint64_t> origins;
    // The expected return value: how many of the listed ids the walk over the frames has passed.
    // That can differ from the number of frames erased.
    int consumed;
};

TEST(KaMotion, EraseFrames) {
    // An id is used up once the walk reaches a frame with that number or a higher one, whether or
    // not a frame is erased. With renumbering, a surviving frame goes down by the ids used up so
    // far: 8 is absent, yet 10 becomes 9. Ids above the last frame are not used up and return 0.
    // One id erases one frame, so of two frames numbered 2 the second stays and becomes 1.
    const EraseCase cases[] = {
        {"renumber", {1, 2, 3, 4, 5, 6}, {3, 5}, true, {1, 2, 3, 4}, {1, 2, 4, 6}, 2},
        {"keep numbers", {1, 2, 3, 4, 5, 6}, {3, 5}, false, {1, 2, 4, 6}, {1, 2, 4, 6}, 2},
        {"absent id still renumbers", {1, 2, 3, 10}, {8}, true, {1, 2, 3, 9}, {1, 2, 3, 4}, 1},
        {"absent ids below", {5, 6}, {1, 2}, true, {3, 4}, {1, 2}, 2},
        {"ids beyond the frames", {1, 2}, {5, 6}, true, {1, 2}, {1, 2}, 0},
        {"first and last", {1, 2, 3}, {1, 3}, true, {1}, {2}, 2},
        {"all", {1, 2}, {1, 2}, false, {}, {}, 2},
        {"nothing listed", {1, 2}, {}, true, {1, 2}, {1, 2}, 0},
        {"one of two equal numbers", {1, 2, 2, 3}, {2}, true, {1, 1, 2}, {1, 3, 4}, 1},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Fill(motion, c.frames);
        EXPECT_EQ(motion.eraseFrames(IntArray(c.ids), c.renumber), c.consumed);
        EXPECT_EQ(Numbers(motion), c.numbers);
        EXPECT_EQ(Origins(motion), c.origins);
    }
    KaMotion empty;
    EXPECT_EQ(empty.eraseFrame(1, true), 0);
}

TEST(KaMotion, EraseFrameForms) {
    struct FormCase {
        const char* name;
        int (*erase)(KaMotion&);
        std::vector<int> numbers;
    };
    // All forms start from frames 1 to 8. The step form takes its ends in either order: 7, 2, 2
    // erases 2, 4 and 6, and 2, 7, 3 erases 2 and 5. The outside form keeps the range, again with
    // ends in either order. The even and odd forms go by the frame number: even in 3 to 8 erases
    // 4, 6 and 8.
    const FormCase cases[] = {
        {"one", [](KaMotion& m) { return m.eraseFrame(4, false); }, {1, 2, 3, 5, 6, 7, 8}},
        {"one renumbered", [](KaMotion& m) { return m.eraseFrame(4, true); }, {1, 2, 3, 4, 5, 6, 7}},
        {"steps", [](KaMotion& m) { return m.eraseFrameSteps(7, 2, 2, false); }, {1, 3, 5, 7, 8}},
        {"steps renumbered",
         [](KaMotion& m) { return m.eraseFrameSteps(2, 7, 3, true); },
         {1, 2, 3, 4, 5, 6}},
        {"outside", [](KaMotion& m) { return m.eraseFramesOutside(6, 3, false); }, {3, 4, 5, 6}},
        {"outside renumbered", [](KaMotion& m) { return m.eraseFramesOutside(3, 6, true); }, {1, 2, 3, 4}},
        {"even", [](KaMotion& m) { return m.eraseEvenFrames(3, 8, false); }, {1, 2, 3, 5, 7}},
        {"odd", [](KaMotion& m) { return m.eraseOddFrames(1, 5, true); }, {1, 2, 3, 4, 5}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Fill(motion, {1, 2, 3, 4, 5, 6, 7, 8});
        c.erase(motion);
        EXPECT_EQ(Numbers(motion), c.numbers);
    }
}

TEST(KaMotion, EraseStepsThatDoNotAdvanceEraseNothing) {
    for (int step : {0, -2}) {
        SCOPED_TRACE(step);
        KaMotion motion;
        Fill(motion, {1, 2, 3});
        // A loop adding a step of 0 would stay at 1 for ever, and one adding -2 would move away
        // from 3. Such steps are turned away with 0 erased.
        EXPECT_EQ(motion.eraseFrameSteps(1, 3, step, true), 0);
        EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3}));
    }
}

TEST(KaMotion, ErasingTaggedFramesFreesThem) {
    // Leak detection checks that erased frames take their tags with them.
    KaMotion motion;
    Fill(motion, {1, 2, 3, 4}, 3);
    for (int i = 0; i < motion.frames.count(); ++i) {
        SetTag(*motion.frames[i], "note", "x");
        motion.frames[i]->setTimecode("cam1", KtPackTimecode(1, 0, 0, i, 30), 0.5f);
    }
    // Frame 2 goes and the rest become 1, 2, 3. Keeping 1 to 2 then leaves two frames.
    motion.eraseFrame(2, true);
    motion.eraseFramesOutside(1, 2, false);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2}));
    KaMotion more(motion);
    // The append adds copies as 3 and 4, so more still has its frames for the merge. The merge
    // then moves them over and leaves more empty.
    KaAppendMotion(motion, more);
    motion.mergeFrames(more);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 1, 2, 2, 3, 4}));
    EXPECT_TRUE(more.isEmpty());
    // The frame numbered 4 came in through a copy of a copy and must still have its tag.
    EXPECT_STREQ(motion.frames[5]->tags->value("note").c_str(), "x");
}

// ---------------------------------------------------------------------------
// Renumbering and moving

TEST(KaMotion, RenumberExact) {
    KaMotion motion;
    Fill(motion, {1, 3, 5, 7});
    // In exact mode both ends must be frames, and new numbers are handed out by position in the
    // range: 3 gets 30 and 5 gets 50. The frames are not sorted again, so 7 stays behind 50.
    motion.renumberFrames(3, 5, IntArray({30, 50}), true);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 30, 50, 7}));

    KaMotion notFrames;
    Fill(notFrames, {1, 3, 5});
    // 2 is no frame, so nothing is renumbered, although 3 and 5 lie inside the range.
    notFrames.renumberFrames(2, 5, IntArray({9, 9, 9}), true);
    EXPECT_EQ(Numbers(notFrames), (std::vector<int>{1, 3, 5}));

    // Too few new numbers: the frames without one keep theirs.
    KaMotion shortList;
    Fill(shortList, {1, 2, 3});
    shortList.renumberFrames(1, 3, IntArray({11}), true);
    EXPECT_EQ(Numbers(shortList), (std::vector<int>{11, 2, 3}));
}

TEST(KaMotion, RenumberByOldNumber) {
    KaMotion motion;
    Fill(motion, {1, 3, 5, 7});
    // ids[old number - first], over the frames inside 2 .. 6.
    motion.renumberFrames(2, 6, IntArray({20, 30, 40, 50, 60}), false);
    // Frame 3 reads ids[3 - 2] = 30 and frame 5 reads ids[5 - 2] = 50. The entries for 2, 4 and 6
    // are unused, and 7 lies outside the range.
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 30, 50, 7}));

    KaMotion outside;
    Fill(outside, {1, 3});
    // A range without frames changes nothing, be it past the last frame or in the gap between 1
    // and 3.
    outside.renumberFrames(4, 9, IntArray({1, 2, 3, 4, 5, 6}), false);
    outside.renumberFrames(2, 2, IntArray({1}), false);
    EXPECT_EQ(Numbers(outside), (std::vector<int>{1, 3}));

    KaMotion shortList;
    Fill(shortList, {1, 2, 3});
    // Frame 3 would need ids[2], which is past the end of the list, so it keeps its number.
    shortList.renumberFrames(1, 3, IntArray({10, 20}), false);
    EXPECT_EQ(Numbers(shortList), (std::vector<int>{10, 20, 3}));
}

TEST(KaMotion, ShiftFrames) {
    KaMotion motion;
    Fill(motion, {1, 2, 3, 4});
    // The offset is added to both frames of the range: 2 becomes 12 and 3 becomes 13.
    motion.shiftFrames(2, 3, 10);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 12, 13, 4}));  // not re-sorted
    motion.shiftFrames(4, 5, 1);                                   // 5 is no frame
    motion.shiftFrames(1, 1, 0);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 12, 13, 4}));
}

TEST(KaMotion, ReverseFrames) {
    struct ReverseCase {
        const char* name;
        std::vector<int> frames;
        int first;
        int last;
        std::vector<int> numbers;
        std::vector<uint64_t> origins;
    };
    // Inside the range a frame n becomes first + last - n, and the frames are put in order again.
    // For 1, 2, 6 over 1 to 6 that is 7 - n, giving 6, 5, 1, so the gap moves to the other end.
    // The ends need not be frames, and frames outside the range keep number and place.
    const ReverseCase cases[] = {
        {"odd count", {1, 2, 3, 4, 5}, 2, 4, {1, 2, 3, 4, 5}, {1, 4, 3, 2, 5}},
        {"even count", {1, 2, 3, 4}, 1, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"gaps mirror", {1, 2, 6}, 1, 6, {1, 5, 6}, {3, 2, 1}},
        {"ends not frames", {2, 3, 5}, 1, 6, {2, 4, 5}, {3, 2, 1}},
        {"past the end", {1, 2}, 5, 9, {1, 2}, {1, 2}},
    };
    for (const ReverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        Fill(motion, c.frames);
        motion.reverseFrames(c.first, c.last);
        EXPECT_EQ(Numbers(motion), c.numbers);
        EXPECT_EQ(Origins(motion), c.origins);
    }
}

TEST(KaMotion, MoveFrame) {
    KaMotion motion;
    Fill(motion, {1, 2, 3, 4});
    SetTag(*motion.frames[0], "a", "1");
    // The frame is renumbered and put in its sorted place, at the end behind 4, and it takes its
    // tags and user word along.
    motion.moveFrame(1, 6);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{2, 3, 4, 6}));
    EXPECT_EQ(Origins(motion), (std::vector<uint64_t>{2, 3, 4, 1}));
    EXPECT_STREQ(motion.frames[3]->tags->value("a").c_str(), "1");
    motion.moveFrame(3, 4);  // lands after the frame already numbered 4
    EXPECT_EQ(Origins(motion), (std::vector<uint64_t>{2, 4, 3, 1}));
    motion.moveFrame(5, 1);  // no frame 5
    EXPECT_EQ(Numbers(motion), (std::vector<int>{2, 4, 4, 6}));
}

// ---------------------------------------------------------------------------
// Between motions

TEST(KaMotion, CopyFramesTo) {
    KaMotion src;
    Fill(src, {1, 2, 3, 4}, 2);
    for (int i = 0; i < src.frames.count(); ++i) src.frames[i]->values[0].value = 10.0f * (i + 1);
    KaMotion dest;
    Fill(dest, {1, 3, 8}, 2);
    // Frame 2 is missing in dest and gets inserted, while frame 3 exists and is replaced, so no
    // number appears twice. Frames 1 and 8 are not touched.
    src.copyFramesTo(2, 3, dest);
    EXPECT_EQ(Numbers(dest), (std::vector<int>{1, 2, 3, 8}));
    EXPECT_EQ(dest.findFrame(2)->values[0].value, 20.0f);
    EXPECT_EQ(dest.findFrame(3)->values[0].value, 30.0f);
    EXPECT_EQ(dest.findFrame(1)->values[0].value, 0.0f);

    KaMotion untouched;
    // Both ends must be frames of the source. Otherwise nothing is copied, not even 2, 3 and 4,
    // which do exist.
    src.copyFramesTo(2, 7, untouched);  // 7 is no frame
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(KaMotion, ExtractFrames) {
    KaMotion src;
    Fill(src, {1, 3, 5, 7}, 2);
    KaMotion dest;
    Fill(dest, {100}, 4);
    dest.setHeaderTag("FRAME_RATE", "24");
    // The frames inside the range replace the whole contents of dest, with numbers kept and the
    // value count going from 4 to 2. Header tags stay. Unlike in copyFramesTo the ends need not be
    // frames.
    src.extractFrames(dest, 2, 6);
    EXPECT_EQ(Numbers(dest), (std::vector<int>{3, 5}));
    EXPECT_EQ(dest.numSysVars, 2);
    EXPECT_STREQ(dest.headerTag("FRAME_RATE").c_str(), "24");

    KaMotion unchanged;
    Fill(unchanged, {9});
    // When the range holds no frame the target is left as it is and not emptied.
    src.extractFrames(unchanged, 4, 4);  // no frame inside
    src.extractFrames(unchanged, 8, 9);
    EXPECT_EQ(Numbers(unchanged), (std::vector<int>{9}));

    // Into the motion itself.
    src.extractFrames(src, 3, 5);
    // Source and target are the same object here, so the frames must be picked before the old
    // contents go.
    EXPECT_EQ(Numbers(src), (std::vector<int>{3, 5}));
    EXPECT_EQ(Origins(src), (std::vector<uint64_t>{2, 3}));
}

TEST(KaMotion, MergeFrames) {
    KaMotion motion;
    Fill(motion, {1, 3, 5}, 2);
    KaMotion other;
    for (int n : {2, 3, 6}) {
        KaFrame frame(n, 2);
        // 100 + n marks the incoming frames, so they can be told from the motion's own user words
        // 1 to 3.
        frame.userWord = 100 + n;
        other.appendFrame(frame);
    }
    KaFrame* taken = other.frames[0];
    motion.mergeFrames(other);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3, 3, 5, 6}));
    // At the shared number 3 the incoming frame (103) goes before the motion's own (2).
    // insertFrame does the opposite and puts the new frame last.
    EXPECT_EQ(Origins(motion), (std::vector<uint64_t>{1, 102, 103, 2, 3, 106}));
    EXPECT_EQ(motion.frames[1], taken);  // moved, not copied
    // The frames have changed owner, so the other motion must let go of them or they would be
    // freed twice.
    EXPECT_TRUE(other.isEmpty());

    KaMotion empty;
    Fill(empty, {4}, 3);
    empty.mergeFrames(empty);  // merging a motion into itself changes nothing
    EXPECT_EQ(Numbers(empty), (std::vector<int>{4}));

    KaMotion target;
    KaMotion threes;
    Fill(threes, {1}, 3);
    target.mergeFrames(threes);
    // An empty target takes over the value count along with the frames.
    EXPECT_EQ(target.numSysVars, 3);
}

TEST(KaMotion, AppendMotion) {
    KaMotion motion;
    Fill(motion, {1, 2, 3}, 2);
    KaMotion other;
    Fill(other, {5, 7}, 2);
    // Without a start number the copies begin one past the last frame and the first of them is
    // returned. All are shifted alike, so the gap stays: 5 and 7 become 4 and 6.
    EXPECT_EQ(KaAppendMotion(motion, other), 4);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3, 4, 6}));
    EXPECT_EQ(Numbers(other), (std::vector<int>{5, 7}));

    KaMotion empty;
    // An empty motion has no last frame, so numbering starts at 1 and 5, 7 become 1, 3. The value
    // count comes from the other motion.
    EXPECT_EQ(KaAppendMotion(empty, other), 1);
    EXPECT_EQ(Numbers(empty), (std::vector<int>{1, 3}));
    EXPECT_EQ(empty.numSysVars, 2);

    KaMotion nothing;
    // With nothing to append, the start number 50 has no effect.
    KaAppendMotion(motion, nothing, 50);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3, 4, 6}));

    // An explicit start replaces the default: the shift is 20 - 5 = 15, so 7 becomes 22.
    KaAppendMotion(motion, other, 20);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{1, 2, 3, 4, 6, 20, 22}));

    KaMotion self;
    Fill(self, {1, 2});
    // The frames to copy must be fixed before the first one is added, or the loop would chase the
    // list it is extending.
    EXPECT_EQ(KaAppendMotion(self, self), 3);
    EXPECT_EQ(Numbers(self), (std::vector<int>{1, 2, 3, 4}));
}

TEST(KaMotion, SystemVariableCount) {
    KaMotion motion(2, 2);
    motion.frames[0]->values[0].value = 1.0f;
    motion.frames[0]->values[1].value = 2.0f;
    // The new count is applied to the frames as well as to the motion, and the added value is 0.
    motion.setNumSysVars(3);
    EXPECT_EQ(motion.numSysVars, 3);
    EXPECT_EQ(motion.frames[1]->values.count(), 3);
    EXPECT_EQ(motion.frames[0]->values[2].value, 0.0f);

    // The ids are 1-based and the list sets the new count. Frame 1 holds 1, 2, 0 and becomes 2, 1;
    // the third value is dropped because no id names it.
    motion.reorderSysVars(IntArray({2, 1}));
    EXPECT_EQ(motion.numSysVars, 2);
    EXPECT_EQ(motion.frames[0]->values.count(), 2);
    EXPECT_EQ(motion.frames[0]->values[0].value, 2.0f);
    EXPECT_EQ(motion.frames[0]->values[1].value, 1.0f);
}

TEST(KaMotion, MergeAnalyzedFrame) {
    KaAnalyzedFrame record;
    record.number = 5;
    record.values.append(KaSysVarValue{1, 1.0f});
    record.values.append(KaSysVarValue{2, 2.0f});

    KaMotion motion;
    motion.mergeAnalyzedFrame(record);
    // As with the constructor, the first record becomes frame 0 whatever its number, here 5. It
    // also sets the value count.
    EXPECT_EQ(Numbers(motion), (std::vector<int>{0}));
    EXPECT_EQ(motion.numSysVars, 2);

    // From now on the record's own number counts, and the frame is put in its sorted place: 3 and
    // then 1 give 0, 1, 3.
    record.number = 3;
    motion.mergeAnalyzedFrame(record);
    record.number = 1;
    motion.mergeAnalyzedFrame(record);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{0, 1, 3}));

    record.values[0].value = 9.0f;
    // Frame 1 exists by now, so its values are replaced and no second frame 1 appears.
    motion.mergeAnalyzedFrame(record);
    EXPECT_EQ(Numbers(motion), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(motion.findFrame(1)->values[0].value, 9.0f);

    // The status is shared by the whole process, so it is emptied first to make sure that the
    // message below comes from this call.
    KtGlobalStatus.clear();
    KaAnalyzedFrame wrong;
    wrong.number = 8;
    wrong.values.append(KaSysVarValue{1, 1.0f});
    // One value against the motion's two: the record is refused with an error and no frame 8 is
    // added.
    motion.mergeAnalyzedFrame(wrong);
    EXPECT_EQ(
        Messages(KtGlobalStatus),
        (std::vector<std::string>{"The shipped analyzed frame's number of system variables (1) does not "
                                  "match the current motion's number of system variables (2)."}));
    EXPECT_TRUE(KtIsError());
    EXPECT_EQ(Numbers(motion), (std::vector<int>{0, 1, 3}));
    // The error would otherwise still be set when later tests run.
    KtGlobalStatus.clear();
}

// ---------------------------------------------------------------------------
// Header tags

TEST(KaMotion, HeaderTags) {
    KaMotion motion;
    KtStr absent = motion.headerTag("NOPE");
    // An absent tag gives an empty string and not a null one, so callers can use the text without
    // a null check.
    EXPECT_FALSE(absent.isNull());
    EXPECT_STREQ(absent.c_str(), "");

    motion.setHeaderTag("B", "2");
    motion.setHeaderTag("A", "1");
    motion.setHeaderTag("B", "3");
    EXPECT_STREQ(motion.headerTag("B").c_str(), "3");
    std::vector<std::string> keys;
    for (const auto& kv : motion.headerTags) keys.push_back(kv.first.c_str());
    // Setting B again replaced its value instead of adding an entry, and the keys come out sorted,
    // whatever the order of setting.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));

    KaHeaderTags replacement;
    replacement["C"] = "4";
    // The whole set is exchanged and not merged, so A and B are gone.
    motion.setHeaderTags(replacement);
    EXPECT_EQ(motion.headerTags.size(), 1u);
    EXPECT_STREQ(motion.headerTag("C").c_str(), "4");
}

TEST(KaMotion, RateTags) {
    struct RateCase {
        const char* text;
        bool ok;
        float value;
    };
    // The complete text has to be a number, so "30fps" fails. It must also be finite as a float:
    // 1e39 is too large for one. Very small rates are refused too: 0.001 still passes and 0.0005
    // does not.
    const RateCase cases[] = {
        {"30", true, 30.0f}, {"29.97", true, 29.97f}, {"0.001", true, 0.001f}, {"0.0005", false, 0},
        {"0", false, 0},     {"-24", false, 0},       {"abc", false, 0},       {"30fps", false, 0},
        {"inf", false, 0},   {"1e39", false, 0},      {"", false, 0},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.text);
        KaMotion motion;
        motion.setHeaderTag("FRAME_RATE", c.text);
        motion.setHeaderTag("TIMECODE_RATE", c.text);
        float frameRate = -1;
        float timecodeRate = -1;
        EXPECT_EQ(motion.getFrameRate(frameRate), c.ok);
        EXPECT_EQ(motion.getTimecodeRate(timecodeRate), c.ok);
        if (c.ok) {
            // An exact comparison: the parsed text must give the same float as the literal in the
            // table.
            EXPECT_EQ(frameRate, c.value);
            EXPECT_EQ(timecodeRate, c.value);
        }
    }
    KaMotion none;
    float rate = -1;
    EXPECT_FALSE(none.getFrameRate(rate));
    KaHeaderTags nullValue;
    // A tag that is present with a null value is treated as having no rate.
    nullValue["FRAME_RATE"] = KtStr();
    EXPECT_FALSE(KaGetRateTag(&rate, "FRAME_RATE", nullValue));
}

TEST(KaMotion, SetRates) {
    KaMotion motion;
    motion.setFrameRate(30.0f);
    EXPECT_STREQ(motion.headerTag("FRAME_RATE").c_str(), "30.000000");
    // A frame rate of 0 or below removes the tag instead of writing it.
    motion.setFrameRate(0.0f);
    EXPECT_EQ(motion.headerTags.count("FRAME_RATE"), 0u);
    motion.setFrameRate(24.0f);
    motion.setFrameRate(-1.0f);
    EXPECT_EQ(motion.headerTags.count("FRAME_RATE"), 0u);

    // The timecode rate treats 0 differently: it is written out, and taking the tag away needs
    // removeTimecodeRate.
    motion.setTimecodeRate(0.0f);
    EXPECT_STREQ(motion.headerTag("TIMECODE_RATE").c_str(), "0.000000");
    motion.setTimecodeRate(29.97f);
    // Six decimals show that 29.97 has no exact float; the nearest one lies just below.
    EXPECT_STREQ(motion.headerTag("TIMECODE_RATE").c_str(), "29.969999");
    motion.removeTimecodeRate();
    // Removing a tag that is already gone does nothing.
    motion.removeTimecodeRate();
    motion.removeFrameRate();
    EXPECT_TRUE(motion.headerTags.empty());
}

// ---------------------------------------------------------------------------
// Frame tags and tracks

TEST(KaMotion, FrameTagNames) {
    KaMotion motion;
    Fill(motion, {1, 2, 3});
    SetTag(*motion.frames[0], "zeta", "1");
    SetTag(*motion.frames[0], "$$a_weight", "2");
    SetTag(*motion.frames[1], "alpha", "3");
    SetTag(*motion.frames[1], "zeta", "4");
    motion.frames[2]->setTimecode("cam1", KtPackTimecode(1, 0, 0, 0, 30), 0.0f);

    std::vector<KtStr> all = motion.collectTagNames(false);
    // With true, names starting with "$$" are left out, and these include the tags that hold
    // timecode tracks. Names come out sorted, and zeta is listed once although two frames have it.
    std::vector<KtStr> visible = motion.collectTagNames(true);
    EXPECT_EQ(all, (std::vector<KtStr>{"$$a_weight", "$$tc_cam1", "alpha", "zeta"}));
    EXPECT_EQ(visible, (std::vector<KtStr>{"alpha", "zeta"}));

    // The tag goes from both frames that have it, and the second frame is left with alpha alone.
    motion.removeFrameTag("zeta");
    EXPECT_EQ(motion.collectTagNames(true), (std::vector<KtStr>{"alpha"}));
    motion.removeFrameTag("alpha");
    EXPECT_EQ(motion.frames[1]->tags, nullptr);  // emptied list deleted
    // The first frame still has its "$$a_weight" tag, so its list has to stay.
    EXPECT_NE(motion.frames[0]->tags, nullptr);
}

TEST(KaMotion, TimecodeTracks) {
    KaMotion empty;
    std::set<KtStr> tracks;
    // Without frames not even the master track is listed, because the names are gathered from the
    // frames.
    empty.collectTimecodeTracks(tracks);
    EXPECT_TRUE(tracks.empty());
    EXPECT_FALSE(empty.hasTimecodeTrack("master"));

    KaMotion motion;
    Fill(motion, {1, 2});
    motion.collectTimecodeTracks(tracks);
    EXPECT_EQ(tracks, (std::set<KtStr>{"master"}));
    EXPECT_FALSE(motion.hasTimecodeTrack("master"));  // listed, but no frame has one

    // One frame with a timecode is enough for a motion to have the track, whichever frame it is.
    motion.frames[1]->setTimecode("master", KtPackTimecode(1, 0, 0, 0, 30), 0.0f);
    motion.frames[0]->setTimecode("cam1", KtPackTimecode(1, 0, 0, 0, 30), 0.0f);
    EXPECT_TRUE(motion.hasTimecodeTrack("master"));
    EXPECT_TRUE(motion.hasTimecodeTrack("cam1"));
    EXPECT_FALSE(motion.hasTimecodeTrack("cam2"));
    tracks.clear();
    motion.collectTimecodeTracks(tracks);
    EXPECT_EQ(tracks, (std::set<KtStr>{"cam1", "master"}));
}

TEST(KaMotion, PrintsEveryFrameFollowedByAnEmptyLine) {
    KaMotion motion;
    Fill(motion, {1, 3}, 2);
    motion.frames[0]->values[0].value = 1.5f;
    motion.frames[0]->values[1].value = -2.0f;
    motion.frames[1]->values[0].value = 0.25f;
    motion.frames[1]->values[1].value = 100.0f;
    motion.frames[1]->setTimecode("master", KtPackTimecode(1, 2, 3, 4, 30), 0.5f);
    SetTag(*motion.frames[1], "a", "x y");
    motion.setHeaderTag("FRAME_RATE", "30");  // header tags are not printed

    std::ostringstream out;
    out << motion;
    // Values are right-aligned in 13 columns and followed by their 1-based position. The master
    // timecode stands behind the frame number without its fraction, and a tag gets a line of its
    // own before the values.
    EXPECT_EQ(out.str(),
              " Results for frame    1\n"
              "    Value      #   Description\n"
              "          1.5   1\n"
              "           -2   2\n"
              "\n"
              " Results for frame    3 01:02:03:04\n"
              ":a \"x y\"\n"
              "         0.25   1\n"
              "          100   2\n"
              "\n");

    std::ostringstream none;
    // A motion without frames prints nothing, not even a heading.
    none << KaMotion();
    EXPECT_EQ(none.str(), "");
}

// ---------------------------------------------------------------------------
// Sub-frame fractions

struct FractionCase {
    const char* name;
    std::vector<int> timecodeFrames;  // the frame's timecode frames; -1: none
    std::vector<float> fractions;     // expected; -1: the frame has no timecode
};

// Fractions are float sums of a few steps; 1e-5 is far below the 1/100 the
// text forms keep and far above the rounding of those sums.
const float kFractionTolerance = 1e-5f;

// Frames numbered 1 to n.
void FillNumbered(KaMotion& motion, size_t n) {
    std::vector<int> numbers;
    for (size_t i = 0; i < n; ++i) numbers.push_back(static_cast<int>(i) + 1);
    Fill(motion, numbers);
}

// A run is a stretch of frames with the same timecode. Its n frames sit at the middles of n equal
// parts, (i + 0.5) / n: 0.25 and 0.75 for two, 1/6, 0.5 and 5/6 for three. A last run that nothing
// closes goes on with the step found before it. In the partial case the step is 0.625: 0.01,
// 0.635, then 1.26 and 1.51 after a whole timecode frame is taken off as 0.26 and, past 0.885,
// 0.51.
const FractionCase kFractionCases[] = {
    {"pairs", {0, 0, 1, 1, 2, 2, 3, 3}, {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}},
    {"triples",
     {0, 0, 0, 1, 1, 1, 2, 2, 2},
     {1 / 6.0f, 0.5f, 5 / 6.0f, 1 / 6.0f, 0.5f, 5 / 6.0f, 1 / 6.0f, 0.5f, 5 / 6.0f}},
    {"singles", {0, 1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"gap closes a run", {0, 0, -1, 1, 1}, {0.25f, 0.75f, -1, 0.25f, 0.75f}},
    // The first frame is a run of its own that started before the motion:
    // the next run would begin at -0.25, is held at 0.01, and its step
    // grows by half the overshoot (0.5 + 0.125) to catch up.
    {"partial first run", {0, 1, 1, 2, 2, 3}, {0.25f, 0.01f, 0.635f, 0.26f, 0.885f, 0.51f}},
    {"frames without timecode after the last", {0, 0, 1, 1, -1, -1}, {0.25f, 0.75f, 0.25f, 0.75f, -1, -1}},
    {"long gaps", {-1, 0, 0, -1, -1, -1, 1, 1, -1}, {-1, 0.25f, 0.75f, -1, -1, -1, 0.25f, 0.75f, -1}},
};

TEST(KaMotion, AssignSubframeFractionsOnTheMasterTrack) {
    for (const FractionCase& c : kFractionCases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        FillNumbered(motion, c.timecodeFrames.size());
        for (size_t i = 0; i < c.timecodeFrames.size(); ++i) {
            if (c.timecodeFrames[i] >= 0)
                motion.frames[i]->setTimecode("master", KtPackTimecode(1, 0, 0, c.timecodeFrames[i], 30),
                                              0.0f);
        }
        KaAssignSubframeFractions(motion, "master");
        for (size_t i = 0; i < c.fractions.size(); ++i) {
            SCOPED_TRACE(i);
            const KaFrame* frame = motion.frames[static_cast<int>(i)];
            if (c.fractions[i] < 0) {
                EXPECT_TRUE(frame->noMasterTimecode);
                // Frames without a timecode are passed over, and their fraction stays at its
                // starting 0.
                EXPECT_EQ(frame->masterFraction, 0.0f);
            } else {
                EXPECT_NEAR(frame->masterFraction, c.fractions[i], kFractionTolerance);
                // The timecode itself must come through unchanged; assigning touches the fraction
                // alone.
                EXPECT_EQ(frame->masterTimecode, KtPackTimecode(1, 0, 0, c.timecodeFrames[i], 30));
            }
        }
    }
}

TEST(KaMotion, AssignSubframeFractionsNeedsAClosedRun) {
    // One open run: nothing to measure, nothing changes.
    KaMotion motion;
    Fill(motion, {1, 2, 3});
    for (int i = 0; i < 3; ++i)
        motion.frames[i]->setTimecode("master", KtPackTimecode(1, 0, 0, 0, 30), 0.125f);
    KaAssignSubframeFractions(motion, "master");
    // A spread over three frames would give 1/6, 0.5 and 5/6. None of these is 0.125, so a write
    // to one of the frames would show.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(motion.frames[i]->masterFraction, 0.125f);
}

TEST(KaMotion, AssignAllSubframeFractionsSpreadsEveryTrackLikeTheMaster) {
    // The same runs on a track of tags, with a second track on the frames
    // between them and a master timecode on every frame: each track is
    // measured only by its own frames.
    for (const FractionCase& c : kFractionCases) {
        SCOPED_TRACE(c.name);
        KaMotion motion;
        FillNumbered(motion, c.timecodeFrames.size());
        for (size_t i = 0; i < c.timecodeFrames.size(); ++i) {
            KaFrame& frame = *motion.frames[static_cast<int>(i)];
            // The master timecode differs on each frame, so every master run has one frame and the
            // fraction 0.5, whatever the other tracks do.
            frame.setTimecode("master", KtPackTimecode(1, 0, 0, static_cast<int>(i), 30), 0.0f);
            // Tags carry no rate, so 0 is packed here to match what is read back below. The -1
            // writes the tag without decimals, so a fraction found later was put there by the call
            // under test.
            if (c.timecodeFrames[i] >= 0)
                frame.setTimecode("cam", KtPackTimecode(2, 0, 0, c.timecodeFrames[i], 0), -1.0f);
            else
                frame.setTimecode("other", KtPackTimecode(3, 0, 0, 0, 0), -1.0f);
        }
        KaAssignAllSubframeFractions(motion);
        for (size_t i = 0; i < c.fractions.size(); ++i) {
            SCOPED_TRACE(i);
            const KaFrame* frame = motion.frames[static_cast<int>(i)];
            EXPECT_NEAR(frame->masterFraction, 0.5f, kFractionTolerance);
            if (c.fractions[i] < 0) {
                // A frame that was not on the track must not gain a tag for it.
                EXPECT_FALSE(frame->hasTimecode("cam"));
                continue;
            }
            uint32_t packed = 0;
            float fraction = 0.0f;
            ASSERT_TRUE(frame->getTimecode("cam", packed, fraction));
            EXPECT_EQ(packed, KtPackTimecode(2, 0, 0, c.timecodeFrames[i], 0));
            // The tag keeps four decimals.
            EXPECT_NEAR(fraction, c.fractions[i], 1e-4);
        }
    }
}

TEST(KaMotion, AssignAllSubframeFractionsOnFramesWithTracksOfTheirOwn) {
    // Every frame starts and ends a run of its own track: the frame after it
    // closes the run (fraction 0.5), the last frame's run stays open and its
    // tag as it was. A "$$tc_master" tag is no track of its own: "master" is
    // the frame's timecode.
    KaMotion motion;
    Fill(motion, {1, 2, 3});
    const char* tracks[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        SetTag(*motion.frames[i], (std::string("$$tc_") + tracks[i]).c_str(), "01:00:00:05");
    SetTag(*motion.frames[0], "$$tc_master", "01:00:00:07");
    KaAssignAllSubframeFractions(motion);
    EXPECT_STREQ(motion.frames[0]->tags->value("$$tc_a").c_str(), "01:00:00:05.5000");
    EXPECT_STREQ(motion.frames[1]->tags->value("$$tc_b").c_str(), "01:00:00:05.5000");
    EXPECT_STREQ(motion.frames[2]->tags->value("$$tc_c").c_str(), "01:00:00:05");
    EXPECT_STREQ(motion.frames[0]->tags->value("$$tc_master").c_str(), "01:00:00:07");
    // The "$$tc_master" tag must not be turned into a master timecode either.
    EXPECT_TRUE(motion.frames[0]->noMasterTimecode);
}

TEST(KaMotion, AssignAllSubframeFractionsRewritesTrackTags) {
    KaMotion motion;
    Fill(motion, {1, 2, 3, 4, 5, 6});
    for (int i = 0; i < 6; ++i) {
        motion.frames[i]->setTimecode("master", KtPackTimecode(1, 0, 0, i, 30), 0.0f);
        // i / 2 gives 0, 0, 1, 1, 2, 2: three runs of two frames. No later frame closes the third
        // run, but it takes over the step 0.5 and so ends on .2500 and .7500 as well.
        motion.frames[i]->setTimecode("cam1", KtPackTimecode(2, 0, 0, i / 2, 0), -1.0f);
    }
    SetTag(*motion.frames[0], "other", "kept");
    KaAssignAllSubframeFractions(motion);
    const char* expected[] = {"02:00:00:00.2500", "02:00:00:00.7500", "02:00:00:01.2500",
                              "02:00:00:01.7500", "02:00:00:02.2500", "02:00:00:02.7500"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(motion.frames[i]->tags->value("$$tc_cam1").c_str(), expected[i]);
        EXPECT_NEAR(motion.frames[i]->masterFraction, 0.5f, kFractionTolerance);
    }
    // Rewriting the track tag must leave the other tags of the frame alone.
    EXPECT_STREQ(motion.frames[0]->tags->value("other").c_str(), "kept");
}

}  // namespace
