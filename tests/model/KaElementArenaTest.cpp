// The element arena: blocks cut apart and aligned, what it owns, blocks it
// refuses, chunks given back when their last block goes, and threads
// cutting and releasing at once.
#include "model/KaElementArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const std::size_t kChunk = std::size_t(2) << 20;

// An address-sanitizer build keeps every element in its own checked
// allocation: the arena serves nothing there.
bool ArenaServes() {
    void* probe = KaElementArena::allocate(16);
    if (!probe) return false;
    KaElementArena::release(probe);
    return true;
}

struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char mark;
};

}  // namespace

TEST(KaElementArena, BlocksAreAlignedApartAndOwned) {
    if (!ArenaServes()) GTEST_SKIP() << "the arena serves nothing in this build";
    std::vector<Block> blocks;
    const std::size_t sizes[] = {1, 15, 16, 17, 200, 4096, 100000};
    for (int i = 0; i < 3000; ++i) {
        const std::size_t size = sizes[i % 7];
        auto* at = static_cast<unsigned char*>(KaElementArena::allocate(size));
        ASSERT_NE(at, nullptr) << "block " << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 16, 0u) << "block " << i;
        EXPECT_TRUE(KaElementArena::owns(at));
        EXPECT_TRUE(KaElementArena::owns(at + size - 1));
        const auto mark = static_cast<unsigned char>(i * 7 + 1);
        std::memset(at, mark, size);
        blocks.push_back({at, size, mark});
    }
    // Every block still holds its own bytes: none overlaps another.
    for (const Block& b : blocks)
        for (std::size_t k = 0; k < b.size; ++k) ASSERT_EQ(b.at[k], b.mark);
    for (const Block& b : blocks) KaElementArena::release(b.at);

    void* heap = std::malloc(64);
    int local = 0;
    EXPECT_FALSE(KaElementArena::owns(heap));
    EXPECT_FALSE(KaElementArena::owns(&local));
    EXPECT_FALSE(KaElementArena::owns(nullptr));
    std::free(heap);
}

TEST(KaElementArena, ABlockLargerThanAChunkIsRefused) {
    if (!ArenaServes()) GTEST_SKIP() << "the arena serves nothing in this build";
    EXPECT_EQ(KaElementArena::allocate(kChunk), nullptr);
    EXPECT_EQ(KaElementArena::allocate(kChunk * 5), nullptr);
    // The largest block a chunk holds beside its count.
    void* largest = KaElementArena::allocate(kChunk - 16);
    ASSERT_NE(largest, nullptr);
    KaElementArena::release(largest);
}

TEST(KaElementArena, AChunkGoesBackWhenItsLastBlockIsReleased) {
    if (!ArenaServes()) GTEST_SKIP() << "the arena serves nothing in this build";
    const std::size_t before = KaElementArena::bytesInUse();
    // Blocks of 1.5 MiB: one chunk each.
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(KaElementArena::allocate(kChunk / 4 * 3));
    EXPECT_GE(KaElementArena::bytesInUse(), before + 5 * kChunk);
    // Releasing every block but one keeps that block's chunk and the one
    // being cut from.
    for (int i = 0; i < 5; ++i) KaElementArena::release(blocks[static_cast<std::size_t>(i)]);
    EXPECT_LE(KaElementArena::bytesInUse(), before + 2 * kChunk);
    // Chunks given back serve again.
    for (int i = 0; i < 5; ++i)
        blocks[static_cast<std::size_t>(i)] = KaElementArena::allocate(kChunk / 4 * 3);
    for (void* b : blocks) {
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5a, kChunk / 4 * 3);
        KaElementArena::release(b);
    }
    EXPECT_LE(KaElementArena::bytesInUse(), before + kChunk);
}

TEST(KaElementArena, ThreadsCutAndReleaseAtOnce) {
    if (!ArenaServes()) GTEST_SKIP() << "the arena serves nothing in this build";
    const std::size_t before = KaElementArena::bytesInUse();
    const int kThreads = 4, kBlocks = 40000;
    std::vector<std::vector<uint64_t*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kBlocks; ++i) {
                auto* b = static_cast<uint64_t*>(KaElementArena::allocate(48));
                if (!b) return;
                b[0] = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i);
                made[static_cast<std::size_t>(t)].push_back(b);
                // Half of them go again at once.
                if (i % 2) {
                    KaElementArena::release(made[static_cast<std::size_t>(t)].back());
                    made[static_cast<std::size_t>(t)].pop_back();
                }
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<uint64_t*>& mine = made[static_cast<std::size_t>(t)];
        ASSERT_EQ(mine.size(), static_cast<std::size_t>(kBlocks / 2));
        for (std::size_t i = 0; i < mine.size(); ++i)
            ASSERT_EQ(*mine[i], static_cast<uint64_t>(t) << 32 | (2 * i)) << "thread " << t;
    }
    // Each thread's blocks are released by another thread.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (uint64_t* b : made[static_cast<std::size_t>((t + 1) % kThreads)]) KaElementArena::release(b);
        });
    for (std::thread& th : threads) th.join();
    // The threads that cut have ended: none of their chunks is held.
    EXPECT_LE(KaElementArena::bytesInUse(), before + kChunk);
}
