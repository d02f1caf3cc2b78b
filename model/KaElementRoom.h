// model/KaElementRoom.h
//
// One block for an element and the arrays it keeps beside it, so that an
// element a reader builds costs one allocation: the element arena's when it
// can serve (model/KaElementArena.h), else the global operator new's. The
// layout is asked for part by part; `release` frees a block of either
// kind, and anything else the global operator new returned, which lets an
// element class's operator delete serve elements made either way while
// every block outside the arena still goes through the global operator
// new (a program that replaces it sees them). Used only inside model/.
//
// Failure: allocate returns null when memory is short or a part was asked
// for with a negative count.
#pragma once

#include <cstddef>

class KaElementRoom {
public:
    explicit KaElementRoom(std::size_t objectSize) : m_end(objectSize) {}

    // Room for `count` objects of T after the parts before; its offset in
    // the block.
    template <class T>
    std::size_t add(int count) {
        if (count < 0) m_refused = true;
        m_end = (m_end + alignof(T) - 1) / alignof(T) * alignof(T);
        const std::size_t at = m_end;
        if (count > 0) m_end += static_cast<std::size_t>(count) * sizeof(T);
        return at;
    }

    // The block for the object and every part, or null.
    char* allocate() const;

    static void release(void* storage);

private:
    std::size_t m_end;
    bool m_refused = false;
};
