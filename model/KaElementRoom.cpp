/*
 * Gets a block from the element arena, or from the global operator new when that gives null; the
 * address alone decides how release frees it.
 */
#include "model/KaElementRoom.h"

#include <new>

#include "model/KaElementArena.h"

char* KaElementRoom::allocate() const {
    if (m_refused) return nullptr;
    if (void* block = KaElementArena::allocate(m_end)) return static_cast<char*>(block);
    return static_cast<char*>(::operator new(m_end, std::nothrow));
}

void KaElementRoom::release(void* storage) {
    if (KaElementArena::owns(storage))
        KaElementArena::release(storage);
    else
        ::operator delete(storage);
}
