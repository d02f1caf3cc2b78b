// toolkit/system/KtOFStream.h
//
// The plain output file stream of the toolkit, on which the compressed output
// stream is built; writers that never compress use it directly. It is a
// standard output file stream, constructed empty and opened with the standard
// `open`, that hands its data to the system in blocks of KtStreamBlockSize
// (KtStreamBlock.h). Failures show only in the stream state: destruction
// closes the file and a failing close sets the failbit.
#pragma once

#include <fstream>

#include "toolkit/system/KtStreamBlock.h"

class KtOFStream : public std::ofstream {
public:
    KtOFStream() = default;
    ~KtOFStream() override;

    KtOFStream(const KtOFStream&) = delete;
    KtOFStream& operator=(const KtOFStream&) = delete;

protected:
    // A stream that closes and opens its file itself lets the block go and
    // takes a new one.
    KtStreamBlock m_block{rdbuf()};
};
