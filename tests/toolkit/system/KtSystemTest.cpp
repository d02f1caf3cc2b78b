/*
 * Checks small system services (error texts, processor count, sleeping) and the growth of a byte
 * buffer. Error texts and buffer blocks belong to the caller, who releases the first with free and
 * the second with delete[].
 */
#include "toolkit/system/KtSystem.h"

#include "toolkit/core/KtByteBuffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

TEST(KtSystem, TempDirectory) { EXPECT_STREQ(KtTempDirectory(), "/var/tmp"); }

struct ErrorCase {
    int number;
    const char* text;
};

TEST(KtSystem, ErrorTextIsAnOwnedCopy) {
    // Zero and a number the system does not know still give a text, not null.
    const ErrorCase cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {0, "Success"},
        {99999, "Unknown error 99999"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.number);
        char* text = KtSystemErrorText(c.number);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        std::free(text);
    }
}

TEST(KtSystem, ProcessorCountAndConstant) {
    EXPECT_GE(KtProcessorCount(), 1);
    EXPECT_EQ(KtConstant64(), 64);
}

TEST(KtSystem, SleepUnitsLastTheirShareOfASecond) {
    long rate = KtSleepUnitRate();
    ASSERT_GT(rate, 0);
    using Clock = std::chrono::steady_clock;
    // A fifth of a second: short, and it takes the nanosecond part.
    int units = static_cast<int>(rate / 5);
    auto start = Clock::now();
    // The length is given in units of 1/rate second, so rate / 5 units ask for about 0.2 s at
    // whatever rate the platform reports.
    KtSleepUnits(units);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double expected = static_cast<double>(units) / static_cast<double>(rate);
    // The sleep may run long on a busy machine but never short; 10 ms covers
    // clock granularity.
    EXPECT_GE(seconds, expected - 0.01);
    EXPECT_LT(seconds, expected + 2.0);

    start = Clock::now();
    KtSleepUnits(0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.5);
}

TEST(KtGrowByteBuffer, FromNothing) {
    KtByteBuffer buffer;
    char* cursor = nullptr;
    // The last argument is the room wanted from the cursor on, not the total size; with nothing
    // used yet the two are equal.
    KtGrowByteBuffer(&buffer, &cursor, 100);
    ASSERT_NE(buffer.begin, nullptr);
    EXPECT_EQ(buffer.end - buffer.begin, 100);
    EXPECT_EQ(cursor, buffer.begin);
    delete[] buffer.begin;
}

TEST(KtGrowByteBuffer, KeepsTheUsedBytesAndTheCursorOffset) {
    KtByteBuffer buffer;
    char* cursor = nullptr;
    KtGrowByteBuffer(&buffer, &cursor, 4);
    std::memcpy(cursor, "abc", 3);
    cursor += 3;
    // Three bytes are used and ten more wanted, so the block becomes 3 + 10 = 13 bytes. The cursor
    // is passed by address because it has to point into the new block, still 3 bytes from its
    // start.
    KtGrowByteBuffer(&buffer, &cursor, 10);
    EXPECT_EQ(buffer.end - buffer.begin, 13);
    EXPECT_EQ(cursor - buffer.begin, 3);
    EXPECT_EQ(std::memcmp(buffer.begin, "abc", 3), 0);
    delete[] buffer.begin;
}

}  // namespace
