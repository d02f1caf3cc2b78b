#include "toolkit/system/KtStreamBlock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtOFStream.h"

using kttest::ReadFile;
using kttest::WriteFile;

namespace {

// Well inside one block, and far beyond the few kilobytes a stream holds
// by itself.
const size_t kWithinBlock = 200000;

long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

class StreamBlockTest : public kttest::DirTest {};

TEST_F(StreamBlockTest, OutputStreamsHoldABlockBeforeTheSystemSeesIt) {
    // Written in small pieces, as the text forms write; none of it reaches
    // the file before the block is full or the stream is flushed.
    const std::string piece(100, 'p');
    const std::string plain = dir / "plain.dat";
    const std::string viaComp = dir / "comp.dat";
    KtOFStream out;
    out.open(plain.c_str());
    KtCompOFStream comp;
    comp.open(viaComp.c_str(), &status);
    for (size_t done = 0; done < kWithinBlock; done += piece.size()) {
        out << piece;
        comp << piece;
    }
    EXPECT_EQ(FileSize(plain), 0);
    EXPECT_EQ(FileSize(viaComp), 0);
    out.close();
    EXPECT_TRUE(comp.close());
    EXPECT_EQ(FileSize(plain), static_cast<long long>(kWithinBlock));
    EXPECT_EQ(ReadFile(viaComp), ReadFile(plain));
}

TEST_F(StreamBlockTest, InputStreamTakesABlockAtOnce) {
    const std::string text = kttest::SampleText(3 * KtStreamBlockSize + 17);
    ASSERT_TRUE(WriteFile(dir / "take.dat", text));
    KtCompIFStream in;
    in.open((dir / "take.dat").c_str(), &status);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.get(), text[0]);
    EXPECT_GE(in.rdbuf()->in_avail(), static_cast<std::streamsize>(kWithinBlock));
    EXPECT_EQ(kttest::Slurp(in), text.substr(1));
    EXPECT_TRUE(in.close());
}

TEST_F(StreamBlockTest, ClosedStreamsLetTheBlockGoAndReadWholeWhenOpenedAgain) {
    // A closed stream holds no block; opened again it takes a new one, and
    // a file buffer opened behind its back reads unbuffered, never into the
    // block that went.
    const std::string first = kttest::SampleText(KtStreamBlockSize + 5);
    const std::string second = kttest::SampleText(2 * KtStreamBlockSize + 3);
    ASSERT_TRUE(WriteFile(dir / "first.dat", first));
    ASSERT_TRUE(WriteFile(dir / "second.dat", second));
    KtCompIFStream in;
    in.open((dir / "first.dat").c_str(), &status);
    EXPECT_EQ(kttest::Slurp(in), first);
    EXPECT_TRUE(in.close());
    in.clear();
    in.open((dir / "second.dat").c_str(), &status);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.get(), second[0]);
    EXPECT_GE(in.rdbuf()->in_avail(), static_cast<std::streamsize>(kWithinBlock));
    EXPECT_EQ(kttest::Slurp(in), second.substr(1));
    EXPECT_TRUE(in.close());
    in.clear();
    in.std::ifstream::open((dir / "first.dat").c_str());
    EXPECT_EQ(kttest::Slurp(in), first);

    KtCompOFStream out;
    for (const char* name : {"out1.dat", "out2.dat"}) {
        out.clear();
        out.open((dir / name).c_str(), &status);
        out << second;
        EXPECT_TRUE(out.close());
        EXPECT_EQ(ReadFile(dir / name), second);
    }
    out.clear();
    out.std::ofstream::open((dir / "out3.dat").c_str());
    out << first;
    EXPECT_TRUE(out.close());
    EXPECT_EQ(ReadFile(dir / "out3.dat"), first);
}

}  // namespace
