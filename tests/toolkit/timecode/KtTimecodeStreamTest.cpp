// The timecode track record of AMC motions.
#include "toolkit/timecode/KtTimecodeStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

namespace {

// Every field set here differs from its default, so a copy or comparison that leaves one out can
// be noticed.
KtTimecodeStream makeTrack() {
    KtTimecodeStream t;
    t.name = "master";
    t.names.append(KtStr("root"));
    t.names.append(KtStr("lhand"));
    t.extraValue = 1.5f;
    t.extraFlag = 1;
    t.rate = 30.0f;
    t.dropFrame = 0;
    t.hasFractions = 1;
    return t;
}

TEST(TimecodeStream, DefaultsAndCopy) {
    KtTimecodeStream t;
    EXPECT_EQ(t.tag, 0x82A72Fu);
    EXPECT_TRUE(t.name.isNull());
    EXPECT_EQ(t.names.count(), 0);
    EXPECT_EQ(t.extraValue, 0.0f);
    EXPECT_EQ(t.extraFlag, 0);
    EXPECT_EQ(t.rate, 0.0f);
    // The default is neither 0 nor 1, so an untouched track has no drop-frame setting; with -1
    // even a rate of 30 gives no rate code, as the rate test shows.
    EXPECT_EQ(t.dropFrame, -1);
    EXPECT_EQ(t.hasFractions, 0);

    KtTimecodeStream source = makeTrack();
    KtTimecodeStream copy(source);
    EXPECT_EQ(copy.tag, 0x82A72Fu);
    EXPECT_TRUE(copy == source);
    // Stops the test before names[0] is written to if the copy came out short.
    ASSERT_EQ(copy.names.count(), 2);
    copy.names[0] = "pelvis";  // the names are copied, not shared
    EXPECT_STREQ(source.names[0].c_str(), "root");

    KtTimecodeStream assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // An assignment that frees its own strings before reading the source would lose them here.
    assigned = *&assigned;  // self-assignment, on purpose
    EXPECT_TRUE(assigned == source);
}

TEST(TimecodeStream, EqualityComparesEveryField) {
    struct Case {
        const char* field;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // changes a single field, so a failing row points to the field that the comparison
        // ignores.
        void (*change)(KtTimecodeStream&);
    };
    const Case cases[] = {
        {"name", [](KtTimecodeStream& t) { t.name = "other"; }},
        {"null name", [](KtTimecodeStream& t) { t.name.release(); }},
        {"names count", [](KtTimecodeStream& t) { t.names.append(KtStr("x")); }},
        {"names element", [](KtTimecodeStream& t) { t.names[1] = "rhand"; }},
        {"extraValue", [](KtTimecodeStream& t) { t.extraValue = 2.0f; }},
        {"extraFlag", [](KtTimecodeStream& t) { t.extraFlag = 0; }},
        {"rate", [](KtTimecodeStream& t) { t.rate = 25.0f; }},
        {"dropFrame", [](KtTimecodeStream& t) { t.dropFrame = 1; }},
        {"hasFractions", [](KtTimecodeStream& t) { t.hasFractions = 0; }},
    };
    const KtTimecodeStream base = makeTrack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Built anew for each row, so that earlier changes do not add up and hide a field that is
        // not compared.
        KtTimecodeStream changed = makeTrack();
        EXPECT_TRUE(changed == base);
        c.change(changed);
        EXPECT_FALSE(changed == base);
        EXPECT_FALSE(base == changed);
    }
    KtTimecodeStream nan = makeTrack();
    // Rules out a shortcut that calls a track equal to itself by address: the rate has to be
    // compared as a float, and NaN is unequal even to itself.
    nan.rate = std::nanf("");
    EXPECT_FALSE(nan == nan);  // a NaN never equals
}

TEST(TimecodeStream, RateCodeAndSetRate) {
    struct Case {
        float rate;
        int dropFrame;
        KtTimecodeRate expected;
    };
    // Both fields together choose the code: 29.97 gives a different one for drop-frame 0 and 1,
    // and -1 gives none even with a valid rate.
    const Case cases[] = {
        {0.0f, 0, KtTimecodeRateNone},      {30.0f, -1, KtTimecodeRateNone},
        {30.0f, 0, KtTimecodeRate30},       {29.97f, 0, KtTimecodeRate29_97},
        {29.97f, 1, KtTimecodeRate29_97DF}, {30.0f, 1, KtTimecodeRateNone},  // 30 is no drop-frame rate
        {26.0f, 0, KtTimecodeRateNone},                                      // exact rates only
        {23.976f, 0, KtTimecodeRate23_976},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " drop " << c.dropFrame);
        KtTimecodeStream t;
        t.rate = c.rate;
        t.dropFrame = c.dropFrame;
        EXPECT_EQ(t.rateCode(), c.expected);
    }
    // Setting a code and reading it back has to return the same code for each value below
    // KtTimecodeRateEnd.
    for (unsigned i = 0; i < KtTimecodeRateEnd; ++i) {
        KtTimecodeRate code = static_cast<KtTimecodeRate>(i);
        SCOPED_TRACE(KtTimecodeRateName(code).c_str());
        KtTimecodeStream t;
        t.setRate(code);
        EXPECT_EQ(t.rate, KtTimecodeRateValue(code));
        // Ordinary rates have to store 0 and not keep the default -1, or rateCode would report no
        // rate for them.
        EXPECT_EQ(t.dropFrame, code == KtTimecodeRate29_97DF ? 1 : 0);
        EXPECT_EQ(t.rateCode(), code);
    }
}

TEST(TimecodeStream, DestructionClearsTheTag) {
    // The object is built in a local buffer so that its bytes still exist after the destructor has
    // been called by hand. The buffer has no destructor of its own, so the track is destroyed just
    // once.
    alignas(KtTimecodeStream) unsigned char storage[sizeof(KtTimecodeStream)];
    KtTimecodeStream* t = new (storage) KtTimecodeStream(makeTrack());
    // Reading through volatile makes the compiler load the tag from memory both times instead of
    // reusing the value it already knows.
    volatile uint64_t* tag = &t->tag;
    EXPECT_EQ(*tag, 0x82A72Fu);
    t->~KtTimecodeStream();
    EXPECT_EQ(*tag, 0u);
}

TEST(TimecodeStream, HeldInArrays) {
    KtDArray<KtTimecodeStream> tracks;
    tracks.append(makeTrack());
    KtTimecodeStream second;
    second.name = "lts";
    second.setRate(KtTimecodeRate25);
    tracks.append(second);
    // The argument refers to an element of the array that is being extended, so the new entry must
    // come out whole even if the elements move to make room.
    tracks.append(tracks[0]);
    ASSERT_EQ(tracks.count(), 3);
    EXPECT_TRUE(tracks[2] == makeTrack());
    EXPECT_STREQ(tracks[1].name.c_str(), "lts");
    KtDArray<KtTimecodeStream> copy(tracks);
    EXPECT_TRUE(copy[1] == second);
    // Emptying the source shows that the copied array owns its tracks and their names: lhand is
    // still readable from the copy.
    tracks.freeElements();
    EXPECT_EQ(tracks.count(), 0);
    EXPECT_STREQ(copy[0].names[1].c_str(), "lhand");
}

}  // namespace
