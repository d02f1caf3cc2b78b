/*
 * Checks the reader and the recogniser of prediction files, which hold two header lines, a single
 * frame and no count of its rows. Texts go through a string stream for the good and the bad cases,
 * and through real files, plain and gzipped, for loading. A motion that already holds a frame is
 * passed in where it matters, so that replacing, keeping and emptying can be told apart. Messages
 * are compared as whole lists, newest first, so the loops clear the status before each case.
 */
#include "motion/KaPredictionFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "tests/motion/SysVarTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompOFStream.h"

using kttest::Messages;
using kttest::TempDir;
using kttest::WriteFile;
using svtest::MakeFrame;
using svtest::ValuesOf;

namespace {

typedef std::vector<std::string> Texts;

const char kHeader[] = "Kel System Variable Prediction File\nv1.0\n";

// KeepsTheMessagesThatWereThereBefore expects exactly its own two messages without clearing first,
// so the base class has to hand over an empty KtGlobalStatus.
class PredictionFile : public kttest::StatusTest {};

struct GoodCase {
    const char* name;
    std::string text;
    int number;
    std::vector<float> values;
};

TEST_F(PredictionFile, ReadsTheOneFrameAndCountsItsRows) {
    const GoodCase cases[] = {
        {"column header and three rows",
         std::string(kHeader) + " Results for frame    7\n    Value      #   Description\n"
                                "    0.5   1\n   -1.25   2\n       3   3\n",
         7,
         {0.5f, -1.25f, 3.0f}},
        {"text after the magic, a long tag line, no final line end",
         "Kel System Variable Prediction File (predicted)\nv1.5\n Results for frame   12 01:00:00:00\n" +
             std::string(":note \"") + std::string(150, 'x') + "\"\n    2   1\n    4   2",
         12,
         {2.0f, 4.0f}},
        {"values that are not finite, as the writers print them",
         std::string(kHeader) + " Results for frame    5\n    Value      #   Description\n"
                                "          inf   1\n         -inf   2\n",
         5,
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}},
        {"frame line and second line but no rows",
         std::string(kHeader) + " Results for frame    3\n    Value      #   Description\n",
         3,
         {}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion motion;
        // Frame 99 must be gone afterwards: a successful read replaces the frames and does not
        // append to them.
        motion.appendFrame(MakeFrame(99, {1.0f}));
        KtISStream in(c.text.c_str());
        EXPECT_TRUE(KaReadPrediction(motion, in));
        EXPECT_EQ(Messages(), Texts());
        ASSERT_EQ(motion.frames.count(), 1);
        EXPECT_EQ(motion.frames[0]->number, c.number);
        // Infinities compare equal to themselves, so the vectors can be compared directly; a NaN
        // in a case would make this fail even when read correctly.
        EXPECT_EQ(ValuesOf(*motion.frames[0]), c.values);
        // The file stores no variable count; it comes from the rows read, and a frame without rows
        // gives 0 and is still a success.
        EXPECT_EQ(motion.numSysVars, int(c.values.size()));
    }
}

TEST_F(PredictionFile, KeepsTheMessagesThatWereThereBefore) {
    // The row reader's failure at the end of the file is taken back; what
    // the caller had in the status stays, even an error.
    KtAddWarning("An earlier warning.");
    KtAddError("An earlier error.");
    KaMotion motion;
    std::string text = std::string(kHeader) +
                       " Results for frame    1\n    Value      #   Description\n"
                       "    0.5   1\n";
    KtISStream in(text.c_str());
    EXPECT_TRUE(KaReadPrediction(motion, in));
    EXPECT_EQ(Messages(), (Texts{"An earlier error.", "An earlier warning."}));
    // Success and a standing error go together here, so the return value must not be taken from
    // the state of the global status.
    EXPECT_TRUE(KtIsError());
    ASSERT_EQ(motion.frames.count(), 1);
    EXPECT_EQ(ValuesOf(*motion.frames[0]), std::vector<float>{0.5f});
}

struct BadCase {
    const char* name;
    std::string text;
    // As they are added, cause first.
    Texts messages;
    // Header failures leave the motion as it was; body failures empty it.
    bool motionKept;
};

TEST_F(PredictionFile, BadFilesReportTheirFault) {
    const std::string frameLine = " Results for frame    4\n    Value      #   Description\n";
    const Texts notValid = {"Unable to validate datafile header.",
                            "Not a valid Kel System Variable Prediction File."};
    auto with = [](Texts first, const Texts& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // Running out of rows ends the frame without a fault; a row with a wrong id is one. With ids
    // 1, 2, 4 the third row is expected to carry 3, so the messages name variable 3 and the last
    // good id 2. If the very first row fails there is no last id, and the wording differs.
    const BadCase cases[] = {
        {"ids 1, 2, 4",
         kHeader + frameLine + "  1   1\n  2   2\n  3   4\n",
         {"Invalid id for system variable 3.",
          "Unable to the read system variable after system variable id 2.", "Unable to read frame."},
         false},
        {"first id 2",
         kHeader + frameLine + "  1   2\n",
         {"Invalid id for system variable 1.", "Unable to read first system variable.",
          "Unable to read frame."},
         false},
        {"frame number 0",
         std::string(kHeader) + " Results for frame    0\n",
         {"Invalid frame id 0.", "Unable to read frame."},
         false},
        {"no frame line", kHeader, {"Error reading file.", "Unable to read frame."}, false},
        {"no second line",
         std::string(kHeader) + " Results for frame    4\n",
         {"Unexpected end of file encountered.", "Unable to read frame."},
         false},
        {"unsupported version", "Kel System Variable Prediction File\nv2.0\n" + frameLine,
         with({"Unsupported datafile version 2.00.  Application uses version 1.00."}, notValid), true},
        {"system-variable file", "Kel System Variable File\nv1.00\n",
         with({"Invalid datafile header id."}, notValid), true},
        {"no version", "Kel System Variable Prediction File\nv\n",
         with({"Unable to read datafile version number."}, notValid), true},
        {"empty", "", with({"Error reading file."}, notValid), true},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMotion motion;
        motion.appendFrame(MakeFrame(99, {1.0f}));
        KtISStream in(c.text.c_str());
        EXPECT_FALSE(KaReadPrediction(motion, in));
        // The cases list the cause first, Messages() gives the newest first, hence the reverse
        // iterators.
        EXPECT_EQ(Messages(), Texts(c.messages.rbegin(), c.messages.rend()));
        EXPECT_EQ(motion.frames.count(), c.motionKept ? 1 : 0);
    }
}

TEST_F(PredictionFile, LoadsAndRecognisesFiles) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string text = std::string(kHeader) +
                       " Results for frame    2\n    Value      #   Description\n"
                       "  1.5   1\n  2.5   2\n";
    for (const char* name : {"pose.pred", "pose.pred.gz"}) {
        SCOPED_TRACE(name);
        KtGlobalStatus.clear();
        std::string path = dir / name;
        {
            // The compressed copy goes through the toolkit's own compressor.
            KtCompOFStream out;
            out.open(path.c_str(), &KtGlobalStatus);
            out << text;
            // The stream is closed before the file is read, so that buffered data and the
            // compressor's output are complete on disk, and close() is where a failure would show.
            ASSERT_TRUE(out.close());
        }
        EXPECT_TRUE(KaIsPredictionFile(path.c_str()));
        KaMotion motion;
        EXPECT_TRUE(KaLoadPredictionFile(motion, path.c_str()));
        EXPECT_EQ(Messages(), Texts());
        ASSERT_EQ(motion.frames.count(), 1);
        EXPECT_EQ(ValuesOf(*motion.frames[0]), (std::vector<float>{1.5f, 2.5f}));
    }

    KtGlobalStatus.clear();
    std::string other = dir / "motion.sv";
    WriteFile(other, "Kel System Variable File\nv1.00\n0\n0\n");
    // The recogniser leaves just the cause in the status, without the two lines that
    // KaReadPrediction adds on a bad header.
    EXPECT_FALSE(KaIsPredictionFile(other.c_str()));
    EXPECT_EQ(Messages(), Texts{"Invalid datafile header id."});

    KtGlobalStatus.clear();
    std::string missing = dir / "missing.pred";
    KaMotion motion;
    EXPECT_FALSE(KaLoadPredictionFile(motion, missing.c_str()));
    Texts messages = Messages();
    ASSERT_FALSE(messages.empty());
    // Pins the newest message alone; the test leaves open what stands below it.
    EXPECT_EQ(messages[0], "Unable to open file '" + missing + "'.");
}

}  // namespace
