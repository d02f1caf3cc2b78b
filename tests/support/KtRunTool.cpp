/*
 * Runs a child process with fork and execve while one poll loop feeds its standard input and
 * collects its standard output and error. Argument texts, environment and executable path are all
 * settled before the fork, so the child only moves descriptors, changes folder and executes. A
 * fourth pipe carries the child's errno back when it cannot get as far as running the program. The
 * parent drains the output first, then reads that pipe, and only then reaps the child, since a
 * child blocked on a full pipe would never exit.
 */
#include "tests/support/KtRunTool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// The inherited environment with the requested names removed and the
// requested entries set.
std::vector<std::string> BuildEnvironment(const KtToolOptions& options) {
    // An inherited entry is dropped when its name is being removed or set, so a name set in the
    // options never appears twice through inheritance. With env {"A=2"}, an inherited "A=1" is
    // left out and "A=2" is appended at the end.
    std::vector<std::string> env;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    auto dropped = [&](const std::string& name) {
        for (const std::string& u : options.unsetEnv)
            if (u == name) return true;
        for (const std::string& e : options.env)
            if (nameOf(e) == name) return true;
        return false;
    };
    for (char** p = environ; p && *p; ++p) {
        std::string entry(*p);
        if (!dropped(nameOf(entry))) env.push_back(entry);
    }
    for (const std::string& e : options.env) env.push_back(e);
    return env;
}

// The pointers refer into the strings themselves, so `texts` must outlive them and stay unmodified
// until execve. The closing null is the terminator that execve expects of both arrays.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(&t[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// The first executable file `name` in the folders of `path` (an empty entry
// is the working folder); empty when there is none.
std::string FindOn(const std::string& path, const std::string& name) {
    size_t start = 0;
    // The test includes start == size so that a trailing empty entry counts: for "/a:" the second
    // pass starts at 3, finds an empty folder and tries "./name".
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat st;
        // Folders usually carry execute permission too, so the regular-file test keeps a folder of
        // the same name from being taken for the program.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// What to execute for `program`: a name with a slash as it is, any other
// looked up on the child's PATH (the system's default one when the child
// gets none); empty when the lookup finds nothing.
std::string ExecutablePath(const std::string& program, const std::vector<std::string>& env) {
    if (program.find('/') != std::string::npos) return program;
    std::string path = "/bin:/usr/bin";
    for (const std::string& entry : env)
        if (entry.compare(0, 5, "PATH=") == 0) path = entry.substr(5);
    return FindOn(path, program);
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Close-on-exec lets a successful execve close the child's copy of the report pipe, which the
// parent sees as end of file. The copies made by dup2 on 0, 1 and 2 don't inherit the flag and
// stay open.
bool MakePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

}  // namespace

std::string KtFindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    // An unset PATH is searched as one empty entry, meaning the working folder.
    return FindOn(path ? path : "", name);
}

KtToolResult KtRunProgram(const std::string& program, const std::vector<std::string>& args,
                          const KtToolOptions& options) {
    KtToolResult result;

    std::vector<std::string> argvTexts;
    argvTexts.push_back(program);
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = BuildEnvironment(options);
    std::vector<char*> argv = PointersTo(argvTexts);
    std::vector<char*> envp = PointersTo(envTexts);
    // Settled before the fork: the child may only make async-signal-safe calls.
    const std::string executable = ExecutablePath(program, envTexts);
    if (executable.empty()) {
        result.error = "cannot run " + program + ": " + std::strerror(ENOENT);
        return result;
    }

    // Starting at -1 lets the failure path close all four pairs, whichever pipe failed.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
    if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err) || !MakePipe(report)) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        for (int* p : {in, out, err, report}) {
            CloseIfOpen(p[0]);
            CloseIfOpen(p[1]);
        }
        return result;
    }

    // The test process ignores SIGPIPE while it feeds standard input, so a
    // child that exits without reading it cannot kill the test.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);

    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        int code = 0;
        // The folder changes before execve, so a relative program path containing a slash is
        // resolved from workDir.
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) {
            code = errno;
        } else {
            execve(executable.c_str(), argv.data(), envp.data());
            code = errno;
        }
        ssize_t ignored = write(report[1], &code, sizeof code);
        (void)ignored;
        _exit(127);
    }
    // The parent must give up its write ends, or its reads of out, err and report would never
    // reach end of file.
    CloseIfOpen(in[0]);
    CloseIfOpen(out[1]);
    CloseIfOpen(err[1]);
    CloseIfOpen(report[1]);
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        CloseIfOpen(in[1]);
        CloseIfOpen(out[0]);
        CloseIfOpen(err[0]);
        CloseIfOpen(report[0]);
        sigaction(SIGPIPE, &previous, nullptr);
        return result;
    }

    size_t written = 0;
    if (options.stdinText.empty())
        CloseIfOpen(in[1]);
    else
        fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    while (out[0] >= 0 || err[0] >= 0 || in[1] >= 0) {
        pollfd fds[3];
        int count = 0;
        if (out[0] >= 0) fds[count++] = pollfd{out[0], POLLIN, 0};
        if (err[0] >= 0) fds[count++] = pollfd{err[0], POLLIN, 0};
        if (in[1] >= 0) fds[count++] = pollfd{in[1], POLLOUT, 0};
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < count; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == in[1]) {
                ssize_t n =
                    write(in[1], options.stdinText.data() + written, options.stdinText.size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                if (n < 0 && errno != EINTR && errno != EAGAIN) CloseIfOpen(in[1]);
                if (written == options.stdinText.size()) CloseIfOpen(in[1]);
                continue;
            }
            char buffer[65536];
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            std::string& sink = fds[k].fd == out[0] ? result.out : result.err;
            // Zero bytes means that every write end is closed; a read error other than EINTR ends
            // the stream likewise.
            if (n > 0) {
                sink.append(buffer, static_cast<size_t>(n));
            } else if (fds[k].fd == out[0]) {
                CloseIfOpen(out[0]);
            } else {
                CloseIfOpen(err[0]);
            }
        }
    }
    CloseIfOpen(in[1]);
    CloseIfOpen(out[0]);
    CloseIfOpen(err[0]);

    int code = 0;
    // A full int means that chdir or execve failed; end of file gives 0 and leaves the exit status
    // to decide.
    ssize_t got = read(report[0], &code, sizeof code);
    CloseIfOpen(report[0]);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {}
    sigaction(SIGPIPE, &previous, nullptr);

    if (got == static_cast<ssize_t>(sizeof code)) {
        result.error = "cannot run " + program + ": " + std::strerror(code);
        return result;
    }
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = 128 + WTERMSIG(wstatus);
    return result;
}
