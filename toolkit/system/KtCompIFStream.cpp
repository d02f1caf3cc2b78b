/*
 * Reads plain and compressed files through one stream type. open settles which file is meant and
 * either opens it directly or goes through openCompressed, which makes a named pipe, starts the
 * decompressor and opens the pipe as the stream's file. close takes this down in a fixed order:
 * buffer, block, child process, pipe. The command name and file path stored at the start serve its
 * error message, and finish drains a piped stream before calling it.
 */
#include "toolkit/system/KtCompIFStream.h"

#include <cerrno>
#include <iterator>
#include <limits>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtFileCheck.h"

// Both are constant-initialised, so a stream with static storage in another source can already
// draw its number.
int32_t KtCompIFStream::streamCount = 0;
KtCounterLock* KtCompIFStream::counterLock = nullptr;

namespace {

// Each row needs an option here, since startDecompressor puts it into the argument list without a
// null test.
const KtPipeProgram kDecompressors[] = {
    {"Z", "uncompress", "-c"},
    {"gz", "gunzip", "-c"},
    {"jpeg", "djpeg", "-gsi"},
};

const char kCommandMissing[] =
    "Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.";
const char kCommandFailed[] = "Command '%s' %s while uncompressing\n'%s'.";
const char kUnableToDecompress[] = "Unable to decompress file.";

}  // namespace

KtCompIFStream::KtCompIFStream() : streamNumber(KtNextStreamNumber(streamCount, counterLock)) {}

KtCompIFStream::~KtCompIFStream() { close(); }

void KtCompIFStream::open(const char* path, KtStatus* status, std::ios_base::openmode mode) {
    if (rdbuf()->is_open() || m_command.running() || !path) {
        setstate(std::ios_base::failbit);
        return;
    }
    m_status = status;
    m_block.attach();
    KtStr name(path);
    KtStr ext;
    // With only "a.gz" on disk, opening "a" turns name into "a.gz", and the second lookup sets ext
    // to "gz". A missing "b.gz" keeps its name, fails the existence test and gets its messages
    // from KtCheckReadable.
    if (!KtCompressedExtension(name.c_str(), &ext)) name = KtCompressedVariant(name.c_str());
    compressed = KtCompressedExtension(name.c_str(), &ext) ? 1 : 0;
    if (compressed && KtFileExists(name.c_str())) {
        openCompressed(name, ext, mode, status);
        return;
    }
    if (KtCheckReadable(path, status)) {
        std::ifstream::open(name.c_str(), mode | std::ios_base::in);
    } else {
        setstate(std::ios_base::failbit);
    }
}

void KtCompIFStream::openCompressed(const KtStr& path, const KtStr& ext, std::ios_base::openmode mode,
                                    KtStatus* status) {
    if (!KtCheckReadable(path.c_str(), status) || !createPipe(status)) {
        setstate(std::ios_base::failbit);
        return;
    }
    // The decompressor is started before the pipe is opened, because opening a named pipe for
    // reading waits for a writer.
    KtStr pipe = startDecompressor(path, ext, status);
    if (pipe.isNull()) {
        setstate(std::ios_base::failbit);
        return;
    }
    std::ifstream::open(pipe.c_str(), mode | std::ios_base::in);
    m_command.streamOpened(rdbuf()->is_open(), errno, status);
}

bool KtCompIFStream::createPipe(KtStatus* status) {
    return m_command.createPipe("compifstream", streamNumber, pipeName, status);
}

KtStr KtCompIFStream::startDecompressor(const KtStr& path, const KtStr& ext, KtStatus* status) {
    KtStr program;
    const KtPipeProgram* chosen = KtFindPipeProgram(kDecompressors, std::size(kDecompressors), ext,
                                                    kCommandMissing, path, &program, status);
    if (!chosen) return KtStr();
    // A name that begins with '-' must not be taken for an option.
    KtStr fileArgument = path.c_str()[0] == '-' ? KtStr("./") + path : path;
    std::vector<KtStr> argv = {KtStr(chosen->command), KtStr(chosen->option), fileArgument};
    int error = 0;
    if (!m_command.start(program, argv, pipeName, false, KtStr(), &error)) {
        KtAddSystemError(status, error);
        KtAddError(status, kUnableToDecompress);
        return KtStr();
    }
    m_commandName = chosen->command;
    m_filePath = path;
    return pipeName;
}

bool KtCompIFStream::close() {
    bool ok = true;
    // Taken before the buffer closes and the child is collected, since neither can be found out
    // afterwards. sgetc peeks without consuming and disregards the stream's error bits, but may
    // wait for the decompressor's next output.
    bool piped = m_command.running();
    // Only a decompressor whose output was read to the end is judged: one
    // that a reader stopped early dies of the closed pipe, as it should.
    bool readToEnd = piped && (!rdbuf()->is_open() || rdbuf()->sgetc() == std::ifstream::traits_type::eof());
    if (rdbuf()->is_open() && !rdbuf()->close()) {
        setstate(std::ios_base::failbit);
        ok = false;
    }
    m_block.release();
    int waitStatus = 0;
    // m_command.finish stands first so that it runs even when the result is not judged. The read
    // end is closed by now, so a decompressor with output left does not hang on a full pipe.
    if (m_command.finish(&waitStatus) && readToEnd && !KtPipeCommandSucceeded(waitStatus)) {
        KtAddError(m_status, kCommandFailed, m_commandName.c_str(), KtPipeCommandFailure(waitStatus).c_str(),
                   m_filePath.c_str());
        KtAddError(m_status, kUnableToDecompress);
        setstate(std::ios_base::failbit);
        ok = false;
    }
    removePipe();
    return ok;
}

bool KtCompIFStream::finish() {
    if (m_command.running() && rdbuf()->is_open()) {
        // A reader that stopped on a bad value leaves the stream failed;
        // the rest still has to come through for the verdict.
        clear();
        // To ignore, the maximum count means no limit. The reader's own failbit is gone after the
        // clear, so a caller that needs it must look before calling finish.
        ignore(std::numeric_limits<std::streamsize>::max());
    }
    return close();
}

void KtCompIFStream::removePipe() { m_command.removePipe(pipeName); }

bool KtOpenCompressedInput(KtCompIFStream& in, const char* path, const char* failure) {
    in.open(path, &KtGlobalStatus);
    // is_open alone would not do: a second open on an open stream sets the failbit yet leaves the
    // first file open.
    if (in.is_open() && !in.fail()) return true;
    if (failure) KtAddError(failure, path);
    return false;
}

int KtCheckReadableCompressed(const char* path, KtStatus* status) {
    return KtCheckReadable(KtCompressedVariant(path).c_str(), status);
}
