// toolkit/system/KtStreamBlock.h
//
// The buffer in which the file streams of the toolkit (KtOFStream and so
// KtCompOFStream, KtCompIFStream) move data: blocks of KtStreamBlockSize
// bytes, so that a large file goes to and from the system in a few hundred
// calls instead of one per few kilobytes. A write or read of more than a
// block at once passes the buffer and goes to the system directly, so a
// form that gathers its own larger pieces is not copied twice.
//
// The buffer is owned here and handed to the stream's file buffer before
// the file is opened; it must outlive every use of that file buffer, so the
// stream that holds it closes its file before it goes. Nothing here fails:
// a file buffer that will not take the block keeps its own.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>

// The size of a stream's block.
constexpr size_t KtStreamBlockSize = size_t(256) << 10;

class KtStreamBlock {
public:
    // Gives `buffer`, which must not be open yet, a block of its own.
    explicit KtStreamBlock(std::filebuf* buffer);
    KtStreamBlock(const KtStreamBlock&) = delete;
    KtStreamBlock& operator=(const KtStreamBlock&) = delete;

private:
    std::unique_ptr<char[]> m_bytes;
};
