// toolkit/core/KtStreamGetArea.h
//
// The get area of any stream buffer: the characters it has read ahead and
// not yet handed out. A reader of a large text form scans them in place,
// finds a word or a line end with one look at each character and takes it
// in one step; where the area is empty (an unbuffered stream, the end of a
// block), it goes through the buffer's public calls, which refill it.
// Nothing here fails; `advance` must stay within the area.
#pragma once

#include <streambuf>

// Reached through a derived class: the only way to name the protected
// members of another buffer.
struct KtStreamGetArea : std::streambuf {
    static char* current(std::streambuf* b) { return (b->*&KtStreamGetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&KtStreamGetArea::egptr)(); }
    // gbump takes an int: a step of more characters goes in several.
    static void advance(std::streambuf* b, long n) {
        while (n > 0) {
            const int step = n > 0x40000000L ? 0x40000000 : static_cast<int>(n);
            (b->*&KtStreamGetArea::gbump)(step);
            n -= step;
        }
    }
};
