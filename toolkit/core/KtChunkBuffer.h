// toolkit/core/KtChunkBuffer.h
//
// A growable text buffer made of linked blocks of 1024 characters, for text
// whose length is not known in advance (the body of a tagged-text block).
// Appending never moves what is already stored; the whole text is copied out
// at the end with copyTo. When a new block cannot be allocated, put and
// addBlock return false and the buffer keeps what it held.
#pragma once

#include <cstddef>

class KtChunkBuffer {
public:
    static const int kBlockSize = 1024;

    // One empty block.
    KtChunkBuffer();
    ~KtChunkBuffer();
    KtChunkBuffer(const KtChunkBuffer&) = delete;
    KtChunkBuffer& operator=(const KtChunkBuffer&) = delete;

    // Appends one character, opening a new block when the current one is full.
    bool put(char c) {
        if (writePos == blockEnd && !addBlock()) return false;
        *writePos++ = c;
        return true;
    }

    // Links a new block after the current one and makes it current.
    bool addBlock();
    // The number of characters stored.
    std::size_t length() const;
    // Copies the stored characters, in order, without a terminator.
    void copyTo(char* destination) const;

private:
    struct Block {
        char text[kBlockSize];
        Block* next;
    };

    char* writePos;
    char* blockEnd;
    Block* first;
    Block* last;
};
