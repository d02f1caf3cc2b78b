#include "toolkit/system/KtCompIFStream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtCounterLock.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;
using kttest::ReadFile;
using kttest::ReadThrough;
using kttest::RunProgram;
using kttest::Slurp;
using kttest::TempDir;
using kttest::WriteFile;

namespace {

// Stores `text` at path compressed by the real program ("gzip" or "compress").
bool WriteCompressed(const std::string& program, const std::string& path, const std::string& text) {
    // The program reads the text on standard input and writes to standard output, so it does not
    // see the target path. That allows file names which gzip itself could take for options.
    KtToolResult r = RunProgram({program, "-c"}, text);
    // compress reports "no space saved" with status 2; the data is still whole.
    return (r.status == 0 || r.status == 2) && WriteFile(path, r.out);
}

// The fixture supplies the temporary directory `dir` and the `status` that the tests below hand to
// their streams.
class CompIFStreamTest : public kttest::DirTest {};

TEST_F(CompIFStreamTest, PlainFileIsReadDirectly) {
    ASSERT_TRUE(WriteFile(dir / "take.dat", "plain text\nsecond line\n"));
    // Starts as the opposite of the expected value, so a call that leaves it untouched fails the
    // test.
    bool compressed = true;
    EXPECT_EQ(ReadThrough(dir / "take.dat", status, &compressed), "plain text\nsecond line\n");
    EXPECT_FALSE(compressed);
    EXPECT_TRUE(Messages(status).empty());
}

TEST_F(CompIFStreamTest, CompressedFilesAreReadDecompressed) {
    const std::string text = kttest::SampleText(300000);
    struct Case {
        const char* program;
        const char* name;
    };
    const Case cases[] = {{"gzip", "take.dat.gz"}, {"compress", "take.dat.Z"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteCompressed(c.program, dir / c.name, text));
        bool compressed = false;
        EXPECT_EQ(ReadThrough(dir / c.name, status, &compressed), text);
        EXPECT_TRUE(compressed);
        EXPECT_TRUE(Messages(status).empty());
    }
}

// The content of each file names its source, so the text read back shows which candidate was
// opened. The order is the plain name, then ".gz", then ".Z".
TEST_F(CompIFStreamTest, PlainNameFindsCompressedVariants) {
    struct Case {
        const char* label;
        bool plain, gz, z;
        const char* expected;
        bool compressed;
    };
    const Case cases[] = {
        {"only .gz", false, true, false, "from gz\n", true},
        {"only .Z", false, false, true, "from Z\n", true},
        {".gz wins over .Z", false, true, true, "from gz\n", true},
        {"plain name wins", true, true, true, "from plain\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh directory for each case, or files left by an earlier case would change which
        // candidate wins.
        TempDir here;
        const std::string base = here / "take.dat";
        if (c.plain) {
            ASSERT_TRUE(WriteFile(base, "from plain\n"));
        }
        if (c.gz) {
            ASSERT_TRUE(WriteCompressed("gzip", base + ".gz", "from gz\n"));
        }
        if (c.z) {
            ASSERT_TRUE(WriteCompressed("compress", base + ".Z", "from Z\n"));
        }
        bool compressed = !c.compressed;
        EXPECT_EQ(ReadThrough(base, status, &compressed), c.expected);
        EXPECT_EQ(compressed, c.compressed);
        EXPECT_TRUE(Messages(status).empty());
    }
}

// With ".DAT.GZ" the bytes must come through as they are. They are no gzip data, so sending them
// to gunzip would give an error instead of the text.
TEST_F(CompIFStreamTest, ExtensionsAreCaseSensitive) {
    ASSERT_TRUE(WriteFile(dir / "take.DAT.GZ", "not compressed\n"));
    bool compressed = true;
    EXPECT_EQ(ReadThrough(dir / "take.DAT.GZ", status, &compressed), "not compressed\n");
    EXPECT_FALSE(compressed);
}

TEST_F(CompIFStreamTest, MissingFilesFailWithoutStartingACommand) {
    // A stand-in gunzip first on PATH would leave a mark if it were run.
    TempDir bin;
    ASSERT_TRUE(kttest::WriteScript(bin / "gunzip", "touch '" + (bin / "ran") + "'\n"));
    kttest::PathGuard path(bin.path(), false);
    const char* names[] = {"take.dat.gz", "take.dat"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // An error left from the first name would add to the messages compared below, and would
        // also stop a compressed open before it looked at the file.
        status.clear();
        const std::string p = dir / name;
        KtCompIFStream in;
        in.open(p.c_str(), &status);
        EXPECT_TRUE(in.fail());
        // A null pipe path shows that the failure came before a pipe was made.
        EXPECT_TRUE(in.pipePath().isNull());
        const std::vector<std::string> expected = {"Unable to open \"" + p + "\".", "File does not exist."};
        EXPECT_EQ(Messages(status), expected);
    }
    EXPECT_NE(access((bin / "ran").c_str(), F_OK), 0);
}

TEST_F(CompIFStreamTest, CorruptOrTruncatedGzipIsReported) {
    const std::string text = kttest::SampleText(200000);
    ASSERT_TRUE(WriteCompressed("gzip", dir / "good.gz", text));
    const std::string good = ReadFile(dir / "good.gz");
    std::string crc = good;
    // A gzip file ends with a four-byte checksum and a four-byte length, so the sixth byte from
    // the end lies inside the checksum. XOR with a nonzero value is sure to change it, while the
    // compressed data stays intact.
    crc[crc.size() - 6] ^= 0x55;  // the stored checksum no longer matches
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated.gz", good.substr(0, good.size() / 2)},
        {"checksum.gz", crc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.clear();
        const std::string p = dir / c.name;
        ASSERT_TRUE(WriteFile(p, c.bytes));
        KtCompIFStream in;
        in.open(p.c_str(), &status);
        // The open succeeds even for a damaged file, since the damage shows only once gunzip has
        // worked through the data.
        ASSERT_TRUE(in.good());
        std::string got = Slurp(in);
        // Some text, or with the bad checksum even the whole text, may come out before gunzip
        // gives up, so just an upper limit can be checked.
        EXPECT_LE(got.size(), text.size());
        EXPECT_FALSE(in.close());
        EXPECT_TRUE(in.fail());
        const std::vector<std::string> expected = {
            "Unable to decompress file.",
            "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + p + "'."};
        EXPECT_EQ(Messages(status), expected);
    }
}

// No close is called here: leaving the inner block destroys the stream, and its destructor must
// add the messages. The status therefore has to outlive the stream.
TEST_F(CompIFStreamTest, FixtureTruncatedGzipIsReportedOnDestruction) {
    const std::string p = std::string(KT_TEST_DATA_DIR) + "/files_truncated.txt.gz";
    {
        KtCompIFStream in;
        in.open(p.c_str(), &status);
        ASSERT_TRUE(in.good());
        std::string line;
        while (std::getline(in, line)) {}
    }
    // Stops the test unless there are two messages, because the next check indexes the second one.
    ASSERT_EQ(Messages(status).size(), 2u);
    EXPECT_EQ(Messages(status)[1],
              "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + p + "'.");
}

// Closing after one line leaves gunzip with output that nobody reads. That is the reader's choice
// and not a damaged file, so close succeeds and adds no message; finish, tested next, is the call
// that judges the rest.
TEST_F(CompIFStreamTest, StoppingEarlyIsNoFailure) {
    const std::string text = kttest::SampleText(4 << 20);
    ASSERT_TRUE(WriteCompressed("gzip", dir / "big.gz", text));
    KtCompIFStream in;
    in.open((dir / "big.gz").c_str(), &status);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "frame 0 value 0");
    EXPECT_TRUE(in.close());
    EXPECT_TRUE(Messages(status).empty());
}

// A reader that stops early, on a line or on a bad value, still has the
// file judged whole when it finishes.
TEST_F(CompIFStreamTest, FinishingJudgesTheWholeFile) {
    const std::string text = kttest::SampleText(200000);
    ASSERT_TRUE(WriteCompressed("gzip", dir / "good.gz", text));
    const std::string good = ReadFile(dir / "good.gz");
    std::string crc = good;
    crc[crc.size() - 6] ^= 0x55;
    ASSERT_TRUE(WriteFile(dir / "plain.txt", text));
    ASSERT_TRUE(WriteFile(dir / "truncated.gz", good.substr(0, good.size() / 2)));
    ASSERT_TRUE(WriteFile(dir / "checksum.gz", crc));
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"good.gz", true}, {"plain.txt", true}, {"truncated.gz", false}, {"checksum.gz", false}};
    for (const Case& c : cases) {
        for (const bool failedRead : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (failedRead ? ", stopped on a bad value" : ", stopped after a line"));
            status.clear();
            const std::string p = dir / c.name;
            KtCompIFStream in;
            in.open(p.c_str(), &status);
            ASSERT_TRUE(in.good());
            std::string line;
            ASSERT_TRUE(std::getline(in, line));
            if (failedRead) {
                // What follows the first line is no number, so the extraction sets the fail state.
                // Finishing must still reach the end of the file although ordinary reads would now
                // stop.
                int number = 0;
                in >> number;
                ASSERT_TRUE(in.fail());
            }
            EXPECT_EQ(in.finish(), c.ok);
            // Stays empty for the good files, so the same comparison also proves that they produce
            // no message.
            std::vector<std::string> expected;
            if (!c.ok)
                expected = {"Unable to decompress file.",
                            "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + p + "'."};
            EXPECT_EQ(Messages(status), expected);
            EXPECT_TRUE(in.close()) << "a finished stream closes again without a second verdict";
            EXPECT_EQ(Messages(status).size(), expected.size());
        }
    }
}

// Reads two compressed files in turn and checks the pipes on disk while both streams are open,
// then checks that nothing of them remains.
TEST_F(CompIFStreamTest, TwoStreamsAtOnceUseTheirOwnPipes) {
    ASSERT_TRUE(WriteCompressed("gzip", dir / "a.gz", "a1\na2\na3\n"));
    ASSERT_TRUE(WriteCompressed("gzip", dir / "b.gz", "b1\nb2\nb3\n"));
    // Copies of the pipe paths, kept outside the block because they are needed after both streams
    // are destroyed.
    std::string pipeA, pipeB;
    {
        KtCompIFStream a, b;
        EXPECT_EQ(b.number(), a.number() + 1);
        a.open((dir / "a.gz").c_str(), &status);
        b.open((dir / "b.gz").c_str(), &status);
        ASSERT_TRUE(a.good());
        ASSERT_TRUE(b.good());
        pipeA = a.pipePath().c_str();
        pipeB = b.pipePath().c_str();
        const std::string pid = std::to_string(getpid());
        // "/var/tmp/" is nine characters long.
        EXPECT_EQ(pipeA.substr(0, 9), "/var/tmp/");
        EXPECT_EQ(pipeB.substr(0, 9), "/var/tmp/");
        // The file name joins the stream's number and the process id: stream 4 in process 123
        // would use "compifstream4.123". The number keeps streams of one process apart, the id
        // separates processes.
        EXPECT_EQ(pipeA.substr(pipeA.rfind('/') + 1),
                  "compifstream" + std::to_string(a.number()) + "." + pid);
        EXPECT_EQ(pipeB.substr(pipeB.rfind('/') + 1),
                  "compifstream" + std::to_string(b.number()) + "." + pid);
        struct stat st;
        ASSERT_EQ(stat(pipeA.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(pipeA.substr(0, pipeA.rfind('/')).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);  // a private directory
        std::string line, seen;
        // Alternating the reads would mix up or lose lines if the two streams shared a pipe.
        for (int i = 0; i < 3; ++i) {
            std::getline(a, line);
            seen += line + " ";
            std::getline(b, line);
            seen += line + " ";
        }
        EXPECT_EQ(seen, "a1 b1 a2 b2 a3 b3 ");
    }
    // Destruction must remove the directory as well as the pipe in it.
    for (const std::string& p : {pipeA, pipeB}) {
        EXPECT_NE(access(p.c_str(), F_OK), 0) << p;
        EXPECT_NE(access(p.substr(0, p.rfind('/')).c_str(), F_OK), 0) << p;
    }
    EXPECT_TRUE(Messages(status).empty());
}

TEST_F(CompIFStreamTest, NamesWithShellCharactersReachTheCommandWhole) {
    // Relative names are opened from here, and a stray `touch PWNED` run by a shell would leave
    // its mark in this directory.
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    // These names hold spaces, quotes, command substitutions and a leading dash. Each is opened by
    // its relative and its absolute path; "-c.gz" looks like an option only in the relative form.
    const char* names[] = {"a b;$(touch PWNED).gz", "it's `touch PWNED` & \"x\".gz", "-c.gz"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteCompressed("gzip", dir / name, "safe\n"));
        EXPECT_EQ(ReadThrough(name, status), "safe\n");
        EXPECT_EQ(ReadThrough(dir / name, status), "safe\n");
        EXPECT_TRUE(Messages(status).empty());
    }
    EXPECT_NE(access((dir / "PWNED").c_str(), F_OK), 0);
    EXPECT_NE(access("PWNED", F_OK), 0);
}

TEST_F(CompIFStreamTest, JpegGoesThroughDjpegWithItsOption) {
    TempDir bin;
    const std::string record = bin / "args";
    ASSERT_TRUE(
        kttest::WriteScript(bin / "djpeg", "printf '%s\\n' \"$@\" > '" + record + "'\nexec cat \"$2\"\n"));
    kttest::PathGuard path(bin.path(), false);
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(WriteFile(dir / "photo.jpeg", "pixels"));
    ASSERT_TRUE(WriteFile(dir / "-p.jpeg", "dash"));
    EXPECT_EQ(ReadThrough(dir / "photo.jpeg", status), "pixels");
    EXPECT_EQ(ReadFile(record), "-gsi\n" + (dir / "photo.jpeg") + "\n");
    EXPECT_EQ(ReadThrough("-p.jpeg", status), "dash");
    // A relative name with a leading dash is passed as "./-p.jpeg", so the command cannot take it
    // for an option.
    EXPECT_EQ(ReadFile(record), "-gsi\n./-p.jpeg\n");
    EXPECT_TRUE(Messages(status).empty());
}

TEST_F(CompIFStreamTest, CommandNotOnPathIsReported) {
    // Compressed before PATH is replaced, because this step needs the real gzip.
    ASSERT_TRUE(WriteCompressed("gzip", dir / "take.gz", "x\n"));
    TempDir empty;
    std::string pipe;
    {
        kttest::PathGuard path(empty.path(), true);
        KtCompIFStream in;
        in.open((dir / "take.gz").c_str(), &status);
        EXPECT_TRUE(in.fail());
        // The path is still set after the failed open. It is copied here so that the removal of
        // its directory can be checked once the stream is gone.
        pipe = in.pipePath().isNull() ? "" : in.pipePath().c_str();
    }
    const std::vector<std::string> expected = {"Cannot find command 'gunzip' to uncompress\n'" +
                                               (dir / "take.gz") +
                                               "'.\nThis command needs to be in your path."};
    EXPECT_EQ(Messages(status), expected);
    ASSERT_FALSE(pipe.empty());
    EXPECT_NE(access(pipe.substr(0, pipe.rfind('/')).c_str(), F_OK), 0);
}

// A status that already holds an error makes the open fail without adding a message of its own.
TEST_F(CompIFStreamTest, AnEarlierErrorStopsACompressedOpen) {
    ASSERT_TRUE(WriteCompressed("gzip", dir / "take.gz", "x\n"));
    status.addError("earlier");
    KtCompIFStream in;
    in.open((dir / "take.gz").c_str(), &status);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(Messages(status), std::vector<std::string>{"earlier"});
}

TEST_F(CompIFStreamTest, CheckReadableCompressedLooksAtTheVariant) {
    ASSERT_TRUE(WriteCompressed("gzip", dir / "take.dat.gz", "x\n"));
    // The plain name does not exist, yet it counts as readable because "take.dat.gz" does.
    EXPECT_EQ(KtCheckReadableCompressed((dir / "take.dat").c_str(), &status), 1);
    EXPECT_TRUE(Messages(status).empty());
    const std::string missing = dir / "none.dat";
    EXPECT_EQ(KtCheckReadableCompressed(missing.c_str(), &status), 0);
    const std::vector<std::string> expected = {"Unable to open \"" + missing + "\".", "File does not exist."};
    EXPECT_EQ(Messages(status), expected);
}

TEST_F(CompIFStreamTest, StreamsAreNumberedInOrder) {
    KtCompIFStream first;
    KtCompIFStream second;
    EXPECT_EQ(second.number(), first.number() + 1);
    // The shared count is the number that the next stream will get: after streams 7 and 8 it
    // stands at 9.
    EXPECT_EQ(KtCompIFStream::streamCount, second.number() + 1);
    EXPECT_TRUE(first.pipePath().isNull());
}

// Writes one letter per call, so that the log shows both how many calls came and in what order.
class CountingLock : public KtCounterLock {
public:
    void lock() override { log += "L"; }
    void unlock() override { log += "U"; }
    std::string log;
};

TEST_F(CompIFStreamTest, AnInstalledCounterLockGuardsTheNumbering) {
    CountingLock lock;
    KtCompIFStream::counterLock = &lock;
    {
        // Two constructions must give "LULU", one closed pair for each number taken. The log is
        // compared after both streams are destroyed, so it also shows that destruction does not
        // take the lock.
        KtCompIFStream a;
        KtCompIFStream b;
        EXPECT_EQ(b.number(), a.number() + 1);
    }
    // The pointer is static and the lock is local to this test. Without the reset, streams made
    // later would call a dead object.
    KtCompIFStream::counterLock = nullptr;
    EXPECT_EQ(lock.log, "LULU");
}

}  // namespace
