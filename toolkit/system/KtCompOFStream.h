// toolkit/system/KtCompOFStream.h
//
// The output file stream through which every file of the system is written,
// so that any file may be stored compressed. A name ending in ".Z", ".gz" or
// ".jpeg" is written through a named pipe drained by `compress`, `gzip -9` or
// `cjpeg -gsi`, which writes the file; any other name is written directly and
// is never extended. Once open it is an ordinary output file stream, which
// hands its data to the system in blocks of KtStreamBlockSize
// (KtStreamBlock.h); a closed stream holds no block.
//
// A failed open sets the failbit and leaves its reasons in the status given
// to `open`. Closing (explicitly or by destruction) waits for the compressor
// to finish the file and adds its failure (non-zero exit, killed, or data it
// did not take) to that same status, so a run never reports success while
// its compressed output is incomplete; that status must therefore outlive the
// stream, or the stream be closed before it goes. A compressor that dies
// early makes the writes fail (the stream goes bad) instead of ending the
// process: the broken-pipe signal is ignored while a compressed output stream
// is open.
#pragma once

#include <cstdint>

#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtOFStream.h"
#include "toolkit/system/KtPipeCommand.h"

class KtCounterLock;
class KtStatus;

class KtCompOFStream : public KtOFStream {
public:
    // Unopened; takes the next stream number.
    KtCompOFStream();
    ~KtCompOFStream() override;

    KtCompOFStream(const KtCompOFStream&) = delete;
    KtCompOFStream& operator=(const KtCompOFStream&) = delete;

    // Opens for writing, plainly or through the compressor. The stream is
    // opened once.
    void open(const char* path, KtStatus* status, std::ios_base::openmode mode = std::ios_base::out);

    // Flushes and closes the file, waits for the compressor and removes the
    // pipe. False (with the failbit set) when the close failed, or when the
    // compressor failed or did not take all data (reason in the status given
    // to `open`).
    bool close();

    int number() const { return streamNumber; }
    // Path of the named pipe while there is one; null otherwise.
    const KtStr& pipePath() const { return pipeName; }

    // Streams of a process are numbered 0, 1, 2 ... from this counter.
    static int32_t streamCount;
    // When set, held while the counter is read and incremented.
    static KtCounterLock* counterLock;

private:
    bool createPipe(KtStatus* status);
    KtStr startCompressor(const KtStr& path, const KtStr& ext, KtStatus* status);
    void openCompressed(const KtStr& path, const KtStr& ext, std::ios_base::openmode mode, KtStatus* status);
    void removePipe();

    int32_t streamNumber;
    KtStr pipeName;

    KtPipeCommand m_command;
    KtStatus* m_status = nullptr;
    KtStr m_commandName;
    KtStr m_filePath;
    bool m_ignoresBrokenPipe = false;
};
