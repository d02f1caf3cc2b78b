// toolkit/system/KtStreamBlock.h
//
// The buffer in which the file streams of the toolkit (KtOFStream and so
// KtCompOFStream, KtCompIFStream) move data: blocks of KtStreamBlockSize
// bytes, so that a large file goes to and from the system in a few hundred
// calls instead of one per few kilobytes. A write or read of more than a
// block at once passes the buffer and goes to the system directly, so a
// form that gathers its own larger pieces is not copied twice.
//
// The block is owned here and handed to the stream's file buffer while the
// file is closed, before it is opened. A stream that closes its file lets
// the block go, so that a chain of closed streams (a file that includes
// another, read while its own stream still exists) holds no blocks; a file
// buffer opened again without a new block reads and writes unbuffered,
// never into a block that has gone. Nothing here fails or reports.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>

// The size of a stream's block.
constexpr size_t KtStreamBlockSize = size_t(256) << 10;

class KtStreamBlock {
public:
    // Gives `buffer`, which must not be open yet, a block.
    explicit KtStreamBlock(std::filebuf* buffer);
    KtStreamBlock(const KtStreamBlock&) = delete;
    KtStreamBlock& operator=(const KtStreamBlock&) = delete;

    // Gives the file buffer a new block when it has none and is closed.
    void attach();
    // Takes the block back from the file buffer once it is closed; an open
    // one keeps it.
    void release();

private:
    std::filebuf* m_buffer;
    std::unique_ptr<char[]> m_bytes;
    // What the file buffer holds instead of a released block.
    char m_spare = 0;
};
