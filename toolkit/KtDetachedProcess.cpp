#include "toolkit/KtDetachedProcess.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool KtStartDetached(const char* program, const char* const* argv)
{
    pid_t intermediate = fork();
    if (intermediate < 0) return false;
    if (intermediate == 0) {
        // The program becomes a child of this short-lived process, which
        // exits at once: the program is then adopted by init and reaped
        // there, and the caller's only wait is for this process.
        pid_t program_pid;
        int rc = posix_spawn(&program_pid, program, nullptr, nullptr, const_cast<char* const*>(argv), environ);
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (waitpid(intermediate, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
