/*
 * Checks that a mark put on a status can tell whether an error, or a message of either kind, was
 * added after it. Most of this runs from a table: a row fills a fresh status with one function,
 * sets the mark, runs a second function and compares both answers. The other tests cover a mark
 * made without an argument, which follows the global status, and a mark that is assigned again to
 * move its starting point.
 */
#include "toolkit/core/KtStatusMark.h"

#include <gtest/gtest.h>

#include <functional>

#include "toolkit/core/KtStatus.h"

namespace {

struct MarkCase {
    const char* name;
    std::function<void(KtStatus&)> before;
    std::function<void(KtStatus&)> after;
    bool errorSince;
    bool messageSince;
};

void Nothing(KtStatus&) {}
// Puts an error below the mark, so a row that uses it fails if the mark just asks whether the
// status is in error.
void OldError(KtStatus& s) { s.addError("Old failure."); }

TEST(KtStatusMark, TellsWhatCameAfterTheMark) {
    const MarkCase cases[] = {
        {"nothing since the mark", OldError, Nothing, false, false},
        {"an error since", Nothing, [](KtStatus& s) { s.addError("Failed."); }, true, true},
        {"a warning since, on an older error", OldError, [](KtStatus& s) { s.addWarning("Careful."); }, false,
         true},
        {"a warning on top of an error since does not hide it", Nothing,
         [](KtStatus& s) {
             // Two warnings end up above the error, so looking at the newest message alone would
             // miss it.
             s.addError("Failed.");
             s.addWarning("Careful.");
             s.addWarning("Careful again.");
         },
         true, true},
        {"an error under its context error", OldError,
         [](KtStatus& s) {
             s.addError("Failed.");
             s.addError("Unable to read.");
         },
         true, true},
        {"text joined to an older message is no new message", OldError,
         [](KtStatus& s) { s.appendToNewest("more"); }, false, false},
        {"cleared since", OldError, [](KtStatus& s) { s.clear(); }, false, false},
        // The new message may take the freed one's place in memory.
        {"cleared, then a warning", OldError,
         [](KtStatus& s) {
             s.clear();
             s.addWarning("Careful.");
         },
         false, true},
        {"cleared, then an error", OldError,
         [](KtStatus& s) {
             s.clear();
             s.addError("Failed.");
         },
         true, true},
        {"a copy from before the mark put back", OldError,
         [](KtStatus& s) {
             KtStatus saved(s);
             s.addError("Failed.");
             // The saved copy holds just the old error, so putting it back also takes away what
             // was added since the mark.
             s = saved;
         },
         false, false},
        {"a copy made since holds what came since", Nothing,
         [](KtStatus& s) {
             KtStatus other;
             other.addError("Failed elsewhere.");
             s = other;
         },
         true, true},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtStatus status;
        c.before(status);
        const KtStatusMark mark(&status);
        c.after(status);
        EXPECT_EQ(mark.errorSince(), c.errorSince);
        EXPECT_EQ(mark.messageSince(), c.messageSince);
    }
}

TEST(KtStatusMark, NullMarksTheGlobalStatus) {
    KtGlobalStatus.clear();
    const KtStatusMark global;
    KtStatus other;
    const KtStatusMark local(&other);
    KtAddError("Failed.");
    EXPECT_TRUE(global.errorSince());
    EXPECT_FALSE(local.messageSince());
    KtGlobalStatus.clear();
}

TEST(KtStatusMark, AMarkMovedOnSeesOnlyWhatFollows) {
    KtStatus status;
    KtStatusMark mark(&status);
    status.addError("Failed.");
    // The new mark is made with the error already in place, so only the warning that follows
    // counts.
    mark = KtStatusMark(&status);
    status.addWarning("Careful.");
    EXPECT_FALSE(mark.errorSince());
    EXPECT_TRUE(mark.messageSince());
}

}  // namespace
