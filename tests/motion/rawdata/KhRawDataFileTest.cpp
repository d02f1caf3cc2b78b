/*
 * Checks writing and reading whole raw data sets in the text form (format 1) and the binary form
 * (format 2). Exact texts and bytes fix both layouts, and round trips then show what each form
 * keeps: neither stores the timecode rate, and the binary form also drops pixel counts and rounds
 * coordinates to 1/128 of a pixel. Long tables of damaged content check the full chain of
 * messages, and that a failed read leaves the data empty. Further tests cover cancelling, sinks
 * that fail part way, the low-level helpers, and plain and compressed files on disk.
 */
#include "motion/rawdata/KhRawDataFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "motion/rawdata/KhRDData.h"
#include "tests/motion/rawdata/RawDataTestBytes.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

typedef std::vector<std::string> Texts;

using kttest::MessagesOldestFirst;
using kttest::ReadFile;
using kttest::TempDir;
using kttest::WriteFile;
using rdtest::BinaryHead;
using rdtest::Bytes;
using rdtest::kBinaryHead;

// The smallest binary frame record: a length byte of 4 and then the id in four bytes, low byte
// first. The length does not count itself, and without further bytes the frame has no timecode.
std::string FrameRecord(unsigned id) { return kttest::LittleEndianBytes().u8(4).u32(id).str(); }

// The caller owns the result and must release it with KhDeleteFrame or hand it to Add, which does
// so.
KhRDFrame* NewFrame(int id, const std::vector<std::vector<KhRDGlob>>& cameras) {
    KhRDFrame* frame = KhNewFrame();
    frame->id = id;
    for (size_t c = 0; c < cameras.size(); ++c) {
        KhRDCamera* camera = new KhRDCamera(static_cast<int>(c) + 1);
        for (const KhRDGlob& g : cameras[c]) camera->globs.append(g);
        frame->cameras.append(camera);
    }
    return frame;
}

// addFrame stores a copy, so the frame passed in is still ours and is deleted here.
void Add(KhRDData& data, KhRDFrame* frame) {
    data.addFrame(*frame);
    KhDeleteFrame(frame);
}

// Frame 5 at 01:00:00:00 with two cameras: one glob of 12 pixels at
// (1.5, 2.25), then none. Neither form stores the timecode rate, so only a
// timecode without rate reads back equal.
KhRDData ExampleData(int rate = 0) {
    // Id 5 is chosen so that the table has four null slots before the only frame.
    KhRDData data;
    KhRDFrame* frame = NewFrame(5, {{KhRDGlob(12, 1.5f, 2.25f)}, {}});
    frame->timecode = KtPackTimecode(1, 0, 0, 0, rate);
    frame->noTimecode = false;
    Add(data, frame);
    return data;
}

// The text layout line by line: camera count, frame count, frame id with its timecode, then for
// each camera its glob count followed by a line of pixels, x and y per glob. Cameras carry no id;
// their order gives it.
const char kExampleText[] = "2\n1\n5 01:00:00:00\n1\n12 1.50000000 2.25000000\n0\n";

std::string WriteText(const KhRDData& data) {
    std::ostringstream out;
    EXPECT_TRUE(KhWriteRawDataText(data, out));
    return out.str();
}

std::string WriteBinary(const KhRDData& data) {
    std::ostringstream out;
    EXPECT_TRUE(KhWriteRawDataBinary(data, out));
    return out.str();
}

// A sink that takes every byte but fails to flush.
class UnflushableSink : public std::streambuf {
protected:
    // Claims success for single characters, and xsputn does the same for blocks, so the stream
    // stays good while data is written. Only sync reports failure, and std::ostream turns that
    // into badbit on a flush. A writer that never flushed would miss it.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int sync() override { return -1; }
};

class KhRawDataFileTest : public kttest::StatusTest {};

TEST_F(KhRawDataFileTest, TextFormWritesExactLinesAndReadsBack) {
    KhRDData data = ExampleData();
    EXPECT_EQ(WriteText(data), kExampleText);
    // A rate of 30 in the data leaves no trace in the text.
    EXPECT_EQ(WriteText(ExampleData(30)), kExampleText);

    std::istringstream in(kExampleText);
    KhRDData read;
    // Preset to the other form, so the check below shows that the reader found the form in the
    // content and stored it.
    read.format = 2;
    ASSERT_TRUE(KhReadRawData(read, in));
    EXPECT_TRUE(MessagesOldestFirst().empty());
    EXPECT_EQ(read.format, 1);
    EXPECT_EQ(read.numFrames, 1);
    EXPECT_EQ(read.numCameras, 2);
    ASSERT_EQ(read.frames.count(), 5);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(read.frames[slot], nullptr);
    // Equal including the timecode, because the example was packed with rate 0.
    EXPECT_TRUE(read == data);
    const KhRDFrame& frame = *read.frames[4];
    EXPECT_EQ(frame.id, 5);
    EXPECT_EQ(frame.cameras[0]->id, 1);
    EXPECT_EQ(frame.cameras[1]->id, 2);
    EXPECT_EQ(frame.cameras[0]->globs[0].pixels, 12);
}

TEST_F(KhRawDataFileTest, TextRoundTripKeepsEveryValue) {
    KhRDData data;
    // These values don't fit a float exactly but survive the text: 0.1f is written as 0.10000000
    // and parses back to the same float. The second camera is empty, and the next frame has id 3,
    // so the text also holds a zero count and a gap.
    Add(data,
        NewFrame(1,
                 {{KhRDGlob(1, 0.1f, 123.456f), KhRDGlob(7, -3.25f, 1e-6f)}, {}, {KhRDGlob(2, 640, 480)}}));
    KhRDFrame* timed = NewFrame(3, {{}, {KhRDGlob(3, 5, 6)}, {}});
    timed->timecode = KtPackTimecode(23, 59, 59, 29, 0);
    timed->noTimecode = false;
    Add(data, timed);
    std::istringstream in(WriteText(data));
    KhRDData read;
    ASSERT_TRUE(KhReadRawDataText(read, in));
    EXPECT_TRUE(read == data);
    EXPECT_EQ(read.frames.count(), 3);
    EXPECT_EQ(read.frames[1], nullptr);
    // Eight decimals hold these floats to within 5e-9 of the written value.
    EXPECT_NEAR(read.frames[0]->cameras[0]->globs[1].y, 1e-6f, 5e-9);
}

TEST_F(KhRawDataFileTest, GlobTextLeavesStreamFlags) {
    std::ostringstream out;
    // Eight decimals need fixed notation, which must be switched off again: otherwise the 1.5
    // after it would come out as 1.50000000. The precision of 8 does stay, so the last number
    // shows eight significant digits where the default of 6 would give 3.14159.
    KhRDGlob(12, 1.5f, 2.25f).writeText(out);
    out << " " << 1.5 << " " << 3.14159265358;
    EXPECT_EQ(out.str(), "12 1.50000000 2.25000000 1.5 3.1415927");
}

TEST_F(KhRawDataFileTest, BinaryFormWritesExactBytesAndReadsBack) {
    // The frame record counts 9 bytes: 4 for the id, 1 for the number of timecode parts and 4
    // parts. Then each camera has a 16-bit glob count and 4 bytes per glob, low byte first.
    // Coordinates are stored times 128: 1.5 gives 192, bytes C0 00, and 2.25 gives 288, bytes 20
    // 01.
    const std::string expected = BinaryHead(2, 1) +
                                 Bytes({9, 5, 0, 0, 0, 4, 1, 0, 0, 0}) +  // frame 5 at 01:00:00:00
                                 Bytes({1, 0, 0xC0, 0x00, 0x20, 0x01}) +  // one glob at (1.5, 2.25)
                                 Bytes({0, 0});                           // no globs
    KhRDData data = ExampleData();
    EXPECT_EQ(WriteBinary(data), expected);
    EXPECT_EQ(WriteBinary(ExampleData(30)), expected);

    std::istringstream in(expected);
    KhRDData read;
    ASSERT_TRUE(KhReadRawData(read, in));
    EXPECT_TRUE(MessagesOldestFirst().empty());
    EXPECT_EQ(read.format, 2);
    EXPECT_EQ(read.numFrames, 1);
    EXPECT_EQ(read.numCameras, 2);
    ASSERT_EQ(read.frames.count(), 5);
    const KhRDFrame& frame = *read.frames[4];
    EXPECT_FALSE(frame.noTimecode);
    EXPECT_EQ(frame.timecode, KtPackTimecode(1, 0, 0, 0, 0));         // the rate is not stored
    // The glob was written with 12 pixels; a glob read from the binary form gets 1.
    EXPECT_EQ(frame.cameras[0]->globs[0], KhRDGlob(1, 1.5f, 2.25f));  // pixels are not stored
    EXPECT_EQ(frame.cameras[1]->globs.count(), 0);

    // Written again, the bytes are the same.
    EXPECT_EQ(WriteBinary(read), expected);
}

TEST_F(KhRawDataFileTest, BinaryFrameRecordWithoutTimecode) {
    KhRDData data;
    // Id 258 is 0x0102, so its bytes 2, 1, 0, 0 show the byte order. The length is 4 because the
    // timecode is left out entirely.
    Add(data, NewFrame(258, {{}}));
    EXPECT_EQ(WriteBinary(data), BinaryHead(1, 1) + Bytes({4, 2, 1, 0, 0}) + Bytes({0, 0}));
}

TEST_F(KhRawDataFileTest, BinaryCoordinatesAreClampedSixteenthsOfAPixel) {
    struct Case {
        const char* name;
        float value;
        unsigned stored;
        float readBack;
    };
    // One stored unit is 1/128 of a pixel. 600 would be 76800 and is held at 65535, which reads
    // back as 511.9921875. 0.00390625 is exactly half a unit and goes up to 1, while 0.0039 gives
    // 0.4992 and goes to 0. Negative values become 0. NaN does too, and needs its own care because
    // comparing it with a bound is false either way and converting it to an integer is undefined.
    const Case cases[] = {
        {"1.5", 1.5f, 192, 1.5f},
        {"negative", -1.0f, 0, 0.0f},
        {"above the range", 600.0f, 65535, 511.9921875f},
        {"half a unit rounds up", 0.00390625f, 1, 0.0078125f},
        {"just below half a unit", 0.0039f, 0, 0.0f},
        {"largest in range", 511.9921875f, 65535, 511.9921875f},
        {"NaN", std::nanf(""), 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KhGlobCoordinateToBinary(c.value), c.stored);
        KhRDData data;
        Add(data, NewFrame(1, {{KhRDGlob(9, c.value, 2.0f)}}));
        std::string bytes = WriteBinary(data);
        // The single glob ends the file, so its x and y are the last four bytes. The y of 2.0 is
        // 256, bytes 0 and 1.
        std::string glob = bytes.substr(bytes.size() - 4);
        EXPECT_EQ(glob, Bytes({int(c.stored & 0xFF), int(c.stored >> 8), 0, 1}));
        std::istringstream in(bytes);
        KhRDData read;
        ASSERT_TRUE(KhReadRawDataBinary(read, in));
        EXPECT_EQ(read.frames[0]->cameras[0]->globs[0].x, c.readBack);
        EXPECT_EQ(read.frames[0]->cameras[0]->globs[0].y, 2.0f);
    }
}

TEST_F(KhRawDataFileTest, BinaryRoundTripOfSeveralFrames) {
    KhRDData data;
    // KhWriteRawData is called without a form below, so this is what selects binary.
    data.format = 2;
    // The values are picked to survive the binary form: 1 pixel each and coordinates that are
    // whole multiples of 1/128, such as 100.0078125, which is 12801 units. Other values would make
    // the comparison fail.
    Add(data, NewFrame(1, {{KhRDGlob(1, 10.5f, 20.25f), KhRDGlob(1, 0, 511.0f)}, {}}));
    Add(data, NewFrame(4, {{}, {KhRDGlob(1, 100.0078125f, 3.0f)}}));
    std::ostringstream out;
    ASSERT_TRUE(KhWriteRawData(data, out));
    std::istringstream in(out.str());
    KhRDData read;
    ASSERT_TRUE(KhReadRawData(read, in));
    EXPECT_TRUE(read == data);
    EXPECT_EQ(read.frames.count(), 4);
    EXPECT_EQ(read.frames[2], nullptr);
    EXPECT_TRUE(read.frames[3]->noTimecode);
}

TEST_F(KhRawDataFileTest, TextTablesFollowTheIds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> ids;
        int tableLength;
    };
    // The table is as long as the highest id, while numFrames counts the frames read: ids 2 and
    // 1200 give 1200 slots and a count of 2. A negative frame count is read as no frames and not
    // as an error, unlike a negative camera count.
    const Case cases[] = {
        {"gap", "1\n2\n1\n0\n3\n0\n", {1, 3}, 3},
        {"large id", "1\n2\n2\n0\n1200\n0\n", {2, 1200}, 1200},
        {"no frames", "3\n0\n", {}, 0},
        {"negative frame count", "3\n-4\n", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        KhRDData read;
        ASSERT_TRUE(KhReadRawDataText(read, in));
        EXPECT_TRUE(MessagesOldestFirst().empty());
        std::vector<int> ids;
        for (int i = 0; i < read.frames.count(); ++i)
            if (read.frames[i]) ids.push_back(read.frames[i]->id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(read.frames.count(), c.tableLength);
        EXPECT_EQ(read.numFrames, static_cast<int>(c.ids.size()));
    }
}

TEST_F(KhRawDataFileTest, UnparsedTimecodeIsOnlyAWarning) {
    // Frame 1 has text that is no timecode and frame 2 has one with a rate. Reading goes on after
    // the first. The message quotes the text without the blanks around it, and the rate of 30 is
    // taken over although writing would drop it.
    std::istringstream in("1\n2\n1  xx:00 \n0\n2 10:00:00:05/30\n0\n");
    KhRDData read;
    ASSERT_TRUE(KhReadRawDataText(read, in));
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to convert \"xx:00\" to timecode."}));
    EXPECT_TRUE(KtGlobalStatus.isWarning());
    EXPECT_TRUE(read.frames[0]->noTimecode);
    EXPECT_FALSE(read.frames[1]->noTimecode);
    EXPECT_EQ(read.frames[1]->timecode, KtPackTimecode(10, 0, 0, 5, 30));
}

struct BadFile {
    const char* name;
    std::string content;
    Texts messages;
};

// KhReadRawData picks the form from the content, so the text and binary tables can share this
// check. It also wants the message list to match as a whole, in order, so an added or lost message
// in the reader fails it.
void ExpectAllFail(const std::vector<BadFile>& cases) {
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.content);
        KhRDData read;
        // Something to clear: a failed read leaves the data empty.
        KhRDFrame* old = NewFrame(1, {{}});
        read.addFrame(*old);
        KhDeleteFrame(old);
        EXPECT_FALSE(KhReadRawData(read, in));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(read.frames.count(), 0);
        EXPECT_EQ(read.numFrames, 0);
        EXPECT_EQ(read.numCameras, 0);
    }
}

TEST_F(KhRawDataFileTest, BadTextFiles) {
    // Messages run from the innermost step outwards: glob value, glob, camera, frame data, then
    // how far reading got. In "glob breaks" frame 4 is whole and the y of the glob in frame 9 is
    // missing, hence "last successfully read frame was 4". In "frame line ends the file" the id 7
    // has no line end after it, so the timecode part of the line can't be read. An id out of range
    // adds no closing line, while a duplicate does.
    ExpectAllFail({
        {"empty", "", {"Unable to read number of cameras."}},
        {"negative camera count", "-1\n1\n", {"Unable to read number of cameras."}},
        {"no frame count", "2\n", {"Unable to read number of frames."}},
        {"no frames",
         "1\n1\n",
         {"Unable to read frame number.", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"third frame missing",
         "1\n3\n1\n0\n2\n0\n",
         {"Unable to read frame number.", "Unable to read frame header.",
          "The last successfully read frame was 2."}},
        {"frame line ends the file",
         "0\n1\n7",
         {"Unable to read timecode.", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"third camera breaks",
         "3\n1\n1\n0\n0\nx\n",
         {"Error reading number of globs for camera.", "Cannot read data for camera.",
          "The last successfully read camera was 2.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"glob breaks",
         "1\n2\n4\n1\n1 2 3\n9\n1\n1 2\n",
         {"Error reading value for y.", "Unable to read data for glob.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame data.",
          "The last successfully read frame was 4."}},
        {"glob without pixels",
         "1\n1\n1\n1\nz\n",
         {"Unable to read number of pixels.", "Unable to read data for glob.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"glob without x",
         "1\n1\n1\n1\n5 q\n",
         {"Error reading value for x.", "Unable to read data for glob.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"negative glob count",
         "1\n1\n1\n-3\n",
         {"Error reading number of globs for camera.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"duplicate frame",
         "1\n3\n1\n0\n2\n0\n1\n0\n",
         {"Duplicate frame number.", "The last successfully read frame was 2."}},
        {"frame id 0", "1\n1\n0\n0\n", {"Invalid frame number."}},
        {"negative frame id", "1\n2\n1\n0\n-5\n0\n", {"Invalid frame number."}},
        {"frame id above 10000000", "1\n1\n10000001\n0\n", {"Invalid frame number."}},
    });
}

// Would cancel at the first poll, so a read that succeeds with it installed has not polled.
bool CancelAlways(void*) { return true; }

TEST_F(KhRawDataFileTest, CancelIsPolledEveryFiftyFrames) {
    // The camera count is 0, which keeps the frames down to their id and line ends.
    std::string fortyNine = "0\n49\n", fifty = "0\n50\n";
    for (int id = 1; id <= 50; ++id) {
        if (id < 50) fortyNine += std::to_string(id) + "\n\n";
        fifty += std::to_string(id) + "\n\n";
    }
    // The hook is a global, so it has to be put back for the tests that follow. The checks up to
    // the restore are EXPECT, which go on after a failure; an ASSERT would leave the test with the
    // hook still set.
    KtCancelHookFn saved = KtCancelHook;
    KtCancelHook = CancelAlways;
    KhRDData read;
    std::istringstream short_(fortyNine);
    EXPECT_TRUE(KhReadRawDataText(read, short_));
    EXPECT_EQ(read.numFrames, 49);
    std::istringstream long_(fifty);
    // The poll comes with the 50th frame, the last in this file, and still cancels. The frames
    // read until then are thrown away, as with any failed read.
    EXPECT_FALSE(KhReadRawDataText(read, long_));
    KtCancelHook = saved;
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Canceled."}));
    EXPECT_EQ(read.frames.count(), 0);
    EXPECT_EQ(read.numFrames, 0);
}

TEST_F(KhRawDataFileTest, FrameIdBounds) {
    // Both ends of the range 1 to 10000000 are valid. The upper limit bounds the frame table,
    // which has a slot for each id up to the highest.
    EXPECT_TRUE(KhIsValidFrameId(1));
    EXPECT_TRUE(KhIsValidFrameId(10000000));
    EXPECT_FALSE(KhIsValidFrameId(0));
    EXPECT_FALSE(KhIsValidFrameId(10000001));
}

// 2147483647 is the largest int, so adding to such a count would overflow. Binary glob counts have
// 16 bits and reach 65535 at most; here one glob is present and reading stops at glob 2.
TEST_F(KhRawDataFileTest, CountsInAFileReserveNothingUnread) {
    // Each of these claims far more than the file holds; reserving for the
    // claim first would need gigabytes. The reader must fail on the missing
    // data instead.
    ExpectAllFail({
        {"two billion cameras",
         "2147483647\n1\n1\n0\n0\n",
         {"Error reading number of globs for camera.", "Cannot read data for camera.",
          "The last successfully read camera was 2.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"two billion globs",
         "1\n1\n1\n2147483647\n1 2 3\n",
         {"Unable to read number of pixels.", "Unable to read data for glob.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame data.",
          "An error occurred while reading the first frame."}},
        {"two billion frames",
         "1\n2147483647\n1\n0\n",
         {"Unable to read frame number.", "Unable to read frame header.",
          "The last successfully read frame was 1."}},
        {"binary frame count",
         BinaryHead(0, 0x7FFFFFFF) + FrameRecord(1),
         {"Unable to read frame number.", "Unable to read frame header.",
          "The last successfully read frame was 1."}},
        {"binary glob count",
         BinaryHead(1, 1) + FrameRecord(1) + Bytes({0xFF, 0xFF, 1, 0, 1, 0}),
         {"Hit end of file.", "Cannot read X coordinate.", "Unable to read glob 2", "Cannot read camera 1",
          "Unable to read frame data."}},
    });
}

// Records are judged by their length byte before their content. A head of 5 bytes is refused as
// too small, while one of 8 is accepted and fails because its bytes are missing. A frame record of
// 2 can't hold a four-byte id. One of length 5 that announces four timecode parts has no room for
// them, and one with two parts is no timecode at all.
TEST_F(KhRawDataFileTest, BadBinaryFiles) {
    // The chains differ from those of the text form: cameras and globs are named by number, as in
    // "Cannot read camera 2", and a broken camera or a duplicate adds no line about the last good
    // frame. The id 0xFFFFFFFF does not fit an int, so it must be refused by the range check and
    // not turn into a negative slot.
    ExpectAllFail({
        {"wrong magic",
         "Kel Raw Data Fine Binary\nv1.00\n",
         {"Invalid datafile header id.", "File is not a Kel Raw Data File."}},
        {"unsupported version",
         "Kel Raw Data File Binary\nv2.00\n" + Bytes({6, 0, 0, 0, 0, 0, 0}),
         {"Unsupported datafile version 2.00.  Application uses version 1.00.",
          "File is not a Kel Raw Data File."}},
        {"no version",
         "Kel Raw Data File Binary\n",
         {"Unable to read datafile version number.", "File is not a Kel Raw Data File."}},
        {"no header record", kBinaryHead, {"Unable to read header information."}},
        {"short header record", kBinaryHead + Bytes({5, 1, 0, 1, 0, 0}), {"Invalid header size."}},
        {"truncated header record",
         kBinaryHead + Bytes({8, 1, 0, 1}),
         {"Unable to read header information."}},
        {"no frame record",
         BinaryHead(1, 1),
         {"Unable to read frame number.", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"frame record too short for an id",
         BinaryHead(0, 1) + Bytes({2, 1, 0}),
         {"Unable to read frame number.", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"timecode of two parts",
         BinaryHead(0, 1) + Bytes({7, 3, 0, 0, 0, 2, 1, 2}),
         {"Invalid timecode for frame 3", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"timecode parts beyond the record",
         BinaryHead(0, 1) + Bytes({5, 3, 0, 0, 0, 4}),
         {"Invalid timecode for frame 3", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        // Parts no timecode of a day holds, which no form could write back.
        {"timecode hours beyond the day",
         BinaryHead(0, 1) + Bytes({9, 3, 0, 0, 0, 4, 24, 0, 0, 0}),
         {"Invalid timecode for frame 3", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"timecode minutes beyond the hour",
         BinaryHead(0, 1) + Bytes({9, 3, 0, 0, 0, 4, 1, 60, 0, 0}),
         {"Invalid timecode for frame 3", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"timecode frames beyond any rate",
         BinaryHead(0, 1) + Bytes({9, 3, 0, 0, 0, 4, 1, 0, 0, 157}),
         {"Invalid timecode for frame 3", "Unable to read frame header.",
          "An error occurred while reading the first frame."}},
        {"glob count missing",
         BinaryHead(2, 1) + FrameRecord(1) + Bytes({0, 0, 1}),
         {"Hit end of file.", "File read error.", "Cannot read camera 2", "Unable to read frame data."}},
        {"y coordinate missing",
         BinaryHead(1, 1) + FrameRecord(1) + Bytes({1, 0, 1, 0}),
         {"Hit end of file.", "Cannot read Y coordinate.", "Unable to read glob 1", "Cannot read camera 1",
          "Unable to read frame data."}},
        {"duplicate frame", BinaryHead(0, 2) + FrameRecord(1) + FrameRecord(1), {"Duplicate frame number."}},
        {"frame id 0", BinaryHead(0, 1) + FrameRecord(0), {"Invalid frame number."}},
        {"frame id above 10000000", BinaryHead(0, 1) + FrameRecord(10000001), {"Invalid frame number."}},
        {"frame id beyond int", BinaryHead(0, 1) + FrameRecord(0xFFFFFFFFu), {"Invalid frame number."}},
    });
}

// Pairs with the refused cases of BadBinaryFiles: hour 24, minute 60 and frame 157 are each one
// step past what is accepted here.
TEST_F(KhRawDataFileTest, BinaryTimecodeAtTheLastOfTheDayReads) {
    // The largest parts a timecode of the day holds, frames counted without
    // a rate.
    std::istringstream in(BinaryHead(0, 1) + Bytes({9, 1, 0, 0, 0, 4, 23, 59, 59, 156}));
    KhRDData read;
    ASSERT_TRUE(KhReadRawDataBinary(read, in));
    EXPECT_EQ(read.frames[0]->timecode, KtPackTimecode(23, 59, 59, 156, 0));
}

// Both records have 9 bytes: id, part count and four more. The first claims 7 parts but holds
// four, and these are enough. In the second the four bytes are there without being used, and the
// record is still valid.
TEST_F(KhRawDataFileTest, BinaryTimecodeRecordOfMoreParts) {
    // Any part count above 3 takes the four bytes after it; a count of 0
    // means no timecode.
    std::istringstream in(BinaryHead(0, 2) + Bytes({9, 1, 0, 0, 0, 7, 2, 3, 4, 5}) +
                          Bytes({9, 2, 0, 0, 0, 0, 2, 3, 4, 5}));
    KhRDData read;
    ASSERT_TRUE(KhReadRawDataBinary(read, in));
    EXPECT_FALSE(read.frames[0]->noTimecode);
    EXPECT_EQ(read.frames[0]->timecode, KtPackTimecode(2, 3, 4, 5, 0));
    EXPECT_TRUE(read.frames[1]->noTimecode);
}

TEST_F(KhRawDataFileTest, HeaderCheck) {
    struct Case {
        const char* name;
        std::string content;
        bool ok;
        Texts messages;
    };
    // The line is accepted when it is the start of the full magic, after leading blanks, so "Kel
    // Raw Data" passes and a line with an extra 2 at its end does not. Minor versions above 1.00
    // pass, as 1.75 shows, but 0.50 and 3.00 are refused. The X stands for the first byte of the
    // head record.
    const Case cases[] = {
        {"whole magic", "Kel Raw Data File Binary\nv1.00\nX", true, {}},
        {"prefix of the magic", "  Kel Raw Data\nv1.00\nX", true, {}},
        {"minor version", "Kel Raw Data File Binary\nv1.75\nX", true, {}},
        {"longer line", "Kel Raw Data File Binary2\nv1.00\nX", false, {"Invalid datafile header id."}},
        {"version below",
         "Kel Raw Data File Binary\nv0.50\nX",
         false,
         {"Unsupported datafile version 0.50.  Application uses version 1.00."}},
        {"version not a number",
         "Kel Raw Data File Binary\nvX\n",
         false,
         {"Unable to read datafile version number."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.content);
        EXPECT_EQ(KhCheckRawDataHeader(in), c.ok);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        if (c.ok) {
            // Binary data follows directly, so one byte too many or too few taken here would shift
            // everything after it.
            EXPECT_EQ(in.get(), 'X');  // the line end is consumed
        }
    }
    std::istringstream bad("Kel Raw Data File Binary\nv3.00\n");
    EXPECT_FALSE(KhCheckRawDataHeader(bad));
    // A refused version also sets badbit on the stream, so later reads from it fail even if the
    // caller ignores the result.
    EXPECT_TRUE(bad.bad());
    // Takes no stream and succeeds: the text form starts right with its counts.
    EXPECT_TRUE(KhCheckRawDataHeaderText());
}

TEST_F(KhRawDataFileTest, FormDetectionAndExplicitForms) {
    std::istringstream binary(WriteBinary(ExampleData()));
    EXPECT_TRUE(KhIsBinaryRawData(binary));
    // Detection looks at the stream without moving it, which lets the reader for that form start
    // at the beginning.
    EXPECT_EQ(binary.tellg(), 0);  // the character stays in the stream
    std::istringstream text(kExampleText);
    EXPECT_FALSE(KhIsBinaryRawData(text));

    // An explicit form is used as given and not stored.
    KhRDData read;
    // Contradicts the form passed below on purpose: the argument wins for this read, and the
    // member keeps its 2.
    read.format = 2;
    ASSERT_TRUE(KhReadRawDataStream(read, text, 1));
    EXPECT_EQ(read.format, 2);
    EXPECT_TRUE(read == ExampleData());
    // A new stream, since the one above has been read to its end.
    std::istringstream textAsBinary(kExampleText);
    EXPECT_FALSE(KhReadRawDataStream(read, textAsBinary, 2));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Invalid datafile header id.", "File is not a Kel Raw Data File."}));
    KtGlobalStatus.clear();
    // Works on the stream used for detection at the top, which is still at position 0.
    ASSERT_TRUE(KhReadRawDataStream(read, binary, 2));
    EXPECT_TRUE(read == KhRDData(read));
}

TEST_F(KhRawDataFileTest, WriteByFormat) {
    KhRDData data = ExampleData();
    std::ostringstream text, binary, none, byData;
    EXPECT_TRUE(KhWriteRawData(data, text, 1));
    EXPECT_TRUE(KhWriteRawData(data, binary, 2));
    // A format other than 1 and 2 writes nothing and still answers true, so the result alone does
    // not prove that data was written.
    EXPECT_TRUE(KhWriteRawData(data, none, 3));
    data.format = 2;
    // Without a format argument the one in the data decides.
    EXPECT_TRUE(KhWriteRawData(data, byData));
    EXPECT_EQ(text.str(), kExampleText);
    EXPECT_EQ(binary.str(), WriteBinary(data));
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(byData.str(), binary.str());
}

TEST_F(KhRawDataFileTest, WrittenCountIsTheFramesWritten) {
    // addFrame counts a replaced frame again; a file that claimed that count
    // would not read back.
    KhRDData data = ExampleData();
    // Same id as the frame already there, so it takes over slot 4. It has no globs, which lets the
    // binary form keep it without loss.
    KhRDFrame* again = NewFrame(5, {{}, {}});
    data.addFrame(*again);
    KhDeleteFrame(again);
    EXPECT_EQ(data.numFrames, 2);
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        std::ostringstream out;
        ASSERT_TRUE(KhWriteRawData(data, out, format));
        std::istringstream in(out.str());
        KhRDData read;
        ASSERT_TRUE(KhReadRawData(read, in));
        // Checked separately because == ignores the counts.
        EXPECT_EQ(read.numFrames, 1);
        EXPECT_TRUE(read == data);
    }
}

TEST_F(KhRawDataFileTest, FailedWritesAreReported) {
    KhRDData data = ExampleData();
    KhRDFrame* second = NewFrame(6, {{KhRDGlob(1, 1, 1)}, {}});
    data.addFrame(*second);
    KhDeleteFrame(second);
    const std::string text = WriteText(data);
    const std::string binary = WriteBinary(data);
    // The example holds frame 5 alone, but its head has the same length as that of the two-frame
    // set, "2\n1\n" against "2\n2\n". Its size is therefore also where frame 5 ends in the longer
    // text.
    const size_t textFrame1End = std::string(kExampleText).size();
    // After the head come the record of frame 5 with its length byte (10), the count and one glob
    // of camera 1 (2 + 4), and the zero count of camera 2 (2).
    const size_t binaryFrame1End = BinaryHead(2, 2).size() + 10 + 6 + 2;
    struct Case {
        const char* name;
        int format;
        size_t limit;
        Texts messages;
    };
    // The limit is the number of bytes the sink takes, placed inside the part that the message
    // should name. For instance 3 bytes past the binary head cuts the 10-byte record of frame 5,
    // and 4 bytes past frame 5 cuts the 5-byte record of frame 6. The last-byte cases show that
    // the writer looks at the stream after the final frame as well.
    const Case cases[] = {
        {"text header", 1, 2, {"Unable to write raw data header."}},
        {"text second frame", 1, textFrame1End + 1, {"Unable to write frame 6."}},
        {"text last byte", 1, text.size() - 1, {"Unable to write frame 6."}},
        {"binary magic", 2, 5, {"Unable to write raw data header."}},
        {"binary first frame", 2, BinaryHead(2, 2).size() + 3, {"Unable to write frame 5."}},
        {"binary second frame", 2, binaryFrame1End + 4, {"Unable to write frame 6."}},
        {"binary last byte", 2, binary.size() - 1, {"Unable to write frame 6."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        kttest::LimitedBuf sink(c.limit);
        std::ostream out(&sink);
        EXPECT_FALSE(KhWriteRawData(data, out, c.format));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        const std::string& whole = c.format == 1 ? text : binary;
        // What arrived is the start of the full output, so nothing was written out of order or
        // after the failure.
        EXPECT_EQ(sink.text(), whole.substr(0, c.limit));
    }
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        KtGlobalStatus.clear();
        // Every write seems to work here, so no frame can be blamed and the message is a general
        // one.
        UnflushableSink sink;
        std::ostream out(&sink);
        EXPECT_FALSE(KhWriteRawData(data, out, format));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to write raw data."}));
    }
}

TEST_F(KhRawDataFileTest, CountsOfTheTextForm) {
    // The first frame id is optional: it is read when a pointer is given, as here, and then a
    // missing third number is an error.
    int cameras = 0, frames = 0, first = 0;
    std::istringstream all("3 7 12");
    EXPECT_TRUE(KhReadCountsText(all, cameras, frames, &first));
    EXPECT_EQ(cameras, 3);
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(first, 12);
    std::istringstream two("3 7");
    EXPECT_FALSE(KhReadCountsText(two, cameras, frames, &first));
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to read first frame id."}));

    std::ostringstream out;
    KhWriteCountsText(out, 4, 9);
    EXPECT_EQ(out.str(), "4\n9\n");
}

TEST_F(KhRawDataFileTest, ReadU16Failures) {
    // The low byte comes first, so 34 12 is 0x1234.
    std::istringstream both(Bytes({0x34, 0x12}));
    EXPECT_EQ(KhReadU16(both), 0x1234);
    EXPECT_TRUE(MessagesOldestFirst().empty());
    std::istringstream one(Bytes({0x34}));
    // Zero is also a valid value, so a caller learns of the failure from the status and not from
    // the result.
    EXPECT_EQ(KhReadU16(one), 0);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Hit end of file."}));
    KtGlobalStatus.clear();
    std::istringstream broken(Bytes({1, 2}));
    // A stream that is already broken gets a different message from one that ended, and its two
    // good bytes are not used.
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(KhReadU16(broken), 0);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Error reading file."}));
}

TEST_F(KhRawDataFileTest, SkipCameraText) {
    // A camera with two globs, one with none, and a 7 that belongs to neither.
    std::istringstream in("2\n1 2 3\n4 5 6\n0\n7");
    EXPECT_TRUE(KhSkipCameraText(in));
    EXPECT_TRUE(KhSkipCameraText(in));
    int next = 0;
    in >> next;
    // Skipping must stop after the last glob line: had the second call gone further, the 7 would
    // be gone.
    EXPECT_EQ(next, 7);
    EXPECT_TRUE(MessagesOldestFirst().empty());

    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"no count", "x\n", "Unable to read number of globs."},
        {"lines missing", "3\n1 2 3\n", "Unable to read glob data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream bad(c.text);
        EXPECT_FALSE(KhSkipCameraText(bad));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{c.message}));
    }
}

TEST_F(KhRawDataFileTest, FilesPlainAndCompressed) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    KhRDData data = ExampleData();
    // ExampleData has 12 pixels there, which would come back as 1 and spoil the comparison for
    // format 2.
    data.frames[4]->cameras[0]->globs[0].pixels = 1;  // the binary form keeps no pixel counts
    for (const char* name : {"plain.rd", "packed.rd.gz"}) {
        for (int format : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " format " + std::to_string(format));
            KtGlobalStatus.clear();
            data.format = format;
            // Both formats use the same path, so the second write has to replace the file of the
            // first completely.
            std::string path = dir.file(name);
            ASSERT_TRUE(KhWriteRawDataFile(data, path.c_str()));
            // The form must be found for the .gz name too, so detection has to look at the raw
            // data content and not at how the file is stored.
            EXPECT_EQ(KhIsBinaryRawDataFile(path.c_str()), format == 2);
            KhRDData read;
            ASSERT_TRUE(KhReadRawDataFile(read, path.c_str()));
            EXPECT_TRUE(MessagesOldestFirst().empty());
            EXPECT_EQ(read.format, format);
            EXPECT_TRUE(read == data);
        }
    }
    std::string plain = dir.file("plain.rd");
    ASSERT_TRUE(KhWriteRawDataFile(ExampleData(), plain.c_str()));
    // The .rd name puts the text on disk byte for byte, without packing.
    EXPECT_EQ(ReadFile(plain), kExampleText);
}

TEST_F(KhRawDataFileTest, FileFailures) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string missing = dir.file("missing.rd");
    KhRDData read;
    EXPECT_FALSE(KhReadRawDataFile(read, missing.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"File does not exist.", "Unable to open \"" + missing + "\"."}));

    KtGlobalStatus.clear();
    // False can mean text or a file that did not open. The messages tell which.
    EXPECT_FALSE(KhIsBinaryRawDataFile(missing.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"File does not exist.", "Unable to open \"" + missing + "\"."}));

    KtGlobalStatus.clear();
    std::string broken = dir.file("broken.rd");
    // One camera and one frame with the invalid id 0. The file opens, so the reader's own message
    // comes first and the one with the path is added after it.
    ASSERT_TRUE(WriteFile(broken, "1\n1\n0\n0\n"));
    EXPECT_FALSE(KhReadRawDataFile(read, broken.c_str()));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Invalid frame number.", "Unable to read raw data file \"" + broken + "\"."}));

    KtGlobalStatus.clear();
    // The missing directory is not created; the write is refused with its name and then that of
    // the file.
    std::string noDir = dir.file("nowhere/out.rd");
    EXPECT_FALSE(KhWriteRawDataFile(ExampleData(), noDir.c_str()));
    EXPECT_EQ(MessagesOldestFirst(),
              (Texts{"Parent directory \"" + dir.file("nowhere") + "\" does not exist.",
                     "File \"" + noDir + "\" is unwritable."}));
}

TEST_F(KhRawDataFileTest, FullDeviceIsAFailedWrite) {
    // On Linux, writing to this device fails as if the disk were full. It opens normally, so the
    // error appears only when data is written out. Where it does not exist or can't be written,
    // the test is skipped.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(KhWriteRawDataFile(ExampleData(), "/dev/full"));
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(MessagesOldestFirst().empty());
    // Only the closing message is fixed here; the ones before it are left open.
    EXPECT_EQ(MessagesOldestFirst().back(), "Unable to write raw data file \"/dev/full\".");
}

}  // namespace
