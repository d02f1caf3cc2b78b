/*
 * Checks reading raw data frame by frame instead of as a whole set. A KhRDReader takes in the head
 * when it is constructed and then serves frames in two ways: in turn from the stream, or by id
 * once buildFrameIndex has recorded where the frames start. Expected frames come from a whole-file
 * reading of the same content, and the main tests run over both the text and the binary form. The
 * rest covers content that breaks at some point, with the exact messages it leaves, and the
 * functions that search a stream or file for one frame.
 */
#include "motion/rawdata/KhRDReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "tests/motion/rawdata/RawDataTestBytes.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

typedef std::vector<std::string> Texts;

using kttest::MessagesOldestFirst;
using kttest::TempDir;
using rdtest::BinaryHead;
using rdtest::Bytes;

// Frames 1 (at 10:00:00:00), 2 (no timecode) and 4 (at 10:00:00:03) of two
// cameras.
const std::string kFixture = std::string(KT_TEST_DATA_DIR) + "/rd_frames_1_2_4.txt";

// The fixture in the given form, and the whole-file reading of that form.
struct Form {
    // The data belongs to this content and not to the other form: the binary form drops the pixel
    // counts, so its frames differ from those read from the text.
    const char* name;
    std::string content;
    KhRDData data;
};

// The binary form is made by writing the text fixture out again, and then read back to get its own
// expected data. The checks are EXPECT because an ASSERT can't be used in a function that returns
// a value.
std::vector<Form> BothForms() {
    std::vector<Form> forms(2);
    forms[0].name = "text";
    forms[0].content = kttest::ReadFile(kFixture);
    std::istringstream text(forms[0].content);
    EXPECT_TRUE(KhReadRawData(forms[0].data, text));
    forms[1].name = "binary";
    std::ostringstream binary;
    EXPECT_TRUE(KhWriteRawDataBinary(forms[0].data, binary));
    forms[1].content = binary.str();
    std::istringstream again(forms[1].content);
    EXPECT_TRUE(KhReadRawData(forms[1].data, again));
    return forms;
}

// The rate is 0, as for a timecode that comes without one.
const unsigned kTc1 = KtPackTimecode(10, 0, 0, 0, 0);
const unsigned kTc4 = KtPackTimecode(10, 0, 0, 3, 0);

class KhRDReaderTest : public kttest::StatusTest {};

TEST_F(KhRDReaderTest, IndexReachesFramesById) {
    for (Form& form : BothForms()) {
        SCOPED_TRACE(form.name);
        KtGlobalStatus.clear();
        std::istringstream in(form.content);
        // The constructor reads the head, so the form and both counts are known before any frame
        // is asked for.
        KhRDReader reader(in);
        ASSERT_TRUE(reader.isOpen());
        EXPECT_EQ(reader.isBinary(), std::string(form.name) == "binary");
        EXPECT_EQ(reader.numFrames(), 3);
        EXPECT_EQ(reader.numCameras(), 2);

        KhRDFrame frame;
        // Reading by id depends on the index. Without it the reader does not search; it treats the
        // id as one that does not exist.
        EXPECT_FALSE(reader.readFrame(1, frame));  // no index yet
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"Frame 1 does not exist."}));
        KtGlobalStatus.clear();

        // The index is laid out like the frame table: slot id - 1, up to the highest id, so ids 1,
        // 2 and 4 give 4 slots. Position 0 marks the missing id 3; no frame can start there
        // because the head comes first.
        reader.buildFrameIndex();
        EXPECT_TRUE(MessagesOldestFirst().empty());
        ASSERT_EQ(reader.positions().count(), 4);
        EXPECT_NE(std::streamoff(reader.positions()[0]), 0);
        EXPECT_EQ(std::streamoff(reader.positions()[2]), 0);
        // Building the index goes through the frames but does not count them as read.
        EXPECT_EQ(reader.framesRead(), 0);

        // Id 3 is missing: false, and no message.
        EXPECT_FALSE(reader.readFrame(3, frame));
        EXPECT_TRUE(MessagesOldestFirst().empty());

        // The order jumps back and repeats an id, so each read must seek and not go on from the
        // last one. The same frame object is filled again and again, and nothing of its earlier
        // content may remain.
        for (int id : {4, 1, 2, 4}) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(reader.readFrame(id, frame));
            EXPECT_EQ(frame.id, id);
            EXPECT_EQ(reader.currentId(), id);
            EXPECT_TRUE(frame == *form.data.frames[id - 1]);
        }
        EXPECT_EQ(frame.timecode, kTc4);
        EXPECT_TRUE(MessagesOldestFirst().empty());

        // Ids outside the index get a message, while the gap at 3 above returned false silently. A
        // caller can tell the two apart only by the status.
        for (int id : {5, 0, -1}) {
            KtGlobalStatus.clear();
            EXPECT_FALSE(reader.readFrame(id, frame));
            EXPECT_EQ(MessagesOldestFirst(), (Texts{"Frame " + std::to_string(id) + " does not exist."}));
        }
    }
}

TEST_F(KhRDReaderTest, FramesInTurnIntoOneFrame) {
    for (Form& form : BothForms()) {
        SCOPED_TRACE(form.name);
        KtGlobalStatus.clear();
        std::istringstream in(form.content);
        KhRDReader reader(in);
        KhRDFrame frame;
        struct Step {
            int id;
            bool noTimecode;
            unsigned timecode;
        };
        // The 0 for frame 2 is not compared: without a timecode, only the flag of the frame
        // counts.
        const Step steps[] = {{1, false, kTc1}, {2, true, 0}, {4, false, kTc4}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.id);
            // This overload answers the other way round from readFrame(id, frame): true means an
            // error. Swapping the two calls without turning the test around breaks the caller.
            EXPECT_FALSE(reader.readFrame(frame));  // false: no error
            EXPECT_EQ(frame.id, s.id);
            EXPECT_EQ(frame.noTimecode, s.noTimecode);
            if (!s.noTimecode) {
                EXPECT_EQ(frame.timecode, s.timecode);
            }
            EXPECT_TRUE(frame == *form.data.frames[s.id - 1]);
        }
        EXPECT_EQ(reader.framesRead(), 3);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        // Past the last frame the header read fails, and the answer is true.
        EXPECT_TRUE(reader.readFrame(frame));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to read frame number."}));
    }
}

TEST_F(KhRDReaderTest, NextFrameNumberAndSkippedCameras) {
    for (Form& form : BothForms()) {
        SCOPED_TRACE(form.name);
        KtGlobalStatus.clear();
        std::istringstream in(form.content);
        KhRDReader reader(in);
        // A start value that is none of the expected answers, so a call that forgot to write the
        // timecode would show.
        uint32_t timecode = 7;
        EXPECT_EQ(reader.nextFrameNumber(&timecode), 1);
        EXPECT_EQ(timecode, kTc1);
        EXPECT_FALSE(reader.noTimecode());
        // nextFrameNumber stops right before the camera data. That data must be taken, by
        // skipCameras or readFrameData, before the next number can be read.
        reader.skipCameras();
        EXPECT_EQ(reader.nextFrameNumber(&timecode), 2);
        // A frame without timecode gives this value through the pointer, not 0, which would also
        // be midnight.
        EXPECT_EQ(timecode, 0xFFFFFFFFu);
        EXPECT_TRUE(reader.noTimecode());
        reader.skipCameras();
        EXPECT_EQ(reader.nextFrameNumber(), 4);
        EXPECT_EQ(reader.timecode(), kTc4);
        EXPECT_EQ(reader.currentId(), 4);
        EXPECT_TRUE(MessagesOldestFirst().empty());
        KhRDFrame frame;
        // True means success here, again unlike readFrame(frame).
        EXPECT_TRUE(reader.readFrameData(frame));
        EXPECT_TRUE(frame == *form.data.frames[3]);
        // The end of the frames gives 0, which is no valid frame id and so can end a loop.
        EXPECT_EQ(reader.nextFrameNumber(&timecode), 0);
    }
}

TEST_F(KhRDReaderTest, SkipCamerasFailure) {
    // Two cameras and one frame with id 1, whose first camera claims 3 globs but has one line.
    // skipCameras returns nothing, so its failure shows only in the status.
    std::istringstream in("2\n1\n1\n3\n1 2 3\n");
    KhRDReader reader(in);
    ASSERT_EQ(reader.nextFrameNumber(), 1);
    reader.skipCameras();
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"Unable to read glob data.", "Unable to read camera data."}));
}

TEST_F(KhRDReaderTest, ReadRawFrameSearchesInTurn) {
    // One camera and two frames: id 2 with one glob, then id 5 at 01:02:03:04 with none.
    const std::string text = "1\n2\n2\n1\n1 2 3\n5 01:02:03:04\n0\n";
    struct Case {
        int id;
        bool found;
        int frameId;
        Texts messages;
    };
    // The search relies on rising ids. Looking for 3, it meets 5, knows that 3 can't follow and
    // reports it; looking for 9, it runs out of frames and returns false without a message. In
    // both cases the frame is left holding the last one read, 5.
    const Case cases[] = {
        {2, true, 2, {}},
        {5, true, 5, {}},
        {3, false, 5, {"Frame 3 does not exist."}},
        {9, false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        KtGlobalStatus.clear();
        std::istringstream in(text);
        KhRDFrame frame;
        EXPECT_EQ(KhReadRawFrame(in, c.id, frame), c.found);
        EXPECT_EQ(frame.id, c.frameId);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(KhRDReaderTest, NotRawData) {
    struct Case {
        const char* name;
        std::string content;
        Texts messages;
    };
    // The first three start like the magic and are judged as binary, the others as text. The
    // reader adds its own closing message to that of the step that failed.
    const Case cases[] = {
        {"binary magic",
         "Kel Raw Dada\nv1.00\n",
         {"Invalid datafile header id.", "File is not a a Kel Raw Data file."}},
        {"binary version",
         "Kel Raw Data File Binary\nv4.00\n",
         {"Unsupported datafile version 4.00.  Application uses version 1.00.",
          "File is not a a Kel Raw Data file."}},
        {"binary header size",
         "Kel Raw Data File Binary\nv1.00\n" + Bytes({3, 0, 0, 0}),
         {"Invalid header size.", "Unable to read raw data statistics."}},
        {"text counts",
         "two\n",
         {"Unable to read number of cameras.", "Unable to read raw data statistics."}},
        {"text frame count",
         "2\n",
         {"Unable to read number of frames.", "Unable to read raw data statistics."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.content);
        KhRDReader reader(in);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.numFrames(), 0);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);

        // Searching a stream for one frame must fail on the same head with the same messages,
        // before it looks for the id.
        KtGlobalStatus.clear();
        std::istringstream again(c.content);
        KhRDFrame frame;
        EXPECT_FALSE(KhReadRawFrame(again, 1, frame));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
    }
}

TEST_F(KhRDReaderTest, BadFramesEndTheIndex) {
    struct Case {
        const char* name;
        std::string content;
        Texts messages;
    };
    // In the broken camera case frame 1 is good and frame 2 has one whole camera, yet no position
    // is kept: an index is either complete or empty.
    const Case cases[] = {
        {"frame id 0", "1\n2\n1\n0\n0\n0\n", {"Invalid frame number."}},
        {"frame id above 10000000", "1\n2\n1\n0\n10000001\n0\n", {"Invalid frame number."}},
        {"binary frame id 0", BinaryHead(0, 1) + Bytes({4, 0, 0, 0, 0}), {"Invalid frame number."}},
        {"broken camera",
         "2\n2\n1\n0\n0\n2\n1\n1 2 3\nx\n",
         {"Error reading number of globs for camera.", "Cannot read data for camera.",
          "The last successfully read camera was 1.", "Unable to read frame 2"}},
        // The header claims far more frames than the file holds; the index
        // grows only with the frames read.
        {"two billion frames", "1\n2147483647\n1\n0\n", {"Unable to read frame number."}},
        {"binary frame count",
         BinaryHead(0, 0x7FFFFFFF) + Bytes({4, 1, 0, 0, 0}),
         {"Unable to read frame number."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        std::istringstream in(c.content);
        KhRDReader reader(in);
        // The heads are valid, so the reader opens. The trouble shows up only when the frames are
        // walked.
        ASSERT_TRUE(reader.isOpen());
        reader.buildFrameIndex();
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(reader.positions().count(), 0);
        KtGlobalStatus.clear();
        KhRDFrame frame;
        EXPECT_FALSE(reader.readFrame(1, frame));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{"Frame 1 does not exist."}));
    }
}

TEST_F(KhRDReaderTest, FileWithoutFramesLeavesStreamAndIndex) {
    std::istringstream in("2\n0\nrest");
    KhRDReader reader(in);
    // Taken after the constructor has read the head, so it is the place where frames would start.
    std::streampos before = in.tellg();
    reader.buildFrameIndex();
    EXPECT_EQ(in.tellg(), before);
    EXPECT_EQ(reader.positions().count(), 0);
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

TEST_F(KhRDReaderTest, ReaderOnAPath) {
    {
        // The reader opens the file itself. The inner block ends its life before the status is
        // checked, so closing is covered too.
        KhRDReader reader(kFixture.c_str());
        ASSERT_NE(reader.stream(), nullptr);
        EXPECT_TRUE(reader.isOpen());
        EXPECT_EQ(reader.numFrames(), 3);
        reader.buildFrameIndex();
        KhRDFrame frame;
        ASSERT_TRUE(reader.readFrame(2, frame));
        EXPECT_EQ(frame.globCount(), 3);
    }
    EXPECT_TRUE(MessagesOldestFirst().empty());

    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string missing = dir.file("missing.rd");
    // A failed open does not throw. The reader exists with a null stream, and isOpen has to be
    // asked before it is used.
    KhRDReader reader(missing.c_str());
    EXPECT_EQ(reader.stream(), nullptr);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"File does not exist.", "Unable to open \"" + missing + "\"."}));
}

TEST_F(KhRDReaderTest, ReadRawFrameFromFile) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string missing = dir.file("missing.rd");
    std::string broken = dir.file("broken.rd");
    ASSERT_TRUE(kttest::WriteFile(broken, "1\n1\n1\nbad\n"));
    struct Case {
        std::string path;
        int id;
        bool found;
        Texts messages;
    };
    // The message naming the file is added when the search itself reported something, as for id 3
    // or the broken file. Id 9 lies past the last frame, so it stays without a message here as
    // well.
    const Case cases[] = {
        {kFixture, 2, true, {}},
        {kFixture, 9, false, {}},
        {kFixture,
         3,
         false,
         {"Frame 3 does not exist.", "Unable to read raw data file \"" + kFixture + "\"."}},
        {missing,
         1,
         false,
         {"File does not exist.", "Unable to open \"" + missing + "\".",
          "Unable to open raw data file \"" + missing + "\"."}},
        {broken,
         1,
         false,
         {"Error reading number of globs for camera.", "Cannot read data for camera.",
          "An error occurred reading the first camera.", "Unable to read frame 1",
          "Unable to read raw data file \"" + broken + "\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.id));
        KtGlobalStatus.clear();
        KhRDFrame frame;
        EXPECT_EQ(KhReadRawFrameFromFile(c.path.c_str(), c.id, frame), c.found);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // When nothing was found, the frame may hold another one passed on the way, so its id says
        // nothing.
        if (c.found) {
            EXPECT_EQ(frame.id, c.id);
        }
    }
}

}  // namespace
