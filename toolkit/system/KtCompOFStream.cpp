/*
 * Writes plain and compressed files through one stream type. The name's extension alone decides:
 * open either opens the file itself or has openCompressed make a named pipe, start the compressor
 * on it and open the pipe for writing. Writes then reach the compressor until close flushes the
 * buffer, waits for the child and combines its exit status with any write failure into one
 * verdict. A process-wide count of piped streams governs how the broken-pipe signal is handled
 * meanwhile.
 */
#include "toolkit/system/KtCompOFStream.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtFileCheck.h"

int32_t KtCompOFStream::streamCount = 0;
KtCounterLock* KtCompOFStream::counterLock = nullptr;

namespace {

// A null option is left out of the argument list: "a.Z" runs plain `compress`, "a.gz" runs `gzip
// -9`.
const KtPipeProgram kCompressors[] = {
    {"Z", "compress", nullptr},
    {"gz", "gzip", "-9"},
    {"jpeg", "cjpeg", "-gsi"},
};

const char kCommandMissing[] =
    "Cannot find command '%s' to compress\n'%s'.\nThis command needs to be in your path.";
const char kCommandFailed[] = "Command '%s' %s while compressing\n'%s'.";
const char kDataNotTaken[] = "Command '%s' did not take all data while compressing\n'%s'.";
const char kUnableToCompress[] = "Unable to compress file.";

// The broken-pipe signal is ignored while any compressed output stream is
// open, so that a compressor dying early fails the write instead of ending
// the process. A disposition someone else installed is left alone.
int gBrokenPipeUsers = 0;
// True while the ignored disposition is the one set here, so that the last user knows whether
// there is anything to undo.
bool gBrokenPipeChanged = false;

// Only the first user touches the signal. With two streams open the count is 2; closing one leaves
// 1 and the signal stays ignored, closing the other reaches 0 and restores it. Each call needs
// exactly one RestoreBrokenPipe.
void IgnoreBrokenPipe() {
    if (gBrokenPipeUsers++ > 0) return;
    struct sigaction current;
    // With SA_SIGINFO set the handler is held in sa_sigaction, so sa_handler is not to be relied
    // on and the disposition counts as someone else's.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        gBrokenPipeChanged = sigaction(SIGPIPE, &ignore, nullptr) == 0;
    }
}

void RestoreBrokenPipe() {
    if (--gBrokenPipeUsers > 0 || !gBrokenPipeChanged) return;
    gBrokenPipeChanged = false;
    struct sigaction current;
    // The disposition is looked at again because a handler may have been installed since; the
    // default is put back only over a plain SIG_IGN.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN &&
        !(current.sa_flags & SA_SIGINFO)) {
        struct sigaction deflt = {};
        deflt.sa_handler = SIG_DFL;
        sigemptyset(&deflt.sa_mask);
        sigaction(SIGPIPE, &deflt, nullptr);
    }
}

}  // namespace

KtCompOFStream::KtCompOFStream() : streamNumber(KtNextStreamNumber(streamCount, counterLock)) {}

KtCompOFStream::~KtCompOFStream() { close(); }

void KtCompOFStream::open(const char* path, KtStatus* status, std::ios_base::openmode mode) {
    if (rdbuf()->is_open() || m_command.running() || !path) {
        setstate(std::ios_base::failbit);
        return;
    }
    m_status = status;
    m_block.attach();
    KtStr ext;
    if (KtCompressedExtension(path, &ext)) {
        openCompressed(KtStr(path), ext, mode, status);
    } else if (KtCheckWritable(path, status)) {
        std::ofstream::open(path, mode | std::ios_base::out);
    } else {
        setstate(std::ios_base::failbit);
    }
}

void KtCompOFStream::openCompressed(const KtStr& path, const KtStr& ext, std::ios_base::openmode mode,
                                    KtStatus* status) {
    if (!KtCheckWritable(path.c_str(), status) || !createPipe(status)) {
        setstate(std::ios_base::failbit);
        return;
    }
    KtStr pipe = startCompressor(path, ext, status);
    if (pipe.isNull()) {
        setstate(std::ios_base::failbit);
        return;
    }
    // Counted after the early returns above, so a failed start leaves nothing to undo. The member
    // flag ties this call to a single restore in close, however often close runs.
    IgnoreBrokenPipe();
    m_ignoresBrokenPipe = true;
    std::ofstream::open(pipe.c_str(), mode | std::ios_base::out);
    m_command.streamOpened(rdbuf()->is_open(), errno, status);
}

bool KtCompOFStream::createPipe(KtStatus* status) {
    return m_command.createPipe("compofstream", streamNumber, pipeName, status);
}

KtStr KtCompOFStream::startCompressor(const KtStr& path, const KtStr& ext, KtStatus* status) {
    KtStr program;
    const KtPipeProgram* chosen = KtFindPipeProgram(kCompressors, std::size(kCompressors), ext,
                                                    kCommandMissing, path, &program, status);
    if (!chosen) return KtStr();
    // The file is opened for the compressor, never named on its command
    // line, so no file name can be taken for an option.
    std::vector<KtStr> argv = {KtStr(chosen->command)};
    if (chosen->option) argv.push_back(KtStr(chosen->option));
    int error = 0;
    if (!m_command.start(program, argv, pipeName, true, path, &error)) {
        KtAddSystemError(status, error);
        return KtStr();
    }
    m_commandName = chosen->command;
    m_filePath = path;
    return pipeName;
}

bool KtCompOFStream::close() {
    bool ok = true;
    // Tests the badbit alone, which failed writes set; a failbit, such as the one from a refused
    // open, does not count as lost data. It is read before the final flush, whose failure is added
    // below.
    bool dataLost = bad();
    if (rdbuf()->is_open() && !rdbuf()->close()) {
        setstate(std::ios_base::failbit);
        ok = false;
        dataLost = true;
    }
    m_block.release();
    int waitStatus = 0;
    // The write end must be closed before this wait, as the compressor sees the end of its input
    // only then. A failed exit is reported in preference to lost data, which it usually explains;
    // an exit of success with data lost still fails the close.
    if (m_command.finish(&waitStatus)) {
        if (!KtPipeCommandSucceeded(waitStatus)) {
            KtAddError(m_status, kCommandFailed, m_commandName.c_str(),
                       KtPipeCommandFailure(waitStatus).c_str(), m_filePath.c_str());
        } else if (dataLost) {
            KtAddError(m_status, kDataNotTaken, m_commandName.c_str(), m_filePath.c_str());
        }
        if (!KtPipeCommandSucceeded(waitStatus) || dataLost) {
            KtAddError(m_status, kUnableToCompress);
            setstate(std::ios_base::failbit);
            ok = false;
        }
    }
    // Restored only after the buffer has closed, because the final flush can still write to a pipe
    // whose compressor has died.
    if (m_ignoresBrokenPipe) {
        RestoreBrokenPipe();
        m_ignoresBrokenPipe = false;
    }
    removePipe();
    return ok;
}

void KtCompOFStream::removePipe() { m_command.removePipe(pipeName); }
