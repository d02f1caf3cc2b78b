#include "toolkit/system/KtDetachedProcess.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

extern char** environ;

void KtCloseDescriptorsFrom(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
    struct rlimit limit;
    long last = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < static_cast<rlim_t>(last))
        last = static_cast<long>(limit.rlim_cur);
    for (long fd = first; fd < last; ++fd) close(static_cast<int>(fd));
}

bool KtStartDetached(const char* program, const char* const* argv) {
    pid_t intermediate = fork();
    if (intermediate < 0) return false;
    if (intermediate == 0) {
        // The program becomes a child of this short-lived process, which
        // exits at once: the program is then adopted by init and reaped
        // there, and the caller's only wait is for this process. Files the
        // caller has open (the pipe end of a compressed stream among them)
        // are not the program's business, and a copy held by a program that
        // runs on would keep the other end from ever seeing their end.
        KtCloseDescriptorsFrom(3);
        pid_t program_pid;
        int rc =
            posix_spawn(&program_pid, program, nullptr, nullptr, const_cast<char* const*>(argv), environ);
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
