// Parsing points and point lists from text.
#include "toolkit/geometry/KtPointParse.h"

#include <gtest/gtest.h>

#include "toolkit/core/KtStatus.h"

namespace {

// The messages of the status, newest first, joined by " | ".
std::string Messages() {
    // An empty status never enters the loop and gives "", which is what the rows for successful
    // parses expect.
    std::string all;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older()) {
        if (!all.empty()) all += " | ";
        all += m->text().c_str();
    }
    return all;
}

}  // namespace

TEST(PointParse, Points) {
    struct Case {
        const char* text;
        bool ok;
        float x, y, z;
        const char* rest;
        const char* messages;
    };
    // Failing rows expect 7, 7, 7, the values the point starts with, so a failed parse must leave
    // it untouched. "1 2" shows this best: X and Y are readable, yet neither may be stored once Z
    // is missing.
    const Case cases[] = {
        {"1 2 3", true, 1, 2, 3, "", ""},
        {"  -1.5\t2e1   0.25 tail", true, -1.5f, 20, 0.25f, " tail", ""},
        {"", false, 7, 7, 7, nullptr, "Invalid X component | No value given."},
        {"x 2 3", false, 7, 7, 7, nullptr, "Invalid X component | Invalid floating point value."},
        {"1 y 3", false, 7, 7, 7, nullptr, "Invalid Y component | Invalid floating point value."},
        {"1 2", false, 7, 7, 7, nullptr, "Invalid Z component | No value given."},
        {"1 2 inf", false, 7, 7, 7, nullptr, "Invalid Z component | Invalid floating point value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        KtPoint p(7, 7, 7);
        EXPECT_EQ(KtParsePoint(text, p, nullptr), c.ok);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
        // A successful parse removes what it read from the text and keeps the separator that
        // follows, hence " tail" with its space. Failing rows hold null here because the text left
        // after an error is not pinned down.
        if (c.rest) {
            EXPECT_STREQ(text.c_str(), c.rest);
        }
        // The number error is reported before the component error, so the component comes first in
        // this newest-first string.
        EXPECT_EQ(Messages(), c.messages);
    }
    KtGlobalStatus.clear();
}

TEST(PointParse, NumberMessagesGoToTheGivenStatus) {
    KtGlobalStatus.clear();
    KtStatus own;
    KtStr text("1 nope 3");
    KtPoint p;
    // Only the number error goes to the status passed in; the component error still reaches the
    // global one, so both are checked.
    EXPECT_FALSE(KtParsePoint(text, p, &own));
    ASSERT_TRUE(own.isError());
    EXPECT_STREQ(own.newest()->text().c_str(), "Invalid floating point value.");
    EXPECT_FALSE(own.newest()->hasOlder());
    EXPECT_EQ(Messages(), "Invalid Y component");
    KtGlobalStatus.clear();
}

TEST(PointParse, Lists) {
    struct Case {
        const char* text;
        bool ok;
        int count;
        const char* messages;
    };
    // Points parsed before an error stay in the list and the broken one is not added: "1 2 3 4 5"
    // yields one point, then fails on the second's Z. Trailing white space does not start another
    // point.
    const Case cases[] = {
        {"", true, 0, ""},
        {"1 2 3", true, 1, ""},
        {"1 2 3\n 4 5 6  \n", true, 2, ""},
        {"1 2 3 4 5", false, 1, "Invalid Z component | No value given."},
        {"1 2 3 a 5 6 7 8 9", false, 1, "Invalid X component | Invalid floating point value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KtStr text(c.text);
        KtList<KtPoint> points;
        EXPECT_EQ(KtParsePointList(text, points), c.ok);
        EXPECT_EQ(points.count(), c.count);
        EXPECT_EQ(Messages(), c.messages);
    }
    KtGlobalStatus.clear();

    KtStr text("1 2 3 -4 5.5 6");
    KtList<KtPoint> points;
    ASSERT_TRUE(KtParsePointList(text, points));
    KtListIterator<KtPoint> it(points);
    // Fatal checks here keep data() from being called on an iterator that has run out.
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.data()->x, 1.0f);
    it.next();
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.data()->x, -4.0f);
    EXPECT_EQ(it.data()->y, 5.5f);
    it.next();
    EXPECT_TRUE(it.atEnd());
}
