#include "toolkit/system/KtCompOFStream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtOFStream.h"

using kttest::Messages;
using kttest::ReadFile;
using kttest::ReadThrough;
using kttest::RunProgram;
using kttest::TempDir;
using kttest::WriteFile;

namespace {

// Returns false if the open or the close fails. The result of close matters most, since the
// compressor's exit status is judged there.
bool WriteThrough(const std::string& path, const std::string& text, KtStatus& status) {
    KtCompOFStream out;
    out.open(path.c_str(), &status);
    if (!out) return false;
    out << text;
    return out.close();
}

// With a null new action, sigaction just reports the current one. The tests use this to see that
// writing to a pipe without a reader left no changed handler behind.
bool BrokenPipeIsDefault() {
    struct sigaction current;
    return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

class CompOFStreamTest : public kttest::DirTest {};

TEST_F(CompOFStreamTest, RoundTripsAreByteExact) {
    const std::string text = kttest::SampleText(3 << 20);
    struct Case {
        const char* name;
        std::vector<std::string> decompress;  // the real program, reading the file
        std::string text;
    };
    const std::string tiny = "ab";  // compress saves nothing here and says so with status 2
    const Case cases[] = {
        {"take.dat.gz", {"gzip", "-dc"}, text},
        {"take.dat.Z", {"uncompress", "-c"}, text},
        {"tiny.Z", {"uncompress", "-c"}, tiny},
        {"empty.gz", {"gzip", "-dc"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir / c.name;
        ASSERT_TRUE(WriteThrough(p, c.text, status));
        EXPECT_TRUE(Messages(status).empty());
        // The case is const, so its command is copied before the file name is added as the last
        // argument.
        std::vector<std::string> argv = c.decompress;
        argv.push_back(p);
        KtToolResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 0);
        // A plain comparison keeps a mismatch from printing megabytes of text; the message gives
        // the size instead.
        EXPECT_TRUE(r.out == c.text) << "the program read back " << r.out.size() << " bytes";
        EXPECT_TRUE(ReadThrough(p, status) == c.text);
        EXPECT_TRUE(Messages(status).empty());
    }
    EXPECT_TRUE(BrokenPipeIsDefault());
}

TEST_F(CompOFStreamTest, GzipOutputIsMadeWithBestCompression) {
    const std::string p = dir / "take.gz";
    ASSERT_TRUE(WriteThrough(p, kttest::SampleText(100000), status));
    const std::string bytes = ReadFile(p);
    // A gzip header takes ten bytes, so the flag read at index 8 is sure to exist.
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 2u);  // the header's "slowest, best" flag
}

TEST_F(CompOFStreamTest, PlainNamesAreWrittenPlainly) {
    const std::string p = dir / "out.dat";
    ASSERT_TRUE(WriteThrough(p, "as is\n", status));
    EXPECT_EQ(ReadFile(p), "as is\n");
    // The given name is used as it stands, with no compressed file beside it.
    EXPECT_NE(access((p + ".gz").c_str(), F_OK), 0);
    EXPECT_NE(access((p + ".Z").c_str(), F_OK), 0);
    EXPECT_TRUE(Messages(status).empty());
}

TEST_F(CompOFStreamTest, NamesWithShellCharactersAreWrittenWhole) {
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    // "-9.gz" would look like a compression level if it reached gzip as an argument. The names are
    // written relative to the working directory and read back by absolute path.
    const char* names[] = {"a b;$(touch PWNED).gz", "q'`touch PWNED`|x.Z", "-9.gz"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteThrough(name, "safe\n", status));
        EXPECT_TRUE(Messages(status).empty());
        EXPECT_EQ(ReadThrough(dir / name, status), "safe\n");
    }
    EXPECT_EQ(RunProgram({"gzip", "-dc", dir / "a b;$(touch PWNED).gz"}).out, "safe\n");
    EXPECT_NE(access((dir / "PWNED").c_str(), F_OK), 0);
}

TEST_F(CompOFStreamTest, JpegGoesThroughCjpegWithItsOption) {
    TempDir bin;
    const std::string record = bin / "args";
    ASSERT_TRUE(kttest::WriteScript(bin / "cjpeg", "printf '%s\\n' \"$@\" > '" + record + "'\nexec cat\n"));
    kttest::PathGuard path(bin.path(), false);
    const std::string p = dir / "photo.jpeg";
    ASSERT_TRUE(WriteThrough(p, "pixels", status));
    EXPECT_EQ(ReadFile(p), "pixels");
    EXPECT_EQ(ReadFile(record), "-gsi\n");
    EXPECT_TRUE(Messages(status).empty());
}

TEST_F(CompOFStreamTest, FailingCompressorsAreReportedAtClose) {
    struct Case {
        const char* label;
        const char* script;  // null: the real gzip
        std::string failure;
    };
    const Case cases[] = {
        {"exits with an error", "exit 3\n", "failed with exit status 3"},
        {"is killed", "kill -9 $$\n", "was killed by signal 9"},
        {"real gzip on a full device", nullptr, "failed with exit status 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        status.clear();
        TempDir bin;
        std::string p = dir / "out.gz";
        // Two cases use the same name, so the file left by the first is removed before the next
        // begins.
        unlink(p.c_str());
        if (c.script) {
            ASSERT_TRUE(kttest::WriteScript(bin / "gzip", c.script));
        } else {
            // Without a script the directory in front of PATH is empty and the real gzip is found.
            // Writes to /dev/full fail for lack of space, so gzip itself has to report the error.
            p = dir / "full.gz";
            ASSERT_EQ(symlink("/dev/full", p.c_str()), 0);
        }
        kttest::PathGuard path(bin.path(), false);
        KtCompOFStream out;
        out.open(p.c_str(), &status);
        ASSERT_TRUE(out.good());
        // Far more than a pipe holds, so the writer meets the dead end.
        const std::string block(1 << 20, 'x');
        // Up to 4 MiB in blocks of 1 MiB; the loop ends early once the stream has failed.
        for (int i = 0; i < 4 && out; ++i) out << block;
        EXPECT_FALSE(out.close());
        EXPECT_TRUE(out.fail());
        const std::vector<std::string> expected = {
            "Unable to compress file.", "Command 'gzip' " + c.failure + " while compressing\n'" + p + "'."};
        EXPECT_EQ(Messages(status), expected);
        EXPECT_TRUE(BrokenPipeIsDefault());
    }
}

// The command exits with status 0, so its status alone would look like success. The data it left
// unread must still turn the close into a failure, with a message of its own.
TEST_F(CompOFStreamTest, ACompressorThatTakesNoDataIsReported) {
    TempDir bin;
    ASSERT_TRUE(kttest::WriteScript(bin / "gzip", "exit 0\n"));
    kttest::PathGuard path(bin.path(), false);
    const std::string p = dir / "out.gz";
    KtCompOFStream out;
    out.open(p.c_str(), &status);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 4 && out; ++i) out << block;
    EXPECT_FALSE(out.close());
    const std::vector<std::string> expected = {
        "Unable to compress file.", "Command 'gzip' did not take all data while compressing\n'" + p + "'."};
    EXPECT_EQ(Messages(status), expected);
}

// Leaving the block without a close must still deliver the compressor's failure, so the status is
// declared outside the stream's scope.
TEST_F(CompOFStreamTest, DestructionReportsAFailedCompressor) {
    const std::string p = dir / "full.gz";
    ASSERT_EQ(symlink("/dev/full", p.c_str()), 0);
    {
        KtCompOFStream out;
        out.open(p.c_str(), &status);
        out << kttest::SampleText(100000);
    }
    ASSERT_FALSE(Messages(status).empty());
    EXPECT_EQ(Messages(status)[0], "Unable to compress file.");
}

TEST_F(CompOFStreamTest, UnwritableTargetsFailBeforeAnyCommandStarts) {
    // Mode 0555 allows listing and entering the directory but no new files in it.
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0555), 0);
    kttest::CwdGuard cwd(dir.path());
    // Permission bits do not hold back root, so the check runs in a child without privileges. Its
    // status object is out of the parent's reach, which is why the findings come back as one
    // string.
    kttest::ChildResult r = kttest::RunInChild(
        [] {
            KtStatus s;
            KtCompOFStream out;
            out.open("ro/out.gz", &s);
            std::string report = out.fail() ? "failbit\n" : "open\n";
            report += out.pipePath().isNull() ? "no pipe\n" : "pipe\n";
            return report + kttest::Joined(s);
        },
        true);
    if (r.skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_TRUE(r.exitedCleanly);
    EXPECT_EQ(r.output,
              "failbit\nno pipe\n" + kttest::Joined({"File \"ro/out.gz\" is unwritable.",
                                                     "Insufficient access to create file in \"ro\".  "
                                                     "Check permissions."}));
    EXPECT_NE(access((dir / "ro/out.gz").c_str(), F_OK), 0);
}

TEST_F(CompOFStreamTest, CommandNotOnPathIsReported) {
    TempDir empty;
    // PATH holds just an empty directory, so the compressor cannot be found and the open itself
    // must fail.
    kttest::PathGuard path(empty.path(), true);
    const std::string p = dir / "out.Z";
    KtCompOFStream out;
    out.open(p.c_str(), &status);
    EXPECT_TRUE(out.fail());
    const std::vector<std::string> expected = {"Cannot find command 'compress' to compress\n'" + p +
                                               "'.\nThis command needs to be in your path."};
    EXPECT_EQ(Messages(status), expected);
}

TEST_F(CompOFStreamTest, ThePipeIsGoneAfterClose) {
    KtCompOFStream a, b;
    EXPECT_EQ(b.number(), a.number() + 1);
    a.open((dir / "a.gz").c_str(), &status);
    ASSERT_FALSE(a.pipePath().isNull());
    // Copied before the close, which resets the stream's own path to null.
    const std::string pipe = a.pipePath().c_str();
    EXPECT_EQ(pipe.substr(pipe.rfind('/') + 1),
              "compofstream" + std::to_string(a.number()) + "." + std::to_string(getpid()));
    a << "a\n";
    EXPECT_TRUE(a.close());
    EXPECT_TRUE(a.pipePath().isNull());
    EXPECT_NE(access(pipe.c_str(), F_OK), 0);
    // The directory made for the pipe must go too.
    EXPECT_NE(access(pipe.substr(0, pipe.rfind('/')).c_str(), F_OK), 0);
    EXPECT_EQ(RunProgram({"gzip", "-dc", dir / "a.gz"}).out, "a\n");
}

// The plain stream is opened without a status object. Reading the file after the block shows that
// destruction flushed and closed it.
TEST(OFStreamTest, WritesAndClosesOnDestruction) {
    TempDir dir;
    const std::string p = dir / "plain.txt";
    {
        KtOFStream out;
        out.open(p.c_str());
        out << "written\n";
    }
    EXPECT_EQ(ReadFile(p), "written\n");
}

}  // namespace
