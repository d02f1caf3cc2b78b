// toolkit/system/KtCompIFStream.h
//
// The input file stream through which every file of the system is read, so
// that any file may be stored compressed. A name ending in ".Z", ".gz" or
// ".jpeg" is read through a named pipe fed by `uncompress -c`, `gunzip -c` or
// `djpeg -gsi` running on the other end; any other name is read directly.
// A plain name that does not exist is also looked for with ".gz", then ".Z",
// appended. Once open it is an ordinary std::ifstream, which takes its data
// from the system in blocks of KtStreamBlockSize (KtStreamBlock.h); a closed
// stream holds no block.
//
// A failed open sets the failbit and leaves its reasons in the status given
// to `open`. Closing (explicitly or by destruction) waits for the
// decompressor; when the whole stream was read and the decompressor failed
// (a corrupt or truncated file), the failure is added to that same status,
// so a short stream is never taken for a whole file. Finishing reads the
// rest first, so that a reader that stopped before the end still has the
// file judged whole. That status must therefore outlive the stream, or the
// stream be closed before it goes.
#pragma once

#include <cstdint>
#include <fstream>

#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtPipeCommand.h"
#include "toolkit/system/KtStreamBlock.h"

class KtCounterLock;
class KtStatus;

class KtCompIFStream : public std::ifstream {
public:
    // Unopened; takes the next stream number.
    KtCompIFStream();
    ~KtCompIFStream() override;

    KtCompIFStream(const KtCompIFStream&) = delete;
    KtCompIFStream& operator=(const KtCompIFStream&) = delete;

    // Opens for reading, plainly or through the decompressor. The stream is
    // opened once.
    void open(const char* path, KtStatus* status, std::ios_base::openmode mode = std::ios_base::in);

    // Closes the file, waits for the decompressor and removes the pipe. False
    // (with the failbit set and the reason in the status given to `open`)
    // when the decompressor failed after the stream was read to its end.
    bool close();

    // Reads what is left of the stream (of a decompressor's output; a plain
    // file is not read further), then closes as close() does, so that the
    // decompressor is judged on the whole file even when the reader stopped
    // before its end. False, with the reason in the status given to `open`,
    // when the decompressor failed; false also when the file does not close.
    [[nodiscard]] bool finish();

    int number() const { return streamNumber; }
    // Path of the named pipe while there is one; null otherwise.
    const KtStr& pipePath() const { return pipeName; }
    // Whether the name finally opened carries a compressed extension.
    bool isCompressed() const { return compressed != 0; }

    // Streams of a process are numbered 0, 1, 2 ... from this counter.
    static int32_t streamCount;
    // When set, held while the counter is read and incremented.
    static KtCounterLock* counterLock;

private:
    bool createPipe(KtStatus* status);
    KtStr startDecompressor(const KtStr& path, const KtStr& ext, KtStatus* status);
    void openCompressed(const KtStr& path, const KtStr& ext, std::ios_base::openmode mode, KtStatus* status);
    void removePipe();

    int32_t streamNumber;
    KtStr pipeName;
    uint8_t compressed = 0;

    KtPipeCommand m_command;
    KtStatus* m_status = nullptr;
    KtStr m_commandName;
    KtStr m_filePath;
    KtStreamBlock m_block{rdbuf()};
};

// Opens `in` on `path` for reading, the stream's own reasons going to
// KtGlobalStatus. False when it did not open; `failure` (one "%s", filled
// with the path) is then added on top, unless it is null.
bool KtOpenCompressedInput(KtCompIFStream& in, const char* path, const char* failure);

// KtCheckReadable on KtCompressedVariant (path):
// 1 when that file is readable, else 0 with the check's messages.
int KtCheckReadableCompressed(const char* path, KtStatus* status);
