#include "model/KaElementRoom.h"

#include <cstdlib>
#include <new>

#include "model/KaElementArena.h"

char* KaElementRoom::allocate() const {
    if (m_refused) return nullptr;
    if (void* block = KaElementArena::allocate(m_end)) return static_cast<char*>(block);
    return static_cast<char*>(std::malloc(m_end ? m_end : 1));
}

void KaElementRoom::release(void* storage) {
    if (KaElementArena::owns(storage))
        KaElementArena::release(storage);
    else
        std::free(storage);
}

void* KaElementRoom::plain(std::size_t size) {
    if (void* storage = plainOrNull(size)) return storage;
    throw std::bad_alloc();
}

void* KaElementRoom::plainOrNull(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
