// tests/support/KtTestHelpers.h
//
// Helpers of the toolkit tests that work with files, programs and
// processes, on top of the shared test support (temporary folders, whole
// files, message texts, the process runner): reading through the
// compressed reader, stand-in scripts, PATH and working-directory guards,
// running a program from an argument vector or a body in a child process,
// an environment of the test's own values, and a message chain as one text.
// Header-only on purpose: only these tests use it. A helper that cannot do
// its work says so in what it returns (false, an empty text, an exit status
// of -1), so the test's own assertions fail instead of the helper.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/KtRunTool.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtEnv.h"

namespace kttest {

// The whole text of a file read through KtCompIFStream, or a marker when
// the open or the close failed. compressed, when given, tells whether the
// name finally opened was a compressed one.
inline std::string ReadThrough(const std::string& path, KtStatus& status, bool* compressed = nullptr) {
    KtCompIFStream in;
    in.open(path.c_str(), &status);
    if (!in) return "<open failed>";
    std::string text = Slurp(in);
    if (compressed) *compressed = in.isCompressed();
    if (!in.close()) return "<close failed>";
    return text;
}

inline bool SetModTime(const std::string& path, time_t when) {
    struct utimbuf t;
    t.actime = when;
    t.modtime = when;
    return utime(path.c_str(), &t) == 0;
}

// Waits up to ten seconds for a file that another process makes.
inline bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A line of a stand-in script that writes each of `words` (shell words such
// as "\"$@\""), ended by a zero byte, to `file`; SplitAtZeros reads them
// back.
inline std::string RecordWordsLine(const std::string& words, const std::string& file) {
    return "for a in " + words + "; do printf '%s\\0' \"$a\"; done > '" + file + "'\n";
}

// The pieces of a text in which each piece is ended by a zero byte.
inline std::vector<std::string> SplitAtZeros(const std::string& recorded) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1)
        pieces.push_back(recorded.substr(start, end - start));
    return pieces;
}

// Waits for a child; its exit status, or 128 + the signal that ended it.
inline int WaitForExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs argv (argv[0] looked up on PATH) without a shell, feeding it `input`.
inline KtToolResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "") {
    KtToolOptions options;
    options.stdinText = input;
    return KtRunProgram(argv.at(0), std::vector<std::string>(argv.begin() + 1, argv.end()), options);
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
    result.output = ReadAll(channel[0]);
    close(channel[0]);
    result.exitedCleanly = WaitForExit(pid) == 0;
    if (result.output == "\x01") {
        result.skipped = true;
        result.output.clear();
    }
    return result;
}

// Texts as one, each followed by a "--" line, for passing out of a child.
inline std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += t + "\n--\n";
    return all;
}

// The status's chain of messages joined the same way.
inline std::string Joined(const KtStatus& status) { return Joined(Messages(status)); }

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

// An environment of the test's own values.
class MapEnv : public KtAbstractEnv {
public:
    std::map<std::string, std::string> values;

    char* getenv(const char* name) override {
        auto it = values.find(name);
        return it == values.end() ? nullptr : strdup(it->second.c_str());
    }
    void setenv(const char* name, const char* value) override { values[name] = value; }
    void unsetenv(const char* name) override { values.erase(name); }
};

}  // namespace kttest
