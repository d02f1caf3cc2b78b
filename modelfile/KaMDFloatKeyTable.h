// modelfile/KaMDFloatKeyTable.h
//
// The exact lookup of float tuples (vertex positions, texture coordinates)
// by which the conversion of a runtime model to model data numbers them:
// each tuple gets the first number given it. Used only inside modelfile/.
// Header-only; nothing reports, and only running out of memory stops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Exact lookup of float tuples (positions, texture coordinates) to the
// first number given them: open addressing in a power-of-two table kept at
// most half full. Keys compare with ==, so 0 and -0 are one key and hash
// alike; a key holding a NaN is never offered, as it would match nothing.
template <int N>
class KaMDFloatKeyTable {
public:
    // The number `key` has, or -1 when it has none.
    int find(const float* key) const {
        if (m_slots.empty()) return -1;
        return m_slots[slotOf(key, Hash(key))].number;
    }
    // The number `key` has, or `number` once the key is stored with it.
    int findOrAdd(const float* key, int number) { return findOrAdd(key, Hash(key), number); }
    // The same with the key's Hash, worked out ahead.
    int findOrAdd(const float* key, uint64_t hash, int number) {
        if (m_used.size() >= m_limit) grow();
        Slot& slot = m_slots[slotOf(key, hash)];
        if (slot.number >= 0) return slot.number;
        std::memcpy(slot.key, key, sizeof slot.key);
        slot.number = number;
        m_used.push_back(static_cast<uint32_t>(&slot - m_slots.data()));
        return number;
    }
    // Asks for the memory of the slot of the key of `hash` ahead of its
    // lookup; nothing else changes.
    void prefetch(uint64_t hash) const {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[static_cast<size_t>(hash >> m_shift)]);
    }
    // Pairs of values are multiplied apart, so that the products of a key
    // are worked out side by side; the table takes the top bits.
    static uint64_t Hash(const float* key) {
        uint64_t h = 0;
        for (int i = 0; i < N; i += 2) {
            uint64_t pair = Bits(key[i]);
            if (i + 1 < N) pair |= static_cast<uint64_t>(Bits(key[i + 1])) << 32;
            h ^= pair * (i == 0 ? 0x9E3779B97F4A7C15ULL : 0xC2B2AE3D27D4EB4FULL);
        }
        h ^= h >> 32;
        return h * 0xBF58476D1CE4E5B9ULL;
    }
    // Empties the table for a new set of about `keys` keys (it grows when
    // they are more), sized for those or for as many as the last set had,
    // whichever is more: like sets of keys in a row then keep one table,
    // warm in the caches, of which only the slots in use are freed, so
    // emptying costs no more than filling.
    void reset(size_t keys) {
        size_t size = 1024;
        const size_t most = keys > m_used.size() ? keys : m_used.size();
        while (size < 2 * most + 2) size *= 2;
        if (m_slots.size() != size) {
            m_slots.assign(size, Slot());
            setShift();
        } else {
            for (uint32_t at : m_used) m_slots[at].number = -1;
        }
        m_used.clear();
    }

private:
    // A key and its number in place (-1: free), so that a lookup touches
    // one slot only.
    struct Slot {
        float key[N] = {};
        int32_t number = -1;
    };

    // The bits of a value, 0 and -0 alike.
    static uint32_t Bits(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits << 1 ? bits : 0;
    }
    static bool Same(const float* a, const float* b) {
        for (int i = 0; i < N; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // The slot holding `key`, or the free one where it belongs.
    size_t slotOf(const float* key, uint64_t hash) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = static_cast<size_t>(hash >> m_shift);; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.number < 0 || Same(slot.key, key)) return at;
        }
    }
    void grow() {
        std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
        old.swap(m_slots);
        setShift();
        // The keys are distinct: each takes the first free slot of its run.
        const size_t mask = m_slots.size() - 1;
        for (uint32_t& used : m_used) {
            const Slot& slot = old[used];
            size_t at = static_cast<size_t>(Hash(slot.key) >> m_shift);
            while (m_slots[at].number >= 0) at = (at + 1) & mask;
            m_slots[at] = slot;
            used = static_cast<uint32_t>(at);
        }
    }
    // Also sets the most keys the slots take.
    void setShift() {
        m_limit = m_slots.size() / 2;
        m_shift = 64;
        for (size_t s = m_slots.size(); s > 1; s >>= 1) --m_shift;
    }

    std::vector<Slot> m_slots;
    // The places of the slots in use, in the order their keys came.
    std::vector<uint32_t> m_used;
    size_t m_limit = 0;
    int m_shift = 64;
};
