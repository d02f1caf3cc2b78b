/*
 * Checks the file predicates and the explaining checks against real files, folders, FIFOs and
 * links in a temporary folder. The predicates only answer yes or no, while the KtCheck functions
 * also leave messages, in the status they are given or in KtGlobalStatus when there is none.
 * Table-driven tests clear or recreate the status for each case, so one case's messages cannot
 * count for the next. Permission failures are provoked in a child process that runs unprivileged,
 * because root passes the permission bits.
 */
#include "toolkit/system/KtFileCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtStatus.h"

using kttest::Joined;
using kttest::Messages;
using kttest::TempDir;
using kttest::WriteFile;

namespace {

class FileCheckTest : public kttest::DirTest {
protected:
    // Lays out one entry of each kind for the tests: a plain file of 5 bytes, an executable one, a
    // folder and a FIFO.
    void SetUp() override {
        DirTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would go on without a usable folder.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteFile(dir / "file", "12345"));
        ASSERT_TRUE(WriteFile(dir / "tool", "#!/bin/sh\n", 0755));
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    }
};

TEST_F(FileCheckTest, TypeTestsByKindOfFile) {
    struct Case {
        const char* name;
        // The socketBits column is true for files and folders as well: their type codes 0100000
        // and 0040000 share bits with S_IFSOCK, 0140000, while a FIFO's 0010000 shares none.
        bool exists, directory, fifo, socketBits, executableFile, notRegular;
        int64_t size;
    };
    // The link texts are relative, so they resolve against the folder that holds the link and not
    // against the current directory. The predicates are expected to follow them: "to-file" has the
    // 5 bytes of "file", and "dangling" counts as missing.
    ASSERT_EQ(symlink("fifo", (dir / "to-fifo").c_str()), 0);
    ASSERT_EQ(symlink("file", (dir / "to-file").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
    const Case cases[] = {
        {"file", true, false, false, true, false, false, 5},
        {"tool", true, false, false, true, true, false, 10},
        {"sub", true, true, false, true, false, true, -1},
        {"fifo", true, false, true, false, false, true, 0},
        {"missing", false, false, false, false, false, false, 0},
        {"to-fifo", true, false, true, false, false, true, 0},
        {"to-file", true, false, false, true, false, false, 5},
        {"dangling", false, false, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir / c.name;
        EXPECT_EQ(KtFileExists(p.c_str()), c.exists);
        EXPECT_EQ(KtIsDirectory(p.c_str()), c.directory);
        EXPECT_EQ(KtIsNamedPipe(p.c_str()), c.fifo);
        EXPECT_EQ(KtTestSocketBits(p.c_str()), c.socketBits);
        EXPECT_EQ(KtIsExecutableFile(p.c_str()), c.executableFile);
        EXPECT_EQ(KtExistsButNotRegular(p.c_str()), c.notRegular);
        // A size of -1 marks the folder, whose size depends on the file system and is not
        // compared. A missing file is compared and must give 0.
        if (c.size >= 0) {
            EXPECT_EQ(KtFileSize(p.c_str()), c.size);
        }
    }
    EXPECT_TRUE(KtFileReadable((dir / "file").c_str()));
    EXPECT_TRUE(KtFileWritable((dir / "file").c_str()));
    EXPECT_TRUE(KtFileExecutable((dir / "tool").c_str()));
    EXPECT_FALSE(KtFileReadable((dir / "missing").c_str()));
    // A character device exists without being a regular file. A null path must answer false
    // instead of crashing.
    EXPECT_TRUE(KtExistsButNotRegular("/dev/zero"));
    EXPECT_FALSE(KtExistsButNotRegular(nullptr));
}

TEST_F(FileCheckTest, PathTestsMayLookAtTheCompressedVariant) {
    // Only the ".gz" file is created. The plain name never exists, so each answer below depends on
    // the second argument alone.
    ASSERT_TRUE(WriteFile(dir / "take.dat.gz", "x"));
    const KtStr plain((dir / "take.dat").c_str());
    EXPECT_FALSE(KtPathExists(plain, false));
    EXPECT_TRUE(KtPathExists(plain, true));
    EXPECT_FALSE(KtPathReadable(plain, false));
    EXPECT_TRUE(KtPathReadable(plain, true));
    EXPECT_FALSE(KtPathWritable(plain, false));
    EXPECT_TRUE(KtPathWritable(plain, true));
}

TEST_F(FileCheckTest, CheckReadableExplainsFailures) {
    struct Case {
        std::string path;
        int result;
        std::vector<std::string> messages;
    };
    const std::string missing = dir / "missing";
    const Case cases[] = {
        {dir / "file", 1, {}},
        {missing, 0, {"Unable to open \"" + missing + "\".", "File does not exist."}},
        {dir / "sub", 0, {(dir / "sub") + " is a directory."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        status.clear();
        EXPECT_EQ(KtCheckReadable(c.path.c_str(), &status), c.result);
        EXPECT_EQ(Messages(status), c.messages);
    }
    // Without a status argument the same two messages go to KtGlobalStatus, which the cases above
    // left empty because they passed their own status.
    EXPECT_EQ(KtCheckReadable(missing.c_str()), 0);
    EXPECT_EQ(Messages(KtGlobalStatus).size(), 2u);
}

TEST_F(FileCheckTest, CheckReadableWithoutReadPermission) {
    // Mode 0200 lets the owner write but not read, so the file exists and only the read permission
    // is lacking.
    ASSERT_TRUE(WriteFile(dir / "secret", "x", 0200));
    const std::string p = dir / "secret";
    kttest::ChildResult r = kttest::RunInChild(
        [&] {
            // This status lives in the child process, so the result and the messages travel back
            // as text: "0\n" followed by the joined messages.
            KtStatus s;
            int result = KtCheckReadable(p.c_str(), &s);
            return std::to_string(result) + "\n" + Joined(s);
        },
        true);
    if (r.skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(r.output, "0\n" + Joined({"Unable to read \"" + p + "\".",
                                        "Insufficient access to read file.  Check permissions."}));
}

TEST_F(FileCheckTest, CheckWritableExplainsFailures) {
    // The cases use relative paths, which resolve inside the temporary folder while the guard is
    // in force. A relative parent such as "missing/dir" is named in the message as it was given.
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    struct Case {
        const char* path;
        int result;
        std::vector<std::string> messages;
    };
    // Names that do not exist yet count as writable when their parent folder allows creating them.
    // A folder is refused even though it exists, and a missing parent is reported by its name.
    const Case cases[] = {
        {"file", 1, {}},
        {"new-file", 1, {}},
        {"sub/new-file", 1, {}},
        {"sub", 0, {"File \"sub\" is unwritable.", "File is a directory."}},
        {"missing/dir/file",
         0,
         {"File \"missing/dir/file\" is unwritable.", "Parent directory \"missing/dir\" does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        status.clear();
        EXPECT_EQ(KtCheckWritable(c.path, &status), c.result);
        EXPECT_EQ(Messages(status), c.messages);
    }
    EXPECT_EQ(KtCheckWritable("/no-such-top-dir/x"), 0);
    const std::vector<std::string> global = {"File \"/no-such-top-dir/x\" is unwritable.",
                                             "Parent directory \"/no-such-top-dir\" does not exist."};
    EXPECT_EQ(Messages(KtGlobalStatus), global);
}

TEST_F(FileCheckTest, CheckWritableWithoutWritePermission) {
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0555), 0);
    ASSERT_TRUE(WriteFile(dir / "ro/locked", "x", 0444));
    const std::string ro = dir / "ro";
    kttest::ChildResult r = kttest::RunInChild(
        [&] {
            std::string out;
            // The child changes its own current directory, which leaves the parent's alone.
            // Failure returns a text that cannot equal the expected output.
            if (chdir(ro.c_str()) != 0) return std::string("chdir failed");
            const std::string other = ro + "/other";
            // Three ways to fail: a new name in the current directory, an existing file without
            // write bits, and a new name given by its absolute path.
            for (const char* p : {"new-file", "locked", other.c_str()}) {
                KtStatus s;
                int result = KtCheckWritable(p, &s);
                out += std::to_string(result) + "\n" + Joined(s);
            }
            return out;
        },
        true);
    if (r.skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    // "new-file" has no folder part, yet its message must name the current directory by its full
    // path, the same text as for the absolute "other".
    const std::string expected =
        "0\n" +
        Joined({"File \"new-file\" is unwritable.",
                "Insufficient access to create file in \"" + ro + "\".  Check permissions."}) +
        "0\n" +
        Joined({"File \"locked\" is unwritable.",
                "Insufficient access to write to existing file.  Check permissions."}) +
        "0\n" +
        Joined({"File \"" + ro + "/other\" is unwritable.",
                "Insufficient access to create file in \"" + ro + "\".  Check permissions."});
    EXPECT_EQ(r.output, expected);
}

}  // namespace

namespace {

// The name a compressed input stream would open is the one judged and
// named: a plain name that is missing stands for its ".gz" variant.
TEST_F(FileCheckTest, RegularInputIsJudgedByTheNameTheStreamOpens) {
    // There is no plain "pipe", so asking for "pipe" must find this FIFO and name "pipe.gz" in the
    // message.
    ASSERT_EQ(mkfifo((dir / "pipe.gz").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* refused;
    };
    // A null refused means the input passes. "missing" passes too, since neither it nor
    // "missing.gz" exists: absence is not what this check reports.
    const Case cases[] = {
        {"file", nullptr}, {"missing", nullptr}, {"fifo", "fifo"},
        {"sub", "sub"},    {"pipe", "pipe.gz"},  {"pipe.gz", "pipe.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtStatus status;
        // The format's %s receives the name that was judged, so "pipe" gives "no file: " followed
        // by the path ending in "pipe.gz".
        EXPECT_EQ(KtCheckRegularInput((dir / c.name).c_str(), "no file: %s", &status), !c.refused);
        EXPECT_EQ(Messages(status), c.refused ? std::vector<std::string>{"no file: " + dir / c.refused}
                                              : std::vector<std::string>{});
    }
}

}  // namespace
