/*
 * Checks that a buffer growing block by block returns its characters in order and reports the
 * right length, including when a block is abandoned half full.
 */
#include "toolkit/core/KtChunkBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string patternOf(std::size_t n) {
    std::string s;
    // The letters repeat every 26 places, and 1024 isn't a multiple of 26, so stretches of 1024
    // characters swapped by mistake would differ.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(KtChunkBuffer, KeepsCharactersInOrderAcrossBlocks) {
    const std::size_t lengths[] = {0, 1, 1023, 1024, 1025, 2048, 3000};
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string text = patternOf(n);
        KtChunkBuffer buf;
        for (char c : text) ASSERT_TRUE(buf.put(c));
        EXPECT_EQ(buf.length(), n);
        std::vector<char> out(n + 1, '#');
        buf.copyTo(out.data());
        EXPECT_EQ(std::string(out.data(), n), text);
        // Nothing is written past the stored characters.
        EXPECT_EQ(out[n], '#');
    }
}

TEST(KtChunkBuffer, AddBlockStartsAFreshBlock) {
    KtChunkBuffer buf;
    buf.put('x');
    // Only one character was stored, yet the length jumps to a full block.
    ASSERT_TRUE(buf.addBlock());
    // The rest of the first block stays counted: it was part of the text.
    EXPECT_EQ(buf.length(), static_cast<std::size_t>(KtChunkBuffer::kBlockSize));
    buf.put('y');
    EXPECT_EQ(buf.length(), static_cast<std::size_t>(KtChunkBuffer::kBlockSize) + 1);
}

}  // namespace
