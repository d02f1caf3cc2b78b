// tests/motion/SysVarTestSupport.h
//
// Helpers of the motion and system-variable file tests: building frames and
// their tags, and a big-endian byte builder for hand-made binary files.
// Header-only: only these tests use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaTagValueList.h"
#include "toolkit/core/KtList.h"

namespace svtest {

typedef std::vector<std::pair<std::string, std::string>> TagPairs;

// The tags of a list with their values, in order; none for a null list.
inline TagPairs PairsOf(const KaTagValueList* list) {
    TagPairs out;
    if (!list) return out;
    for (KtListIterator<KaTagValue> it(*list); !it.atEnd(); it.next())
        out.emplace_back(it.data()->tag.c_str(), it.data()->value.c_str());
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

// The values of a frame, in order.
inline std::vector<float> ValuesOf(const KaFrame& frame) {
    std::vector<float> out;
    for (int i = 0; i < frame.values.count(); ++i) out.push_back(frame.values[i].value);
    return out;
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
