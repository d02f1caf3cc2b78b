/*
 * Feeds small tagged texts to the entry reader and compares tags, values, return codes, messages
 * and the stream's position with written-out expectations. A read returns 1 for an entry, 0 for a
 * syntax error, and 1 with the tag left untouched at the end of input, so the loops here need a
 * fresh tag for each read. Messages land in the shared KtGlobalStatus, which the entry tests clear
 * before their first read. The table tests run through checkCase; later ones vary the stream
 * buffer, then read block values again through KtTaggedValueStream and compare the outcome.
 */
#include "toolkit/text/KtTaggedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"

namespace {

// One expected or received entry. simple is true for a one-line "tag: value" and false for a block
// in braces.
struct Entry {
    std::string tag;
    std::string value;
    bool simple;
};

bool operator==(const Entry& a, const Entry& b) {
    return a.tag == b.tag && a.value == b.value && a.simple == b.simple;
}

// Used by the test library when a comparison fails. PrintToString quotes the strings and escapes
// line feeds and carriage returns, so differences in blanks and line ends can be seen.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << testing::PrintToString(e.tag) << ", " << testing::PrintToString(e.value) << ", "
               << e.simple << "}";
}

// The entries are those delivered before the end or the error, so a case with an error can still
// expect some.
struct ReadCase {
    const char* name;
    std::string input;
    std::vector<Entry> entries;
    const char* error;  // null: the input ends cleanly after the entries
};

// Reads entries until an error or the end of input, as callers do.
void checkCase(const ReadCase& c) {
    SCOPED_TRACE(c.name);
    // Clearing at the end is not enough: a failed ASSERT returns from this function early and
    // would leave its status to the next case.
    KtGlobalStatus.clear();
    KtISStream in(c.input.c_str());
    std::vector<Entry> got;
    int result = 1;
    for (;;) {
        // Both strings are new in each round. At the end of input the reader leaves the tag alone,
        // so a reused one would still hold the last entry's name, and isNull() would never end the
        // loop.
        KtStr tag, value;
        bool simple = true;
        result = KtReadTaggedEntry(in, tag, value, &simple);
        if (result == 0 || tag.isNull()) break;
        got.push_back({tag.c_str(), value.c_str(), simple});
        // Stops a reader that keeps returning entries without moving on. With two expected
        // entries, a third makes the size 3, which is not below 3.
        ASSERT_LT(got.size(), c.entries.size() + 1) << "more entries than expected";
    }
    EXPECT_EQ(got, c.entries);
    if (c.error) {
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(KtGlobalStatus.isError());
        // The text is compared whole, so a change of wording or punctuation in the reader's
        // messages has to be made in the tables too.
        EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(), c.error);
        EXPECT_FALSE(KtGlobalStatus.newest()->hasOlder()) << "one message per failure";
    } else {
        // A clean end is told from an error by the result alone, since both leave the tag null
        // here. The status must be unset as well, not just free of errors.
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
    KtGlobalStatus.clear();
}

// Blanks are cut at the ends of tag and value but kept inside them: "  long tag  :  v w  " gives
// "long tag" and "v w". The first separator decides the kind of entry, so "color: {red}" is simple
// although it holds braces.
TEST(KtReadTaggedEntry, SimpleEntries) {
    const ReadCase cases[] = {
        {"comment line then a trimmed value",
         "  # comment\nlength : 3.5  \n",
         {{"length", "3.5", true}},
         nullptr},
        {"tag trimmed on both sides", "  long tag  :  v w  \n", {{"long tag", "v w", true}}, nullptr},
        {"only the first colon splits", "time: 10:20:30\n", {{"time", "10:20:30", true}}, nullptr},
        {"a colon before a brace makes a one-line entry",
         "color: {red}\n",
         {{"color", "{red}", true}},
         nullptr},
        {"empty value", "empty:\n", {{"empty", "", true}}, nullptr},
        {"blank lines and comments between entries",
         "\n   \n\t\n# note\na: 1\n\n  #x\nb: 2\n",
         {{"a", "1", true}, {"b", "2", true}},
         nullptr},
        {"carriage returns of the line end are dropped",
         "k: v\r\nl: w\r\n",
         {{"k", "v", true}, {"l", "w", true}},
         nullptr},
        {"last entry without a final line feed", "a: 1\nb: 2", {{"a", "1", true}, {"b", "2", true}}, nullptr},
        {"empty input", "", {}, nullptr},
        {"only comments", "# one\n# two", {}, nullptr},
    };
    for (const ReadCase& c : cases) checkCase(c);
}

// In a one-line entry the backslash is dropped and the line feed stays in the value. What follows
// is taken as it stands, so blanks, '#' and ':' at the start of a joined line have no meaning
// there. At the end of input the backslash goes and no line feed is added.
TEST(KtReadTaggedEntry, ContinuedLines) {
    const ReadCase cases[] = {
        {"backslash joins the next line with a line feed",
         "name: a \\\nb\n",
         {{"name", "a \nb", true}},
         nullptr},
        {"the joined line is taken unchanged",
         "name: a\\\n  # b :{\\\nc\nnext: 1\n",
         {{"name", "a\n  # b :{\nc", true}, {"next", "1", true}},
         nullptr},
        {"joining stops at end of input", "name: a\\", {{"name", "a", true}}, nullptr},
    };
    for (const ReadCase& c : cases) checkCase(c);
}

// A body is normalised line by line: leading blanks go, a comment line becomes an empty line,
// trailing blanks stay, and the outer closing brace is left out. Inner braces stay, so the value
// can be read again as input of its own. For the same reason a backslash is kept here, unlike in a
// one-line entry: "a \" and its next line come out unchanged.
TEST(KtReadTaggedEntry, BlockEntries) {
    // 40 times "word " makes 200 characters, so the line spans three pieces of at most 79: 79, 79
    // and 42. Its last blank must survive too.
    const std::string longLine = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "word ";
        return s;
    }();
    const ReadCase cases[] = {
        {"nested block with a comment line",
         "shape {\n  x 1\n  # c\n  y { \n    z 2\n  }\n}\n",
         {{"shape", "x 1\n\ny { \nz 2\n}\n", false}},
         nullptr},
        {"deeper nesting stops at the matching brace",
         "outer {\n inner {\n  deep {\n   v 1\n  }\n }\n w 2\n}\nafter: 1\n",
         {{"outer", "inner {\ndeep {\nv 1\n}\n}\nw 2\n", false}, {"after", "1", true}},
         nullptr},
        {"a comment after the opening brace", "tag { # about it\n x\n}\n", {{"tag", "x\n", false}}, nullptr},
        {"a comment after an inner brace is kept and still opens a level",
         "m {\n a { # inner\n b\n }  # done\n}\n",
         {{"m", "a { # inner\nb\n}\n", false}},
         nullptr},
        {"a brace inside a line is an ordinary character",
         "m {\n a { b\n c}\n}\n",
         {{"m", "a { b\nc}\n", false}},
         nullptr},
        {"trailing blanks inside the body are kept", "m {\n  a b  \n}\n", {{"m", "a b  \n", false}}, nullptr},
        {"a continued body line is collected unchanged",
         "m {\n a \\\n   # not a comment }\n}\n",
         {{"m", "a \\\n   # not a comment }\n", false}},
         nullptr},
        // The continued line ends at its line feed: the next line opens a
        // nested block as any line does.
        {"a continued line is followed by a normal one",
         "m {\n\\\nu\nb {\n}\n}\n",
         {{"m", "\\\nu\nb {\n}\n", false}},
         nullptr},
        {"backslash before CR LF keeps the CR and the next line is normal",
         "m {\r\n a \\\r\n   b\r\n}\r\n",
         {{"m", "a \\\r\nb\n", false}},
         nullptr},
        {"carriage returns of body lines are dropped",
         "m {\r\n a\r\n  }\r\n",
         {{"m", "a\n", false}},
         nullptr},
        {"an empty block", "m {\n}\n", {{"m", "", false}}, nullptr},
        {"a line longer than one piece keeps every character",
         "m {\n" + longLine + "\n}\n",
         {{"m", longLine + "\n", false}},
         nullptr},
        {"last block without a final line feed",
         "a: 1\nb {\n x\n}",
         {{"a", "1", true}, {"b", "x\n", false}},
         nullptr},
        {"closing brace followed by blanks at the end of the file",
         "b {\n x\n}  \t",
         {{"b", "x\n", false}},
         nullptr},
    };
    for (const ReadCase& c : cases) checkCase(c);
}

// Messages name the outermost tag being read, even when the faulty brace closes an inner block:
// the ';' after the brace of "in" is reported for 'shape'. Only the first stray character is
// quoted. Entries before the faulty one are still delivered.
TEST(KtReadTaggedEntry, SyntaxErrors) {
    const ReadCase cases[] = {
        {"characters after the opening brace",
         "shape { extra\n",
         {},
         "Invalid characters trailing '{' for 'shape'."},
        {"characters after a closing brace",
         "shape {\n  } x\n}\n",
         {},
         "Invalid character ('x') trailing '}' for 'shape'."},
        {"characters after an inner closing brace",
         "a: 1\nshape {\n in {\n } ;\n}\n",
         {{"a", "1", true}},
         "Invalid character (';') trailing '}' for 'shape'."},
        {"a word without separator", "justaword\n", {}, "No ':' or '{' following tag 'justaword'."},
        {"the whole trimmed line is quoted",
         "  two words  \n",
         {},
         "No ':' or '{' following tag 'two words'."},
        {"end of file inside a block",
         "shape {\n x 1\n",
         {},
         "Hit end of file without reading '}' for tag shape"},
        {"end of file inside a nested block",
         "shape {\n in {\n }\n",
         {},
         "Hit end of file without reading '}' for tag shape"},
        {"end of file inside a continued body line",
         "shape {\n x \\\n",
         {},
         "Hit end of file without reading '}' for tag shape"},
    };
    for (const ReadCase& c : cases) checkCase(c);
}

// After a failure the rest of the faulty line is gone and the next read starts on the following
// one. For "shape { extra" that means just this line: no search for a closing brace is made, so
// "last" is found as an entry of its own.
TEST(KtReadTaggedEntry, ErrorLeavesTheStreamAfterItsLine) {
    KtGlobalStatus.clear();
    std::istringstream in("justaword\nnext: 1\nshape { extra\nlast {\n x\n}\n");
    KtStr tag, value;
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 0);
    // The status still holds the first failure here. The return value speaks for this read alone.
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 1);
    EXPECT_STREQ(tag.c_str(), "next");
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 0);
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 1);
    EXPECT_STREQ(tag.c_str(), "last");
    EXPECT_STREQ(value.c_str(), "x\n");
    KtGlobalStatus.clear();
}

TEST(KtReadTaggedEntry, ErrorOnALineLongerThanOnePieceLeavesTheStreamAfterIt) {
    // The body is read in pieces of 79 characters; the error is found in the
    // first piece of a 200-character line.
    KtGlobalStatus.clear();
    // If the rest of the long line were left in the stream, the next read would take the remaining
    // 'y' characters for a tag without a separator and fail, instead of finding "next".
    std::istringstream in("shape {\n  } x" + std::string(200, 'y') + "\nnext: 1\n");
    KtStr tag, value;
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 0);
    ASSERT_TRUE(KtGlobalStatus.isError());
    EXPECT_STREQ(KtGlobalStatus.newest()->text().c_str(),
                 "Invalid character ('x') trailing '}' for 'shape'.");
    // Cleared between the reads so that the last check of this test covers the second one only.
    KtGlobalStatus.clear();
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 1);
    EXPECT_STREQ(tag.c_str(), "next");
    EXPECT_STREQ(value.c_str(), "1");
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST(KtReadTaggedEntry, EndOfInputLeavesTagAndValueAlone) {
    KtGlobalStatus.clear();
    std::istringstream in("\n# only a comment\n");
    // Values that are not null make any write visible. They also show why a caller must not reuse
    // a tag in a loop: the result is 1 and the tag is "before", just as if an entry had been read.
    KtStr tag("before"), value("kept");
    bool simple = true;
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value, &simple), 1);
    EXPECT_STREQ(tag.c_str(), "before");
    EXPECT_STREQ(value.c_str(), "kept");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST(KtTaggedLineReader, DeliversEveryCharacterThenEndOfFile) {
    // A line as long as a piece puts its line feed, or the end of the input, right at the border
    // between two pieces. The 200-character line crosses that border twice, once with a line feed
    // after it and once without.
    const std::string exact79(79, 'e');
    const std::string overlong(200, 'o');
    const std::string inputs[] = {
        "", "ab\n\ncd", "ab\n", exact79 + "\n" + exact79, overlong + "\nshort\n" + overlong,
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::istringstream in(input);
        KtTaggedLineReader reader(in);
        std::string got;
        // The result is kept in an int, because in a char the end mark could not be told from a
        // real character.
        for (int c = reader.get(); c != EOF; c = reader.get()) got += static_cast<char>(c);
        EXPECT_EQ(got, input);
        // Asking again after the end must give the end again.
        EXPECT_EQ(reader.get(), EOF);
    }
}

// A buffer that hands out its text in pieces of `step` characters, or,
// with 0, without a get area, one character at a time.
class PieceBuffer : public std::streambuf {
public:
    // The text is copied, so the buffer owns the characters that its get area points into.
    PieceBuffer(const std::string& text, std::size_t step) : m_text(text), m_step(step) {}

protected:
    int_type underflow() override {
        if (m_pos >= m_text.size()) return traits_type::eof();
        // Only looks at the character: the position stays, and without a get area the next read
        // comes back to these functions.
        if (m_step == 0) return traits_type::to_int_type(m_text[m_pos]);
        const std::size_t n = std::min(m_step, m_text.size() - m_pos);
        // The get area lies in the text itself, not in a copy. A value handed over in place
        // therefore points into m_text and is valid only while this buffer lives.
        char* p = &m_text[m_pos];
        setg(p, p, p + n);
        // Moves past the whole piece at once; the stream's own get pointer tracks what has been
        // read of it. Ten characters in steps of 3 are handed out as 3, 3, 3 and 1.
        m_pos += n;
        return traits_type::to_int_type(*p);
    }
    // The inherited version calls underflow() and then advances the get pointer. With step 0 there
    // is no get area to advance in, so the character is taken by moving m_pos instead.
    int_type uflow() override {
        if (m_step != 0) return std::streambuf::uflow();
        if (m_pos >= m_text.size()) return traits_type::eof();
        return traits_type::to_int_type(m_text[m_pos++]);
    }

private:
    std::string m_text;
    std::size_t m_step;
    // Index of the first character not yet handed out. It never exceeds the text's size, which
    // both functions check before they use it.
    std::size_t m_pos = 0;
};

// Blocks whose lines cross the pieces of the buffer read as from one text.
TEST(KtReadTaggedEntry, AnyBufferGivesTheSameEntries) {
    const std::string input =
        "shape {\n  x 1\n  # c\n  y {  # open\n    z \\\n  kept as is\n  }\n}\nlength : 3.5\n"
        "list {\r\n1 2\r\n3 4\r\n}  # done\n";
    const std::vector<Entry> expected = {
        {"shape", "x 1\n\ny {  # open\nz \\\n  kept as is\n}\n", false},
        {"length", "3.5", true},
        {"list", "1 2\n3 4\n", false},
    };
    // 0 gives no get area at all, 1, 3 and 7 put piece borders inside tags, escapes and CR LF
    // pairs, and 1000 exceeds the input, so everything lies in one piece.
    for (std::size_t step : {0, 1, 3, 7, 1000}) {
        SCOPED_TRACE(step);
        KtGlobalStatus.clear();
        // A new buffer for each step, since reading uses it up.
        PieceBuffer buffer(input, step);
        std::istream in(&buffer);
        std::vector<Entry> got;
        for (;;) {
            KtStr tag, value;
            bool simple = false;
            ASSERT_EQ(KtReadTaggedEntry(in, tag, value, &simple), 1);
            if (tag.isNull()) break;
            got.push_back({tag.c_str(), value.c_str(), simple});
            ASSERT_LE(got.size(), expected.size());
        }
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
}

// A nested block that stands in the text as its value is handed over where
// it lies; one whose lines lose blanks or comments is collected.
TEST(KtReadTaggedEntry, ValuesInPlace) {
    KtGlobalStatus.clear();
    // The lines of "shape" have no indentation and no comments, so its normalised body equals the
    // source text and can be pointed at. In "size" the blanks before "a" and the comment line have
    // to go, so its value cannot be a range of this text.
    const std::string text = "shape {\nx 1\ny {\nz 2\n}\n}\nsize {\n  a\n# c\nb\n}\nname: arm\n";
    KtISStream in(text.c_str());
    const struct {
        const char* tag;
        const char* value;
        bool simple;
        bool inPlace;
    } cases[] = {
        {"shape", "x 1\ny {\nz 2\n}\n", false, true},
        {"size", "a\n\nb\n", false, false},
        {"name", "arm", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        KtStr tag;
        KtTaggedValue value;
        // Starts as the opposite of what is expected, so a reader that forgets to set it is
        // noticed.
        bool simple = !c.simple;
        ASSERT_EQ(KtReadTaggedEntry(in, tag, value, &simple), 1);
        EXPECT_STREQ(tag.c_str(), c.tag);
        EXPECT_EQ(simple, c.simple);
        EXPECT_EQ(std::string(value.begin(), value.end()), c.value);
        EXPECT_STREQ(value.str().c_str(), c.value);
        // A value in place starts and ends inside the text's own memory. This works because the
        // stream reads that memory directly, so text must stay alive and unchanged through the
        // loop.
        EXPECT_EQ(value.begin() >= text.c_str() && value.end() <= text.c_str() + text.size(), c.inPlace);
        KtTaggedValueStream stream(value);
        // The extra parentheses keep this from being parsed as the declaration of a function. The
        // iterators take raw characters, so blanks and line feeds are compared as well.
        std::string read((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, c.value);
    }
    KtStr tag;
    KtTaggedValue value;
    EXPECT_EQ(KtReadTaggedEntry(in, tag, value), 1);
    EXPECT_TRUE(tag.isNull());
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// A block that had to be collected is handed over in its own block, which
// the value's copies share: it outlives the read, the stream, its buffer
// and the value it was read into, and its text stops at a zero byte. A
// block in place lives as long as its buffer.
TEST(KtReadTaggedEntry, CollectedValuesOutliveTheirRead) {
    KtGlobalStatus.clear();
    // The zero byte is appended as a single character, because a literal passed as a C string
    // would end there. The "zero" block is expected to give just "a".
    const std::string input =
        std::string("size {\n  a\n# c\nb\n}\nlist {\n1 2\n3 4\n}\nzero {\n  a") + '\0' + "b\n  c\n}\n";
    const char* const expected[] = {"a\n\nb\n", "1 2\n3 4\n", "a"};
    for (std::size_t step : {0, 3, 1000}) {
        SCOPED_TRACE(step);
        // Declared outside the inner scope, so the copies are still there when the stream and its
        // buffer have been destroyed.
        std::vector<KtTaggedValue> values;
        {
            std::unique_ptr<PieceBuffer> buffer(new PieceBuffer(input, step));
            std::istream in(buffer.get());
            for (;;) {
                KtStr tag;
                KtTaggedValue value;
                ASSERT_EQ(KtReadTaggedEntry(in, tag, value), 1);
                if (tag.isNull()) break;
                // The copy is all that remains of the entry: the value it was read into goes away
                // at the end of this round.
                values.push_back(value);
            }
            ASSERT_EQ(values.size(), 3u);
            // The body of "list" needs no change, so its value may point into the buffer. It has
            // to be checked before the scope ends, and the loop after it leaves index 1 out.
            EXPECT_EQ(std::string(values[1].begin(), values[1].end()), expected[1]);
        }
        // The first and the last lost blanks inside, so they were collected.
        for (std::size_t i : {0, 2}) {
            EXPECT_EQ(std::string(values[i].begin(), values[i].end()), expected[i]);
            EXPECT_STREQ(values[i].str().c_str(), expected[i]);
        }
    }
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

// Every entry of a stream as a text, the nested blocks of each block read
// again from its value, then the stream's state and what is left of it.
std::string AllEntries(std::istream& in, bool nested) {
    std::string trace;
    // The limit ends the loop even if a faulty reader never reports an end or an error.
    for (int calls = 0; calls < 1000; ++calls) {
        KtStr tag;
        KtTaggedValue value;
        bool simple = false;
        const int result = KtReadTaggedEntry(in, tag, value, &simple);
        // One line per read: result, tag, value, then '=' for a simple entry or '{' otherwise. The
        // entry "n: 1" is traced as "1n:1=".
        trace += std::to_string(result) + (tag.isNull() ? "<end>" : tag.c_str()) + ":" +
                 std::string(value.begin(), value.end()) + (simple ? "=" : "{");
        if (KtGlobalStatus.isSet()) trace += KtGlobalStatus.newest()->text().c_str();
        // Cleared before the nested read, so that a message is noted once, at the level where it
        // arose.
        KtGlobalStatus.clear();
        trace += "\n";
        if (result == 0 || tag.isNull()) break;
        if (nested && !simple) {
            // The inner stream reads from value, which outlives it within this round. The
            // recursion follows the nesting, one call per level.
            KtTaggedValueStream inner(value);
            trace += "[" + AllEntries(inner, true) + "]\n";
        }
    }
    in.clear();
    // What the reader left behind is part of the trace, so two streams that fail with the same
    // message but stop at different places still compare as different.
    trace += "rest:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return trace;
}

// A block read from its value, where the nested blocks that the first read
// noted are taken without walking them again, gives the same entries,
// errors and rest as its text read afresh from a string of its own,
// whatever in it could be read otherwise a second time.
TEST(KtReadTaggedEntry, NestedBlocksReadFromTheirValueAsFromTheirText) {
    // Builds 30 nested blocks, each indented one blank more than the last. Closing lines are put
    // in front of the earlier ones, so the innermost block closes first. The innermost "x 1" has
    // no separator, so the deepest read ends in an error, which both traces must show alike.
    const std::string deep = [] {
        std::string open, close;
        for (int i = 0; i < 30; ++i) {
            open += std::string(static_cast<size_t>(i), ' ') + "level {\n";
            close = std::string(static_cast<size_t>(i), ' ') + "}\n" + close;
        }
        return "top {\n" + open + "x 1\n" + close + "}\n";
    }();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"indented blocks", "a {\n  b {\n    c {\n      1 2 3\n    }\n    n: 1\n  }\n  d {\n  }\n}\n"},
        {"comments and blank lines", "a {\n  # c\n  b {  # open\n\n    1\n  # c\n  }  # done\n}\n"},
        {"carriage returns", "a {\r\n b {\r\n  1 2\r\n }\r\n}\r\n"},
        // A carriage return ends the line for an opening brace before it;
        // in the collected text it is gone.
        {"a carriage return after an opening brace", "a {\n b {\n  x {\r y\n  }\n }\n}\n"},
        {"two levels opened on one line", "m {\nb { #x\r{\nc 1\n}\nd 2\n}\n}\nafter: 1\n"},
        {"escapes", "a {\n b {\n  x \\\n  } still\n  y\\\r\r{\n }\n }\n}\n"},
        {"a continued opening line", "a {\n b { # c \\\n  more {\n  x\n }\n }\n}\n"},
        {"characters after a nested opening brace", "a {\n b { x\n  c: 1\n}\n"},
        {"a word without separator", "a {\n b {\n  word\n }\n}\n"},
        {"a zero byte in a nested block", std::string("a {\n b {\n  x") + '\0' + "y\n }\n}\n"},
        {"a colon before a brace", "a {\n b: {\n x\n }\n}\n"},
        {"deep nesting", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.text);
        KtStr tag;
        KtTaggedValue value;
        ASSERT_EQ(KtReadTaggedEntry(in, tag, value), 1) << KtGlobalStatus.newest()->text().c_str();
        // A plain string carries nothing over from the first read, so the stream made from it has
        // to find every block by itself. It is a named variable because the stream is given its
        // character pointer.
        const KtStr text = value.str();
        KtISStream fresh(text.c_str());
        KtTaggedValueStream inPlace(value);
        // The two calls may run in either order. That does no harm, since AllEntries clears the
        // shared status after each read and so leaves nothing to the other call.
        EXPECT_EQ(AllEntries(inPlace, true), AllEntries(fresh, true));
        KtGlobalStatus.clear();
    }
}

// A nested block noted by the first read is handed over where it lies in
// the value's text, and the stream goes on after its closing line.
TEST(KtReadTaggedEntry, NotedNestedBlocksAreHandedOverInPlace) {
    KtGlobalStatus.clear();
    // The indentation has to go, so the body of "shape" is collected into new text. The inner
    // block is then looked for in that text, not in this literal.
    KtISStream in("shape {\n  list {\n    1 2\n    3 4\n  }\n  name: x\n}\n");
    KtStr tag;
    KtTaggedValue shape;
    ASSERT_EQ(KtReadTaggedEntry(in, tag, shape), 1);
    EXPECT_EQ(std::string(shape.begin(), shape.end()), "list {\n1 2\n3 4\n}\nname: x\n");
    // Reads from the text of shape, which must therefore outlive both this stream and the list
    // taken from it.
    KtTaggedValueStream nested(shape);
    KtTaggedValue list;
    ASSERT_EQ(KtReadTaggedEntry(nested, tag, list), 1);
    EXPECT_STREQ(tag.c_str(), "list");
    EXPECT_EQ(std::string(list.begin(), list.end()), "1 2\n3 4\n");
    EXPECT_TRUE(list.begin() >= shape.begin() && list.end() <= shape.end());
    KtStr value;
    // This read takes its value as a string, the one before as a KtTaggedValue. Both forms move
    // the same stream on, so "name" is found right after the closing brace of "list".
    ASSERT_EQ(KtReadTaggedEntry(nested, tag, value), 1);
    EXPECT_STREQ(tag.c_str(), "name");
    EXPECT_STREQ(value.c_str(), "x");
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

}  // namespace
