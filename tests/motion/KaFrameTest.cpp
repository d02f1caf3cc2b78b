/*
 * Pins the behaviour of KaFrame, a numbered row of float values that also carries an optional
 * master timecode, a user word and a list of text tags. The master timecode lives in fields of the
 * frame behind a flag, while timecodes of other tracks are stored as tags, so the two kinds are
 * tested apart. The tag list is a raw pointer that starts as null, which is why copying,
 * assigning, clearing and merging are checked for who owns the list and when it goes away. The
 * helpers fill a frame with values and tags, and the tests then compare whole value rows and tag
 * lists rather than single entries.
 */
#include "motion/KaFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "motion/KaAnalyzedFrame.h"
#include "tests/motion/SysVarTestSupport.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

typedef svtest::TagPairs Pairs;
using svtest::PairsOf;

using svtest::ValuesOf;

// Sizing comes first, so the frame ends up with exactly v.size() values and each write lands on an
// existing slot, whatever the frame held before.
void SetValues(KaFrame& frame, const std::vector<float>& v) {
    frame.setNumValues(static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) frame.values[static_cast<int>(i)].value = v[i];
}

// A frame has no list until its first tag, so one is made on demand. It must come from new,
// because the frame owns it and deletes it.
void SetTag(KaFrame& frame, const char* tag, const char* value) {
    if (!frame.tags) frame.tags = new KaTagValueList;
    frame.tags->setTag(tag, value);
}

// Two neighbouring timecodes, 01:02:03:04 and 01:02:03:05. The interpolation test relies on the
// second following directly on the first.
const unsigned kTc1 = KtPackTimecode(1, 2, 3, 4, 30);
const unsigned kTc2 = KtPackTimecode(1, 2, 3, 5, 30);

TEST(KaFrame, Construction) {
    KaFrame plain;
    EXPECT_EQ(plain.number, 0);
    EXPECT_EQ(plain.values.count(), 0);
    EXPECT_EQ(plain.tags, nullptr);
    EXPECT_EQ(plain.masterTimecode, 0u);
    // The flag and not the value 0 tells that there is no timecode, since a cleared frame can
    // still hold an old value.
    EXPECT_TRUE(plain.noMasterTimecode);
    EXPECT_EQ(plain.masterFraction, 0.0f);
    EXPECT_EQ(plain.userWord, 0u);
    EXPECT_TRUE(plain.isEmpty());

    KaFrame zeros(7, 3);
    EXPECT_EQ(zeros.number, 7);
    EXPECT_EQ(ValuesOf(zeros), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(zeros.noMasterTimecode);
    EXPECT_FALSE(zeros.isEmpty());

    KtArray<float> floats;
    floats.setSize(2);
    floats[0] = 1.5f;
    floats[1] = -2.0f;
    KaFrame fromFloats(10000000, floats);
    EXPECT_EQ(fromFloats.number, 10000000);
    EXPECT_EQ(ValuesOf(fromFloats), (std::vector<float>{1.5f, -2.0f}));

    KtDArray<KaVar> vars;
    vars.append(KaVar(4.0f));
    KaFrame fromVars(1, vars);
    EXPECT_EQ(ValuesOf(fromVars), (std::vector<float>{4.0f}));
    EXPECT_EQ(fromVars.tags, nullptr);
}

TEST(KaFrame, CopyTakesEverythingAlong) {
    KaFrame src(5, 2);
    SetValues(src, {1, 2});
    src.setTimecode("master", kTc1, 0.25f);
    // A fraction of -1 stands for no fraction: the tag is written as 01:02:03:05 without decimals.
    src.setTimecode("cam1", kTc2, -1.0f);
    SetTag(src, "note", "x");
    src.userWord = 0xfeedu;

    KaFrame copy(src);
    EXPECT_EQ(copy.number, 5);
    EXPECT_EQ(ValuesOf(copy), (std::vector<float>{1, 2}));
    EXPECT_EQ(copy.masterTimecode, kTc1);
    EXPECT_FALSE(copy.noMasterTimecode);
    EXPECT_EQ(copy.masterFraction, 0.25f);
    EXPECT_EQ(copy.userWord, 0xfeedu);
    // The copy needs a list of its own. With a shared pointer both frames would free the same
    // list.
    EXPECT_NE(copy.tags, src.tags);
    EXPECT_EQ(PairsOf(copy.tags), (Pairs{{"$$tc_cam1", "01:02:03:05"}, {"note", "x"}}));
    EXPECT_TRUE(copy == src);

    // Without a master timecode the copy starts from 0, whatever the source
    // still keeps behind its flag.
    src.clearTimecode("master");
    KaFrame noMaster(src);
    EXPECT_TRUE(noMaster.noMasterTimecode);
    EXPECT_EQ(noMaster.masterTimecode, 0u);
}

TEST(KaFrame, Assignment) {
    KaFrame src(3, 1);
    SetTag(src, "$$tc_cam1", "01:00:00:00");
    SetTag(src, "a", "1");
    src.userWord = 9;

    // The target differs from the source in number, value count, timecode, fraction and tags, so
    // whatever the assignment leaves behind shows up below.
    KaFrame dst(8, 4);
    dst.setTimecode("master", kTc1, 0.5f);
    SetTag(dst, "old", "gone");
    dst = src;
    EXPECT_EQ(dst.number, 3);
    EXPECT_EQ(dst.values.count(), 1);
    EXPECT_TRUE(dst.noMasterTimecode);
    EXPECT_EQ(dst.masterTimecode, kTc1);  // kept behind the flag
    // The fraction is taken over from the source (0.5 becomes 0) although the old timecode stays.
    // The copy constructor differs: there the timecode starts from 0.
    EXPECT_EQ(dst.masterFraction, 0.0f);
    EXPECT_EQ(PairsOf(dst.tags), (Pairs{{"$$tc_cam1", "01:00:00:00"}, {"a", "1"}}));
    EXPECT_EQ(dst.userWord, 9u);

    // Going through a pointer keeps compilers from warning about self-assignment. An assignment
    // that dropped its own tags before reading the source would lose them here.
    KaFrame* alias = &dst;
    dst = *alias;
    EXPECT_EQ(PairsOf(dst.tags), (Pairs{{"$$tc_cam1", "01:00:00:00"}, {"a", "1"}}));

    // Apart from tags and user word this frame matches dst, so the assignment has to take the old
    // list away and leave null.
    KaFrame untagged(3, 1);
    dst = untagged;
    EXPECT_EQ(dst.tags, nullptr);
}

TEST(KaFrame, AssignedFrameEqualsAnEmptyTagListSource) {
    // A frame whose list was emptied by hand still holds it; the assigned
    // frame must compare equal to it as a copy-constructed one does.
    KaFrame src(3, 1);
    SetTag(src, "a", "1");
    // Setting the tag to KtStr() removes the entry but leaves the list object in place, unlike
    // clearTimecode, which deletes a list it has emptied.
    src.tags->setTag("a", KtStr());
    ASSERT_NE(src.tags, nullptr);

    KaFrame copy(src);
    EXPECT_TRUE(copy == src);
    // The target starts once with null tags and once with a tag of its own. From both starts it
    // must end up equal to a source whose list exists but is empty.
    for (bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "tagged target" : "untagged target");
        KaFrame dst(3, 1);
        if (tagged) SetTag(dst, "old", "x");
        dst = src;
        EXPECT_TRUE(dst == src);
        EXPECT_TRUE(PairsOf(dst.tags).empty());
    }
}

TEST(KaFrame, Values) {
    KaFrame frame(1, 2);
    SetValues(frame, {1, 2});
    // Growing keeps the old values in front and fills up with 0. Shrinking cuts from the end.
    frame.setNumValues(4);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{1, 2, 0, 0}));
    frame.setNumValues(1);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{1}));
    frame.setNumValues(3);
    frame.setAllValues(7.5f);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{7.5f, 7.5f, 7.5f}));

    KtDArray<KaVar> vars;
    vars.append(KaVar(3.0f));
    vars.append(KaVar(4.0f));
    // This overload also takes over the count, so the frame goes from three values to two. The
    // overloads for records below leave the size alone.
    frame.setValues(vars);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{3, 4}));
}

TEST(KaFrame, SetValuesFromRecords) {
    KaSysVarValue r1{1, 10.0f};
    KaSysVarValue r2{2, 20.0f};
    KaSysVarValue r3{3, 30.0f};
    KtDArray<KaSysVarValue*> records;
    records.append(&r1);
    records.append(&r2);

    KaFrame frame(1, 3);
    frame.setValues(records);
    // Two records fill the first two of three slots and the third stays 0.
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{10, 20, 0}));

    // More records than values: the frame keeps its size.
    records.append(&r3);
    KaFrame small(1, 2);
    small.setValues(records);
    EXPECT_EQ(ValuesOf(small), (std::vector<float>{10, 20}));

    KaAnalyzedFrame analyzed;
    analyzed.values.append(r3);
    analyzed.values.append(r1);
    // Values go by position in the list and not by the record's id: the records with ids 3 and 1
    // land in the first and second slot, giving 30, 10.
    frame.setValues(analyzed);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{30, 10, 0}));
}

TEST(KaFrame, ReorderValues) {
    KaFrame frame(1, 3);
    SetValues(frame, {1, 2, 3});
    KtDArray<int> ids;
    // The ids are 1-based positions in the old row, so new[i] = old[ids[i] - 1]. An id may repeat,
    // and the row takes the length of the list, here growing from 3 to 4. The old values must be
    // kept until the end: slot 0 is overwritten with 3 before the old 1 is needed.
    for (int id : {3, 1, 1, 2}) ids.append(id);
    frame.reorderValues(ids);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{3, 1, 1, 2}));

    // Ids that name no value give 0.0 instead of reading outside the frame.
    KtDArray<int> bad;
    // The row is now 3, 1, 1, 2, so valid ids run from 1 to 4. Id 2 picks the value 1, while 0 and
    // 9 fall outside.
    for (int id : {0, 2, 9}) bad.append(id);
    frame.reorderValues(bad);
    EXPECT_EQ(ValuesOf(frame), (std::vector<float>{0, 1, 0}));
}

TEST(KaFrame, ClearAndEmpty) {
    KaFrame frame(4, 2);
    frame.setTimecode("master", kTc1, 0.5f);
    SetTag(frame, "a", "1");
    // Clearing drops the values and the master timecode but keeps number and tags. The frame
    // counts as empty even with a tag left, so isEmpty must not be read as "nothing to lose".
    frame.clear();
    EXPECT_EQ(frame.values.count(), 0);
    EXPECT_TRUE(frame.noMasterTimecode);
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(frame.number, 4);
    EXPECT_EQ(PairsOf(frame.tags), (Pairs{{"a", "1"}}));

    KaFrame timecodeOnly;
    // A master timecode alone makes a frame non-empty, even at fraction 0 and without values.
    timecodeOnly.setTimecode("master", kTc1, 0.0f);
    EXPECT_FALSE(timecodeOnly.isEmpty());
}

TEST(KaFrame, Equality) {
    KaFrame base(2, 2);
    SetValues(base, {1, 2});
    base.setTimecode("master", kTc1, 0.0f);
    SetTag(base, "a", "1");

    struct EqualCase {
        const char* name;
        void (*change)(KaFrame&);
        bool equal;
    };
    // Each change is made to a fresh copy of base. Number, values, tags and the master timecode
    // with its flag decide equality, while the fraction and the user word do not.
    const EqualCase cases[] = {
        {"unchanged", [](KaFrame&) {}, true},
        {"number", [](KaFrame& f) { f.number = 3; }, false},
        {"value", [](KaFrame& f) { f.values[1].value = 2.5f; }, false},
        {"value count", [](KaFrame& f) { f.setNumValues(3); }, false},
        {"tag value", [](KaFrame& f) { f.tags->setTag("a", "2"); }, false},
        {"no tags",
         [](KaFrame& f) {
             // The copy owns this list, so it is freed here, and the pointer is set to null to
             // keep the destructor from freeing it again.
             delete f.tags;
             f.tags = nullptr;
         },
         false},
        {"master timecode", [](KaFrame& f) { f.masterTimecode = kTc2; }, false},
        {"master flag", [](KaFrame& f) { f.clearTimecode("master"); }, false},
        {"fraction", [](KaFrame& f) { f.masterFraction = 0.75f; }, true},
        {"user word", [](KaFrame& f) { f.userWord = 42; }, true},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaFrame other(base);
        c.change(other);
        // Both directions are compared so that the operator cannot favour the frame on its left.
        EXPECT_EQ(other == base, c.equal);
        EXPECT_EQ(base == other, c.equal);
    }

    // A cleared master timecode keeps its value but no longer counts.
    KaFrame a(base);
    KaFrame b(base);
    a.clearTimecode("master");
    b.clearTimecode("master");
    b.masterTimecode = kTc2;
    EXPECT_TRUE(a == b);

    KaFrame nan(base);
    // NaN is unequal to itself, so a frame holding one does not even equal its own exact copy.
    // Values are compared as floats and not as bytes.
    nan.values[0].value = std::nanf("");
    KaFrame nanCopy(nan);
    EXPECT_FALSE(nan == nanCopy);
}

TEST(KaFrame, MasterTrack) {
    KaFrame frame(1, 0);
    EXPECT_FALSE(frame.hasTimecode("master"));
    unsigned packed = 123;
    float fraction = 0.5f;
    EXPECT_FALSE(frame.getTimecode("master", packed, fraction));
    EXPECT_EQ(frame.fraction("master"), 0.0f);

    frame.setTimecode("master", kTc1, 0.25f);
    EXPECT_TRUE(frame.hasTimecode("master"));
    EXPECT_EQ(frame.timecode("master"), kTc1);
    EXPECT_TRUE(frame.getTimecode("master", packed, fraction));
    EXPECT_EQ(packed, kTc1);
    EXPECT_EQ(fraction, 0.25f);
    EXPECT_EQ(frame.fraction("master"), 0.25f);
    EXPECT_EQ(frame.tags, nullptr);  // the master track is no tag

    // Clearing sets the flag only. Timecode and fraction keep their old contents, so readers have
    // to ask hasTimecode or getTimecode first.
    frame.clearTimecode("master");
    EXPECT_FALSE(frame.hasTimecode("master"));
    EXPECT_EQ(frame.masterTimecode, kTc1);
    EXPECT_EQ(frame.masterFraction, 0.25f);
}

TEST(KaFrame, OtherTracksLiveInTags) {
    KaFrame frame(1, 0);
    EXPECT_FALSE(frame.hasTimecode("cam1"));
    EXPECT_EQ(frame.timecode("cam1"), 0u);

    frame.setTimecode("cam1", kTc1, 0.25f);
    ASSERT_NE(frame.tags, nullptr);
    // The tag name is "$$tc_" followed by the track name, and the fraction is appended with four
    // decimals: 0.25 becomes .2500.
    EXPECT_EQ(PairsOf(frame.tags), (Pairs{{"$$tc_cam1", "01:02:03:04.2500"}}));
    EXPECT_TRUE(frame.noMasterTimecode);
    EXPECT_TRUE(frame.hasTimecode("cam1"));
    EXPECT_FALSE(frame.hasTimecode("cam2"));
    // The tag carries no rate, so the parsed timecode has none either.
    unsigned noRate = kTc1;
    KtSetTimecodeRate(noRate, 0);
    EXPECT_EQ(frame.timecode("cam1"), noRate);
    unsigned packed = 0;
    float fraction = 0;
    EXPECT_TRUE(frame.getTimecode("cam1", packed, fraction));
    EXPECT_EQ(packed, noRate);
    EXPECT_NEAR(fraction, 0.25f, 1e-6f);  // read back from four decimals
    EXPECT_NEAR(frame.fraction("cam1"), 0.25f, 1e-6f);

    frame.setTimecode("cam1", kTc2, -1.0f);
    EXPECT_EQ(PairsOf(frame.tags), (Pairs{{"$$tc_cam1", "01:02:03:05"}}));
    EXPECT_TRUE(frame.getTimecode("cam1", packed, fraction));
    // getTimecode hands the missing fraction back as -1, while fraction() turns it into 0, so only
    // getTimecode can tell "none" from a real 0.
    EXPECT_EQ(fraction, -1.0f);
    EXPECT_EQ(frame.fraction("cam1"), 0.0f);

    // The tag is there but its text does not parse, and the frame then answers as if it had no
    // such track.
    SetTag(frame, "$$tc_broken", "not a timecode");
    EXPECT_FALSE(frame.hasTimecode("broken"));
    EXPECT_FALSE(frame.getTimecode("broken", packed, fraction));
    EXPECT_EQ(frame.timecode("broken"), 0u);

    // Clearing goes by the tag's name and so removes the unreadable tag too. If it stayed, the
    // list would not be empty after cam1 goes and tags would not become null.
    frame.clearTimecode("broken");
    frame.clearTimecode("cam1");
    EXPECT_EQ(frame.tags, nullptr);  // emptied list deleted

    frame.setTimecode("cam1", kTc1, 0.5f);
    SetTag(frame, "keep", "1");
    frame.clearTimecode("cam1");
    EXPECT_EQ(PairsOf(frame.tags), (Pairs{{"keep", "1"}}));
}

TEST(KaFrame, CollectTimecodeTracks) {
    KaFrame frame(1, 0);
    std::set<KtStr> tracks;
    frame.collectTimecodeTracks(tracks);
    // The master track is listed even though this frame has no master timecode.
    EXPECT_EQ(tracks, (std::set<KtStr>{"master"}));

    SetTag(frame, "$$tc_cam2", "junk");
    SetTag(frame, "$$tc_cam1", "01:00:00:00");
    SetTag(frame, "$$a_weight", "3");
    SetTag(frame, "tc_plain", "01:00:00:00");
    // The "$$tc_" prefix alone makes a track, so cam2 is listed in spite of its junk text.
    // "$$a_weight" and "tc_plain" lack the prefix and stay out.
    frame.collectTimecodeTracks(tracks);
    EXPECT_EQ(tracks, (std::set<KtStr>{"cam1", "cam2", "master"}));
}

TEST(KaFrame, InterpolateMasterTimecode) {
    KaFrame a(1, 0);
    KaFrame b(2, 0);
    a.setTimecode("master", kTc1, 0.5f);
    b.setTimecode("master", kTc2, 0.25f);
    struct InterpCase {
        float weight;
        unsigned timecode;
        float fraction;
    };
    // v = (1 - w) * 0.5 + w * (0.25 + 1); from v >= 1 on the later timecode.
    const InterpCase cases[] = {{0.0f, kTc1, 0.5f}, {0.5f, kTc1, 0.875f}, {1.0f, kTc2, 0.25f}};
    for (const InterpCase& c : cases) {
        SCOPED_TRACE(c.weight);
        unsigned packed = 0;
        float fraction = 0;
        KaFrame::interpolateMasterTimecode(packed, fraction, a, b, c.weight);
        EXPECT_EQ(packed, c.timecode);
        EXPECT_NEAR(fraction, c.fraction, 1e-6f);
    }
}

TEST(KaFrame, MergeTagsRenamesTakenTags) {
    KaFrame other(1, 0);
    SetTag(other, "a", "first");
    SetTag(other, "a2", "second");
    SetTag(other, "skip", "x");

    KaFrame frame(1, 0);
    SetTag(frame, "a", "mine");
    std::set<KtStr> exclude{"skip"};
    frame.mergeTags(other, &exclude);
    // A taken name gets a "2" appended until it is free. The incoming "a" becomes "a2", so the
    // incoming "a2" then finds its own name taken and becomes "a22".
    EXPECT_EQ(PairsOf(frame.tags), (Pairs{{"a", "mine"}, {"a2", "first"}, {"a22", "second"}}));

    // Into a frame without tags the names go over unchanged, and a null exclude set holds nothing
    // back.
    KaFrame empty(1, 0);
    empty.mergeTags(other, nullptr);
    EXPECT_EQ(PairsOf(empty.tags), (Pairs{{"a", "first"}, {"a2", "second"}, {"skip", "x"}}));

    KaFrame untagged(1, 0);
    frame.mergeTags(untagged, nullptr);
    EXPECT_EQ(frame.tags->count(), 3);

    // Merging a frame into itself renames each tag once and stops.
    KaFrame self(1, 0);
    SetTag(self, "t", "1");
    // The walk must cover only the tags present at the start. One that followed the growing list
    // would go on to t2, then t22, and not end.
    self.mergeTags(self, nullptr);
    EXPECT_EQ(PairsOf(self.tags), (Pairs{{"t", "1"}, {"t2", "1"}}));
}

}  // namespace
