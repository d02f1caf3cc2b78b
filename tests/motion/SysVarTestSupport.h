// tests/motion/SysVarTestSupport.h
//
// Helpers of the system-variable file tests: a private temporary folder,
// whole-file reading and writing, the message chain of a status as texts,
// building frames, and a big-endian byte builder for hand-made binary files.
// Header-only: only these tests use it.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "toolkit/KtStatus.h"

namespace svtest {

// A fresh folder under /tmp, removed with its contents on destruction.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/kt-svfiles-XXXXXX";
        if (mkdtemp(name)) m_path = name;
    }
    ~TempDir() {
        if (m_path.empty()) return;
        nftw(m_path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The texts of a status, newest first.
inline std::vector<std::string> Messages(const KtStatus& status = KtGlobalStatus) {
    std::vector<std::string> out;
    for (const KtMessage* m = status.newest(); m; m = m->older()) {
        KtStr text = m->text();
        out.push_back(text.isNull() ? "" : text.c_str());
    }
    return out;
}

inline void SetTag(KaFrame& frame, const char* tag, const char* value) {
    if (!frame.tags) frame.tags = new KaTagValueList;
    frame.tags->setTag(tag, value);
}

inline KaFrame MakeFrame(int number, const std::vector<float>& values) {
    KaFrame frame(number, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) frame.values[static_cast<int>(i)].value = values[i];
    return frame;
}

// Big-endian bytes of a hand-made binary file.
class Bytes {
public:
    Bytes& text(const std::string& s) {
        m_bytes += s;
        return *this;
    }
    Bytes& u8(unsigned v) {
        m_bytes += static_cast<char>(v & 0xff);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u8(v >> 24).u8(v >> 16).u8(v >> 8).u8(v); }
    Bytes& f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Bytes& zeros(size_t n) {
        m_bytes.append(n, '\0');
        return *this;
    }
    const std::string& str() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

}  // namespace svtest
