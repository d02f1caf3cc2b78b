// The record number reader against the stream's own ">>": the same values,
// state bits and position after every read, whether the text lies in one
// buffer or arrives a character at a time, on tricky texts, on the model
// fixtures and on the fuzz corpus of the record readers.
#include "model/KaNumberReader.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>

#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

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

// Reads the text as the pattern says ('d' a double, 'i' an int, 'p' a
// point of three), over and
// over; a failed read clears the state and skips one character, as a
// recovering reader would. The trace of every outcome and the rest of the
// text.
template <class Reader>
std::string Trace(std::istream& in, const std::string& pattern, int maxReads) {
    Reader reader(in);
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
        } else {
            const bool ok = reader.readPoint(point);
            EXPECT_EQ(ok, !in.fail());
            for (float c : point) trace += Outcome(in, c, 0, 'd');
        }
        trace += Outcome(in, d, i, kind);
        if (in.fail()) {
            if (in.eof()) break;
            in.clear();
            in.get();
        }
    }
    in.clear();
    trace += "rest:" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return trace;
}

// The stream's own reads, through the same driver.
class StreamReads {
public:
    explicit StreamReads(std::istream& in) : m_in(in) {}
    StreamReads& operator>>(double& v) {
        m_in >> v;
        return *this;
    }
    StreamReads& operator>>(int& v) {
        m_in >> v;
        return *this;
    }
    // A point as the records read it: three doubles, stored as floats
    // only when all three were read.
    bool readPoint(float out[3]) {
        double v[3];
        m_in >> v[0] >> v[1] >> v[2];
        if (m_in.fail()) return false;
        for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(v[k]);
        return true;
    }

private:
    std::istream& m_in;
};

// Compares the reader with ">>" on a text: in one string buffer, in a
// buffer without a get area and in buffers that hand it out in pieces of
// 1, 2, 3 and 7 characters.
void ExpectSameAsStream(const std::string& text, const std::string& pattern, int maxReads = 100000) {
    std::istringstream expectedIn(text);
    const std::string expected = Trace<StreamReads>(expectedIn, pattern, maxReads);
    std::istringstream whole(text);
    EXPECT_EQ(Trace<KaNumberReader>(whole, pattern, maxReads), expected)
        << "in one buffer, pattern " << pattern;
    kttest::UnbufferedBuf unbuffered(text);
    std::istream direct(&unbuffered);
    EXPECT_EQ(Trace<KaNumberReader>(direct, pattern, maxReads), expected)
        << "unbuffered, pattern " << pattern;
    for (size_t piece : {1, 2, 3, 7}) {
        kttest::PieceBuf buf(text, piece);
        std::istream in(&buf);
        EXPECT_EQ(Trace<KaNumberReader>(in, pattern, maxReads), expected)
            << "in pieces of " << piece << ", pattern " << pattern;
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
    "inf nan -inf INF NaN infinity",
    "1e308 1e309 -1e309 1e-310 1e-400 -1e-400 4.9e-324 2.4e-324",
    "2147483647 2147483648 -2147483648 -2147483649 99999999999999999999 -99999999999999999999",
    "9223372036854775807 9223372036854775808 18446744073709551616",
    "0.1000000000000000055511151231257827 123456789012345678901234567890.123456789e-5",
    "1,5 1;2 3\t4\v5\f6\r7\n8",
    "12abc 3.4xyz -1",
    "\"quoted\" 100 1 \"a\\\"b\" -1",
    "00000000000000000000000000000001 -0000.0000e0000",
    "1e2147483648 1e-2147483649 1e99999999999999999999",
};

}  // namespace

TEST(NumberReader, SameAsStreamOnTrickyTexts) {
    for (const char* text : kTrickyTexts) {
        SCOPED_TRACE(text);
        for (const char* pattern : {"d", "i", "did", "iid", "p", "pi", "ddp"})
            ExpectSameAsStream(text, pattern);
    }
}

TEST(NumberReader, SameAsStreamOnLongNumbers) {
    // Numbers longer than any buffer piece, and than a small local buffer.
    std::string digits(5000, '7');
    for (const std::string& text :
         {digits, "-" + digits + "." + digits + "e-4990", "0." + std::string(400, '0') + "1", digits + "e"}) {
        for (const char* pattern : {"d", "i"}) ExpectSameAsStream(text, pattern);
    }
}

TEST(NumberReader, StreamThatIsNotGoodIsLeftAlone) {
    std::istringstream in("5");
    in.setstate(std::ios_base::eofbit);
    KaNumberReader reader(in);
    double d = 3;
    reader >> d;
    EXPECT_EQ(d, 3);
    EXPECT_TRUE(in.fail());
    std::istringstream rest("6");
    rest.setstate(std::ios_base::failbit);
    int i = 9;
    KaNumberReader(rest) >> i;
    EXPECT_EQ(i, 9);
}

TEST(NumberReader, StreamWithOtherNumberFlagsReadsThroughTheStream) {
    // Hexadecimal integers and no white-space skipping are the stream's
    // business; the reader gives what ">>" gives.
    for (const char* text : {"1f 10", "  12 13"}) {
        SCOPED_TRACE(text);
        std::istringstream a(text), b(text);
        a >> std::hex >> std::noskipws;
        b >> std::hex >> std::noskipws;
        int x = 0, y = 0;
        a >> x;
        KaNumberReader(b) >> y;
        EXPECT_EQ(x, y);
        EXPECT_EQ(a.rdstate(), b.rdstate());
    }
}

TEST(NumberReader, SameAsStreamOnFixturesAndFuzzCorpus) {
    // Every model fixture and every seed of the record readers' fuzz target,
    // read number by number both ways.
    int files = 0;
    for (const std::string& dir : {std::string(KT_TEST_DATA_DIR) + "/model",
                                   std::string(KT_TEST_DATA_DIR) + "/../../fuzz/corpus/ModelRecordFuzz"}) {
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string path = dir + "/" + e->d_name;
            std::string text = kttest::ReadFile(path);
            SCOPED_TRACE(path);
            ExpectSameAsStream(text, "did");
            ExpectSameAsStream(text.size() > 1 ? text.substr(1) : text, "dii");
            ExpectSameAsStream(text, "pi");
            ++files;
        }
        closedir(d);
    }
    EXPECT_GT(files, 0);
}
