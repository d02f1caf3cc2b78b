/*
 * Checks which timecode rates an AMC file can keep, asking both the plain predicate and the check
 * that reports into a status. One table drives the two, so they have to agree on each rate. For a
 * refused rate the test rebuilds the whole message, with the rate taken instead, and the last test
 * ties the list in that message to the function that names the kept rates.
 */
#include "skeleton/KaAMCTimecodeRates.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kKept[] = "23.976, 24, 25, 29.97, 29.97df, 30, 47.952, 48, 59.94 and 60";

TEST(KaAMCTimecodeRates, TheStandardRatesAreKeptAndNoOther) {
    struct Case {
        const char* name;
        // Part of the rate: 29.97 is kept with and without it, 30 only without.
        bool dropFrame;
        float rate;
        bool kept;
        const char* used;  // the rate the reader would take instead
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"30", false, 30.0f, true, nullptr},
        {"29.97 as typed", false, 29.97f, true, nullptr},
        {"29.97 drop frame", true, 29.97f, true, nullptr},
        {"23.976 as typed", false, 23.976f, true, nullptr},
        {"59.94", false, 59.94f, true, nullptr},
        {"60", false, 60.0f, true, nullptr},
        {"a rate the file writes as 30.000", false, 30.0004f, true, nullptr},
        {"120, above the table", false, 120.0f, false, "60.000"},
        {"50, between two rates", false, 50.0f, false, "59.940"},
        {"12, below the table", false, 12.0f, false, "23.976"},
        {"30 drop frame", true, 30.0f, false, "29.970df"},
        {"infinite", false, inf, false, "60.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KaAMCKeepsTimecodeRate(c.dropFrame, c.rate), c.kept);
        KtStatus status;
        EXPECT_EQ(KaCheckAMCTimecodeRate(KtStr("master"), c.dropFrame, c.rate, &status), c.kept);
        if (c.kept) {
            EXPECT_FALSE(status.isSet());
            // A kept rate has a null c.used, which must not reach the string built below.
            continue;
        }
        char rate[32];
        // Three decimals and a suffix, so the refused 30 drop frame reads 30.000df.
        std::snprintf(rate, sizeof rate, "%.3f%s", double(c.rate), c.dropFrame ? "df" : "");
        EXPECT_EQ(kttest::Messages(status),
                  std::vector<std::string>{std::string("The timecode rate ") + rate +
                                           " of \"master\" cannot be kept in an AMC file: its reader would "
                                           "use " +
                                           c.used + " instead. The rates it keeps are " + kKept + "."});
    }
}

TEST(KaAMCTimecodeRates, TheKeptRatesAsAMessageNamesThem) {
    EXPECT_STREQ(KaAMCKeptTimecodeRates().c_str(), kKept);
}

}  // namespace
