/*
 * Reads a file as an ordinary input stream, running an external decompressor behind a named pipe
 * when the name resolves to an existing compressed file. Opening picks the real name, makes the
 * pipe, starts the program and then opens the pipe as if it were the file, so readers need not
 * know the difference. Closing shuts the read end first, then waits for the program and judges its
 * exit status, which is why a decompression failure can surface only at close.
 */
#include "toolkit/KtCompIFStream.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "toolkit/KtCompressedName.h"
#include "toolkit/KtCounterLock.h"
#include "toolkit/KtFileCheck.h"
#include "toolkit/KtSearchPath.h"
#include "toolkit/KtStatus.h"
#include "toolkit/KtSystem.h"

// Numbers are shared by the whole process and go into pipe names; with no counterLock set, the
// increment runs unlocked.
int32_t KtCompIFStream::streamCount = 0;
KtCounterLock* KtCompIFStream::counterLock = nullptr;

namespace {

struct Decompressor {
    const char* extension;
    const char* command;
    const char* option;
};

// Extensions are compared exactly and without the dot. One that KtCompressedExtension accepts but
// this table lacks ends in kUnknownExtension.
const Decompressor kDecompressors[] = {
    {"Z", "uncompress", "-c"},
    {"gz", "gunzip", "-c"},
    {"jpeg", "djpeg", "-gsi"},
};

const char kUnknownExtension[] = "Unknown compression extension '%s'.";
const char kCommandMissing[] =
    "Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.";
const char kCommandFailed[] = "Command '%s' %s while uncompressing\n'%s'.";
const char kUnableToDecompress[] = "Unable to decompress file.";

void AddSystemError(KtStatus* status, int error) {
    char* text = KtSystemErrorText(error);
    KtAddError(status, KtStr(text));
    free(text);
}

}  // namespace

KtCompIFStream::KtCompIFStream() {
    if (counterLock) counterLock->lock();
    streamNumber = streamCount++;
    if (counterLock) counterLock->unlock();
}

KtCompIFStream::~KtCompIFStream() { close(); }

// Fails without touching the current file when one is already open, a decompressor still runs or
// path is null. The status pointer is kept for close(), so it must outlive the open stream,
// including its destructor.
void KtCompIFStream::open(const char* path, KtStatus* status, std::ios_base::openmode mode) {
    if (rdbuf()->is_open() || m_command.running() || !path) {
        setstate(std::ios_base::failbit);
        return;
    }
    m_status = status;
    KtStr name(path);
    KtStr ext;
    // A plain name may be swapped for a compressed variant, so the extension is then looked up
    // again on the resulting name.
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

void KtCompIFStream::openCompressed(const KtStr& path, const KtStr& ext,
                                    std::ios_base::openmode mode, KtStatus* status) {
    if (!KtCheckReadable(path.c_str(), status)) {
        setstate(std::ios_base::failbit);
        return;
    }
    createPipe(status);
    // The outcome of createPipe is read from the status, with KtGlobalStatus standing in for null,
    // so an error already held there also fails the open.
    KtStatus& target = status ? *status : KtGlobalStatus;
    if (target.isError()) {
        setstate(std::ios_base::failbit);
        return;
    }
    KtStr pipe = startDecompressor(path, ext, status);
    if (pipe.isNull()) {
        setstate(std::ios_base::failbit);
        return;
    }
    std::ifstream::open(pipe.c_str(), mode | std::ios_base::in);
    if (!rdbuf()->is_open()) {
        AddSystemError(status, errno);
        m_command.stop();
    }
    // Must come after the open above: until then m_command holds both pipe ends so that no open
    // blocks, and while it holds the write end the reader would never see end of file.
    m_command.releasePipe();
}

bool KtCompIFStream::createPipe(KtStatus* status) {
    KtStr name;
    // The third stream of process 4711 gets "compifstream2.4711".
    name.sprintf("compifstream%d.%d", streamNumber, static_cast<int>(getpid()));
    return m_command.createPipe(name, pipeName, status);
}

// Returns the pipe's path once the program runs, or a null string with the reason in the status.
KtStr KtCompIFStream::startDecompressor(const KtStr& path, const KtStr& ext, KtStatus* status) {
    const Decompressor* chosen = nullptr;
    for (const Decompressor& d : kDecompressors)
        if (ext == d.extension) chosen = &d;
    if (!chosen) {
        KtAddError(status, kUnknownExtension, ext.c_str());
        return KtStr();
    }
    KtStr program;
    if (!KtFindInPath(chosen->command, &program)) {
        KtAddError(status, kCommandMissing, chosen->command, path.c_str());
        return KtStr();
    }
    // A name that begins with '-' must not be taken for an option.
    KtStr fileArgument = path.c_str()[0] == '-' ? KtStr("./") + path : path;
    std::vector<KtStr> argv = {KtStr(chosen->command), KtStr(chosen->option), fileArgument};
    int error = 0;
    if (!m_command.start(program, argv, pipeName, false, KtStr(), &error)) {
        AddSystemError(status, error);
        KtAddError(status, kUnableToDecompress);
        return KtStr();
    }
    // Kept for the messages of close(), which has no other record of the command and file.
    m_commandName = chosen->command;
    m_filePath = path;
    return pipeName;
}

// Also called by the destructor, and harmless when nothing is open. Returns false when the buffer
// fails to close or a fully read decompressor reports failure.
bool KtCompIFStream::close() {
    bool ok = true;
    bool piped = m_command.running();
    // Only a decompressor whose output was read to the end is judged: one
    // that a reader stopped early dies of the closed pipe, as it should.
    bool readToEnd = piped && (!rdbuf()->is_open() ||
                               rdbuf()->sgetc() == std::ifstream::traits_type::eof());
    if (rdbuf()->is_open() && !rdbuf()->close()) {
        setstate(std::ios_base::failbit);
        ok = false;
    }
    // Both the stream's end and any held end must be gone before the wait, or a program blocked on
    // a full pipe would never finish.
    m_command.releasePipe();
    int waitStatus = 0;
    if (piped && m_command.wait(&waitStatus) && readToEnd &&
        !KtPipeCommandSucceeded(waitStatus)) {
        KtAddError(m_status, kCommandFailed, m_commandName.c_str(),
                   KtPipeCommandFailure(waitStatus).c_str(), m_filePath.c_str());
        KtAddError(m_status, kUnableToDecompress);
        setstate(std::ios_base::failbit);
        ok = false;
    }
    removePipe();
    return ok;
}

void KtCompIFStream::removePipe() { m_command.removePipe(pipeName); }

int KtCheckReadableCompressed(const char* path, KtStatus* status) {
    return KtCheckReadable(KtCompressedVariant(path).c_str(), status);
}
