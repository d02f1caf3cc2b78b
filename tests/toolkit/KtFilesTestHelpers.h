// tests/toolkit/KtFilesTestHelpers.h
//
// Helpers shared by the tests of the file, path and compressed-stream code:
// private temporary folders, whole-file reading and writing, running a
// program from an argument vector, running a check as an unprivileged user in
// a child process, and reading a message chain. Header-only on purpose: only
// these tests use it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "toolkit/KtStatus.h"

extern char** environ;

namespace kttest {

// A fresh folder under /tmp, removed with everything in it on destruction.
// It is world-searchable so that an unprivileged child can work inside it.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/kt-files-XXXXXX";
        if (mkdtemp(name)) {
            m_path = name;
            chmod(name, 0755);
        }
    }
    ~TempDir() {
        if (m_path.empty()) return;
        // Folders made read-only by a test must become writable first.
        nftw(m_path.c_str(), [](const char* p, const struct stat* st, int type, FTW*) {
            if (type == FTW_D) chmod(p, (st->st_mode & 07777) | 0700);
            return 0;
        }, 16, FTW_PHYS);
        nftw(m_path.c_str(), [](const char* p, const struct stat*, int, FTW*) {
            return remove(p);
        }, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == bytes.size();
}

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// What a program wrote to its standard output, and how it ended.
struct RunResult {
    int exitStatus = -1;
    std::string output;
};

// Runs argv (looked up in PATH) without a shell, feeding it `input`.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "") {
    RunResult result;
    char inName[] = "/tmp/kt-files-in-XXXXXX";
    int in = mkstemp(inName);
    if (in < 0) return result;
    WriteFile(inName, input);
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in);
    unlink(inName);
    if (rc == 0) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out[0]);
    return result;
}

// What a child process reported.
struct ChildResult {
    bool skipped = false;  // could not become the unprivileged user
    bool exitedCleanly = false;
    std::string output;
};

// Runs `body` in a forked child and returns what it produced. With
// `unprivileged`, the child first becomes user and group 65534 when it runs
// as root, so permission checks bite even on a root CI machine; a child that
// cannot drop its privileges reports itself skipped.
inline ChildResult RunInChild(const std::function<std::string()>& body, bool unprivileged) {
    ChildResult result;
    int channel[2];
    if (pipe(channel) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        std::string text;
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            text = "\x01";
        } else {
            text = body();
        }
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (result.output == "\x01") {
        result.skipped = true;
        result.output.clear();
    }
    return result;
}

// The texts of a message chain, newest first.
inline std::vector<std::string> Messages(const KtStatus& status) {
    std::vector<std::string> texts;
    for (const KtMessage* m = status.newest(); m; m = m->older()) {
        KtStr text = m->text();
        texts.push_back(text.isNull() ? std::string("<null>") : std::string(text.c_str()));
    }
    return texts;
}

// The chain as one text, one message a line, for passing out of a child.
inline std::string Joined(const KtStatus& status) {
    std::string all;
    for (const std::string& t : Messages(status)) all += t + "\n--\n";
    return all;
}

inline std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += t + "\n--\n";
    return all;
}

// Puts `dir` first on PATH (or makes it the whole PATH) until destruction.
class PathGuard {
public:
    PathGuard(const std::string& dir, bool only) {
        const char* old = getenv("PATH");
        m_had = old != nullptr;
        if (old) m_old = old;
        std::string value = only || !old ? dir : dir + ":" + old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard() {
        if (m_had)
            setenv("PATH", m_old.c_str(), 1);
        else
            unsetenv("PATH");
    }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// Works in `dir` until destruction.
class CwdGuard {
public:
    explicit CwdGuard(const std::string& dir) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) m_old = buffer;
        m_ok = chdir(dir.c_str()) == 0;
    }
    ~CwdGuard() {
        if (!m_old.empty() && chdir(m_old.c_str()) != 0) std::abort();
    }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

// Writes an executable shell script.
inline bool WriteScript(const std::string& path, const std::string& body) {
    return WriteFile(path, "#!/bin/sh\n" + body, 0755);
}

// Some text of the size asked for, with enough variety to compress a little.
inline std::string SampleText(size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (unsigned i = 0; text.size() < bytes; ++i)
        text += "frame " + std::to_string(i) + " value " + std::to_string((i * 7919u) % 10007u) + "\n";
    text.resize(bytes);
    return text;
}

}  // namespace kttest
