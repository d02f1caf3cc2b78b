// tests/motion/SysVarTestSupport.h
//
// Helpers of the motion and system-variable file tests: building frames and
// their tags, and the byte builder of hand-made binary motion files.
// Header-only: only these tests use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaTagValueList.h"
#include "tests/support/TestBytes.h"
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

// Bytes of a hand-made binary motion file: its numbers are big-endian.
typedef kttest::BigEndianBytes Bytes;

}  // namespace svtest
