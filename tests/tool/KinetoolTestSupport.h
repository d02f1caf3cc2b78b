// tests/tool/KinetoolTestSupport.h
//
// Helpers of the tests that run kinetool as a process: the message report
// the tool prints, placeholders in a command line that stand for the files
// of a run, motions saved by the library (the bytes an edit must give), and
// running the tool behind a fixed shell line that sets a limit first. The
// shared folder and file helpers these tests use are named here as well,
// so that one using-directive brings in all. Header-only: only these tests
// use it.
//
// Failure: a save that fails is a failed assertion of the calling test.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "tests/support/KtRunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace kinetooltest {

using kttest::FileExists;
using kttest::ReadFile;
using kttest::TempDir;
using kttest::WriteFile;

// A failed run's message chain as the tool prints it: `text` holds the
// messages, newest first, each later one on its own indented line.
inline std::string Report(const std::string& text) { return "\n\nERROR: " + text + "\n\n"; }

// "{in}", "{out}" and the other keys of `files` stand for files of the run.
inline std::vector<std::string> Expand(const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& files) {
    std::vector<std::string> expanded;
    for (std::string a : args) {
        for (const auto& f : files) {
            size_t at = a.find(f.first);
            if (at != std::string::npos) a.replace(at, f.first.size(), f.second);
        }
        expanded.push_back(a);
    }
    return expanded;
}

// A command line as one text, for naming a case.
inline std::string Joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

inline const char* FormName(int fileType) { return fileType == KaMotion::TextFile ? "text" : "binary"; }

inline void Save(const KaMotion& motion, const std::string& path) {
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaSaveSysVarMotion(motion, path.c_str(), nullptr)) << path;
}

// The bytes the library writes for `motion`.
inline std::string SavedBytes(const KaMotion& motion, const TempDir& dir) {
    std::string path = dir.file("expected.sv");
    Save(motion, path);
    std::string bytes = ReadFile(path);
    unlink(path.c_str());
    return bytes;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes every write past 4 KB fail; the signal the limit would send is
// ignored, so the tool sees the failed write.
const char* const kFileSizeLimit = "trap '' XFSZ; ulimit -f 8 && exec \"$0\" \"$@\"";

// Runs the tool from the fixed shell line `shellLine`, which ends by
// exec "$0" "$@": the tool and its arguments follow the line as positional
// parameters, so no name is pasted into it.
inline KtToolResult RunToolUnder(const std::string& shellLine, const std::vector<std::string>& args,
                                 const KtToolOptions& options = KtToolOptions()) {
    std::vector<std::string> argv = {"-c", shellLine, KtToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return KtRunProgram("/bin/sh", argv, options);
}

}  // namespace kinetooltest
