#include "skeleton/KaNameIndex.h"

// FNV-1a over the bytes; the table keeps at most half its slots in use,
// so a probe ends at an empty slot after a step or two.

void KaNameIndex::clear() {
    m_used = 0;
    m_slots.assign(kFirstSize, 0);
}

uint32_t KaNameIndex::hash(const char* text, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ uint8_t(text[i])) * 16777619u;
    return h;
}

uint32_t KaNameIndex::hashNoCase(const char* text, size_t length) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
        h = (h ^ c) * 16777619u;
    }
    return h;
}

void KaNameIndex::grow() {
    std::vector<uint64_t> old(m_slots.size() * 2, 0);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (uint64_t slot : old) {
        if (slot == 0) continue;
        size_t at = uint32_t(slot >> 32) & mask;
        while (m_slots[at] != 0) at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}
