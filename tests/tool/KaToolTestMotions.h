// tests/tool/KaToolTestMotions.h
//
// Small motions for the driver's tests, described frame by frame, and a
// temporary folder that removes itself. A frame is given by its number and
// a key: the key fixes its values (key + 0.125 * id, exact in float and in
// the text form) and, unless stated otherwise, its master timecode
// 01:00:ss:ff at 30 frames per second, key frames after 01:00:00:00. A
// frame keeps its key when an operation renumbers it, so the expected
// motion of a test names where each frame came from.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "toolkit/KtTimecode.h"

struct TestFrame {
    int number;
    int key;
    // Master timecode text ("01:00:00:05/30"); "" for the key's own, "-" for
    // none.
    const char* timecode = "";
};

inline std::string KeyTimecode(int key) {
    char text[32];
    std::snprintf(text, sizeof text, "01:00:%02d:%02d/30", key / 30, key % 30);
    return text;
}

inline KaMotion MakeMotion(const std::vector<TestFrame>& frames, int numVars = 3,
                           int fileType = KaMotion::TextFile) {
    KaMotion motion;
    motion.fileType = fileType;
    motion.numSysVars = numVars;
    for (const TestFrame& f : frames) {
        KaFrame frame(f.number, numVars);
        for (int v = 0; v < numVars; ++v) frame.values[v].value = f.key + 0.125f * (v + 1);
        std::string tc = f.timecode;
        if (tc.empty()) tc = KeyTimecode(f.key);
        if (tc != "-") {
            unsigned packed = 0;
            if (KtParseTimecode(tc.c_str(), packed, false)) frame.setTimecode(KaMasterTrack, packed, 0.0f);
        }
        motion.appendFrame(frame);
    }
    motion.numSysVars = numVars;
    return motion;
}

// Frames first..last, each its own key.
inline std::vector<TestFrame> FramesFromTo(int first, int last) {
    std::vector<TestFrame> frames;
    for (int n = first; n <= last; ++n) frames.push_back(TestFrame{n, n});
    return frames;
}

inline std::vector<TestFrame> FramesNumbered(std::initializer_list<int> numbers) {
    std::vector<TestFrame> frames;
    for (int n : numbers) frames.push_back(TestFrame{n, n});
    return frames;
}

inline std::vector<int> FrameNumbers(const KaMotion& motion) {
    std::vector<int> numbers;
    for (int i = 0; i < motion.frames.count(); ++i) numbers.push_back(motion.frames[i]->number);
    return numbers;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh folder under $TMPDIR (or /tmp), removed with its files.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kt_tool_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    static void RemoveTree(const std::string& dir) {
        if (dir.empty()) return;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string child = dir + "/" + name;
                struct stat st;
                if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    RemoveTree(child);
                else
                    unlink(child.c_str());
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }

    std::string path_;
};
