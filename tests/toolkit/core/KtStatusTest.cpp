/*
 * Fixes how a status collects messages and how they are printed. New messages go on top, the
 * newest decides whether the status is an error or a warning, and a report prints the chain newest
 * first and then clears it. Most tests fill a status through small functions in a table and
 * compare exact bytes or the prefixed texts from chainOf. The global status is shared by the whole
 * process, so a test that reads it clears it first.
 */
#include "toolkit/core/KtStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A null message and a null text both become "<null>", because a std::string must not be built
// from a null pointer.
std::string textOf(const KtMessage* m) { return m && !m->text().isNull() ? m->text().c_str() : "<null>"; }

// The texts of a chain, newest first, each prefixed with E or W.
std::vector<std::string> chainOf(const KtMessage* m) {
    std::vector<std::string> out;
    for (; m; m = m->older()) out.push_back(std::string(m->isWarning() ? "W:" : "E:") + textOf(m));
    return out;
}

// The result is what KtReportStatus has to return: 1 if the newest message is an error, 0 if it is
// a warning or there is none. Older messages don't count.
struct ReportCase {
    const char* name;
    std::function<void(KtStatus&)> fill;
    const char* expected;
    int result;
};

TEST(KtStatusReport, WritesExactBytesAndClears) {
    // Following lines are indented by the width of the heading, which is 7 blanks for "ERROR: "
    // and 9 for "WARNING: ". The newest message sets this for the whole chain.
    const ReportCase cases[] = {
        {"empty status prints nothing", [](KtStatus&) {}, "", 0},
        {"one error", [](KtStatus& s) { s.addError("Unable to open file."); },
         "\n\nERROR: Unable to open file.\n\n", 1},
        {"error under a context message",
         [](KtStatus& s) {
             s.addError("Unable to open file.");
             s.addError("Unable to read header information.");
         },
         "\n\nERROR: Unable to read header information.\n"
         "       Unable to open file.\n\n",
         1},
        {"one warning", [](KtStatus& s) { s.addWarning("Frame %d is missing.", 7); },
         "\n\nWARNING: Frame 7 is missing.\n\n", 0},
        {"warning on top of an error is a warning status",
         [](KtStatus& s) {
             s.addError("Bad value.");
             s.addWarning("Using default.");
         },
         "\n\nWARNING: Using default.\n"
         "         Bad value.\n\n",
         0},
        {"error on top of warnings is an error status",
         [](KtStatus& s) {
             s.addWarning("First.");
             s.addWarning("Second.");
             s.addError("Failed.");
         },
         "\n\nERROR: Failed.\n"
         "       Second.\n"
         "       First.\n\n",
         1},
        {"embedded line feed indents the next line", [](KtStatus& s) { s.addError("line one\nline two"); },
         "\n\nERROR: line one\n       line two\n\n", 1},
        {"words wrap at 70 columns",
         [](KtStatus& s) {
             // Seven words of 9 characters with 6 blanks take 69 columns, and an eighth would
             // reach 79, so the break comes after wordno_07. The heading is not counted: with its
             // 7 characters the printed line is 76 long.
             s.addError(
                 "wordno_01 wordno_02 wordno_03 wordno_04 wordno_05 wordno_06 "
                 "wordno_07 wordno_08 wordno_09 wordno_10");
         },
         "\n\nERROR: wordno_01 wordno_02 wordno_03 wordno_04 wordno_05 wordno_06 wordno_07\n"
         "       wordno_08 wordno_09 wordno_10\n\n",
         1},
        {"tabs count to the next multiple of 8 when wrapping",
         [](KtStatus& s) {
             // With tab stops at multiples of 8, "line" starts at column 64 and ends at 68. The
             // next tab leads to 72, past the width of 70, so "wraps" goes to a new line although
             // the text has fewer than 70 characters up to there.
             s.addError("Column\tvalues\tare\tlisted\there\tso\tthat\tthe\tline\twraps\tearly");
         },
         "\n\nERROR: Column\tvalues\tare\tlisted\there\tso\tthat\tthe\tline\n"
         "       wraps\tearly\n\n",
         1},
        {"a long word without blanks stays on one line",
         [](KtStatus& s) { s.addError("%s", std::string(90, 'x').c_str()); },
         "\n\nERROR: "
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n\n",
         1},
        {"older messages wrap with the newest message's indentation",
         [](KtStatus& s) {
             // The first line ends at column 69 after "nu", and " xi" would take it to 72. The 9
             // blanks of indentation are not part of the 70 columns.
             s.addError("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron");
             s.addWarning("Short.");
         },
         "\n\nWARNING: Short.\n"
         "         alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu\n"
         "         xi omicron\n\n",
         0},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtStatus status;
        c.fill(status);
        std::ostringstream out;
        EXPECT_EQ(KtReportStatus(&status, out), c.result);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_FALSE(status.isSet());
    }
}

TEST(KtStatusReport, FormatAndPrintWithoutClearing) {
    KtStatus status;
    // Two causes of a line break meet here: wordno_08 moves down because of the width, and "next"
    // because of the line feed in the text. Both lines get the same indentation.
    status.addError(
        "wordno_01 wordno_02 wordno_03 wordno_04 wordno_05 wordno_06 wordno_07 wordno_08\n"
        "next");
    const char* wrapped =
        "\n\nERROR: wordno_01 wordno_02 wordno_03 wordno_04 wordno_05 wordno_06 wordno_07\n"
        "       wordno_08\n"
        "       next\n\n";
    EXPECT_STREQ(KtFormatStatus(status.newest()).c_str(), wrapped);

    std::ostringstream unwrapped;
    // With 1 as the last argument the width is ignored, so the eight words stay together at 79
    // columns. The line feed in the text still breaks and indents.
    KtPrintStatus(unwrapped, status.newest(), 1);
    EXPECT_EQ(unwrapped.str(),
              "\n\nERROR: wordno_01 wordno_02 wordno_03 wordno_04 wordno_05 wordno_06 wordno_07 wordno_08\n"
              "       next\n\n");
    // Formatting and printing are given the message chain and not the status, so the status still
    // holds its error afterwards.
    EXPECT_TRUE(status.isError());
    ASSERT_NE(status.newest(), nullptr);

    std::ostringstream none;
    KtPrintStatus(none, nullptr, 0);
    EXPECT_EQ(none.str(), "");
}

TEST(KtStatusReport, GlobalFormsAndReportIfError) {
    // Messages left by an earlier test would otherwise show up in the captured output and in the
    // return values.
    KtGlobalStatus.clear();
    EXPECT_FALSE(KtIsError());
    testing::internal::CaptureStderr();
    EXPECT_EQ(KtReportStatus(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    KtAddError("Unable to open file.");
    testing::internal::CaptureStderr();
    // The context message is added on top of the error before the report. It therefore takes the
    // heading line, and the original error is indented below it.
    EXPECT_EQ(KtReportIfError("Unable to read %s.", "motion"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\n\nERROR: Unable to read motion.\n       Unable to open file.\n\n");
    EXPECT_FALSE(KtGlobalStatus.isSet());

    // Only an error gets the context message; a warning is reported as it is.
    KtAddWarning("Odd.");
    testing::internal::CaptureStderr();
    EXPECT_EQ(KtReportIfError("Unable to read %s.", "motion"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nWARNING: Odd.\n\n");
    EXPECT_FALSE(KtGlobalStatus.isSet());

    KtStatus local;
    local.addWarning("Local.");
    testing::internal::CaptureStderr();
    EXPECT_EQ(KtReportStatus(&local), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nWARNING: Local.\n\n");
    EXPECT_FALSE(local.isSet());
}

TEST(KtStatusAdd, AllFormsReachTheirStatus) {
    KtGlobalStatus.clear();
    KtStatus local;
    KtAddError("global %d", 1);
    KtAddWarning("global %s", "two");
    // A text passed as a KtStr is not used as a format, so its percent sign stays as written. The
    // same holds for "local %d" below.
    KtAddError(KtStr("global 100%"));
    KtAddWarning(KtStr("global 4"));
    KtAddError(&local, "local %c", 'a');
    KtAddWarning(&local, "local %s", "b");
    KtAddError(&local, KtStr("local %d"));
    KtAddWarning(&local, KtStr("local d"));
    // A null status pointer selects the global status, so this message lands on top of the four
    // already there and leaves local alone.
    KtAddError(nullptr, "null status means global");

    EXPECT_EQ(chainOf(KtGlobalStatus.newest()),
              (std::vector<std::string>{"E:null status means global", "W:global 4", "E:global 100%",
                                        "W:global two", "E:global 1"}));
    EXPECT_EQ(chainOf(local.newest()),
              (std::vector<std::string>{"W:local d", "E:local %d", "W:local b", "E:local a"}));
    EXPECT_TRUE(KtIsError());
    EXPECT_TRUE(local.isWarning());
    EXPECT_FALSE(local.isError());
    KtGlobalStatus.clear();
}

TEST(KtStatusAdd, FormattedTextIsCutTo1023Characters) {
    KtStatus status;
    const std::string longText(2000, 'q');
    status.addError("%s", longText.c_str());
    // Formatted text keeps its first 1023 characters, so the last 977 of these 2000 are lost.
    // Longer text has to be passed as a KtStr.
    EXPECT_EQ(status.newest()->text().length(), 1023);
    EXPECT_EQ(std::string(status.newest()->text().c_str()), longText.substr(0, 1023));

    // A plain text is taken as it stands.
    status.addError(KtStr(longText.c_str()));
    EXPECT_EQ(status.newest()->text().length(), 2000);
}

TEST(KtStatusAdd, AppendAndPrependToNewest) {
    KtStatus status;
    status.addError("older");
    status.addError("middle");
    // Both calls change the text of the newest message and join the parts with a line feed. The
    // chain keeps its two messages.
    status.appendToNewest("after %d", 1);
    status.prependToNewest("before %d", 0);
    EXPECT_EQ(chainOf(status.newest()), (std::vector<std::string>{"E:before 0\nmiddle\nafter 1", "E:older"}));
}

TEST(KtStatusAdd, ErrorAbortsWhenAskedWarningNever) {
    KtStatus status;
    // The flag holds for the whole process, so it is lowered again right after the two warnings.
    KtAbortOnError = true;
    status.addWarning("only a warning");
    KtAddWarning("only a warning");
    KtAbortOnError = false;
    EXPECT_TRUE(status.isWarning());
    // The statement runs in a child process, so the flag raised there has no effect on the tests
    // that follow.
    EXPECT_DEATH(
        {
            KtAbortOnError = true;
            KtAddError("fatal");
        },
        "");
}

TEST(KtMessage, BasicsAndTextEditing) {
    KtMessage empty;
    // A message made without arguments counts as an error, and its text is null rather than empty.
    EXPECT_TRUE(empty.isError());
    EXPECT_TRUE(empty.text().isNull());
    EXPECT_FALSE(empty.hasOlder());

    // The older message is made with new and handed over here; the test does not delete it itself.
    KtMessage m(true, KtStr("newest"), new KtMessage(false, KtStr("oldest"), nullptr));
    EXPECT_TRUE(m.isWarning());
    EXPECT_TRUE(m.hasOlder());
    m.setError();
    EXPECT_TRUE(m.isError());
    m.setWarning();
    m.appendText(KtStr("tail"));
    m.prependText(KtStr("head"));
    EXPECT_EQ(chainOf(&m), (std::vector<std::string>{"W:head\nnewest\ntail", "E:oldest"}));
    m.deleteOlder();
    EXPECT_FALSE(m.hasOlder());
    EXPECT_EQ(m.older(), nullptr);
}

TEST(KtMessage, CopiesAreDeepAndSelfAssignmentKeepsTheChain) {
    KtMessage m(false, KtStr("c"),
                new KtMessage(true, KtStr("b"), new KtMessage(false, KtStr("a"), nullptr)));
    const std::vector<std::string> whole{"E:c", "W:b", "E:a"};

    KtMessage copy(m);
    EXPECT_EQ(chainOf(&copy), whole);
    EXPECT_NE(copy.older(), m.older());
    // This changes an older message of the copy, not its top one, so it shows that the whole chain
    // was copied and not just the first link.
    copy.older()->appendText(KtStr("changed"));
    EXPECT_EQ(chainOf(&m), whole);

    // Assigning through a reference makes this a self-assignment. Dropping the old chain before
    // copying would lose the text.
    KtMessage& alias = m;
    m = alias;
    EXPECT_EQ(chainOf(&m), whole);

    // Assigning from a message of its own older chain must not read freed
    // memory: the copy is taken before the old chain goes.
    m = *m.older();
    EXPECT_EQ(chainOf(&m), (std::vector<std::string>{"W:b", "E:a"}));

    // The target starts with two messages of its own, and both must be gone after it takes over
    // the three of the copy.
    KtMessage target(false, KtStr("x"), new KtMessage(false, KtStr("y"), nullptr));
    target = copy;
    EXPECT_EQ(chainOf(&target), (std::vector<std::string>{"E:c", "W:b\nchanged", "E:a"}));
}

TEST(KtStatusCopy, CopiesAreDeepAndSelfAssignmentKeepsTheChain) {
    KtStatus s;
    s.addError("first");
    s.addWarning("second");
    const std::vector<std::string> whole{"W:second", "E:first"};

    KtStatus copy(s);
    EXPECT_EQ(chainOf(copy.newest()), whole);
    EXPECT_NE(copy.newest(), s.newest());

    KtStatus& alias = s;
    s = alias;
    EXPECT_EQ(chainOf(s.newest()), whole);

    KtStatus other;
    other.addError("replaced");
    other = s;
    // Clearing the source after both copies were made shows that neither of them still depends on
    // its messages.
    s.clear();
    EXPECT_EQ(chainOf(other.newest()), whole);
    EXPECT_EQ(chainOf(copy.newest()), whole);

    other.reset();
    EXPECT_FALSE(other.isSet());
    // A status without messages is neither error nor warning, so one answer must not be taken as
    // the opposite of the other.
    EXPECT_FALSE(other.isError());
    EXPECT_FALSE(other.isWarning());
}

TEST(KtStatusCopy, LongChainsCopyAndDestroyWithoutDeepRecursion) {
    KtStatus status;
    // One nested call per message, in copying or in destroying, could exhaust the stack at this
    // length. Both chains are destroyed when the test returns.
    for (int i = 0; i < 300000; ++i) status.addWarning(KtStr("w"));
    KtStatus copy(status);
    int n = 0;
    for (const KtMessage* m = copy.newest(); m; m = m->older()) ++n;
    EXPECT_EQ(n, 300000);
}

struct WrapCase {
    const char* name;
    const char* text;
    int width;
    const char* expected;
};

TEST(KtWordWrap, BreaksAtBlanks) {
    // The table keeps pointers from c_str, so these strings have to live as long as the table
    // does.
    const std::string longWord(80, 'x');
    const std::string longWordThenTail = longWord + " tail";
    const std::string longWordWrapped = longWord + "\ntail";
    // Two rows depend on exact columns. In "abc   def" the word and two blanks fill the width of
    // 5, so only the third blank is dropped. In "ab\tcd\tef" the "cd" ends at column 10, which
    // still fits, and the next tab would lead to 16.
    const WrapCase cases[] = {
        {"empty text", "", 70, ""},
        {"short text unchanged", "a b", 70, "a b"},
        {"break before the word that passes the width", "abc def ghi", 5, "abc\ndef\nghi"},
        {"only the blanks from the break on are dropped", "abc   def", 5, "abc  \ndef"},
        {"a word longer than the width breaks at the blank after it", longWordThenTail.c_str(), 70,
         longWordWrapped.c_str()},
        {"tab advances to the next multiple of the tab size", "ab\tcd\tef", 10, "ab\tcd\nef"},
        {"line feed ends a line", "one\ntwo", 70, "one\ntwo"},
        {"line feed after a blank is consumed with it", "word \nnext", 70, "word \nnext"},
        {"line feed at the start of a line stays in its text", "\nabc", 70, "\nabc"},
        {"blank lines survive", "a\n\nb", 70, "a\n\nb"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(KtWordWrap(KtStr(c.text), c.width, 8).c_str(), c.expected);
    }
}

bool g_cancelAnswer = false;
// Set to null before a row runs, so a hook that was not called shows up as a mismatch with the
// expected context.
void* g_cancelSeen = nullptr;

bool testCancelHook(void* context) {
    g_cancelSeen = context;
    return g_cancelAnswer;
}

TEST(KtCheckCanceled, AddsCanceledOnlyWhenTheHookSaysSo) {
    int context = 0;
    struct CancelCase {
        const char* name;
        KtCancelHookFn hook;
        bool answer;
        bool canceled;
    };
    // The first row sets the answer to true but installs no hook, so an answer left in the global
    // must have no effect.
    const CancelCase cases[] = {
        {"no hook", nullptr, true, false},
        {"hook answers no", testCancelHook, false, false},
        {"hook answers yes", testCancelHook, true, true},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        g_cancelSeen = nullptr;
        g_cancelAnswer = c.answer;
        KtCancelHook = c.hook;
        KtCancelContext = &context;
        EXPECT_EQ(KtCheckCanceled(), c.canceled);
        if (c.hook) {
            EXPECT_EQ(g_cancelSeen, &context);
        }
        if (c.canceled) {
            EXPECT_EQ(chainOf(KtGlobalStatus.newest()), (std::vector<std::string>{"E:Canceled."}));
        } else {
            EXPECT_FALSE(KtGlobalStatus.isSet());
        }
    }
    // The context points to a local variable of this test, so it has to be taken out again before
    // the test returns.
    KtCancelHook = nullptr;
    KtCancelContext = nullptr;
    KtGlobalStatus.clear();
}

}  // namespace
