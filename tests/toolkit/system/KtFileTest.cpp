/*
 * Tests copying, touching, permission changes, modification times and whole-file reads and writes
 * on real files in a temporary folder. Expected contents are compared byte for byte, and failures
 * by their exact messages, taken from the status passed in or from KtGlobalStatus for calls
 * without one. The umask and the file creation mode are process-wide, so the tests that change
 * them put them back.
 */
#include "toolkit/system/KtFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <ctime>
#include <string>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;
using kttest::ReadFile;
using kttest::SetModTime;
using kttest::WriteFile;

namespace {

class FileTest : public kttest::DirTest {};

TEST_F(FileTest, CopyFileCopiesEveryByte) {
    std::string bytes;
    // 131 is odd, so each run of 256 bytes holds every byte value once, zero included. A copy that
    // stopped at a zero byte or mixed up its chunks would differ.
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 131) % 256);
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {{"several chunks", bytes}, {"empty", ""}};
    // With the mask at 0, the 0644 expected of a new copy cannot be the umask's doing.
    mode_t oldMask = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(WriteFile(dir / "from", c.bytes));
        // The old content is longer than the empty source, so a destination that was not truncated
        // would show leftovers.
        ASSERT_TRUE(WriteFile(dir / "to", "old longer content that must go away"));
        EXPECT_TRUE(KtCopyFile((dir / "from").c_str(), (dir / "to").c_str(), &status));
        EXPECT_TRUE(ReadFile(dir / "to") == c.bytes);
        EXPECT_TRUE(Messages(status).empty());
        // Removes the copy made in the previous round, so each case creates "new" afresh. In the
        // first round there is nothing to remove and the failure is ignored.
        unlink((dir / "new").c_str());
        EXPECT_TRUE(KtCopyFile((dir / "from").c_str(), (dir / "new").c_str(), &status));
        struct stat st;
        ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    umask(oldMask);
}

TEST_F(FileTest, CopyFileOntoItselfLeavesTheFileAlone) {
    const std::string from = dir / "take.dat";
    ASSERT_TRUE(WriteFile(from, "precious"));
    ASSERT_EQ(link(from.c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(symlink(from.c_str(), (dir / "soft").c_str()), 0);
    // Four ways to name one file: the same path, a hard link, a symbolic link and a path with
    // "./". Comparing the texts would catch only the first, and truncating the destination through
    // any of the others would destroy the source.
    const std::string targets[] = {from, dir / "hard", dir / "soft", dir / "./take.dat"};
    for (const std::string& to : targets) {
        SCOPED_TRACE(to);
        status.clear();
        EXPECT_FALSE(KtCopyFile(from.c_str(), to.c_str(), &status));
        const std::vector<std::string> expected = {"Couldn't copy " + from + " onto itself: " + to +
                                                   " is the same file."};
        EXPECT_EQ(Messages(status), expected);
        EXPECT_EQ(ReadFile(from), "precious");
    }
}

TEST_F(FileTest, CopyFileFailures) {
    ASSERT_TRUE(WriteFile(dir / "from", "x"));
    struct Case {
        std::string from, to;
        std::vector<std::string> messages;
    };
    // Each row fails at a different stage: opening, creating, reading and writing. A folder can be
    // opened for reading but not read, and /dev/full refuses written data for lack of space.
    const Case cases[] = {
        {dir / "missing", dir / "to", {"Couldn't open " + (dir / "missing")}},
        {dir / "from", dir / "no/to", {"Couldn't create " + (dir / "no/to")}},
        {dir.path(), dir / "to", {"Error reading from " + dir.path() + "."}},
        {dir / "from", "/dev/full", {"Error writing to /dev/full."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        status.clear();
        EXPECT_FALSE(KtCopyFile(c.from.c_str(), c.to.c_str(), &status));
        EXPECT_EQ(Messages(status), c.messages);
    }
}

TEST_F(FileTest, TouchKeepsTheAccessTime) {
    const std::string p = dir / "f";
    ASSERT_TRUE(WriteFile(p, "x"));
    // The old time is also the access time expected below, so a touch that refreshed both times
    // would be caught.
    ASSERT_TRUE(SetModTime(p, 1000000));
    time_t before = time(nullptr);
    EXPECT_EQ(KtTouchFile(p.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_atime, 1000000);
    EXPECT_GE(st.st_mtime, before);
    EXPECT_EQ(KtTouchFile((dir / "missing").c_str()), -1);
}

TEST_F(FileTest, RemovePermissionBits) {
    const std::string p = dir / "f";
    ASSERT_TRUE(WriteFile(p, "x"));
    ASSERT_EQ(chmod(p.c_str(), 0754), 0);
    struct stat st;
    // Each call clears only its own bits from the mode the last one left: 0754 without 0200 is
    // 0554, and that without 0400 is 0154. Removing 0055 then gives 0100; the bit for others that
    // was already clear does not matter.
    EXPECT_EQ(KtRemoveUserWrite(p.c_str()), 1);
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0554u);
    EXPECT_EQ(KtRemoveUserRead(p.c_str()), 1);
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0154u);
    EXPECT_EQ(KtRemovePermission(p.c_str(), 0055), 1);
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0100u);

    const std::string missing = dir / "missing";
    // This failure is reported on stderr and not through a status, so the stream is captured for
    // the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(KtRemoveUserRead(missing.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to stat file " + missing + "\n");
}

TEST_F(FileTest, ModificationTimes) {
    ASSERT_TRUE(WriteFile(dir / "plain", "x"));
    ASSERT_TRUE(SetModTime(dir / "plain", 1000000));
    ASSERT_TRUE(WriteFile(dir / "take.dat.gz", "x"));
    ASSERT_TRUE(SetModTime(dir / "take.dat.gz", 2000000));
    struct Case {
        std::string path;
        bool tryCompressed;
        int64_t time;
    };
    // "take.dat" exists only as its ".gz" variant and gets that file's time when the flag allows
    // it. Without the flag, or with no file at all, the time is 0.
    const Case cases[] = {
        {dir / "plain", false, 1000000}, {dir / "plain", true, 1000000}, {dir / "take.dat", true, 2000000},
        {dir / "take.dat", false, 0},    {dir / "missing", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KtFileModTime(c.path.c_str(), c.tryCompressed), c.time);
    }
}

TEST_F(FileTest, FileCreationMode) {
    EXPECT_EQ(KtFileCreationMode(), 0666u);
    KtSetFileCreationMode(0640);
    EXPECT_EQ(KtFileCreationMode(), 0640u);
    // The variable and the getter must agree, since code may read either.
    EXPECT_EQ(KtDefaultFileMode, 0640u);
    // Later tests in this process expect the initial 0666, so it is restored here.
    KtSetFileCreationMode(0666);
}

TEST_F(FileTest, OpenAndRemoveFiles) {
    const std::string p = dir / "f";
    FILE* f = KtOpenFile(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("abc", f);
    fclose(f);
    EXPECT_EQ(ReadFile(p), "abc");
    EXPECT_EQ(KtOpenFile((dir / "no/f").c_str(), "r"), nullptr);
    EXPECT_TRUE(KtRemoveFile(p.c_str()));
    // The first call removed the file, so a second one has to report failure.
    EXPECT_FALSE(KtRemoveFile(p.c_str()));
}

TEST_F(FileTest, ReadWholeFile) {
    // The explicit length 3 keeps the leading zero byte, which a plain C string would end at. The
    // content must therefore be measured by the buffer's end pointer.
    const std::string bytes = kttest::SampleText(300000) + std::string("\0\1\2", 3);
    ASSERT_TRUE(WriteFile(dir / "f", bytes));
    ASSERT_TRUE(WriteFile(dir / "empty", ""));
    KtByteBuffer buffer;
    ASSERT_TRUE(KtReadWholeFile(buffer, (dir / "f").c_str()));
    EXPECT_TRUE(std::string(buffer.begin, buffer.end) == bytes);
    // The caller owns the memory and releases it with delete[] before the buffer is reused,
    // because the next read sets new pointers.
    delete[] buffer.begin;
    ASSERT_TRUE(KtReadWholeFile(buffer, (dir / "empty").c_str()));
    // An empty file succeeds with begin equal to end, unlike a failed read, which returns false.
    EXPECT_EQ(buffer.end, buffer.begin);
    delete[] buffer.begin;

    const std::string missing = dir / "missing";
    EXPECT_FALSE(KtReadWholeFile(buffer, missing.c_str()));
    // The buffer still held the pointer just deleted; a failed read must reset it to null, so that
    // a caller's delete[] does no harm.
    EXPECT_EQ(buffer.begin, nullptr);
    const std::vector<std::string> expected = {"Unable to open \"" + missing + "\".", "File does not exist."};
    EXPECT_EQ(Messages(KtGlobalStatus), expected);
}

TEST_F(FileTest, WriteWholeFile) {
    std::string bytes = kttest::SampleText(200000);
    KtByteBuffer data;
    // The buffer only borrows the string's memory, so bytes must stay alive and unchanged in size
    // while data is used, and nothing here deletes it.
    data.begin = &bytes[0];
    data.end = data.begin + bytes.size();
    // The old file is 100000 bytes longer than the new content, so a write without truncation
    // would leave a tail.
    ASSERT_TRUE(WriteFile(dir / "f", std::string(300000, 'o')));
    EXPECT_TRUE(KtWriteWholeFile(data, (dir / "f").c_str()));
    EXPECT_TRUE(ReadFile(dir / "f") == bytes);
    EXPECT_TRUE(Messages(KtGlobalStatus).empty());

    struct Case {
        std::string path;
        std::vector<std::string> messages;
    };
    // /dev/full can be opened and fails only on writing, with the system's reason as second
    // message. The missing folder is reported with the same texts that KtCheckWritable gives.
    const Case cases[] = {
        {"/dev/full", {"Error writing to /dev/full.", "No space left on device"}},
        {dir / "no/f",
         {"File \"" + (dir / "no/f") + "\" is unwritable.",
          "Parent directory \"" + (dir / "no") + "\" does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The calls report to the global status, so it is emptied before each case.
        KtGlobalStatus.clear();
        EXPECT_FALSE(KtWriteWholeFile(data, c.path.c_str()));
        EXPECT_EQ(Messages(KtGlobalStatus), c.messages);
    }
    KtGlobalStatus.clear();
}

}  // namespace
