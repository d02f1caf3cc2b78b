// skeleton/KaNameIndex.h
//
// An index of names that a caller keeps in a sequence of its own: each
// entry holds a name's hash and its place in the sequence, in one
// open-addressed table, so that asking whether a name is there already
// costs one probe and the names themselves are compared only when their
// hashes agree. The readers and conversions of AMC motions use it where a
// line or a take may bring many names (channel names of one node line,
// names a warning lists), so that their cost stays linear in the names.
// Used only inside skeleton/. Nothing here reports; running out of memory
// ends the process as the standard containers do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KaNameIndex {
public:
    KaNameIndex() { clear(); }

    // Forgets every entry; the table goes back to its first size.
    void clear();

    // The place recorded under `hash` for which `same(place)` holds; when
    // there is none, `place` is recorded under `hash` and -1 returned.
    template <class Same>
    int64_t findOrAdd(uint32_t hash, uint32_t place, Same same);

    // Hashes of a name's bytes as they are, and with ASCII letters
    // upper-cased (names told apart without regard to case).
    static uint32_t hash(const char* text, size_t length);
    static uint32_t hashNoCase(const char* text, size_t length);

private:
    static constexpr size_t kFirstSize = 64;

    // Doubles the table, placing each entry anew by its hash.
    void grow();

    // 0 = empty; otherwise the hash in the high half and place + 1 below.
    std::vector<uint64_t> m_slots;
    size_t m_used = 0;
};

template <class Same>
int64_t KaNameIndex::findOrAdd(uint32_t hash, uint32_t place, Same same) {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t slot = m_slots[at];
        if (slot == 0) {
            m_slots[at] = (uint64_t(hash) << 32) | (uint64_t(place) + 1);
            if (++m_used * 2 > m_slots.size()) grow();
            return -1;
        }
        if (uint32_t(slot >> 32) == hash && same(uint32_t(slot) - 1)) return int64_t(uint32_t(slot) - 1);
    }
}
