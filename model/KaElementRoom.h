// model/KaElementRoom.h
//
// One block for an element and the arrays it keeps beside it, so that an
// element a reader builds costs one allocation: the element arena's when it
// can serve (model/KaElementArena.h), else the C library's. The layout is
// asked for part by part; `release` frees a block of either kind, and
// anything else std::malloc returned, which lets an element class's
// operator delete serve elements made either way. Used only inside model/.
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

    // Storage from the C library for an element made by new; when there is
    // none, std::bad_alloc, or null from the nothrow form.
    static void* plain(std::size_t size);
    static void* plainOrNull(std::size_t size) noexcept;

private:
    std::size_t m_end;
    bool m_refused = false;
};
