/*
 * Feeds short texts to the tokenizer and checks the tokens, the line counter and the place where
 * the stream is left. The helpers turn a stream into a list of strings, with line ends and section
 * ends spelled as words, so that a failed comparison prints readably. Some tests compare such
 * lists with expected ones written out by hand. Others read one text twice, once from a plain
 * string stream and once through a buffer that hands it out in pieces, and require equal results.
 * The status messages that the tokenizer prefixes with a line number are held globally, so their
 * test uses a fixture of its own.
 */
#include "skeleton/KaASFTokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestStreamBufs.h"

namespace {

// Every token up to the end of input, the special ones spelled "EOL" and
// "EOS", each with the line it ended on.
std::vector<std::string> Tokens(const std::string& text, bool unitsMode = false,
                                std::vector<int>* lines = nullptr) {
    // The tokenizer works on a reference to this stream, so the stream is declared first and
    // outlives it.
    std::istringstream in(text);
    KaASFTokenizer tok(in);
    tok.unitsMode = unitsMode ? 1 : 0;
    std::vector<std::string> out;
    char buf[KaASFTokenSize];
    // The bound turns a tokenizer that stops advancing into a failed comparison instead of a test
    // that hangs.
    for (int guard = 0; guard < 1000; ++guard) {
        tok.readToken(buf, sizeof buf);
        // Both conditions are needed. A last word that touches the end of the input, like "b" in
        // "a,b", may come with atEnd() already true, and it still has to be kept.
        if (tok.atEnd() && buf[0] == '\0') break;
        // Line ends and section ends arrive in the same buffer as words, so they are told apart
        // before the text is stored.
        if (KaIsEndOfLine(buf))
            out.push_back("EOL");
        else if (KaIsEndOfSection(buf))
            out.push_back("EOS");
        else
            out.push_back(buf);
        // Taken after the read, so a line end carries the number of the line that follows it, with
        // skipped blank and comment lines counted in.
        if (lines) lines->push_back(tok.line);
    }
    return out;
}

typedef std::vector<std::string> Strings;

// Every token of the stream as Tokens() spells them, and the line after each.
Strings TokensOf(std::istream& in, bool unitsMode, std::vector<int>& lines) {
    KaASFTokenizer tok(in);
    tok.unitsMode = unitsMode ? 1 : 0;
    Strings out;
    // Seven characters and the terminator fit, so "femur_long_name" comes out as "femur_l",
    // "ong_nam" and "e". The cuts have to fall at the same places whatever the size of the pieces.
    char buf[8];  // small, so that long words are cut
    for (int guard = 0; guard < 1000; ++guard) {
        tok.readToken(buf, sizeof buf);
        if (tok.atEnd() && buf[0] == '\0') break;
        out.push_back(KaIsEndOfLine(buf) ? "EOL" : KaIsEndOfSection(buf) ? "EOS" : buf);
        lines.push_back(tok.line);
    }
    return out;
}

// The reading from a whole string is the reference. Pieces of 1 to 8 bytes then put the refills
// inside words, between CR and LF, inside comments and between a backslash and the quote it
// escapes.
TEST(KaASFTokenizer, TokensDoNotDependOnTheStreamsBufferSize) {
    using namespace std::string_literals;
    // The s suffix makes std::string objects that know their length. A plain literal would end at
    // the zero byte in the last text, and the bytes after it would not be tested.
    const std::string texts[] = {
        ":version 1.10\n:name test\n"s,
        "  begin\n    name femur_long_name\n\n# a comment\n   \t\n"s,
        "    limits (-160.0 20.0) (-inf, inf)\r\n  end"s,
        "a\vb <c> \"quoted \\\" text\" after\n:next\n\"open quote\nx"s,
        "mass kg/2 length mm * 25.4\n"s,
        "word#comment\nlast"s,
        "\x01\x00x\x01y \n\n"s,
    };
    for (const std::string& text : texts) {
        for (bool unitsMode : {false, true}) {
            SCOPED_TRACE(text + (unitsMode ? " (units mode)" : ""));
            std::istringstream whole(text);
            std::vector<int> wholeLines;
            const Strings expected = TokensOf(whole, unitsMode, wholeLines);
            for (size_t piece : {1, 2, 3, 5, 8}) {
                SCOPED_TRACE(piece);
                kttest::PieceBuf buffer(text, piece);
                std::istream in(&buffer);
                std::vector<int> lines;
                EXPECT_EQ(TokensOf(in, unitsMode, lines), expected);
                // The line numbers are compared apart from the tokens, since a line end seen twice
                // or missed at a refill could leave the tokens equal.
                EXPECT_EQ(lines, wholeLines);
            }
        }
    }
}

// A stream buffer that refills one small array of its own, writing over
// what it held: a token taken from a stale buffer would show.
class RefillBuffer : public std::streambuf {
public:
    RefillBuffer(const std::string& text, size_t piece) : m_text(text), m_block(piece, '@') {}

protected:
    // Runs when the reader has used up the current block. The block is overwritten before the
    // check for the end, so the last token's bytes are gone too once the end is seen. With a piece
    // of 2, "abcde" is served as "ab", "cd" and "e", the last with one '@' left behind it.
    int_type underflow() override {
        std::fill(m_block.begin(), m_block.end(), '@');
        if (m_next >= m_text.size()) return traits_type::eof();
        const size_t n = std::min(m_block.size(), m_text.size() - m_next);
        std::copy(m_text.begin() + static_cast<long>(m_next), m_text.begin() + static_cast<long>(m_next + n),
                  m_block.begin());
        // The get area ends after n bytes, not after the whole block, so the filler behind a short
        // last piece is not read as text.
        setg(m_block.data(), m_block.data(), m_block.data() + n);
        m_next += n;
        // to_int_type() keeps a byte of 255 distinct from the end-of-file value, which a plain
        // conversion of a signed char would not.
        return traits_type::to_int_type(m_block[0]);
    }

private:
    std::string m_text;
    std::vector<char> m_block;
    // Offset of the first byte not handed out yet. It stops at the size of the text, so further
    // calls at the end report the end again.
    size_t m_next = 0;
};

// The tokens of a stream through the views or through copies into a
// buffer of KaASFTokenSize, spelled as TokensOf() does, each with its line;
// then what is left of the stream.
Strings TokensAndRest(std::istream& in, bool views, bool skipLineEnds) {
    // Reads with one of four methods, chosen by the two flags, and reduces the outcome to one
    // list. The line number is part of each entry, as in "a @1", and the unread rest is the last
    // entry, so a single comparison covers tokens, lines and stream position.
    KaASFTokenizer tok(in);
    Strings out;
    char buf[KaASFTokenSize];
    for (int guard = 0; guard < 1000; ++guard) {
        std::string token;
        if (views) {
            const KaASFTokenView t = skipLineEnds ? tok.viewTokenSkipNewlines() : tok.viewToken();
            // The view gives a pointer and a length, so the text is copied by length. The copy is
            // made before the next read, because a view may point into a stream buffer that the
            // next refill overwrites.
            token.assign(t.text, static_cast<size_t>(t.length));
            // The tests for special tokens exist for views and for C strings, and both forms have
            // to agree on the same token.
            EXPECT_EQ(KaIsEndOfLine(t), KaIsEndOfLine(token.c_str()));
            EXPECT_EQ(KaIsEndOfSection(t), KaIsEndOfSection(token.c_str()));
            EXPECT_EQ(KaIsEndOfInput(tok, t), KaIsEndOfInput(tok, token.c_str()));
        } else {
            if (skipLineEnds)
                tok.readTokenSkipNewlines(buf, sizeof buf);
            else
                tok.readToken(buf, sizeof buf);
            token = buf;
        }
        if (tok.atEnd() && token.empty()) break;
        out.push_back((KaIsEndOfLine(token.c_str())      ? "EOL"
                       : KaIsEndOfSection(token.c_str()) ? "EOS"
                                                         : token) +
                      " @" + std::to_string(tok.line));
        // Stopping at a keyword leaves the rest for another reader.
        if (token == ":stop") break;
    }
    in.clear();
    // istreambuf_iterator takes raw characters, blanks and line ends included, so the rest shows
    // exactly where reading stopped.
    out.push_back(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return out;
}

// The views are the tokens the copies are, lying whole in the stream's
// buffer or not: a word longer than a token's buffer is cut the same way,
// and the stream is left at the same place.
TEST(KaASFTokenizer, ViewsAreTheTokensOfTheCopies) {
    using namespace std::string_literals;
    // The long words use a different letter each and have 1030, 1024 and 1023 characters, so a cut
    // at the wrong place shows up in the length and the letter of a token.
    const std::string longWord(1030, 'w');
    const std::string texts[] = {
        ":version 1.10\n:name test\n"s,
        "  begin\n    name femur_long_name\n\n# a comment\n   \t\n    dof rx ry\n"s,
        "    limits (-160.0 20.0) (-inf, inf)\r\n  end"s,
        "a\vb <c> \"quoted \\\" text\" after\n:next\n\"open quote\nx"s,
        "\x01\x00x\x01y \n\n"s,
        "  " + longWord + " " + std::string(1024, 'v') + " " + std::string(1023, 'u') + "\n"s,
        "  begin\n    name b\n  end\n:stop\n:samples 1\n"s,
    };
    for (const std::string& text : texts) {
        for (bool skipLineEnds : {false, true}) {
            SCOPED_TRACE(text.substr(0, 40) + (skipLineEnds ? " (line ends skipped)" : ""));
            std::istringstream whole(text);
            // The copying reader on a plain string stream is the reference, and the views on the
            // refilled buffer have to match it.
            const Strings expected = TokensAndRest(whole, false, skipLineEnds);
            // A piece of text.size() + 1 holds the whole text in one block, so a token can be
            // viewed in place. A piece of 1 makes any longer word span several refills. The casts
            // give the list a single element type, without which the loop would not compile.
            for (size_t piece : {text.size() + 1, size_t(1), size_t(2), size_t(3), size_t(5), size_t(17)}) {
                SCOPED_TRACE(piece);
                RefillBuffer buffer(text, piece);
                std::istream in(&buffer);
                EXPECT_EQ(TokensAndRest(in, true, skipLineEnds), expected);
            }
        }
    }
}

// A reader that stops after a token leaves the stream right after it: the
// AMC reader goes on from there.
TEST(KaASFTokenizer, LeavesTheStreamAfterTheLastToken) {
    const std::string text = ":asf-reference-end\n:samples 1\n";
    // The text has 30 characters, so 64 delivers it in one piece, while 1 and 4 leave the keyword
    // spread over several.
    for (size_t piece : {1, 4, 64}) {
        SCOPED_TRACE(piece);
        kttest::PieceBuf buffer(text, piece);
        std::istream in(&buffer);
        KaASFTokenizer tok(in);
        char buf[KaASFTokenSize];
        tok.readTokenSkipNewlines(buf, sizeof buf);
        EXPECT_STREQ(buf, ":asf-reference-end");
        // The extra parentheses around the first argument keep this from being parsed as the
        // declaration of a function.
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The line end after the keyword is still in the stream. A reader that goes on from here
        // sees it first.
        EXPECT_EQ(rest, "\n:samples 1\n");
    }
    // The end of a section takes the line ends and blanks before the next
    // keyword, and leaves the keyword.
    const std::string sections = ":a x\n \n  :b 1\n";
    for (size_t piece : {1, 2, 4, 64}) {
        SCOPED_TRACE(piece);
        kttest::PieceBuf buffer(sections, piece);
        std::istream in(&buffer);
        KaASFTokenizer tok(in);
        char buf[KaASFTokenSize];
        tok.readTokenSkipNewlines(buf, sizeof buf);
        tok.readTokenSkipNewlines(buf, sizeof buf);
        EXPECT_STREQ(buf, "x");
        // This read starts right after "x". It passes two line ends and the indentation, which
        // brings the counter from 1 to 3, and stops in front of the colon.
        tok.readTokenSkipNewlines(buf, sizeof buf);
        EXPECT_TRUE(KaIsEndOfSection(buf));
        EXPECT_EQ(tok.line, 3);
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rest, ":b 1\n");
    }
}

// Each row gives a text, the mode and the full token list, so a token too many fails just as a
// missing one does.
TEST(KaASFTokenizer, TokenShapes) {
    struct Case {
        const char* name;
        std::string text;
        bool unitsMode;
        Strings tokens;
    };
    // Some rows need care. A quoted text that opens a line does not count as a word on it, so the
    // line end after "\"open" gives no token, while after "a \"open" it does. The literal with
    // byte 1 is split before "c", which would otherwise be taken as a further hex digit. The row
    // with byte 0 passes a length, because the text would otherwise end at its first zero. Its
    // length of 10 takes in the literal's closing zero, which adds no token.
    const Case cases[] = {
        // The line end comes first, then the end of the section before the
        // next keyword; a section reader that skips line ends sees only the
        // latter.
        {"a keyword line starts a section",
         ":version 1.10\n:name test\n",
         false,
         {":version", "1.10", "EOL", "EOS", ":name", "test", "EOL"}},
        {"limits in parentheses", "limits (-160.0 20.0)\n", false, {"limits", "-160.0", "20.0", "EOL"}},
        {"a comma separates", "a,b", false, {"a", "b"}},
        {"comments and blank lines give one line end",
         "a\n\n# note\n   \n# more\nb",
         false,
         {"a", "EOL", "b"}},
        {"CRLF and tabs", "a\tb\r\nc\r\n", false, {"a", "b", "EOL", "c", "EOL"}},
        {"units mode splits operators", "kg/2 mm * 25.4", true, {"kg", "/", "2", "mm", "*", "25.4"}},
        {"outside units mode kg/2 is one word", "kg/2", false, {"kg/2"}},
        {"quoted text keeps an escaped quote", "\"a \\\" b\" c", false, {"\"a \\\" b\"", "c"}},
        {"a quoted text ends at its line end", "a \"open\nnext", false, {"a", "\"open", "EOL", "next"}},
        {"a quoted text leaves the line start as it was", "\"open\nnext", false, {"\"open", "next"}},
        {"angle brackets stand alone", "g<rx ry>", false, {"g", "<", "rx", "ry", ">"}},
        {"a colon inside a line is a word character", "a :b\n", false, {"a", ":b", "EOL"}},
        {"a keyword after a comment line",
         ":a x\n# c\n:bonedata\n",
         false,
         {":a", "x", "EOL", "EOS", ":bonedata", "EOL"}},
        {"an indented keyword ends the section too",
         ":a x\n   :b\n",
         false,
         {":a", "x", "EOL", "EOS", ":b", "EOL"}},
        {"keywords in any case", ":A\n:BoneData\n", false, {":A", "EOL", "EOS", ":BoneData", "EOL"}},
        {"the first keyword opens a section without ending one",
         "x\n:bonedata\n",
         false,
         {"x", "EOL", ":bonedata", "EOL"}},
        {"a double quote inside a word is ordinary", "ab\"c d", false, {"ab\"c", "d"}},
        {"a form feed does not stall the reader", "a \f b", false, {"a", "\f", "b"}},
        {"the byte 1 is no word",
         "a \x01 b\x01"
         "c",
         false,
         {"a", "b", "c"}},
        {"the byte 0 separates words", std::string("a\0b \"c\0d\"", 10), false, {"a", "b", "\"cd\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text, c.unitsMode), c.tokens);
    }
}

// The line end after "1.10" is passed over, but the section end behind it is reported, so a
// section reader that ignores line ends still knows where to stop.
TEST(KaASFTokenizer, SkippingLineEndsLeavesTheSectionEnd) {
    std::istringstream in(":version 1.10\n:name test\n");
    KaASFTokenizer tok(in);
    Strings tokens;
    char buf[KaASFTokenSize];
    for (int i = 0; i < 5; ++i) {
        tok.readTokenSkipNewlines(buf, sizeof buf);
        tokens.push_back(KaIsEndOfSection(buf) ? "EOS" : buf);
    }
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(tokens, (Strings{":version", "1.10", "EOS", ":name", "test"}));
}

TEST(KaASFTokenizer, CountsEveryLine) {
    std::vector<int> lines;
    Strings tokens = Tokens("a\n\n# c\n\nb c\n", false, &lines);
    EXPECT_EQ(tokens, (Strings{"a", "EOL", "b", "c", "EOL"}));
    EXPECT_EQ(lines, (std::vector<int>{1, 5, 5, 5, 6}));
}

// Three characters and the terminator fit into the buffer. The rest of the word is not dropped:
// the next read goes on at "d".
TEST(KaASFTokenizer, LongWordsAreCutToTheBuffer) {
    std::istringstream in("abcdefgh ij");
    KaASFTokenizer tok(in);
    char buf[4];
    tok.readToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "abc");
    tok.readToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "def");
}

TEST(KaASFTokenizer, QuotedTextEndsAtByte255) {
    std::string text = "\"ab";
    // Added as a separate character, because "\xffcd" inside a literal would be read as one longer
    // hex escape.
    text += '\xff';
    text += "cd\" e";
    std::istringstream in(text);
    KaASFTokenizer tok(in);
    char buf[KaASFTokenSize];
    tok.readToken(buf, sizeof buf);
    // The token keeps its opening quote but holds neither the byte nor a closing quote.
    EXPECT_STREQ(buf, "\"ab");
}

TEST(KaASFTokenizer, SkipNewlinesAndEndOfInput) {
    std::istringstream in("a\n\nb\n");
    KaASFTokenizer tok(in);
    char buf[KaASFTokenSize];
    tok.readTokenSkipNewlines(buf, sizeof buf);
    EXPECT_STREQ(buf, "a");
    tok.readTokenSkipNewlines(buf, sizeof buf);
    EXPECT_STREQ(buf, "b");
    // The line end after "b" has not been read yet, so the input is not at its end although no
    // word is left.
    EXPECT_FALSE(tok.atEnd());
    tok.readTokenSkipNewlines(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(tok.atEnd());
    // Reading past the end is allowed and gives an empty token again.
    tok.readToken(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

// The flag decides what happens to the line end. With true the comment and the blanks before it
// are gone and the line is counted. With false the indentation stays in the text and the line end
// waits in the stream, so the counter remains at 2.
TEST(KaASFTokenizer, RestOfLine) {
    std::istringstream in("first line  # note \r\n  second\r\n:next\n");
    KaASFTokenizer tok(in);
    KtStr text;
    ASSERT_TRUE(tok.readRestOfLine(text, true));
    EXPECT_STREQ(text.c_str(), "first line");
    EXPECT_EQ(tok.line, 2);
    ASSERT_TRUE(tok.readRestOfLine(text, false));
    EXPECT_STREQ(text.c_str(), "  second");
    EXPECT_EQ(tok.line, 2);
    // Left uncounted, the line end comes back as a token.
    char buf[KaASFTokenSize];
    // Skipping with true takes the waiting line end, which moves the counter from 2 to 3 and puts
    // the stream at ":next".
    EXPECT_TRUE(tok.skipBlanks(true));
    EXPECT_EQ(tok.line, 3);
    // A keyword at the start of a line is not handed out as text. The call fails and leaves it for
    // the next readToken().
    EXPECT_FALSE(tok.readRestOfLine(text, true));
    tok.readToken(buf, sizeof buf);
    EXPECT_STREQ(buf, ":next");
    tok.readToken(buf, sizeof buf);
    // The read above took the token after ":next", so no text is left to return.
    EXPECT_FALSE(tok.readRestOfLine(text, true));
}

class KaASFTokenizerMessage : public kttest::StatusTest {};

TEST_F(KaASFTokenizerMessage, LinePrefix) {
    std::istringstream in("a\nb\nc");
    KaASFTokenizer tok(in);
    // Nothing to prefix: nothing happens.
    tok.addLineToMessage(0);
    EXPECT_FALSE(KtGlobalStatus.isSet());

    char buf[KaASFTokenSize];
    // Two reads that skip line ends return "a" and "b" and leave the counter at 2.
    tok.readTokenSkipNewlines(buf, sizeof buf);
    tok.readTokenSkipNewlines(buf, sizeof buf);
    KtAddError("older");
    KtAddWarning("newest");
    tok.addLineToMessage(0);
    EXPECT_EQ(kttest::Messages(), (Strings{"Line 2:  newest", "older"}));
    EXPECT_TRUE(KtGlobalStatus.isWarning());
    tok.addLineToMessage(-1);
    EXPECT_EQ(kttest::Messages(), (Strings{"Line 1:  Line 2:  newest", "older"}));
    // With quiet set the call changes nothing, so the messages stay as they were.
    tok.quiet = 1;
    tok.addLineToMessage(0);
    EXPECT_EQ(kttest::Messages(), (Strings{"Line 1:  Line 2:  newest", "older"}));
}

}  // namespace
