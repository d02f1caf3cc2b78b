// The number scanner against the stream's own ">>", in both of its forms:
// the same values, state bits and position after every read, whether the
// text lies in one buffer, in a buffer without a get area or arrives a few
// characters at a time, on tricky texts, on every fixture and on the fuzz
// corpora of the readers that use it. The form with non-finite words is
// held to ">>" with those words read as the form defines them.
#include "toolkit/text/KtNumberScan.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/TestStreamBufs.h"

namespace {

// ---------------------------------------------------------------------------
// Literal cases

// What a stream shows after a scan: its state bits and the characters left.
struct After {
    bool fail;
    bool eof;
    const char* rest;
};

std::string Rest(std::istream& in) {
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectAfter(std::istream& in, const After& after) {
    EXPECT_EQ(in.fail(), after.fail);
    EXPECT_EQ(in.eof(), after.eof);
    EXPECT_EQ(Rest(in), after.rest);
}

template <class T>
struct ScanCase {
    const char* text;
    T value;
    After after;
};

// Scans each case's text once in the form and checks the value and the
// stream after it.
template <class T, size_t N>
void CheckScans(const ScanCase<T> (&cases)[N], KtNumberScan::Texts texts) {
    for (const ScanCase<T>& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        T value = T(-1);
        KtNumberScan(in, texts) >> value;
        EXPECT_EQ(value, c.value);
        ExpectAfter(in, c.after);
    }
}

const KtNumberScan::Texts kBothForms[] = {KtNumberScan::kAsExtraction, KtNumberScan::kWithNonFinite};

TEST(KtNumberScan, Doubles) {
    const ScanCase<double> cases[] = {
        {"  0.12345679   3\n", 0.12345679, {false, false, "   3\n"}},
        {"\n\t-2.5e-3x", -0.0025, {false, false, "x"}},
        {"+7", 7.0, {false, true, ""}},
        {"1e400 1", DBL_MAX, {true, false, " 1"}},
        {"-1e400", -DBL_MAX, {true, true, ""}},
        {"1e-400", 0.0, {false, true, ""}},
        {"123456789012345678901234567890", 1.2345678901234568e29, {false, true, ""}},
        {"0.1000000000000000055511151231257827", 0.1, {false, true, ""}},
        {".5", 0.5, {false, true, ""}},
        {"5.", 5.0, {false, true, ""}},
        {"1e", 0.0, {true, true, ""}},
        {"1e+ 2", 0.0, {true, false, " 2"}},
        {"-", 0.0, {true, true, ""}},
        {"abc", 0.0, {true, false, "abc"}},
        // Nothing but white space fails before a number could start: the
        // value is left alone.
        {"", -1.0, {true, true, ""}},
        {"   ", -1.0, {true, true, ""}},
    };
    for (KtNumberScan::Texts texts : kBothForms) CheckScans(cases, texts);
}

TEST(KtNumberScan, DoublesThatAreNotFinite) {
    // The words the writers print for such values read back as them in the
    // form that has them; ">>" takes the sign and fails.
    const double inf = HUGE_VAL;
    const ScanCase<double> words[] = {
        {"inf 2", inf, {false, false, " 2"}},  {"-inf", -inf, {false, true, ""}},
        {"+INF\n", inf, {false, false, "\n"}}, {"infinity", inf, {false, false, "inity"}},
        {"in", 0.0, {true, true, ""}},         {"inx", 0.0, {true, false, "x"}},
        {"-nab", 0.0, {true, false, "b"}},     {"- inf", 0.0, {true, false, " inf"}},
    };
    CheckScans(words, KtNumberScan::kWithNonFinite);
    const ScanCase<double> refused[] = {
        {"inf 2", 0.0, {true, false, "inf 2"}},
        {"-inf", 0.0, {true, false, "inf"}},
        {"nan", 0.0, {true, false, "nan"}},
    };
    CheckScans(refused, KtNumberScan::kAsExtraction);
    for (const char* text : {"nan", "-nan", "NAN", "+NaN"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        double value = 0.0;
        KtNumberScan(in, KtNumberScan::kWithNonFinite) >> value;
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(std::signbit(value), text[0] == '-');
        EXPECT_FALSE(in.fail());
    }
}

TEST(KtNumberScan, Ints) {
    const ScanCase<int> cases[] = {
        {" 42 x", 42, {false, false, " x"}},
        {"-17\n", -17, {false, false, "\n"}},
        {"2147483647", INT_MAX, {false, true, ""}},
        {"-2147483648", INT_MIN, {false, true, ""}},
        {"2147483648 ", INT_MAX, {true, false, " "}},
        {"-99999999999999999999", INT_MIN, {true, true, ""}},
        {"1.5", 1, {false, false, ".5"}},
        {"+", 0, {true, true, ""}},
        {"x1", 0, {true, false, "x1"}},
        {"inf", 0, {true, false, "inf"}},
        {"", -1, {true, true, ""}},
    };
    for (KtNumberScan::Texts texts : kBothForms) CheckScans(cases, texts);
}

TEST(KtNumberScan, PointsAndFloats) {
    // A point is stored only when all three numbers were read.
    struct Case {
        const char* text;
        bool ok;
        float point[3];
    };
    const Case cases[] = {
        {" 1.5 -2 3e1 rest", true, {1.5f, -2.0f, 30.0f}},
        {"0.1 0.2 0.3", true, {0.1f, 0.2f, 0.3f}},
        {"1 2 x", false, {9, 9, 9}},
        {"1 2", false, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        KtNumberScan numbers(in);
        float point[3] = {9, 9, 9};
        EXPECT_EQ(numbers.readPoint(point), c.ok);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(point[i], c.point[i]);
    }
    std::istringstream in("0.1 z");
    KtNumberScan numbers(in);
    float f = 9;
    EXPECT_TRUE(numbers.readFloat(f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_FALSE(numbers.readFloat(f));
    EXPECT_EQ(f, 0.1f);
}

TEST(KtNumberScan, AStreamThatIsNotGoodOnlyFails) {
    for (KtNumberScan::Texts texts : kBothForms) {
        SCOPED_TRACE(texts);
        std::istringstream in("12\n3");
        in.setstate(std::ios_base::eofbit);
        KtNumberScan numbers(in, texts);
        int value = -1;
        numbers >> value;
        EXPECT_EQ(value, -1);
        EXPECT_TRUE(in.fail());
        double real = -1.0;
        numbers >> real;
        EXPECT_EQ(real, -1.0);
        numbers.skipRestOfLine(80);
        EXPECT_EQ(Rest(in), "12\n3");
    }
}

TEST(KtNumberScan, OtherNumberFlags) {
    // Hexadecimal integers and no white-space skipping are the stream's
    // business in the form of ">>"; the form with its own syntax reads
    // decimal numbers after white space whatever the stream says.
    struct Case {
        const char* text;
        KtNumberScan::Texts texts;
        int value;
        bool fail;
    };
    const Case cases[] = {
        {"1f 10", KtNumberScan::kAsExtraction, 0x1f, false},
        {"  12 13", KtNumberScan::kAsExtraction, 0, true},
        {"1f 10", KtNumberScan::kWithNonFinite, 1, false},
        {"  12 13", KtNumberScan::kWithNonFinite, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        in >> std::hex >> std::noskipws;
        int value = -1;
        KtNumberScan(in, c.texts) >> value;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(in.fail(), c.fail);
    }
}

// An output buffer that counts how often it is asked to flush.
class SyncCounter : public std::streambuf {
public:
    int syncs = 0;

protected:
    int sync() override {
        ++syncs;
        return 0;
    }
};

TEST(KtNumberScan, TheTieIsFlushedFirst) {
    for (KtNumberScan::Texts texts : kBothForms) {
        SCOPED_TRACE(texts);
        SyncCounter counter;
        std::ostream prompt(&counter);
        std::istringstream in("5 6\n7");
        in.tie(&prompt);
        KtNumberScan numbers(in, texts);
        int value = 0;
        double real = 0;
        numbers >> value;
        EXPECT_EQ(counter.syncs, 1);
        numbers >> real;
        EXPECT_EQ(counter.syncs, 2);
        numbers.skipRestOfLine(80);
        EXPECT_EQ(counter.syncs, 3);
        EXPECT_EQ(value, 5);
        EXPECT_EQ(real, 6);
        EXPECT_EQ(Rest(in), "7");
    }
}

TEST(KtNumberScan, SkipRestOfLine) {
    struct Case {
        const char* text;
        int width;
        After after;
    };
    const Case cases[] = {
        {"abc\nnext", 80, {false, false, "next"}},
        {"abcdef\nnext", 3, {false, false, "def\nnext"}},
        {"abc\nnext", 4, {false, false, "next"}},
        {"abc", 80, {false, true, ""}},
        {"abc", 3, {false, false, ""}},
        {"\n", 80, {false, false, ""}},
        {"", 80, {false, true, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // In one buffer and a character at a time.
        std::istringstream whole(c.text);
        KtNumberScan(whole).skipRestOfLine(c.width);
        ExpectAfter(whole, c.after);
        kttest::PieceBuf pieces(c.text, 1);
        std::istream in(&pieces);
        KtNumberScan(in).skipRestOfLine(c.width);
        ExpectAfter(in, c.after);
    }
}

// A line of plain indices is read in one step, or not at all: then nothing
// is taken and the numbers already in the list stay.
TEST(KtNumberScan, IndexLines) {
    const struct {
        const char* text;
        bool read;
        std::vector<int> numbers;
        const char* rest;
    } cases[] = {
        {"1 2 3\nx", true, {1, 2, 3}, "x"},
        {" \t7\v8\f9\r\n", true, {7, 8, 9}, ""},
        {"\n5", true, {}, "5"},
        {"   \n", true, {}, ""},
        {"999999999 0007\n", true, {999999999, 7}, ""},
        {"0 1 2\n", false, {}, "0 1 2\n"},
        {"1 2", false, {}, "1 2"},
        {"1 2 \t", false, {}, "1 2 \t"},
        {"1 -2\n", false, {}, "1 -2\n"},
        {"1 +2\n", false, {}, "1 +2\n"},
        {"1 2/3\n", false, {}, "1 2/3\n"},
        {"1 2.5\n", false, {}, "1 2.5\n"},
        {"1234567890 1\n", false, {}, "1234567890 1\n"},
        {"1 x\n", false, {}, "1 x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        KtNumberScan scan(in);
        std::vector<int> numbers = {42};
        EXPECT_EQ(scan.readIndexLine(numbers), c.read);
        std::vector<int> expected = {42};
        expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
        EXPECT_EQ(numbers, expected);
        ExpectAfter(in, {false, false, c.rest});
    }
    // A line that goes on past the buffer, a stream that is not good and
    // one that ">>" reads otherwise are left to be read number by number.
    kttest::PieceBuf pieces("1 2 3\n", 3);
    std::istream cut(&pieces);
    std::istringstream failed("1 2\n");
    failed.setstate(std::ios_base::failbit);
    std::istringstream hex("1 2\n");
    hex >> std::hex;
    for (std::istream* in : {&cut, static_cast<std::istream*>(&failed), static_cast<std::istream*>(&hex)}) {
        std::vector<int> numbers;
        const std::ios_base::iostate state = in->rdstate();
        EXPECT_FALSE(KtNumberScan(*in).readIndexLine(numbers));
        EXPECT_TRUE(numbers.empty());
        EXPECT_EQ(in->rdstate(), state);
    }
    EXPECT_EQ(Rest(cut), "1 2 3\n");
}

// ---------------------------------------------------------------------------
// Against ">>"

// One read's outcome: the value's bits and the stream's state.
std::string Outcome(std::istream& in, double d, int i, char kind) {
    std::ostringstream s;
    unsigned long long bits;
    std::memcpy(&bits, &d, sizeof bits);
    s << kind << ':';
    if (kind == 'd')
        s << std::hex << bits << std::dec;
    else
        s << i;
    s << (in.fail() ? " fail" : "") << (in.eof() ? " eof" : "") << (in.bad() ? " bad" : "") << '\n';
    return s.str();
}

// Reads the text as the pattern says ('d' a double, 'i' an int, 'p' a point
// of three, 's' the rest of a line of at most 20 characters), over and
// over; a failed read clears the state and skips one character, as a
// recovering reader would. The trace of every outcome and the rest of the
// text.
template <class Reader>
std::string Trace(std::istream& in, KtNumberScan::Texts texts, const std::string& pattern, int maxReads) {
    Reader reader(in, texts);
    std::string trace;
    for (int k = 0; k < maxReads; ++k) {
        const char kind = pattern[k % pattern.size()];
        double d = 12345.5;
        int i = 4321;
        float point[3] = {1.5f, 2.5f, 3.5f};
        if (kind == 'd') {
            reader >> d;
        } else if (kind == 'i') {
            reader >> i;
        } else if (kind == 's') {
            reader.skipRestOfLine(20);
        } else {
            const bool ok = reader.readPoint(point);
            EXPECT_EQ(ok, !in.fail());
            for (float c : point) trace += Outcome(in, c, 0, 'd');
        }
        trace += Outcome(in, d, i, kind);
        if (in.fail() || (kind == 's' && in.eof())) {
            if (in.eof()) break;
            in.clear();
            in.get();
        }
    }
    in.clear();
    trace += "rest:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return trace;
}

bool IsWordLetter(int c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; }

// The stream's own reads, through the same driver. In the form with
// non-finite words, a double that starts with one (after white space and
// an optional sign) is read as the form defines it; everything else is
// ">>" itself.
class StreamReads {
public:
    StreamReads(std::istream& in, KtNumberScan::Texts texts)
        : m_in(in), m_words(texts == KtNumberScan::kWithNonFinite) {}
    StreamReads& operator>>(double& v) {
        if (m_words && m_in.good()) {
            m_in >> std::ws;
            // At the end ">>" below finds it again and says so.
            const int c = m_in.eof() ? EOF : m_in.peek();
            if (c == '+' || c == '-') {
                m_in.get();
                const bool word = IsWordLetter(m_in.peek());
                m_in.clear(m_in.rdstate() & ~std::ios_base::eofbit);
                if (word) return word_(v, c == '-');
                m_in.unget();
            } else if (IsWordLetter(c)) {
                return word_(v, false);
            }
            m_in.clear(m_in.rdstate() & ~std::ios_base::eofbit);
        }
        m_in >> v;
        return *this;
    }
    StreamReads& operator>>(int& v) {
        m_in >> v;
        return *this;
    }
    void skipRestOfLine(int width) { m_in.ignore(width, '\n'); }
    // A point as the records read it: three doubles, stored as floats only
    // when all three were read.
    bool readPoint(float out[3]) {
        double v[3];
        *this >> v[0] >> v[1] >> v[2];
        if (m_in.fail()) return false;
        for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(v[k]);
        return true;
    }

private:
    StreamReads& word_(double& v, bool negative) {
        const char* word = std::tolower(m_in.peek()) == 'i' ? "inf" : "nan";
        for (int k = 0; k < 3; ++k) {
            const int c = m_in.peek();
            if (c == EOF || std::tolower(c) != word[k]) {
                v = 0.0;
                m_in.setstate(std::ios_base::failbit);
                return *this;
            }
            m_in.get();
        }
        m_in.peek();
        v = std::copysign(word[0] == 'i' ? HUGE_VAL : std::nan(""), negative ? -1.0 : 1.0);
        return *this;
    }

    std::istream& m_in;
    bool m_words;
};

// Compares the scanner with ">>" on a text in the form: in one string
// buffer, in a buffer without a get area and in buffers that hand it out in
// pieces of 1, 2, 3 and 7 characters.
void ExpectSameAsStream(const std::string& text, KtNumberScan::Texts texts, const std::string& pattern,
                        int maxReads = 100000) {
    std::istringstream expectedIn(text);
    const std::string expected = Trace<StreamReads>(expectedIn, texts, pattern, maxReads);
    std::istringstream whole(text);
    EXPECT_EQ(Trace<KtNumberScan>(whole, texts, pattern, maxReads), expected)
        << "in one buffer, form " << texts << ", pattern " << pattern;
    kttest::UnbufferedBuf unbuffered(text);
    std::istream direct(&unbuffered);
    EXPECT_EQ(Trace<KtNumberScan>(direct, texts, pattern, maxReads), expected)
        << "unbuffered, form " << texts << ", pattern " << pattern;
    for (size_t piece : {1, 2, 3, 7}) {
        kttest::PieceBuf buf(text, piece);
        std::istream in(&buf);
        EXPECT_EQ(Trace<KtNumberScan>(in, texts, pattern, maxReads), expected)
            << "in pieces of " << piece << ", form " << texts << ", pattern " << pattern;
    }
}

const char* const kTrickyTexts[] = {
    "",
    "   ",
    "0 0 0 -1",
    "1.5",
    "  -2.25e3\n",
    "+7 -0 +-3 -+3 - + .",
    "1e 1e+ 1e- 1E5 1e+05 2.e3 .5 -.5e-1 5. .e3 e3",
    "1.5.3 1e5e3 1e5.2 0x1A 0X1p3 007 0.000",
    "inf nan -inf INF NaN infinity +nan -n -i +in nanx nan(1) inf5 -infinity",
    "i n + - -\n+",
    "1e308 1e309 -1e309 1e-310 1e-400 -1e-400 4.9e-324 2.4e-324",
    "2147483647 2147483648 -2147483648 -2147483649 99999999999999999999 -99999999999999999999",
    "9223372036854775807 9223372036854775808 18446744073709551616",
    "0.1000000000000000055511151231257827 123456789012345678901234567890.123456789e-5",
    "1,5 1;2 3\t4\v5\f6\r7\n8",
    "12abc 3.4xyz -1",
    "\"quoted\" 100 1 \"a\\\"b\" -1",
    "00000000000000000000000000000001 -0000.0000e0000",
    "1e2147483648 1e-2147483649 1e99999999999999999999",
    "  line one\n 2 \n\n   3 a very long rest of the line that goes past twenty\n4",
};

const char* const kPatterns[] = {"d", "i", "did", "iid", "p", "pi", "ddp", "dis", "sd"};

TEST(KtNumberScan, SameAsStreamOnTrickyTexts) {
    for (KtNumberScan::Texts texts : kBothForms) {
        for (const char* text : kTrickyTexts) {
            SCOPED_TRACE(text);
            for (const char* pattern : kPatterns) ExpectSameAsStream(text, texts, pattern);
        }
    }
}

TEST(KtNumberScan, SameAsStreamOnLongNumbers) {
    // Numbers longer than any buffer piece, and than a small local buffer.
    const std::string digits(5000, '7');
    for (KtNumberScan::Texts texts : kBothForms) {
        for (const std::string& text : {digits, "-" + digits + "." + digits + "e-4990",
                                        "0." + std::string(400, '0') + "1", digits + "e"}) {
            for (const char* pattern : {"d", "i"}) ExpectSameAsStream(text, texts, pattern);
        }
    }
}

TEST(KtNumberScan, SameAsStreamOnPlainDecimalsAtEveryLength) {
    // Decimals of 1 to 24 digits with 0 to 24 of them after the point,
    // around the largest integer a double holds (2^53 = 9007199254740992)
    // and halfway between neighbouring doubles, and ints of 1 to 12 digits:
    // the short ones are converted without a library call, the others not,
    // and both ways must give the stream's value and stop where it stops.
    std::string text;
    unsigned state = 7;
    for (int digits = 1; digits <= 24; ++digits) {
        for (int decimals = 0; decimals <= digits; ++decimals) {
            for (int k = 0; k < 4; ++k) {
                std::string d;
                for (int i = 0; i < digits; ++i) {
                    state = state * 1664525u + 1013904223u;
                    d += static_cast<char>('0' + (state >> 24) % 10);
                }
                if (decimals > 0) d.insert(d.size() - static_cast<size_t>(decimals), ".");
                text += (k % 2 ? "-" : "") + d + (k == 3 ? "x " : "   ");
            }
        }
    }
    for (const char* near :
         {"9007199254740992", "9007199254740993", "9007199254740991.5", "900719925474099.3",
          "0.9007199254740993", "90071992547409.93", "1.0000000000000002220446049250313",
          "0.30000000000000004", "0.000000000000000000001", "1.0000000000000000000000", "123456789",
          "1234567890", "-999999999", "-2147483648x", "-0.000000", "5.e", "0.1e1", "-.5", "7.", "00.25",
          // The characters just outside the digits, and bytes with the top bit set.
          "12:5", "3/4", "0.5:", "7.25/", "12\xb5", "3.5\xc0", "9\x80", "4\xff"}) {
        text += near;
        text += "\n";
    }
    for (KtNumberScan::Texts texts : kBothForms) {
        for (const char* pattern : {"d", "i", "p", "did"}) ExpectSameAsStream(text, texts, pattern);
    }
}

// The regular files of a folder, sorted, none when it does not exist.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (e->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    }
    closedir(d);
    return files;
}

TEST(KtNumberScan, SameAsStreamOnFixturesAndFuzzCorpora) {
    // Every fixture and every input of the fuzz targets whose readers use
    // the scanner, read number by number both ways in both forms.
    const std::string data = KT_TEST_DATA_DIR;
    std::vector<std::string> files;
    for (const std::string& dir : {data, data + "/model", data + "/../../fuzz/corpus/ModelRecordFuzz",
                                   data + "/../../fuzz/corpus/KaSysVarTextFuzz"}) {
        const std::vector<std::string> found = FilesIn(dir);
        EXPECT_FALSE(found.empty()) << dir;
        files.insert(files.end(), found.begin(), found.end());
    }
    for (const std::string& path : files) {
        const std::string text = kttest::ReadFile(path);
        SCOPED_TRACE(path);
        for (KtNumberScan::Texts texts : kBothForms) {
            ExpectSameAsStream(text, texts, "did");
            ExpectSameAsStream(text.size() > 1 ? text.substr(1) : text, texts, "dii");
            ExpectSameAsStream(text, texts, "pis");
        }
    }
}

}  // namespace
