#include "model/KaElementArena.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Each chunk starts with its count of live blocks, plus one while a thread
// is cutting blocks from it, so that a chunk is given back exactly once:
// by whoever drops the count to zero. Which chunk a block belongs to
// follows from its address, so a block carries no header.

#if defined(__SANITIZE_ADDRESS__)
#define KA_ARENA_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KA_ARENA_OFF 1
#endif
#endif

namespace {

const std::size_t kChunk = std::size_t(2) << 20;
const std::size_t kAlign = 16;
// Address space only: untouched pages cost nothing.
const std::size_t kReserve = std::size_t(64) << 30;
#ifdef MADV_POPULATE_WRITE
const int kPopulateWrite = MADV_POPULATE_WRITE;
#else
// Older system headers lack the name; older kernels refuse the advice.
const int kPopulateWrite = 23;
#endif

struct ChunkHead {
    std::atomic<long> live;
};
const std::size_t kHead = (sizeof(ChunkHead) + kAlign - 1) / kAlign * kAlign;

class Range {
public:
    // Never destroyed: elements may be released by destructors that run
    // after it would have been.
    static Range& instance() {
        static Range* range = new Range;
        return *range;
    }
    bool holds(const void* p) const {
        const char* c = static_cast<const char*>(p);
        return m_base && c >= m_base && c < m_base + kReserve;
    }
    char* chunkOf(const void* p) const {
        const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(p) - m_base);
        return m_base + offset / kChunk * kChunk;
    }
    // A chunk whose count is one (its taker's), or null.
    char* take() {
        char* chunk = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                chunk = m_free.back();
                m_free.pop_back();
            } else if (m_base && m_fresh < kReserve / kChunk) {
                chunk = m_base + m_fresh++ * kChunk;
            }
        }
        if (!chunk) return nullptr;
        // The chunk's pages all at once, in one call instead of a fault
        // for each page; where the system cannot, they come as they are
        // touched. Huge pages would save more, but a fault in a huge-page
        // region may wait for the system to compact memory.
        (void)madvise(chunk, kChunk, kPopulateWrite);
        reinterpret_cast<ChunkHead*>(chunk)->live.store(1, std::memory_order_relaxed);
        m_inUse.fetch_add(1, std::memory_order_relaxed);
        return chunk;
    }
    void drop(char* chunk) {
        if (reinterpret_cast<ChunkHead*>(chunk)->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        // The pages go back to the system; the next use of the chunk
        // starts from zeroed ones.
        (void)madvise(chunk, kChunk, MADV_DONTNEED);
        m_inUse.fetch_sub(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(chunk);
    }
    std::size_t bytesInUse() const { return static_cast<std::size_t>(m_inUse.load()) * kChunk; }

private:
    Range() {
#ifndef KA_ARENA_OFF
        // Reserving address space would take it from a process that is
        // only allowed a little.
        struct rlimit limit;
        if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return;
        void* p = mmap(nullptr, kReserve + kChunk, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
        m_base = reinterpret_cast<char*>((at + kChunk - 1) / kChunk * kChunk);
#endif
    }

    char* m_base = nullptr;
    std::size_t m_fresh = 0;
    std::vector<char*> m_free;
    std::mutex m_mutex;
    std::atomic<long> m_inUse{0};
};

// The chunk a thread cuts from, given up when the thread ends.
struct Cutting {
    char* chunk = nullptr;
    std::size_t used = 0;
    ~Cutting() {
        if (chunk) Range::instance().drop(chunk);
    }
};

thread_local Cutting t_cutting;

}  // namespace

void* KaElementArena::allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kChunk - kHead) return nullptr;
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    Range& range = Range::instance();
    Cutting& cutting = t_cutting;
    if (!cutting.chunk || cutting.used + bytes > kChunk) {
        char* next = range.take();
        if (!next) return nullptr;
        if (cutting.chunk) range.drop(cutting.chunk);
        cutting.chunk = next;
        cutting.used = kHead;
    }
    void* block = cutting.chunk + cutting.used;
    cutting.used += bytes;
    reinterpret_cast<ChunkHead*>(cutting.chunk)->live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

bool KaElementArena::owns(const void* storage) { return Range::instance().holds(storage); }

void KaElementArena::release(void* storage) {
    Range& range = Range::instance();
    range.drop(range.chunkOf(storage));
}

std::size_t KaElementArena::bytesInUse() { return Range::instance().bytesInUse(); }
