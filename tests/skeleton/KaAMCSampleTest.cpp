/*
 * Checks how one sample of motion data is read from text, held in memory and written back. Most
 * tests walk a table of cases: each row supplies input and expected results, and the loop builds a
 * fresh object, runs one call and compares both the result and the status messages. Messages go
 * either to a status object passed in or to KtGlobalStatus, which is shared by all tests, so loops
 * that use it clear it before the call and the tests clear it again at the end. The remaining
 * tests cover binding node names to groups, copying a sample and recognising integer text.
 */
#include "skeleton/KaAMCSample.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

// Builds just enough header for a group to choose its line syntax. In the tables below, format 0
// gives values by position and format 1 gives name=value pairs, but the pairs also need version
// 2.1 or later: at 1.1 with format 1, "rx=1" comes back as one bare word.
KaAMCHeader Header(float version, uint32_t format) {
    KaAMCHeader h;
    h.version = version;
    h.dataFormat = format;
    return h;
}

// The values of one line as the reader gives them, each shown as
// type:text or type:number, "?" for unknown.
std::string Show(const KaAMCDOFGroup& g) {
    std::ostringstream out;
    for (int i = 0; i < g.values.count(); ++i) {
        const KaAMCChannelValue& v = g.values[i];
        if (i) out << " ";
        if (!v.channel.isNull()) out << v.channel << "=";
        // Unknown is tested before the type, because an unknown value still has a type field and
        // would otherwise be shown as a number or a text.
        if (v.unknown)
            out << "?";
        else if (v.type == KaAMCChannelValue::Double)
            out << "d:" << v.value;
        else
            out << v.type << ":[" << kttest::Show(v.text) << "]";
    }
    return out.str();
}

// A row with messages expects the line to be refused; its values and left columns are then not
// compared. A row without messages expects both to match exactly.
struct LineCase {
    const char* name;
    float version;
    uint32_t format;
    const char* text;  // the rest of a node line, and what follows it
    const char* values;
    std::vector<std::string> messages;
    const char* left;  // what the stream still holds afterwards
};

TEST(KaAMCDOFGroup, ReadsTheValuesOfOneLine) {
    // In the values column, 4 marks a quoted string and 5 a bare word. A backslash before a quote
    // is dropped inside quotes, so "q\"t" reads as q"t, but it is kept in a bare word, so
    // free\"word stays as written. A backslash at the line end joins the next line, and # starts a
    // comment that runs to the line end. Channel names are compared ignoring case: RX after rx is
    // a duplicate, and the message quotes the later spelling.
    const LineCase cases[] = {
        {"positional numbers", 1.1f, 0, " 1 -2.5 3e2 \r\nnext", "d:1 d:-2.5 d:300", {}, "next"},
        {"words, quotes, unknown",
         2.1f,
         0,
         " \"a b\" \"\" UNKNOWN free\\\"word # note\n",
         "4:[a b] 4:[] ? 5:[free\\\"word]",
         {},
         ""},
        {"continued line", 1.1f, 0, " 1 \\\n 2\nnext", "d:1 d:2", {}, "next"},
        {"last line without a line end", 1.1f, 0, " 7", "d:7", {}, ""},
        {"by channel",
         2.2f,
         1,
         " rx=1 ry=\"q\\\"t\" rz=unknown l=word # c\n",
         "rx=d:1 ry=4:[q\"t] rz=? l=5:[word]",
         {},
         ""},
        {"by channel before 2.1 reads by position", 1.1f, 1, " rx=1\n", "5:[rx=1]", {}, ""},
        {"nan", 1.1f, 0, " 1 nan\n", "", {"Invalid floating point value (nan)."}, ""},
        {"infinity", 1.1f, 0, " inf\n", "", {"Invalid floating point value (inf)."}, ""},
        {"stray quote", 1.1f, 0, " ab\"c\n", "", {"Unexpected '\"' encountered."}, ""},
        {"open quote", 1.1f, 0, " \"abc\n", "", {"Expected ending double quote for string value."}, ""},
        {"channel twice", 2.1f, 1, " rx=1 RX=2\n", "", {"Channel name \"RX\" used more than once."}, ""},
        {"dotted channel twice, far apart",
         2.1f,
         1,
         " a.b=1 c=2 d:e=3 f=4 A.B=5\n",
         "",
         {"Channel name \"A.B\" used more than once."},
         ""},
        {"channels differing in one letter or in length",
         2.1f,
         1,
         " ab=1 ac=2 a=3 abc=4 a_b=5\n",
         "ab=d:1 ac=d:2 a=d:3 abc=d:4 a_b=d:5",
         {},
         ""},
        {"channel without value", 2.1f, 1, " rx=\n", "", {"No value given for \"rx\"."}, ""},
        {"channel name ending in a dot", 2.1f, 1, " a. =1\n", "", {"Invalid channel name \"a.\"."}, ""},
        {"channel nan", 2.1f, 1, " rx=nan\n", "", {"Invalid floating point value."}, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // readValues is given no status here, so its messages land in the global one. Without this
        // clear, those of an earlier row would be counted against the current one.
        KtGlobalStatus.clear();
        KaAMCHeader h = Header(c.version, c.format);
        std::istringstream in(c.text);
        KaAMCDOFGroup g;
        g.readValues(in, h);
        EXPECT_EQ(Messages(), c.messages);
        if (c.messages.empty()) {
            EXPECT_EQ(Show(g), c.values);
            std::string rest;
            // Reading up to a NUL character takes everything left, line ends included. This shows
            // that the reader consumed its own line end, "\r\n" as well as "\n", and nothing of
            // the following line.
            std::getline(in, rest, '\0');
            EXPECT_EQ(rest, c.left);
        }
    }
    KtGlobalStatus.clear();
}

TEST(KaAMCDOFGroup, ALineOfManyChannelsFindsADuplicateAnywhere) {
    // More channels than the name index starts with, so it grows several
    // times while the line is read; the repeated name comes last and names
    // an early channel in another case.
    std::string line;
    // Yields " c0=0 c1=1 ... c299=299": 300 distinct names, each with a value equal to its
    // position, so that a value can be checked against its index later.
    for (int c = 0; c < 300; ++c) line += " c" + std::to_string(c) + "=" + std::to_string(c);
    // The count is 300 plus the one channel appended in the row, hence 301. It is compared only
    // for the row without messages; the zeros in the refused rows are placeholders.
    struct {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        int count;
    } cases[] = {
        {"all distinct", line + " c300=1\n", {}, 301},
        {"an early one again", line + " C7=1\n", {"Channel name \"C7\" used more than once."}, 0},
        {"the last one again", line + " c299=1\n", {"Channel name \"c299\" used more than once."}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaAMCHeader h = Header(2.1f, 1);
        std::istringstream in(c.text);
        KaAMCDOFGroup g;
        g.readValues(in, h);
        EXPECT_EQ(Messages(), c.messages);
        if (c.messages.empty()) {
            ASSERT_EQ(g.values.count(), c.count);
            // An entry from the middle shows that names and values stay paired and in line order
            // after the index has grown.
            EXPECT_EQ(std::string(g.values[123].channel.c_str()), "c123");
            EXPECT_EQ(g.values[123].value, 123.0);
        }
    }
    KtGlobalStatus.clear();
}

// The adjusted flag is compared for every row and must stay false when the word is refused. The
// text is compared only for accepted words.
struct TimecodeCase {
    const char* word;
    float rate;  // 0: unknown
    bool ok;
    const char* text;  // as written back
    bool adjusted;
};

TEST(KaAMCTimecodeValue, ParsesAndAdjustsToTheRate) {
    // A frame number at or above the rate is lowered to the last valid frame and flagged: at rate
    // 30 both 45 and 30 become 29, and at rate 25 frame 27 becomes 24. With an unknown rate 40
    // also becomes 29, as at 30. Hours, minutes and malformed fields are refused instead of
    // lowered. A fraction is written with four decimals, and a lone trailing dot disappears. The
    // last two rows fix the upper limit of the rate: 157 is accepted with frame 156, while 158 is
    // refused even for frame 4.
    const TimecodeCase cases[] = {
        {"10:00:00:12", 30.0f, true, "10:00:00:12", false},
        {"10:00:00:45", 30.0f, true, "10:00:00:29", true},
        {"10:00:00:30", 30.0f, true, "10:00:00:29", true},
        {"10:00:00:27", 25.0f, true, "10:00:00:24", true},
        {"01:02:03;04", 29.97f, true, "01:02:03;04", false},
        {"01:02:03:04.5", 30.0f, true, "01:02:03:04.5000", false},
        {"01:02:03:04.", 30.0f, true, "01:02:03:04", false},
        {"01:02:03:40", 0.0f, true, "01:02:03:29", true},
        {"--:--:--:--", 30.0f, true, "--:--:--:--", false},
        {"--:--:--;--", 30.0f, true, "--:--:--;--", false},
        {"--:--:--:--.5", 30.0f, false, "", false},
        {"25:00:00:00", 30.0f, false, "", false},
        {"10:61:00:00", 30.0f, false, "", false},
        {"10:00:00:-1", 30.0f, false, "", false},
        {"10:00:00", 30.0f, false, "", false},
        {"1a:00:00:00", 30.0f, false, "", false},
        {"10:--:00:00", 30.0f, false, "", false},
        {"01:02:03:04.5x", 30.0f, false, "", false},
        {"01:02:03:04", 3.7e18f, false, "", false},
        {"01:02:03:04", 158.0f, false, "", false},
        {"01:02:03:156", 157.0f, true, "01:02:03:156", false},
    };
    for (const TimecodeCase& c : cases) {
        SCOPED_TRACE(c.word);
        KtStatus status;
        KaAMCTimecodeSpec spec;
        spec.name = "tc";
        // Rate 0 in the table is a marker, not a rate, and is turned into the flag here. The exact
        // comparison works because the literal is stored unchanged.
        spec.rateUnknown = c.rate == 0.0f;
        spec.rate = c.rate;
        std::istringstream in(c.word);
        KaAMCTimecodeValue v;
        bool adjusted = false;
        EXPECT_EQ(v.parse(in, spec, adjusted, &status), c.ok);
        EXPECT_EQ(adjusted, c.adjusted);
        if (c.ok) {
            EXPECT_FALSE(status.isSet());
            KtStr text;
            v.format(text);
            EXPECT_EQ(kttest::Show(text), c.text);
        } else {
            EXPECT_EQ(Messages(status), std::vector<std::string>{"Invalid value \"" + std::string(c.word) +
                                                                 "\" for timecode."});
        }
    }
    KtStatus status;
    // Input of blanks alone holds no word to quote, so the failure has its own message instead of
    // the "Invalid value" one used above.
    std::istringstream empty("  ");
    KaAMCTimecodeValue v;
    bool adjusted = false;
    EXPECT_FALSE(v.parse(empty, KaAMCTimecodeSpec(), adjusted, &status));
    EXPECT_EQ(Messages(status), std::vector<std::string>{"Unable to read timecode."});
}

// The fields are set directly because parse refuses a word such as "--:--:--:--.5". The drop-frame
// flag selects the semicolon before the frame field, and the fraction follows even though the
// digits are dashes.
TEST(KaAMCTimecodeValue, UnknownWithFractionIsWrittenWithTheFraction) {
    KaAMCTimecodeValue v;
    v.unknown = 1;
    v.dropFrame = 1;
    v.fraction = 0.25f;
    KtStr text;
    v.format(text);
    EXPECT_EQ(kttest::Show(text), "--:--:--;--.2500");
}

// A null text leaves the member as constructed. The unknown flag is not set here, so a caller that
// needs it sets it on the result.
KaAMCChannelValue Value(uint32_t type, double value, const char* text = nullptr) {
    KaAMCChannelValue v;
    v.type = type;
    v.value = value;
    if (text) v.text = text;
    return v;
}

// A null message means that form of write must succeed and produce the text; otherwise it must
// fail and produce nothing. The two columns are separate because the forms differ for an infinite
// float: the one with a status writes "inf", the global one refuses it.
struct ValueCase {
    const char* name;
    KaAMCChannelValue value;
    const char* text;
    const char* statusMessage;  // of the form with a status
    const char* globalMessage;  // of the global-status form
};

TEST(KaAMCChannelValue, WritesEachType) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The nan would be refused as a plain double, so writing "unknown" proves that the flag is
    // looked at before the value.
    KaAMCChannelValue unknown = Value(KaAMCChannelValue::Double, nan);
    unknown.unknown = 1;
    // Floats are written with up to nine significant digits, so 0.1 shows its single precision
    // neighbour 0.100000001, while doubles use up to sixteen and keep 0.1. An int is rounded, 2.6
    // to 3, and held at the int limit for 1e30. A type outside the known ones writes nothing yet
    // still counts as success.
    const ValueCase cases[] = {
        {"float", Value(KaAMCChannelValue::Float, 0.1), "0.100000001", nullptr, nullptr},
        {"double", Value(KaAMCChannelValue::Double, 0.1), "0.1", nullptr, nullptr},
        {"double, 16 digits", Value(KaAMCChannelValue::Double, 1.0 / 3.0), "0.3333333333333333", nullptr,
         nullptr},
        {"int rounds", Value(KaAMCChannelValue::Int, 2.6), "3", nullptr, nullptr},
        {"int of a huge value", Value(KaAMCChannelValue::Int, 1e30), "2147483647", nullptr, nullptr},
        {"boolean", Value(KaAMCChannelValue::Boolean, 2.0), "true", nullptr, nullptr},
        {"boolean false", Value(KaAMCChannelValue::Boolean, 0.0), "false", nullptr, nullptr},
        {"string", Value(KaAMCChannelValue::String, 0.0, "a\"b"), "\"a\"b\"", nullptr, nullptr},
        {"user-defined", Value(KaAMCChannelValue::UserDefined, 0.0, "w"), "w", nullptr, nullptr},
        {"unknown", unknown, "unknown", nullptr, nullptr},
        {"other type", Value(9, 1.0), "", nullptr, nullptr},
        {"float nan", Value(KaAMCChannelValue::Float, nan), "",
         "Single precision floating point value is not a number (nan).",
         "Single precision floating point value is not a number (nan)."},
        {"float inf", Value(KaAMCChannelValue::Float, inf), "inf", nullptr,
         "Invalid single precision floating point value (inf)."},
        {"double nan", Value(KaAMCChannelValue::Double, nan), "",
         "Double precision floating point value is not a number (nan).",
         "Double precision floating point value is not a number (nan)."},
        {"double inf", Value(KaAMCChannelValue::Double, -inf), "",
         "Invalid double precision floating point value (inf).",
         "Invalid double precision floating point value (inf)."},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtStatus status;
        std::ostringstream a;
        EXPECT_EQ(c.value.write(a, &status), c.statusMessage == nullptr);
        EXPECT_EQ(a.str(), c.statusMessage ? "" : c.text);
        EXPECT_EQ(Messages(status),
                  c.statusMessage ? std::vector<std::string>{c.statusMessage} : std::vector<std::string>{});
        // The second half repeats the write through the global form, which needs an empty global
        // status of its own; the first half reported into the local one.
        KtGlobalStatus.clear();
        std::ostringstream b;
        EXPECT_EQ(c.value.write(b), c.globalMessage == nullptr);
        EXPECT_EQ(b.str(), c.globalMessage ? "" : c.text);
        EXPECT_EQ(Messages(),
                  c.globalMessage ? std::vector<std::string>{c.globalMessage} : std::vector<std::string>{});
        KtGlobalStatus.clear();
    }
}

// Lines of many floats (more than one gathering of them) among values of
// other types, and a refused value in the middle of a line.
TEST(KaAMCDOFGroup, WritesLongLinesOfFloatsAmongOtherValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string forty;
    // Each value is followed by a space, the last one included, so the expected line can be built
    // by plain repetition. -123.4567 stored in single precision prints as -123.456703.
    for (int i = 0; i < 40; ++i) forty += "-123.456703 ";
    struct WriteCase {
        const char* name;
        int floatsBefore;
        KaAMCChannelValue middle;
        int floatsAfter;
        std::string text;
        std::vector<std::string> messages;
    };
    // The middle value counts as well: "floats only" has 40 + 1 + 39 = 80 floats, which is twice
    // forty. In the refused row the 40 floats before the nan must still reach the stream and none
    // of those after it. Its messages stand newest first: the cause is reported first, then the
    // line naming the bone.
    const WriteCase cases[] = {
        {"floats only", 40, Value(KaAMCChannelValue::Float, -123.4567), 39, "bone " + forty + forty, {}},
        {"an int between", 40, Value(KaAMCChannelValue::Int, 2.6), 40, "bone " + forty + "3 " + forty, {}},
        {"a string between",
         1,
         Value(KaAMCChannelValue::String, 0.0, "s"),
         1,
         "bone -123.456703 \"s\" -123.456703 ",
         {}},
        {"a refused double",
         40,
         Value(KaAMCChannelValue::Double, nan),
         40,
         "bone " + forty,
         {"Unable to write value for \"bone\".",
          "Double precision floating point value is not a number (nan)."}},
    };
    const KtStr name("bone");
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaAMCDOFGroup g;
        // The group holds a pointer to the name, not a copy, so the name is declared outside the
        // loop and outlives every group.
        g.nodeName = &name;
        for (int i = 0; i < c.floatsBefore; ++i) g.values.append(Value(KaAMCChannelValue::Float, -123.4567));
        g.values.append(c.middle);
        for (int i = 0; i < c.floatsAfter; ++i) g.values.append(Value(KaAMCChannelValue::Float, -123.4567));
        KtStatus status;
        std::ostringstream out;
        g.write(out, Header(2.1f, 0), &status);
        EXPECT_EQ(out.str(), c.text);
        EXPECT_EQ(Messages(status), c.messages);
        KtGlobalStatus.clear();
    }
}

TEST(KaAMCSample, BindsNoMoreNamesThanItHasGroups) {
    KaAMCNodeNames table;
    table.names = {KtStr("root"), KtStr("femur")};
    // The names were assigned directly, so the index is rebuilt before the table is used for
    // lookups.
    table.rebuildIndex();
    KaAMCSample s;
    s.setGroupCount(1);
    s.bindNames(&table);
    // The group must point at the table's own entry, so the table has to stay alive and its names
    // in place while the sample is bound to it. The second name has no group: "femur" is in the
    // table at position 1, but the sample has one group, and the lookup gives null instead of
    // reaching past the end.
    EXPECT_EQ(s.groups[0].nodeName, &table.names[0]);
    EXPECT_EQ(s.nodes, &table);
    EXPECT_EQ(s.findGroup("ROOT"), &s.groups[0]);
    EXPECT_EQ(s.findGroup("femur"), nullptr);
}

TEST(KaAMCSample, CopiesAreIndependent) {
    KaAMCSample a;
    a.number = 4;
    a.setGroupCount(1);
    a.groups[0].values.append(Value(KaAMCChannelValue::Double, 1.5));
    KtStr tags("take \"one\"");
    KaTagValueList::parsePlainForm(tags, a.meta, nullptr);
    KaAMCTimecodeValue tc;
    tc.fraction = 0.5f;
    a.timecodes.append(tc);
    // The copy is taken before the source is changed and its meta destroyed. Any storage shared
    // between the two would show up as 9.0 in the copy or as lost tags.
    KaAMCSample b(a);
    a.groups[0].values[0].value = 9.0;
    a.destroyMeta();
    EXPECT_EQ(b.number, 4);
    EXPECT_EQ(b.groups[0].values[0].value, 1.5);
    ASSERT_NE(b.meta, nullptr);
    EXPECT_EQ(kttest::Show(b.meta->value("take")), "one");
    EXPECT_TRUE(b.hasFractionalTimecode());
    // Assigns the sample to itself through a reference. An assignment that emptied its target
    // before copying would lose the group here.
    KaAMCSample& same = b;
    b = same;
    EXPECT_EQ(b.groups.count(), 1);
}

TEST(KaIsIntegerText, AcceptsOnlyWholeIntegers) {
    // The limits of int are the edge: 2147483648 is one too many and refused, while -2147483648
    // still fits. A leading plus, a lone minus and an empty text are refused too. The value is
    // compared only for accepted texts, so the zeros in refused rows expect nothing.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"12", true, 12},  {"-3", true, -3}, {"-", false, 0},          {"", false, 0},
        {"1.5", false, 0}, {"+1", false, 0}, {"2147483648", false, 0}, {"-2147483648", true, INT_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 0;
        EXPECT_EQ(KaIsIntegerText(KtStr(c.text), &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

}  // namespace
