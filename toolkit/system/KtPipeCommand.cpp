/*
 * Runs a program with a named pipe as its input or output while a stream uses the other end.
 * createPipe makes the pipe, start forks the program, streamOpened drops the holding descriptor,
 * finish or stop collects the program, and removePipe deletes the pipe. A second, unnamed pipe
 * carries an error number from the child back to start, so a failed exec is known before start
 * returns. m_pid and m_holder are -1 when there is nothing to wait for or to close, which lets the
 * cleanup calls be repeated.
 */
#include "toolkit/system/KtPipeCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "toolkit/core/KtCounterLock.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtDetachedProcess.h"
#include "toolkit/system/KtSearchPath.h"
#include "toolkit/system/KtSystem.h"

namespace {

// Leaves 0 to 2 and `keep` open, so that a failing exec can still be reported. With keep 5 it
// closes 3 and 4, then everything from 6 up.
void CloseExcept(int keep) {
    for (int fd = 3; fd < keep; ++fd) close(fd);
    KtCloseDescriptorsFrom(keep + 1);
}

[[noreturn]] void ChildFail(int report, int error) {
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    // exit would run the parent's exit handlers and flush its copied output buffers a second time.
    _exit(127);
}

bool MoveTo(int fd, int target) {
    // Without this test the close below would lose a descriptor that open had already placed on
    // the target, as happens when the process runs with standard input closed.
    if (fd == target) return true;
    if (dup2(fd, target) < 0) return false;
    close(fd);
    return true;
}

}  // namespace

KtPipeCommand::~KtPipeCommand() {
    // The held end goes first: a program reading the pipe would otherwise never see end of file,
    // and the wait would not return.
    releasePipe();
    int ignored;
    wait(&ignored);
}

bool KtPipeCommand::createPipe(const char* prefix, int streamNumber, KtStr& pipePath, KtStatus* status) {
    KtStr name;
    name.sprintf("%s%d.%d", prefix, streamNumber, static_cast<int>(getpid()));
    KtStr base(KtTempDirectory());
    KtStr directoryTemplate = base + "/ktpipe.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy.
    char* directory = directoryTemplate.dup();
    if (!mkdtemp(directory)) {
        // Saved at once, since the calls that follow may change errno.
        int error = errno;
        delete[] directory;
        pipePath = base + "/" + name;
        KtAddSystemError(status, error);
        KtAddError(status, "Unable to create named pipe \"%s\".", pipePath.c_str());
        return false;
    }
    // Recorded before mkfifo, so that removePipe can remove the directory even when making the
    // pipe fails.
    m_directory = directory;
    delete[] directory;
    pipePath = m_directory + "/" + name;
    if (mkfifo(pipePath.c_str(), 0600) != 0) {
        KtAddSystemError(status, errno);
        KtAddError(status, "Unable to create named pipe \"%s\".", pipePath.c_str());
        return false;
    }
    return !(status ? *status : KtGlobalStatus).isError();
}

bool KtPipeCommand::start(const KtStr& program, const std::vector<KtStr>& argv, const KtStr& pipePath,
                          bool programReadsPipe, const KtStr& output, int* error) {
    *error = 0;
    // Holding both ends keeps every later open of the pipe from blocking,
    // even when the program dies before it opens its own end.
    m_holder = open(pipePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_holder < 0) {
        *error = errno;
        return false;
    }
    // Everything the child needs is prepared before fork: after it, the
    // child may only make system calls.
    std::vector<const char*> args;
    for (const KtStr& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    const char* programPath = program.c_str();
    const char* pipe = pipePath.c_str();
    const char* outputPath = output.c_str();

    int report[2];
    // Close-on-exec turns a successful exec into end of file on the parent's side, with no message
    // needed.
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        releasePipe();
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        *error = errno;
        close(report[0]);
        close(report[1]);
        releasePipe();
        return false;
    }
    if (pid == 0) {
        // The report end may itself be 0, 1 or 2 if those were closed, and the moves below would
        // overwrite it. A copy at 3 or above is out of their way.
        int out = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
        if (out < 0) _exit(127);
        struct sigaction deflt = {};
        deflt.sa_handler = SIG_DFL;
        // An ignored signal and the signal mask both survive exec. With the default restored, the
        // program ends when it writes to a pipe whose reader has gone.
        sigaction(SIGPIPE, &deflt, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (programReadsPipe) {
            // The inherited m_holder has both ends open, so this blocking open returns at once.
            // That copy must be closed before the exec, or the program would keep its own input
            // from ever ending.
            int in = open(pipe, O_RDONLY);
            if (in < 0 || !MoveTo(in, 0)) ChildFail(out, errno);
            int file = open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (file < 0 || !MoveTo(file, 1)) ChildFail(out, errno);
        } else {
            int fifo = open(pipe, O_WRONLY);
            if (fifo < 0 || !MoveTo(fifo, 1)) ChildFail(out, errno);
        }
        CloseExcept(out);
        execv(programPath, const_cast<char* const*>(args.data()));
        ChildFail(out, errno);
    }
    // While the parent holds a write end itself, the read below could not reach end of file.
    close(report[1]);
    int childError = 0;
    ssize_t n;
    do {
        n = read(report[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    m_pid = pid;
    // Bytes arrive only from ChildFail. m_pid is already set, so wait can reap the child and reset
    // it.
    if (n > 0) {
        *error = childError ? childError : ECHILD;
        int ignored;
        wait(&ignored);
        releasePipe();
        return false;
    }
    return true;
}

void KtPipeCommand::releasePipe() {
    if (m_holder >= 0) {
        close(m_holder);
        m_holder = -1;
    }
}

void KtPipeCommand::streamOpened(bool opened, int error, KtStatus* status) {
    if (!opened) {
        KtAddSystemError(status, error);
        stop();
    }
    releasePipe();
}

bool KtPipeCommand::wait(int* waitStatus) {
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Cleared even when waitpid fails: the system may reuse the number, and a later stop would
    // then kill an unrelated process.
    m_pid = -1;
    if (r < 0) return false;
    *waitStatus = status;
    return true;
}

bool KtPipeCommand::finish(int* waitStatus) {
    releasePipe();
    return wait(waitStatus);
}

void KtPipeCommand::stop() {
    releasePipe();
    // The test matters because kill with -1 signals every process the caller may signal.
    if (m_pid > 0) kill(m_pid, SIGKILL);
    int ignored;
    wait(&ignored);
}

void KtPipeCommand::removePipe(KtStr& pipePath) {
    // After a failed mkdtemp pipePath holds a name for the message only, and m_directory is null,
    // so nothing is unlinked.
    if (!pipePath.isNull() && !m_directory.isNull()) unlink(pipePath.c_str());
    pipePath.release();
    if (!m_directory.isNull()) {
        // rmdir takes only an empty directory, so the pipe has to be gone by now.
        rmdir(m_directory.c_str());
        m_directory.release();
    }
}

bool KtPipeCommandSucceeded(int waitStatus) {
    return WIFEXITED(waitStatus) && (WEXITSTATUS(waitStatus) == 0 || WEXITSTATUS(waitStatus) == 2);
}

KtStr KtPipeCommandFailure(int waitStatus) {
    KtStr text;
    if (WIFSIGNALED(waitStatus))
        text.sprintf("was killed by signal %d", WTERMSIG(waitStatus));
    else
        text.sprintf("failed with exit status %d", WEXITSTATUS(waitStatus));
    return text;
}

const KtPipeProgram* KtFindPipeProgram(const KtPipeProgram* programs, size_t count, const KtStr& ext,
                                       const char* missingFormat, const KtStr& file, KtStr* programPath,
                                       KtStatus* status) {
    const KtPipeProgram* chosen = nullptr;
    for (size_t i = 0; i < count && !chosen; ++i)
        if (ext == programs[i].extension) chosen = &programs[i];
    if (!chosen) {
        KtAddError(status, "Unknown compression extension '%s'.", ext.c_str());
        return nullptr;
    }
    if (!KtFindInPath(chosen->command, programPath)) {
        KtAddError(status, missingFormat, chosen->command, file.c_str());
        return nullptr;
    }
    return chosen;
}

int32_t KtNextStreamNumber(int32_t& counter, KtCounterLock* lock) {
    if (lock) lock->lock();
    // The old value is handed out: a counter at 7 gives 7 and becomes 8.
    int32_t number = counter++;
    if (lock) lock->unlock();
    return number;
}
