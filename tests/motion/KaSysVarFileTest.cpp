/*
 * Checks saving, loading and scanning of motion files in a text and a binary form, plain or
 * gzipped. Motions are built in memory, saved, loaded and compared value by value, while
 * hand-written texts and byte sequences pin the layouts and the exact messages for bad input.
 * Faults are judged by lists of messages, newest first, which mostly come through the shared
 * KtGlobalStatus, so a case that fails has to be followed by a clear before the next one is
 * judged. The helpers at the top decide what equal means for each form: exact bits for binary,
 * eight digits and no timecode rate for text.
 */
#include "motion/KaSysVarFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "motion/KaSysVarBinary.h"
#include "motion/KaSysVarText.h"
#include "tests/motion/SysVarTestSupport.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

using kttest::Messages;
using kttest::ReadFile;
using kttest::WriteFile;
using svtest::Bytes;
using svtest::MakeFrame;
using svtest::SetTag;

namespace {

typedef std::vector<std::string> Texts;

const char kTextHeader[] = "Kel System Variable File\nv1.00\n";
const char kBinaryHeader[] = "Kel System Variable File Binary\nv1.00\n";
const char kColumnHeader[] = "    Value      #   Description\n";

// Lets floats be compared by representation. With == the value -0.0f equals 0.0f and a NaN differs
// from itself; as bits the two zeros are 0x80000000 and 0, so a lost sign shows.
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// What a value becomes after one trip through the text form: eight
// significant digits, read back as a double and stored as a float.
float TextRounded(float v) {
    char text[64];
    // For 0.123456789f the text is 0.12345679. Nine digits would be needed to bring back every
    // float, so the result can differ from v in its last bits, and tests of the text form compare
    // with this and not with v. The sign of zero survives, as "%g" prints -0.
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(v));
    return static_cast<float>(std::strtod(text, nullptr));
}

// Replaces every "%s" of a message by the path.
std::string WithPath(std::string text, const std::string& path) {
    // The search goes on behind the inserted path, so a "%s" inside the path itself is not
    // replaced again and the loop ends.
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

// Cases list messages in the order they are added, cause first, while Messages() returns the
// newest first; this turns one into the other.
Texts Reversed(Texts texts) { return Texts(texts.rbegin(), texts.rend()); }

// Timecodes without a rate: the text form does not store the rate.
unsigned Timecode(int h, int m, int s, int f) { return KtPackTimecode(h, m, s, f, 0); }

// Works on its own copy of the packed value. A timecode packed with rate 30 that went through the
// text form comes back with rate 0, and this gives the saved side the same shape.
unsigned WithoutRate(unsigned packed) {
    KtSetTimecodeRate(packed, 0);
    return packed;
}

std::string TextFrame(int number, const std::vector<std::string>& rows, const char* tagLine = nullptr);

// Values that a careless reader or writer would change: both zeros, the
// smallest denormal, a denormal, a tiny and a huge normal value, and more
// digits than a float holds.
const float kAwkward[] = {-0.0f, 0.0f, FLT_TRUE_MIN, 1e-40f, 1e-30f, 3.4e38f, -FLT_MAX, 0.123456789f};
const int kAwkwardCount = sizeof kAwkward / sizeof kAwkward[0];

// Six frames with the awkward values, master timecodes that share frames
// (so the fractions are not all 0.5), a frame without timecode, internal
// and user tags, and header tags.
KaMotion RichMotion() {
    KaMotion motion;
    const unsigned master[] = {Timecode(1, 0, 0, 0), Timecode(1, 0, 0, 0), Timecode(1, 0, 0, 1),
                               Timecode(1, 0, 0, 1), Timecode(1, 0, 0, 2), 0};
    for (int n = 1; n <= 6; ++n) {
        // Each frame gets the eight awkward values plus 0.25 times its number. The ninth value
        // differs from frame to frame, 0.25 up to 1.5, and is exact in eight digits, so a frame
        // loaded into the wrong place shows in both forms.
        std::vector<float> values(kAwkward, kAwkward + kAwkwardCount);
        values.push_back(0.25f * n);
        KaFrame frame = MakeFrame(n, values);
        // A 0 in the table stands for no timecode: frame 6 is left without one. Frames 1 and 2
        // share a timecode, as do 3 and 4, and frame 5 has its own.
        if (master[n - 1]) frame.setTimecode(KaMasterTrack, master[n - 1], 0.0f);
        if (n == 2) SetTag(frame, "$$tc_cam1", "10:00:00:01");
        if (n == 3) {
            SetTag(frame, "note", "a \"quoted\" back\\slash and  two blanks");
            SetTag(frame, "empty", "");
        }
        motion.appendFrame(frame);
    }
    motion.setHeaderTag("FRAME_RATE", "30.000000");
    motion.setHeaderTag("TIMECODE_RATE", "29.970000");
    motion.setHeaderTag("SKELETON", "walk.asf");
    // Runs after the last append, when it is known which frames share a timecode. ExpectSameMotion
    // compares the fractions bit for bit with those the reader assigned, so they have to be set
    // here as well.
    KaAssignAllSubframeFractions(motion);
    return motion;
}

// The loaded motion against the saved one. Text values are compared with
// what eight digits give, and text timecodes without their rate; binary
// values bit for bit; everything else must be identical (fractions
// included: the reader assigns them as the writer's motion had them).
void ExpectSameMotion(const KaMotion& saved, const KaMotion& loaded, bool textValues) {
    // The ASSERT lines guard the indexing below. Being in a void helper they leave this function
    // alone and not the calling test, which carries on after a mismatch in the counts.
    ASSERT_EQ(loaded.numSysVars, saved.numSysVars);
    ASSERT_EQ(loaded.frames.count(), saved.frames.count());
    for (int i = 0; i < saved.frames.count(); ++i) {
        const KaFrame& a = *saved.frames[i];
        const KaFrame& b = *loaded.frames[i];
        SCOPED_TRACE("frame " + std::to_string(a.number));
        EXPECT_EQ(b.number, a.number);
        EXPECT_EQ(b.noMasterTimecode, a.noMasterTimecode);
        if (!a.noMasterTimecode) {
            EXPECT_EQ(b.masterTimecode, textValues ? WithoutRate(a.masterTimecode) : a.masterTimecode);
        }
        EXPECT_EQ(Bits(b.masterFraction), Bits(a.masterFraction));
        EXPECT_TRUE(KaTagValueList::equal(a.tags, b.tags)) << KaTagValueList::format(b.tags, true).c_str();
        ASSERT_EQ(b.values.count(), a.values.count());
        for (int v = 0; v < a.values.count(); ++v) {
            float expected = textValues ? TextRounded(a.values[v].value) : a.values[v].value;
            EXPECT_EQ(Bits(b.values[v].value), Bits(expected)) << "value " << v + 1;
        }
    }
    EXPECT_TRUE(loaded.headerTags == saved.headerTags);
}

// The base supplies dir for the files. Tests such as the round trips expect an empty message list
// without clearing first, so each test has to start with an empty KtGlobalStatus.
class SysVarFile : public kttest::DirTest {};

// ---------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
    const char* name;
    int fileType;
    // Its ".gz" ending turns on compression when saving; the form, text or binary, comes from
    // fileType and not from the name.
    const char* fileName;
};

TEST_F(SysVarFile, RoundTripsKeepEverythingTheFormHolds) {
    const RoundTripCase cases[] = {
        {"text", KaMotion::TextFile, "motion.sv"},
        {"text through gzip", KaMotion::TextFile, "motion.sv.gz"},
        {"binary", KaMotion::BinaryFile, "motion.bsv"},
        {"binary through gzip", KaMotion::BinaryFile, "motion.bsv.gz"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion motion = RichMotion();
        motion.fileType = c.fileType;
        std::string path = dir / c.fileName;
        // The text after << is evaluated on failure alone, so Messages() is not indexed when a
        // save succeeds and its list is empty. The same holds for the other asserts written this
        // way.
        ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus)) << Messages()[0];
        const bool compressed = std::string(c.fileName).find(".gz") != std::string::npos;
        if (compressed) {
            // Every gzip file starts with the bytes 1f 8b. The check shows that the data was
            // really compressed; a plain file under a ".gz" name could otherwise load and pass.
            EXPECT_EQ(ReadFile(path).substr(0, 2), "\x1f\x8b");
        }

        KaMotion loaded;
        ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
        EXPECT_EQ(Messages(), Texts());
        EXPECT_EQ(loaded.fileType, c.fileType);
        ExpectSameMotion(motion, loaded, c.fileType == KaMotion::TextFile);

        // A second trip changes nothing more: the values already are what
        // the form holds, and the file comes out the same.
        std::string again = dir / (std::string("again-") + c.fileName);
        ASSERT_TRUE(KaSaveSysVarMotion(loaded, again.c_str(), &KtGlobalStatus));
        KaMotion reloaded;
        ASSERT_TRUE(KaLoadSysVarMotion(reloaded, again.c_str()));
        // Compares bits even for text: the first trip has already rounded the values to eight
        // digits and dropped the timecode rate, and printing and reading them once more must give
        // the same floats.
        ExpectSameMotion(loaded, reloaded, false);
        // Compressed files are left out of the byte comparison; a gzip header can carry a name and
        // a time, which may differ between two files with the same content.
        if (!compressed) {
            EXPECT_EQ(ReadFile(again), ReadFile(path));
        }
    }
}

// A motion of `frames` frames of 150 values without timecode, each value
// its own, and a header tag "PAD" of `pad` characters (at least one).
KaMotion LargeMotion(int fileType, int frames, size_t pad) {
    KaMotion motion;
    motion.fileType = fileType;
    for (int n = 1; n <= frames; ++n) {
        std::vector<float> values(150);
        // The values of frame n run from n to about n + 0.149 and stay below those of frame n + 1,
        // so a block that is lost, doubled or moved shows as a wrong value.
        for (size_t v = 0; v < values.size(); ++v) values[v] = float(n) + 0.001f * float(v);
        motion.appendFrame(MakeFrame(n, values));
    }
    motion.setHeaderTag("PAD", std::string(pad, 'x').c_str());
    return motion;
}

// What the writer gives on a string stream, whose buffer is not a file's.
std::string WrittenBytes(const KaMotion& motion) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteSysVarMotion(motion, out, &KtGlobalStatus));
    return out.str();
}

// The motion of that form with as many frames as fit `bytes`, padded by its
// header tag to exactly `bytes`.
KaMotion MotionOfSize(int fileType, size_t bytes) {
    // The argument bytes must be at least the size of a one-frame motion, or the unsigned
    // subtraction below wraps around. The difference between a two-frame and a one-frame motion is
    // what a further frame costs.
    const size_t one = WrittenBytes(LargeMotion(fileType, 1, 1)).size();
    const size_t perFrame = WrittenBytes(LargeMotion(fileType, 2, 1)).size() - one;
    int frames = int((bytes - one) / perFrame) + 1;
    // The estimate can be too high for text, where the frame count is spelled out and gets longer;
    // the loop then takes frames away, and the pad fills the gap byte for byte. For binary and
    // 524288 bytes: a one-frame motion has 673 bytes, a further frame 607, so frames starts at
    // 523615 / 607 + 1 = 863. That gives 523907 bytes, which fits, and the pad becomes 1 + 381 =
    // 382 characters.
    size_t unpadded = 0;
    while ((unpadded = WrittenBytes(LargeMotion(fileType, frames, 1)).size()) > bytes) --frames;
    return LargeMotion(fileType, frames, 1 + bytes - unpadded);
}

TEST_F(SysVarFile, MotionsOfManyBlocksComeBackByteForByte) {
    // The file streams move 256 KiB blocks and the binary records go in
    // 1 MiB pieces; a file that ends on a block's edge, one that ends past
    // it, one of several pieces with a part piece last, and records that
    // fill two pieces exactly (1727 records of 607 bytes to a piece) must
    // all be written and read back whole.
    const size_t kBlock = size_t(256) << 10;
    struct Case {
        const char* name;
        int fileType;
        size_t bytes;  // the file's size; 0 for `frames` frames
        int frames;
    };
    const Case cases[] = {
        {"text of exactly two blocks", KaMotion::TextFile, 2 * kBlock, 0},
        {"text of two blocks and a part", KaMotion::TextFile, 2 * kBlock + 1234, 0},
        {"text of several pieces", KaMotion::TextFile, (size_t(3) << 20) + 777, 0},
        {"binary of exactly two blocks", KaMotion::BinaryFile, 2 * kBlock, 0},
        {"binary of two blocks and a part", KaMotion::BinaryFile, 2 * kBlock + 1234, 0},
        {"binary of several pieces", KaMotion::BinaryFile, (size_t(3) << 20) + 777, 0},
        {"binary records filling two pieces", KaMotion::BinaryFile, 0, 2 * 1727},
    };
    for (const Case& c : cases) {
        // A size of 0 means that the frame count is given. For 2 * 1727 frames the records take
        // 3454 * 607 bytes; 1727 * 607 is 1048289 and one more record would pass 1048576, so each
        // piece holds 1727 and the second ends with the last record.
        const KaMotion motion =
            c.bytes ? MotionOfSize(c.fileType, c.bytes) : LargeMotion(c.fileType, c.frames, 1);
        const std::string bytes = WrittenBytes(motion);
        if (c.bytes) {
            ASSERT_EQ(bytes.size(), c.bytes) << c.name;
        }
        for (const char* suffix : {"", ".gz"}) {
            SCOPED_TRACE(std::string(c.name) + suffix);
            KtGlobalStatus.clear();
            const std::string path = dir / (std::string("large.sv") + suffix);
            const std::string again = dir / (std::string("again.sv") + suffix);
            ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus)) << Messages()[0];
            KaMotion loaded;
            ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
            ExpectSameMotion(motion, loaded, c.fileType == KaMotion::TextFile);
            ASSERT_TRUE(KaSaveSysVarMotion(loaded, again.c_str(), &KtGlobalStatus)) << Messages()[0];
            for (const std::string& file : {path, again}) {
                const std::string stored =
                    *suffix ? kttest::RunProgram({"gunzip", "-c", file}).out : ReadFile(file);
                // A plain comparison keeps a failure short: EXPECT_EQ would print both contents,
                // which can run to megabytes, where the two sizes say enough.
                EXPECT_TRUE(stored == bytes)
                    << file << ": " << stored.size() << " bytes, not " << bytes.size();
            }
            EXPECT_EQ(Messages(), Texts());
        }
    }
}

// The readable fixture is exactly what the text writer makes of this motion.
KaMotion FixtureMotion() {
    // The file type is left as a new KaMotion has it; the test compares the result with a text
    // fixture and so depends on text being the default.
    KaMotion motion;
    motion.appendFrame(MakeFrame(1, {0.123456789f, -2.5f}));
    KaFrame second = MakeFrame(2, {1e-30f, 3.4e38f});
    // The rate 30 is part of the packed value in memory but not of the text form, so the
    // comparison with the loaded motion has to run in text mode.
    second.setTimecode(KaMasterTrack, KtPackTimecode(1, 2, 3, 4, 30), 0.0f);
    SetTag(second, "note", "say \"hi\"");
    SetTag(second, "$$tc_cam1", "10:00:00:01");
    motion.appendFrame(second);
    motion.setHeaderTag("FRAME_RATE", "30.000000");
    motion.setHeaderTag("TIMECODE_RATE", "30.000000");
    return motion;
}

TEST_F(SysVarFile, TextFormMatchesTheFixtureBothWays) {
    const std::string fixture = std::string(KT_TEST_DATA_DIR) + "/sv_tagged_motion.txt";
    KaMotion motion = FixtureMotion();
    std::string path = dir / "written.sv";
    ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus));
    EXPECT_EQ(ReadFile(path), ReadFile(fixture));

    KaMotion loaded;
    ASSERT_TRUE(KaLoadSysVarMotion(loaded, fixture.c_str()));
    EXPECT_EQ(Messages(), Texts());
    ExpectSameMotion(motion, loaded, true);
    float rate = 0.0f;
    EXPECT_TRUE(loaded.getFrameRate(rate));
    EXPECT_EQ(rate, 30.0f);
}

TEST_F(SysVarFile, ValueRowsFollowTheStreamFormatting) {
    // A stream with its own settings gets the same rows, and keeps its
    // settings afterwards.
    KaFrame frame = MakeFrame(12, {0.123456789f, -1.0f, 1234567.0f});
    std::ostringstream plain;
    // The writer prints with eight significant digits whatever precision the stream has,
    // right-aligned in a column; 0.12345679 has ten characters and pushes its row one place to the
    // right of the others.
    frame.writeText(plain, &KtGlobalStatus);
    EXPECT_EQ(plain.str(), std::string(" Results for frame   12\n") + kColumnHeader +
                               "    0.12345679   1\n"
                               "           -1   2\n"
                               "      1234567   3\n");
    std::ostringstream fixed;
    fixed << std::fixed;
    fixed.precision(2);
    // With fixed and precision 2 in force the values would print as 0.12, -1.00 and 1234567.00.
    // The rows must not show it, and both settings must be back when the call returns.
    frame.writeText(fixed, &KtGlobalStatus);
    EXPECT_EQ(fixed.str(), plain.str());
    EXPECT_TRUE(fixed.flags() & std::ios_base::fixed);
    EXPECT_EQ(fixed.precision(), 2);

    // Flags that change how numbers look are the stream's to set.
    KaFrame tiny = MakeFrame(3, {1e-30f});
    std::ostringstream upper;
    upper << std::uppercase;
    // Upper case is not overridden and gives 1E-30; the precision of 6 checked below is a stream's
    // default, put back after the eight digits.
    tiny.writeText(upper, &KtGlobalStatus);
    EXPECT_EQ(upper.str(), std::string(" Results for frame    3\n") + kColumnHeader + "        1E-30   1\n");
    EXPECT_TRUE(upper.flags() & std::ios_base::uppercase);
    EXPECT_EQ(upper.precision(), 6);
    EXPECT_EQ(Messages(), Texts());
}

struct TagLineCase {
    const char* name;
    const KaTagValueList* tags;
    std::string line;
};

TEST_F(SysVarFile, TagLineIsTheColumnHeaderUnlessThereAreTags) {
    KaTagValueList none;
    KaTagValueList two;
    two.setTag("a", "1");
    two.setTag("bb", "x y");
    const TagLineCase cases[] = {
        {"no list", nullptr, kColumnHeader},
        {"a list without pairs", &none, kColumnHeader},
        {"two tags", &two, ":a \"1\"  :bb \"x y\"\n"},
    };
    KaFrame frame = MakeFrame(3, {1.0f});
    for (const TagLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        frame.writeText(out, c.tags, &KtGlobalStatus);
        EXPECT_EQ(out.str(), " Results for frame    3\n" + c.line + "            1   1\n");
    }
    EXPECT_EQ(Messages(), Texts());
}

// ---------------------------------------------------------------------------
// Reading values

struct ValueRowCase {
    const char* row;
    // As they are added; empty when the row reads.
    Texts messages;
};

TEST_F(SysVarFile, ValueRowsReadWhatTheirDigitsSay) {
    // Each readable row must give the float of the double that its number
    // text stands for, exactly as the C library reads it.
    const ValueRowCase cases[] = {
        {"    0.12345679   1", {}},
        {"         -2.5   1", {}},
        {"        1e-30   1", {}},
        {"      3.4e+38   1", {}},
        {"1.1754944e-38 1", {}},
        {"1.4e-45 1", {}},
        {"-0 1", {}},
        {"+.5 1", {}},
        {"5. 1", {}},
        {"1e22 1", {}},
        {"1e23 1", {}},
        {"0.000000000000000000000000000001 1", {}},
        {"123456789012345678901234567890 1", {}},
        {"9007199254740993 1", {}},
        {"1.0000000596046447753906250000000001 1", {}},
        {"1.000000059604645 1", {}},
        {"1.000000059604644 1", {}},
        {"4.9406564584124654e-324 1", {}},
        {"1e-400 1", {}},
        {"\n\n   7\n   1", {}},
        {"1e400   1", {"Error reading file"}},
        {"1e   1", {"Error reading file"}},
        {"-   1", {"Error reading file"}},
        {"x   1", {"Error reading file"}},
        {"0.5", {"Error reading file"}},
        {"0.5   2\n", {"Invalid id for system variable 1."}},
    };
    for (const ValueRowCase& c : cases) {
        SCOPED_TRACE(c.row);
        KtGlobalStatus.clear();
        KtISStream in(c.row);
        // Starts at 99, which none of the rows holds, so a readText() that reports nothing but
        // stores nothing is caught.
        KaVar var(99.0f);
        var.readText(in, 1);
        EXPECT_EQ(Messages(), Reversed(c.messages));
        if (c.messages.empty()) {
            // strtod() skips leading blanks and line ends and stops behind the number, so it can
            // be given the whole row, id included. Rows with messages are not compared, as their
            // value is left open here.
            EXPECT_EQ(Bits(var.value), Bits(static_cast<float>(std::strtod(c.row, nullptr))));
        }
    }
}

struct NonFiniteCase {
    const char* row;
    // What the variable holds after the call, checked for failing rows too: "infinity" is refused
    // and yet leaves inf behind, while "in" leaves 0.
    float value;
    const char* message;
};

TEST_F(SysVarFile, ValueRowsReadTheWritersTextsForValuesThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NonFiniteCase cases[] = {
        {"          inf   1", inf, nullptr},
        {"         -inf   1", -inf, nullptr},
        {"         +inf   1", inf, nullptr},
        {"          INF   1", inf, nullptr},
        {"          nan   1", nan, nullptr},
        {"         -nan   1", -nan, nullptr},
        {"         +NAN   1", nan, nullptr},
        {"         -NaN   1", -nan, nullptr},
        {"           in   1", 0.0f, "Error reading file"},
        {"          nax   1", 0.0f, "Error reading file"},
        {"     infinity   1", inf, "Error reading file"},
        {"           -i", 0.0f, "Error reading file"},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.row);
        KtGlobalStatus.clear();
        KtISStream in(c.row);
        KaVar var;
        var.readText(in, 1);
        EXPECT_EQ(Messages(), c.message ? Texts{c.message} : Texts());
        // A NaN has many bit patterns, so class and sign are compared and not the bits.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(var.value));
            EXPECT_EQ(std::signbit(var.value), std::signbit(c.value));
        } else {
            EXPECT_EQ(Bits(var.value), Bits(c.value));
        }
    }
}

TEST_F(SysVarFile, TextFormKeepsValuesThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KaMotion motion;
    motion.fileType = KaMotion::TextFile;
    motion.appendFrame(MakeFrame(1, {inf, -inf, nan, -nan, 1.5f}));
    std::string path = dir / "nonfinite.sv";
    ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus));
    // The 1 and the 5 are the frame and the variable count. Each text is right-aligned like a
    // number, sign included, so the ids stay in their column.
    const std::string text = std::string(kTextHeader) + "1\n5\n Results for frame    1\n" + kColumnHeader +
                             "          inf   1\n"
                             "         -inf   2\n"
                             "          nan   3\n"
                             "         -nan   4\n"
                             "          1.5   5\n";
    EXPECT_EQ(ReadFile(path), text);

    KaMotion loaded;
    ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
    ASSERT_EQ(loaded.frames.count(), 1);
    const KtDArray<KaVar>& values = loaded.frames[0]->values;
    ASSERT_EQ(values.count(), 5);
    EXPECT_EQ(values[0].value, inf);
    EXPECT_EQ(values[1].value, -inf);
    EXPECT_TRUE(std::isnan(values[2].value) && !std::signbit(values[2].value));
    EXPECT_TRUE(std::isnan(values[3].value) && std::signbit(values[3].value));
    EXPECT_EQ(values[4].value, 1.5f);

    // Saved again, the file is the same; a stream set to capitals and signs
    // writes rows that read back as well.
    std::string again = dir / "nonfinite-again.sv";
    ASSERT_TRUE(KaSaveSysVarMotion(loaded, again.c_str(), &KtGlobalStatus));
    EXPECT_EQ(ReadFile(again), text);
    std::stringstream upper;
    upper << std::uppercase << std::showpos;
    motion.frames[0]->writeText(upper, &KtGlobalStatus);
    // The frame line takes 24 characters with its line end, so the search from 25 finds the end of
    // the column header, and the rows start behind it. Each row has 18 characters with its line
    // end, so 36 are the first two.
    EXPECT_EQ(upper.str().substr(upper.str().find('\n', 25) + 1, 36),
              "         +INF  +1\n         -INF  +2\n");
    KaFrame frame;
    // Reads the same stream from its start: writing does not move the read position of a
    // stringstream. The 5 tells how many rows to expect, since a frame does not say so itself.
    frame.readText(upper, 5);
    EXPECT_EQ(Messages(), Texts());
    ASSERT_EQ(frame.values.count(), 5);
    EXPECT_EQ(frame.values[1].value, -inf);
    EXPECT_TRUE(std::isnan(frame.values[3].value) && std::signbit(frame.values[3].value));
}

TEST_F(SysVarFile, TextValuesComeBackAsTheirEightDigits) {
    // Values from every exponent, denormals included, written and read back:
    // each must be the float of what its eight printed digits say.
    std::mt19937 random(20240601);
    KaMotion motion;
    motion.fileType = KaMotion::TextFile;
    for (int n = 1; n <= 100; ++n) {
        std::vector<float> values;
        while (values.size() < 200) {
            // Random bits instead of a random number: each of the 256 exponent fields is equally
            // likely, so tiny and huge values turn up as often as those near 1. The generator has
            // a fixed seed, so each run tests the same 20000 values.
            uint32_t bits = random();
            float v;
            std::memcpy(&v, &bits, 4);
            // About one pattern in 256 is an infinity or a NaN and is dropped, which is why the
            // loop runs on the size and not on a counter.
            if (std::isfinite(v)) values.push_back(v);
        }
        motion.appendFrame(MakeFrame(n, values));
    }
    std::string path = dir / "sweep.sv";
    ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus));
    KaMotion loaded;
    ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
    ExpectSameMotion(motion, loaded, true);
}

struct CountsCase {
    const char* name;
    // Goes between the header and the frame, so it has to end its own line; otherwise the frame
    // line would be skipped as the rest of it.
    const char* counts;
};

TEST_F(SysVarFile, TextCountsAreTwoNumbersThenTheRestOfTheirLine) {
    // The first number may be followed by the second or by a line end, but not by words: "1 frame"
    // is refused among the bad files below. After the second number the rest of the line is
    // skipped.
    const CountsCase cases[] = {
        {"each on its own line", "1\n2\n"},
        {"both on one line", "1 2\n"},
        {"words after the variable count", "1\n2 variables\n"},
    };
    for (const CountsCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::string path = dir / "counts.sv";
        WriteFile(path, std::string(kTextHeader) + c.counts + TextFrame(7, {"    1.5   1", "   -2.5   2"}));
        KaMotion motion;
        ASSERT_TRUE(KaLoadSysVarMotion(motion, path.c_str())) << Messages()[0];
        EXPECT_EQ(motion.numSysVars, 2);
        ASSERT_EQ(motion.frames.count(), 1);
        EXPECT_EQ(motion.frames[0]->number, 7);
        EXPECT_EQ(motion.frames[0]->values[1].value, -2.5f);
    }
}

// ---------------------------------------------------------------------------
// Binary layout

struct LayoutCase {
    const char* name;
    KaMotion motion;
    std::string bytes;
};

// The header lines are followed by two blocks, each with its length in front, and then by records
// that have one size throughout a file. The expected bytes are put together field by field, so
// they do not depend on the writer under test.
TEST_F(SysVarFile, BinaryFormLaysOutRecordsOfOneSize) {
    std::vector<LayoutCase> cases;
    {
        KaMotion m;
        m.appendFrame(MakeFrame(1, {1.0f, -2.0f}));
        Bytes b;
        // Block 1 has 8 bytes, frame count and variable count. Block 2 has 6: one for whether
        // timecodes are present, four for the record size and the zero that ends the header-tag
        // text, empty here.
        b.text(kBinaryHeader).u32(8).u32(1).u32(2).u32(6).u8(0).u32(15).u8(0);
        // Number 4, two values 8, length of the tag block 2, pair count 1: 15 bytes. The length is
        // 1 and not 0 for a frame without tags, because it includes the pair count.
        b.u32(1).f32(1.0f).f32(-2.0f).u16(1).u8(0);
        cases.push_back({"two variables without timecode or tags: 15 bytes", m, b.str()});
    }
    {
        KaMotion m;
        KaFrame first = MakeFrame(1, {1.0f, 2.0f});
        first.setTimecode(KaMasterTrack, KtPackTimecode(10, 20, 30, 15, 25), 0.0f);
        m.appendFrame(first);
        m.appendFrame(MakeFrame(2, {3.0f, 4.0f}));
        Bytes b;
        // With a timecode in one frame, each record gains room for six bytes, a flag and hour,
        // minute, second, frame and rate: 15 + 6 = 21.
        b.text(kBinaryHeader).u32(8).u32(2).u32(2).u32(6).u8(1).u32(21).u8(0);
        b.u32(1).u8(1).u8(10).u8(20).u8(30).u8(15).u8(25).f32(1.0f).f32(2.0f).u16(1).u8(0);
        // A frame without timecode writes the flag 0 and goes straight on to its values; the five
        // bytes it saves are filled with zeros at the record's end. A reader that skipped five
        // bytes after the flag would take the values from the wrong place.
        b.u32(2).u8(0).f32(3.0f).f32(4.0f).u16(1).u8(0).zeros(5);
        cases.push_back({"a master timecode on one frame: 21 bytes", m, b.str()});
    }
    {
        KaMotion m;
        KaFrame first = MakeFrame(1, {1.0f, 2.0f});
        SetTag(first, "a", "1");
        SetTag(first, "bb", "22");
        m.appendFrame(first);
        m.appendFrame(MakeFrame(2, {3.0f, 4.0f}));
        m.setHeaderTag("FRAME_RATE", "30.000000");
        std::string tags = "FRAME_RATE:30.000000\n";
        Bytes b;
        // The header tags add 21 bytes to block 2, which makes its length 27. The record size
        // grows to 26 by the longest tag text, 10 bytes, and one more zero: 15 + 10 + 1. Files
        // without frame tags, as above, do not have that extra byte.
        b.text(kBinaryHeader).u32(8).u32(2).u32(2).u32(6 + uint32_t(tags.size())).u8(0).u32(26);
        b.text(tags).u8(0);
        // The tag block length 11 is the pair count and ten bytes of text, each tag and value with
        // its own zero. The string needs the explicit 10, since a C string would end at the first
        // zero.
        b.u32(1)
            .f32(1.0f)
            .f32(2.0f)
            .u16(11)
            .u8(2)
            .text(std::string("a\0"
                              "1\0"
                              "bb\0"
                              "22\0",
                              10))
            .zeros(1);
        b.u32(2).f32(3.0f).f32(4.0f).u16(1).u8(0).zeros(11);
        cases.push_back({"tags a = 1 and bb = 22: Tmax 10, 26 bytes", m, b.str()});
    }
    {
        KaMotion m;
        // Set by hand, as no frame brings a count along. The record size is still written: 4 + 12
        // + 2 + 1 = 19 for three variables.
        m.numSysVars = 3;
        Bytes b;
        b.text(kBinaryHeader).u32(8).u32(0).u32(3).u32(6).u8(0).u32(19).u8(0);
        cases.push_back({"no frames: the blocks alone", m, b.str()});
    }
    for (LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.motion.fileType = KaMotion::BinaryFile;
        KaAssignAllSubframeFractions(c.motion);
        std::string path = dir / "layout.bsv";
        ASSERT_TRUE(KaSaveSysVarMotion(c.motion, path.c_str(), &KtGlobalStatus));
        EXPECT_EQ(ReadFile(path), c.bytes);
        KaMotion loaded;
        ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
        ExpectSameMotion(c.motion, loaded, false);
    }
}

struct TagLimitCase {
    const char* name;
    int pairs;
    // Chosen to meet the limit to the byte. A tag block is 1 for the count plus, for each pair,
    // both texts and their zeros: 1 + 2 + 65531 + 1 = 65535 for the tag "a", the largest number a
    // 16-bit length can hold.
    int valueLength;
    const char* refusal;
};

TEST_F(SysVarFile, BinaryWriterRefusesTagsThatDoNotFitARecord) {
    const TagLimitCase cases[] = {
        {"255 pairs fit", 255, 1, nullptr},
        {"256 pairs do not", 256, 1,
         "The tags of frame 7 do not fit a binary record (256 pairs and 1793 bytes; at most 255 "
         "pairs and 65535 bytes)."},
        {"a tag block of 65535 bytes fits", 1, 65531, nullptr},
        {"a tag block of 65536 bytes does not", 1, 65532,
         "The tags of frame 7 do not fit a binary record (1 pairs and 65536 bytes; at most 255 "
         "pairs and 65535 bytes)."},
    };
    for (const TagLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion motion;
        motion.fileType = KaMotion::BinaryFile;
        motion.appendFrame(MakeFrame(1, {1.0f}));
        KaFrame tagged = MakeFrame(7, {2.0f});
        for (int i = 0; i < c.pairs; ++i) {
            char tag[16];
            // Numbered tags of four characters, t000 to t255, keep the pairs distinct and of one
            // size: 5 bytes for the tag and 2 for its value, so 256 pairs take 256 * 7 + 1 = 1793,
            // the figure in the message.
            std::snprintf(tag, sizeof tag, "%c%03d", c.pairs > 1 ? 't' : 'a', i);
            SetTag(tagged, c.pairs > 1 ? tag : "a", std::string(size_t(c.valueLength), 'v').c_str());
        }
        motion.appendFrame(tagged);
        std::string path = dir / "tags.bsv";
        bool saved = KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus);
        if (!c.refusal) {
            ASSERT_TRUE(saved) << Messages()[0];
            KaMotion loaded;
            ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
            ExpectSameMotion(motion, loaded, false);
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(Messages(), Reversed({c.refusal, "Unable to write frame 7.",
                                        WithPath("Unable to save file \"%s\".", path)}));
        // Nothing of the body was written.
        EXPECT_EQ(ReadFile(path), kBinaryHeader);
    }
}

struct TextTagCase {
    const char* name;
    const char* tag;
    const char* value;
    bool refused;
};

TEST_F(SysVarFile, TextWriterRefusesTagsItsReaderWouldNotTakeBack) {
    // A binary file can hold any tag; the tag line of the text form cannot.
    const TextTagCase cases[] = {
        {"colons, quotes and backslashes read back", "a:b", "x \"y\" \\ z", false},
        {"a tag with a blank", "a b", "1", true},
        {"a tag with a tab", "a\tb", "1", true},
        {"an empty tag", "", "1", true},
        {"a tag that starts with a quote", "\"a", "1", true},
        {"a value with a line break", "a", "two\nlines", true},
    };
    for (const TextTagCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion motion;
        motion.fileType = KaMotion::TextFile;
        motion.appendFrame(MakeFrame(1, {1.0f}));
        KaFrame tagged = MakeFrame(7, {2.0f});
        SetTag(tagged, c.tag, c.value);
        motion.appendFrame(tagged);
        std::string path = dir / "tags.sv";
        bool saved = KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus);
        if (!c.refused) {
            ASSERT_TRUE(saved) << Messages()[0];
            KaMotion loaded;
            ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
            // Bits can be compared although this is the text form: 1 and 2 are exact in eight
            // digits, and no frame has a timecode whose rate could be lost.
            ExpectSameMotion(motion, loaded, false);
            continue;
        }
        EXPECT_FALSE(saved);
        const std::string refusal = std::string("The tag \"") + c.tag +
                                    "\" of frame 7 cannot be written in the text form (an empty tag, a tag "
                                    "with blanks or a leading '\"', or a value with a line break).";
        // The text writer's line in the middle does not name the frame, unlike the binary writer's
        // "Unable to write frame 7."; the refusal itself does.
        EXPECT_EQ(Messages(), Reversed({refusal, "Unable to write frame.",
                                        WithPath("Unable to save file \"%s\".", path)}));
        EXPECT_EQ(ReadFile(path), kTextHeader);
    }
}

TEST_F(SysVarFile, WritersRefuseHeaderTagsThatWouldNotReadBack) {
    struct Case {
        const char* name;
        const char* value;
        bool refused;
    };
    // Both forms store header tags as lines of text, so both refuse the same values, whereas the
    // limits on the characters of frame tags belong to the text form alone.
    const Case cases[] = {
        {"a plain value", "30.000000", false},
        {"a value ending in a backslash continues on the next line", "C:\\takes\\", true},
        {"a value with a line break", "one\ntwo", true},
    };
    for (int fileType : {int(KaMotion::TextFile), int(KaMotion::BinaryFile)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fileType == KaMotion::TextFile ? ", text" : ", binary"));
            KtGlobalStatus.clear();
            KaMotion motion;
            motion.fileType = fileType;
            motion.appendFrame(MakeFrame(1, {1.0f}));
            motion.setHeaderTag("SOURCE", c.value);
            std::string path = dir / "header.sv";
            bool saved = KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus);
            if (!c.refused) {
                ASSERT_TRUE(saved) << Messages()[0];
                KaMotion loaded;
                ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
                ExpectSameMotion(motion, loaded, false);
                continue;
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(Messages(), Reversed({"The header tag \"SOURCE\" cannot be written: its line "
                                            "would not read back as the same tag and value.",
                                            WithPath("Unable to save file \"%s\".", path)}));
            EXPECT_EQ(ReadFile(path), fileType == KaMotion::TextFile ? kTextHeader : kBinaryHeader);
        }
    }
}

// ---------------------------------------------------------------------------
// Bad files

std::string TextFrame(int number, const std::vector<std::string>& rows, const char* tagLine) {
    char line[64];
    // Pads the number to four places, as the writer does: frame 7 gives three more blanks and then
    // the 7. Even the longest int makes 31 characters, well within the buffer.
    std::snprintf(line, sizeof line, " Results for frame %4d\n", number);
    std::string text = line;
    text += tagLine ? std::string(tagLine) + "\n" : kColumnHeader;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

std::string TwoRows(int number) { return TextFrame(number, {"    1.5   1", "   -2.5   2"}); }

// A binary file with two variables and no timecode (records of 15 bytes)
// whose first block claims `frames` frames.
Bytes BinaryStart(uint32_t frames, uint32_t sysVars = 2, uint32_t frameSize = 15) {
    Bytes b;
    // The counts and the record size are claims that the records added later need not keep;
    // several bad files below come from that gap.
    b.text(kBinaryHeader).u32(8).u32(frames).u32(sysVars).u32(6).u8(0).u32(frameSize).u8(0);
    return b;
}

// Adds 15 bytes whatever the start blocks claim. The parameter b is a copy, so calls can be
// nested, and the innermost call is the first record in the file.
Bytes Record(Bytes b, uint32_t number) { return b.u32(number).f32(1.5f).f32(-2.5f).u16(1).u8(0); }

struct BadFileCase {
    const char* name;
    std::string bytes;
    // As they are added: cause first, outermost context last; "%s" is the
    // file's path.
    Texts messages;
};

TEST_F(SysVarFile, BadFilesReportTheirFaultAndLeaveAnEmptyMotion) {
    const std::string unreadable = "Unable to read file '%s'.";
    // The lines that close each failure in the header. Failures further on end with the last of
    // them alone, so the list shows how far the reader came.
    const Texts notValid = {"Unable to validate datafile header.", "Not a valid Kel System Variable File.",
                            unreadable};
    auto with = [](Texts first, const Texts& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // Sizes in several binary cases are chosen to run out in the middle of a field. A record of 6
    // bytes holds the number, the flag and the hour, so the minute is missing. With 10000000
    // variables claimed, a 15-byte record gives two values and has 3 bytes left for the third. The
    // huge record size and frame counts have to end in a message about missing data, since the
    // file is far shorter than it claims. "Error reading file" has a full stop for a missing line
    // and none for a row.
    std::vector<BadFileCase> cases = {
        {"empty file", "", with({"Error reading file."}, notValid)},
        {"wrong magic line", "Kel System Variable\nv1.00\n0\n0\n",
         with({"Invalid datafile header id."}, notValid)},
        {"magic line with a trailing blank", "Kel System Variable File \nv1.00\n0\n0\n",
         with({"Invalid datafile header id."}, notValid)},
        {"unsupported text version", "Kel System Variable File\nv2.00\n0\n0\n",
         with({"Unsupported datafile version 2.00.  Application uses version 1.00."}, notValid)},
        {"unsupported binary version", "Kel System Variable File Binary\nv3.5\n",
         with({"Unsupported datafile version 3.50.  Application uses version 1.00."}, notValid)},
        {"no version number", "Kel System Variable File\nvx\n",
         with({"Unable to read datafile version number."}, notValid)},
        {"binary version ending the file", "Kel System Variable File Binary\nv1.00",
         with({"Unable to read datafile version number."}, notValid)},
        {"text version ending the file",
         "Kel System Variable File\nv1.00",
         {"Unable to read number of frames.", unreadable}},

        {"text without counts", kTextHeader, {"Unable to read number of frames.", unreadable}},
        {"negative frame count", std::string(kTextHeader) + "-3\n2\n", {"Invalid frame count", unreadable}},
        {"negative variable count",
         std::string(kTextHeader) + "1\n-2\n",
         {"Unable to read number of variables.", unreadable}},
        {"text cut after the counts",
         std::string(kTextHeader) + "3\n2\n",
         {"Error reading file.", "Unable to read first frame.", unreadable}},
        {"text cut inside a frame",
         std::string(kTextHeader) + "2\n2\n" + TwoRows(1) + TextFrame(2, {"    1.5   1"}),
         {"Error reading file", "Unable to the read system variable after system variable id 1.",
          "Unable to read frame.  Last successfully read frame was 1.", unreadable}},
        {"frame line without its tag line",
         std::string(kTextHeader) + "1\n2\n Results for frame    1\n",
         {"Unexpected end of file encountered.", "Unable to read first frame.", unreadable}},
        {"duplicate frame number",
         std::string(kTextHeader) + "3\n2\n" + TwoRows(4) + TwoRows(5) + TwoRows(4),
         {"Duplicate frame #4 in file.", unreadable}},
        {"duplicate among frames out of order",
         std::string(kTextHeader) + "3\n2\n" + TwoRows(3) + TwoRows(1) + TwoRows(3),
         {"Duplicate frame #3 in file.", unreadable}},
        {"duplicate of the frame before",
         std::string(kTextHeader) + "2\n2\n" + TwoRows(4) + TwoRows(4),
         {"Duplicate frame #4 in file.", unreadable}},
        {"duplicate of an early frame after one out of order",
         std::string(kTextHeader) + "4\n2\n" + TwoRows(1) + TwoRows(5) + TwoRows(3) + TwoRows(1),
         {"Duplicate frame #1 in file.", unreadable}},
        {"words after the frame count",
         std::string(kTextHeader) + "1 frame\n2\n" + TwoRows(1),
         {"Unable to read number of variables.", unreadable}},
        {"frame number 0",
         std::string(kTextHeader) + "1\n2\n" + TwoRows(0),
         {"Invalid frame id 0.", "Unable to read first frame.", unreadable}},
        {"frame number above 10000000",
         std::string(kTextHeader) + "1\n2\n" + TwoRows(10000001),
         {"Invalid frame id 10000001.", "Unable to read first frame.", unreadable}},
        {"row id out of step",
         std::string(kTextHeader) + "1\n2\n" + TextFrame(1, {"    1.5   1", "    2.5   3"}),
         {"Invalid id for system variable 2.",
          "Unable to the read system variable after system variable id 1.", "Unable to read first frame.",
          unreadable}},
        {"timecode that is none",
         std::string(kTextHeader) + "1\n0\n Results for frame    1 noon\n" + kColumnHeader,
         {"Unable to convert \"noon\" to timecode.", "Unable to read first frame.", unreadable}},
        {"huge frame count in a short text file",
         std::string(kTextHeader) + "2000000000\n2\n" + TwoRows(1),
         {"Error reading file.", "Unable to read frame.  Last successfully read frame was 1.", unreadable}},
        // The largest count a file may declare sizes nothing before its rows
        // arrive; one more is refused at once.
        {"largest variable count in a short text file",
         std::string(kTextHeader) + "1\n10000000\n" + TwoRows(1),
         {"Error reading file", "Unable to the read system variable after system variable id 2.",
          "Unable to read first frame.", unreadable}},
        {"variable count above the largest in a text file",
         std::string(kTextHeader) + "0\n10000001\n",
         {"Unable to read number of variables.", unreadable}},
        {"huge variable count in a text file",
         std::string(kTextHeader) + "0\n400000000\n",
         {"Unable to read number of variables.", unreadable}},

        {"binary without blocks",
         kBinaryHeader,
         {"Unexpected end of file.", "Unable to read stats.", unreadable}},
        {"binary cut inside block 1",
         Bytes().text(kBinaryHeader).u32(8).u32(1).str(),
         {"Error reading 8 bytes.", "Unexpected end of file.", "Unable to read stats.", unreadable}},
        {"block 1 without the variable count",
         Bytes().text(kBinaryHeader).u32(4).u32(1).str(),
         {"Unable to read number of system variables.", "Unable to read stats.", unreadable}},
        {"frame count beyond the int range",
         Bytes().text(kBinaryHeader).u32(8).u32(0x80000000u).u32(2).str(),
         {"Unable to read number of frames.", "Unable to read stats.", unreadable}},
        {"empty block 2",
         Bytes().text(kBinaryHeader).u32(8).u32(1).u32(2).u32(0).str(),
         {"Unable to read existence of timecode.", "Unable to read extra stats.", unreadable}},
        {"block 2 without the frame size",
         Bytes().text(kBinaryHeader).u32(8).u32(1).u32(2).u32(3).u8(0).u16(0).str(),
         {"Unable to read frame size.", "Unable to read extra stats.", unreadable}},
        {"huge block 2 length",
         Bytes().text(kBinaryHeader).u32(8).u32(1).u32(2).u32(0x7fffffff).u8(0).str(),
         {"Error reading 2147483647 bytes.", "Unexpected end of file.", "Unable to read extra stats.",
          unreadable}},
        {"huge frame size",
         Record((BinaryStart(1, 2, 0x7fffffff)), 1).str(),
         {"Error reading 2147483647 bytes.", "Unable to read first frame.", unreadable}},
        {"binary cut inside a record",
         Record(BinaryStart(2), 1).u32(2).u16(0).u8(0).str(),
         {"Error reading 15 bytes.", "Unable to read frame.  Last successfully read frame was 1.",
          unreadable}},
        {"huge frame count in a short binary file",
         Record((BinaryStart(2000000000)), 1).str(),
         {"Error reading 15 bytes.", "Unable to read frame.  Last successfully read frame was 1.",
          unreadable}},
        {"largest variable count in a binary file",
         Record((BinaryStart(1, 10000000)), 1).str(),
         {"Unable to read sys var value.", "Unable to read first frame.", unreadable}},
        {"variable count above the largest in a binary file",
         BinaryStart(0, 10000001).str(),
         {"Unable to read number of system variables.", "Unable to read stats.", unreadable}},
        {"huge variable count in a binary file",
         BinaryStart(0, 400000000).str(),
         {"Unable to read number of system variables.", "Unable to read stats.", unreadable}},
        {"binary duplicate frame number",
         Record(Record(Record((BinaryStart(3)), 3), 1), 3).str(),
         {"Duplicate frame #3 in file.", unreadable}},
        {"binary duplicate of the frame before",
         Record(Record((BinaryStart(2)), 4), 4).str(),
         {"Duplicate frame #4 in file.", unreadable}},
        {"binary duplicate of an early frame after one out of order",
         Record(Record(Record(Record((BinaryStart(4)), 1), 5), 3), 1).str(),
         {"Duplicate frame #1 in file.", unreadable}},
        {"binary frame number 0",
         Record((BinaryStart(1)), 0).str(),
         {"Invalid frame id 0.", "Unable to read first frame.", unreadable}},
        {"binary frame number above 10000000",
         Record((BinaryStart(1)), 10000001).str(),
         {"Invalid frame id 10000001.", "Unable to read first frame.", unreadable}},
        {"record too short for its timecode",
         Bytes().text(kBinaryHeader).u32(8).u32(1).u32(0).u32(6).u8(1).u32(6).u8(0).u32(1).u8(1).u8(10).str(),
         {"Unable to read timecode (minute).", "Unable to read first frame.", unreadable}},
        // Fields the packed form cannot hold, or the text form would not
        // read back.
        {"timecode hours beyond the day",
         Bytes()
             .text(kBinaryHeader)
             .u32(8)
             .u32(1)
             .u32(0)
             .u32(6)
             .u8(1)
             .u32(13)
             .u8(0)
             .u32(1)
             .u8(1)
             .u8(24)
             .u8(0)
             .u8(0)
             .u8(0)
             .u8(30)
             .u16(1)
             .u8(0)
             .str(),
         {"Unable to read timecode (hour).", "Unable to read first frame.", unreadable}},
        {"timecode seconds beyond a minute",
         Bytes()
             .text(kBinaryHeader)
             .u32(8)
             .u32(1)
             .u32(0)
             .u32(6)
             .u8(1)
             .u32(13)
             .u8(0)
             .u32(1)
             .u8(1)
             .u8(10)
             .u8(0)
             .u8(60)
             .u8(0)
             .u8(30)
             .u16(1)
             .u8(0)
             .str(),
         {"Unable to read timecode (second).", "Unable to read first frame.", unreadable}},
        {"timecode frames beyond any rate",
         Bytes()
             .text(kBinaryHeader)
             .u32(8)
             .u32(1)
             .u32(0)
             .u32(6)
             .u8(1)
             .u32(13)
             .u8(0)
             .u32(1)
             .u8(1)
             .u8(10)
             .u8(0)
             .u8(0)
             .u8(157)
             .u8(0)
             .u16(1)
             .u8(0)
             .str(),
         {"Unable to read timecode (frame).", "Unable to read first frame.", unreadable}},
        {"timecode rate beyond the packed form",
         Bytes()
             .text(kBinaryHeader)
             .u32(8)
             .u32(1)
             .u32(0)
             .u32(6)
             .u8(1)
             .u32(13)
             .u8(0)
             .u32(1)
             .u8(1)
             .u8(10)
             .u8(0)
             .u8(0)
             .u8(0)
             .u8(158)
             .u16(1)
             .u8(0)
             .str(),
         {"Unable to read timecode (frame_rate).", "Unable to read first frame.", unreadable}},
        {"tag block of length 0",
         Bytes(BinaryStart(1, 0, 8)).u32(1).u16(0).zeros(2).str(),
         {"Unable to read the number of tag values.", "Unable to read first frame.", unreadable}},
        {"tag without its end",
         Bytes(BinaryStart(1, 0, 9)).u32(1).u16(3).u8(1).text("ab").str(),
         {"Unable to read the tag.", "Unable to read first frame.", unreadable}},
        {"tag value without its end",
         Bytes(BinaryStart(1, 0, 11)).u32(1).u16(5).u8(1).text(std::string("a\0bc", 4)).str(),
         {"Unable to read the tag value.", "Unable to read first frame.", unreadable}},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::string path = dir / "bad.sv";
        WriteFile(path, c.bytes);
        KaMotion motion;
        EXPECT_FALSE(KaLoadSysVarMotion(motion, path.c_str()));
        Texts expected;
        for (const std::string& m : c.messages) expected.push_back(WithPath(m, path));
        EXPECT_EQ(Messages(), Reversed(expected));
        // Frames read before the fault must go as well: a duplicate, for one, can be found only
        // after an earlier frame has been read.
        EXPECT_EQ(motion.frames.count(), 0);
        EXPECT_EQ(motion.numSysVars, 0);
    }
}

struct HeaderCase {
    const char* text;
    int fileType;
    float version;
};

TEST_F(SysVarFile, HeaderAcceptsEveryVersionOfTheSameIntegerPart) {
    // Version 1.99 passes and 2.00, among the bad files, does not; the fraction plays no part in
    // acceptance but is returned unchanged. The form comes from the first line, not from the
    // version.
    const HeaderCase cases[] = {
        {"Kel System Variable File\nv1.99\n", KaMotion::TextFile, 1.99f},
        {"Kel System Variable File\nv1\n", KaMotion::TextFile, 1.0f},
        {"Kel System Variable File Binary\nv1.00\n", KaMotion::BinaryFile, 1.0f},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.text);
        KtISStream in(c.text);
        float version = 0.0f;
        int fileType = -1;
        EXPECT_TRUE(KaReadSysVarHeader(in, &version, &fileType));
        EXPECT_EQ(fileType, c.fileType);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(Messages(), Texts());
    }
}

TEST_F(SysVarFile, BinaryTimecodeFieldsAtTheirLargestRead) {
    std::string path = dir / "edge.bsv";
    // The fields are at their limits: 23:59:59, frame 156, rate 157. The bad files above go one
    // step further with hour 24, second 60, frame 157 and rate 158 and are refused. The record
    // size is 4 for the number, 6 for the timecode and 3 for the empty tag block: 13, with no
    // variables.
    WriteFile(path, Bytes()
                        .text(kBinaryHeader)
                        .u32(8)
                        .u32(1)
                        .u32(0)
                        .u32(6)
                        .u8(1)
                        .u32(13)
                        .u8(0)
                        .u32(1)
                        .u8(1)
                        .u8(23)
                        .u8(59)
                        .u8(59)
                        .u8(156)
                        .u8(157)
                        .u16(1)
                        .u8(0)
                        .str());
    KaMotion motion;
    ASSERT_TRUE(KaLoadSysVarMotion(motion, path.c_str())) << Messages()[0];
    ASSERT_EQ(motion.frames.count(), 1);
    EXPECT_EQ(motion.frames[0]->masterTimecode, KtPackTimecode(23, 59, 59, 156, 157));
}

TEST_F(SysVarFile, BinaryRecordsTolerateWhatTheFormLeavesOpen) {
    // Header-tag text without its zero byte changes nothing.
    KaHeaderTags tags;
    tags["KEPT"] = "1";
    const char text[] = {'A', ':', 'b', '\n'};
    // The arguments are the end of the block, then its start. The array is built from single
    // characters and so has no zero at the end; "A:b" is a complete line and still must not reach
    // tags, because the text is not ended.
    EXPECT_FALSE(KaReadHeaderTagsFromBlock(text + sizeof text, text, tags));
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_EQ(std::string(tags["KEPT"].c_str()), "1");

    // A tag block longer than what is left of the record reads as no tags.
    Bytes record;
    // The length promises 40 bytes where 5 remain, the pair count and four bytes of text. The
    // record has 15 bytes in all: 4 + 4 + 2 + 5.
    record.u32(5).f32(1.5f).u16(40).u8(1).text(std::string("a\0b\0", 4));
    std::istringstream stream(record.str());
    KaFrame frame;
    // The arguments say one variable, no timecode and the record size; the last is what lets the
    // reader see that 40 bytes cannot follow.
    frame.readBinary(stream, 1, false, int(record.size()));
    EXPECT_EQ(Messages(), Texts());
    EXPECT_EQ(frame.number, 5);
    // Null and not an empty list, and no message either: the number and the value that stand
    // before the tag block are kept.
    EXPECT_EQ(frame.tags, nullptr);
    ASSERT_EQ(frame.values.count(), 1);
    EXPECT_EQ(frame.values[0].value, 1.5f);
}

// ---------------------------------------------------------------------------
// Frame order

std::vector<int> NumbersOf(const KaMotion& motion) {
    std::vector<int> out;
    for (int i = 0; i < motion.frames.count(); ++i) out.push_back(motion.frames[i]->number);
    return out;
}

TEST_F(SysVarFile, FramesListedOutOfOrderAreKeptInOrder) {
    // Each frame's first value is its number, so a value that travelled with
    // the wrong frame shows.
    KaMotion motion;
    for (int n : {30, 10, 20}) {
        KaFrame frame = MakeFrame(n, {float(n), 0.5f});
        frame.setTimecode(KaMasterTrack, Timecode(2, 0, 0, n), 0.0f);
        motion.appendFrame(frame);
    }
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        SCOPED_TRACE(fileType);
        motion.fileType = fileType;
        std::string path = dir / "unordered.sv";
        ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus));
        KaMotion loaded;
        ASSERT_TRUE(KaLoadSysVarMotion(loaded, path.c_str())) << Messages()[0];
        EXPECT_EQ(NumbersOf(loaded), (std::vector<int>{10, 20, 30}));
        for (int n : {10, 20, 30}) {
            const KaFrame* frame = loaded.findFrame(n);
            ASSERT_NE(frame, nullptr) << n;
            EXPECT_EQ(frame->values[0].value, float(n));
            EXPECT_EQ(frame->masterTimecode, Timecode(2, 0, 0, n));
        }
        // Stepping to the next frame must work on a motion that was listed out of order: after 10
        // comes 20, although 30 was appended first.
        EXPECT_EQ(loaded.nextFrameNumber(10, 1), 20);
    }
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(SysVarFile, SaveReportsDataThatDidNotReachTheFile) {
    // A small motion fits the stream's buffer, so only the flush and the
    // close can tell; a large one fails while it is written.
    KaMotion small;
    small.appendFrame(MakeFrame(1, {1.0f, 2.0f}));
    KaMotion large;
    // 200 frames of 500 values make 400000 bytes of values in binary, more than one 256 KiB block
    // of the stream, so part of the data goes out before the save reaches its end.
    for (int n = 1; n <= 200; ++n) large.appendFrame(MakeFrame(n, std::vector<float>(500, 0.5f)));
    // The system's reason stands right under the save's own message.
    const std::string failed = "Unable to save file \"/dev/full\".";
    // The device /dev/full fails writes with this error, so a full disk can be tested without
    // filling one; the text is the system's own.
    const std::string reason = "No space left on device";
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        SCOPED_TRACE(fileType);
        // A status of its own: the messages have to go there, and KtGlobalStatus is checked to be
        // still empty at the end of the loop.
        KtStatus status;
        small.fileType = fileType;
        EXPECT_FALSE(KaSaveSysVarMotion(small, "/dev/full", &status));
        EXPECT_EQ(Messages(status), (Texts{failed, reason}));

        status.clear();
        large.fileType = fileType;
        EXPECT_FALSE(KaSaveSysVarMotion(large, "/dev/full", &status));
        Texts messages = Messages(status);
        ASSERT_GE(messages.size(), 3u);
        EXPECT_EQ(messages[0], failed);
        EXPECT_EQ(messages[1], reason);
        // The text writer does not name the frame. The binary one does, but which frame it is
        // depends on when buffered data is passed on, so just the start of the line is compared;
        // rfind() with position 0 tests for a prefix.
        if (fileType == KaMotion::TextFile)
            EXPECT_EQ(messages[2], "Unable to write frame.");
        else
            EXPECT_EQ(messages[2].rfind("Unable to write frame ", 0), 0u) << messages[2];
        EXPECT_EQ(Messages(), Texts());
    }
}

// The reader stops after the last frame; what follows it still comes
// through the decompressor, whose verdict covers the whole file.
TEST_F(SysVarFile, CompressedFileIsJudgedPastItsLastFrame) {
    KaMotion motion;
    motion.fileType = KaMotion::BinaryFile;
    for (int n = 1; n <= 3; ++n) motion.appendFrame(MakeFrame(n, {1.0f, 2.0f}));
    const std::string plain = dir / "plain.bsv";
    ASSERT_TRUE(KaSaveSysVarMotion(motion, plain.c_str(), &KtGlobalStatus));
    // 100000 line ends follow the last record. The reader needs none of them, so it stops with
    // data still to come and has to let the decompressor run to its end to learn whether the file
    // is sound.
    const KtToolResult gzip = kttest::RunProgram({"gzip", "-c"}, ReadFile(plain) + std::string(100000, '\n'));
    ASSERT_EQ(gzip.status, 0);
    std::string checksum = gzip.out;
    // A gzip file ends with eight bytes, a checksum and then the length, four each. The sixth byte
    // from the end belongs to the checksum, and flipping bits there leaves the data intact but the
    // verdict negative.
    checksum[checksum.size() - 6] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        bool sound;
    };
    const Case cases[] = {
        {"sound", gzip.out, true},
        {"checksum wrong", checksum, false},
        {"trailer cut off", gzip.out.substr(0, gzip.out.size() - 8), false},
    };
    const std::string path = dir / "tail.bsv.gz";
    const Texts decompressor = {
        "Unable to decompress file.",
        "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + path + "'."};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        KtGlobalStatus.clear();
        KaMotion loaded;
        EXPECT_EQ(KaLoadSysVarMotion(loaded, path.c_str()), c.sound);
        Texts expected;
        if (!c.sound) {
            expected = decompressor;
            expected.insert(expected.begin(), "Unable to read file '" + path + "'.");
        }
        EXPECT_EQ(Messages(), expected);

        KtGlobalStatus.clear();
        float version = 0.0f;
        int fileType = 0;
        // Reading just the two header lines has the same duty: success depends on the whole
        // compressed file. On failure it adds no line of its own.
        EXPECT_EQ(KaReadSysVarHeaderFromFile(path.c_str(), &version, &fileType), c.sound);
        EXPECT_EQ(Messages(), c.sound ? Texts() : decompressor);
    }
    KtGlobalStatus.clear();
}

TEST_F(SysVarFile, SaveStopsWhenTheFileIsNotWritable) {
    KaMotion motion;
    motion.appendFrame(MakeFrame(1, {1.0f}));
    std::string path = dir / "missing/motion.sv";
    // With a null status the messages go to KtGlobalStatus. The directory "missing" was not
    // created, so the file cannot be opened for writing.
    EXPECT_FALSE(KaSaveSysVarMotion(motion, path.c_str(), nullptr));
    Texts messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "File \"" + path + "\" is unwritable.");
}

// ---------------------------------------------------------------------------
// Scanning files

TEST_F(SysVarFile, ScannersReadFrameNumbersWithoutLoading) {
    KaMotion motion;
    for (int n : {3, 5, 9}) motion.appendFrame(MakeFrame(n, {1.0f, 2.0f}));
    // A tag line longer than the rows must not throw the scan off.
    SetTag(*motion.frames[1], "long", std::string(200, 'x').c_str());
    // In the text form a timecode makes this frame's first line longer than the others, so a scan
    // cannot count on frame lines of one length; in binary it adds the timecode flag to each
    // record.
    motion.frames[1]->setTimecode(KaMasterTrack, Timecode(1, 1, 1, 1), 0.0f);
    for (const char* name : {"scan.sv", "scan.bsv", "scan.sv.gz"}) {
        SCOPED_TRACE(name);
        KtGlobalStatus.clear();
        motion.fileType = std::string(name) == "scan.bsv" ? KaMotion::BinaryFile : KaMotion::TextFile;
        std::string path = dir / name;
        ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), &KtGlobalStatus));

        KtArray<int> numbers;
        EXPECT_TRUE(KaSysVarFileFrameNumbers(path.c_str(), numbers));
        ASSERT_EQ(numbers.count(), 3);
        EXPECT_EQ(numbers[0], 3);
        EXPECT_EQ(numbers[1], 5);
        EXPECT_EQ(numbers[2], 9);
        for (int n : {3, 5, 9}) EXPECT_TRUE(KaSysVarFileHasFrame(path.c_str(), n)) << n;
        // One number before the first frame, one in a gap and one past the last, so a search that
        // takes a neighbour for a match is caught.
        for (int n : {1, 4, 10}) EXPECT_FALSE(KaSysVarFileHasFrame(path.c_str(), n)) << n;

        float version = 0.0f;
        int fileType = 0;
        EXPECT_TRUE(KaReadSysVarHeaderFromFile(path.c_str(), &version, &fileType));
        EXPECT_EQ(fileType, motion.fileType);
        EXPECT_EQ(version, 1.0f);
        EXPECT_EQ(Messages(), Texts());
    }
    int frames = 0;
    int sysVars = 0;
    EXPECT_TRUE(KaReadSysVarCountsFromFile((dir / "scan.bsv").c_str(), &frames, &sysVars));
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(sysVars, 2);
}

TEST_F(SysVarFile, ScannersReportFilesTheyCannotUse) {
    std::string missing = dir / "missing.sv";
    int frames = 0;
    int sysVars = 0;
    EXPECT_FALSE(KaReadSysVarCountsFromFile(missing.c_str(), &frames, &sysVars));
    EXPECT_EQ(Messages(), Texts{"Unable to open file '" + missing + "'."});

    KtGlobalStatus.clear();
    std::string bad = dir / "bad.sv";
    WriteFile(bad, "not a motion\n");
    // The result is false both for a frame that is not there and for a file that cannot be used;
    // the messages tell the two apart, since a missing frame in a good file adds none.
    EXPECT_FALSE(KaSysVarFileHasFrame(bad.c_str(), 1));
    EXPECT_EQ(Messages(), Reversed({"Invalid datafile header id.", "Unable to validate datafile header.",
                                    "Invalid Kel System Variable File."}));

    KtGlobalStatus.clear();
    EXPECT_FALSE(KaReadSysVarCountsFromFile(bad.c_str(), &frames, &sysVars));
    EXPECT_EQ(Messages(),
              Reversed({"Invalid datafile header id.", "Unable to validate datafile header.",
                        "Not a valid Kel System Variable File.", "Unable to read file '" + bad + "'."}));

    KtGlobalStatus.clear();
    std::string negative = dir / "negative.sv";
    // A frame count of -1 reads as a number, and the refusal names it; the loader's message for a
    // negative count, "Invalid frame count", does not.
    WriteFile(negative, std::string(kTextHeader) + "-1\n2\n");
    KtArray<int> numbers;
    EXPECT_FALSE(KaSysVarFileFrameNumbers(negative.c_str(), numbers));
    EXPECT_EQ(Messages(), Texts{"Invalid number of frames (-1) in the motion."});
}

}  // namespace
