/*
 * Stores text in a singly linked chain of fixed-size blocks that is written at its last block and
 * read back whole. writePos and blockEnd lie in that last block, or are both null while there is
 * none, which put takes for a full block.
 */
#include "toolkit/core/KtChunkBuffer.h"

#include <cstring>
#include <new>

KtChunkBuffer::KtChunkBuffer() : writePos(nullptr), blockEnd(nullptr), first(nullptr), last(nullptr) {
    // Without a first block the buffer is merely full: put then tries again.
    addBlock();
}

KtChunkBuffer::~KtChunkBuffer() {
    Block* block = first;
    while (block) {
        Block* next = block->next;
        delete block;
        block = next;
    }
}

bool KtChunkBuffer::addBlock() {
    Block* block = new (std::nothrow) Block;
    if (!block) return false;
    block->next = nullptr;
    if (last)
        last->next = block;
    else
        first = block;
    last = block;
    writePos = block->text;
    blockEnd = block->text + kBlockSize;
    return true;
}

// Blocks before the last count as full, because put opens a new one only at blockEnd: 2500
// characters give 1024 + 1024 + 452.
std::size_t KtChunkBuffer::length() const {
    std::size_t n = 0;
    for (const Block* block = first; block && block != last; block = block->next) n += kBlockSize;
    if (last) n += static_cast<std::size_t>(writePos - last->text);
    return n;
}

void KtChunkBuffer::copyTo(char* destination) const {
    for (const Block* block = first; block && block != last; block = block->next) {
        std::memcpy(destination, block->text, kBlockSize);
        destination += kBlockSize;
    }
    if (last) std::memcpy(destination, last->text, static_cast<std::size_t>(writePos - last->text));
}
