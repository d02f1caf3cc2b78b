// toolkit/core/KtByteBuffer.h
//
// A plain span of bytes allocated with new[]: `begin` is the first byte and
// `end` one past the last. Whoever holds the buffer owns the bytes and frees
// them with delete[] begin; the type itself allocates, frees and reports
// nothing, so copying it copies only the two pointers.
#pragma once

struct KtByteBuffer {
    char* begin = nullptr;
    char* end = nullptr;
};
