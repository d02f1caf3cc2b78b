// tests/tool/KaToolTestMotions.h
//
// Small motions for the driver's tests, described frame by frame. A frame
// is given by its number and a key: the key fixes its values (key + 0.125 *
// id, exact in float and in the text form) and, unless stated otherwise,
// its master timecode 01:00:ss:ff at 30 frames per second, key frames after
// 01:00:00:00. A frame keeps its key when an operation renumbers it, so the
// expected motion of a test names where each frame came from. Frame ranges
// are written as lists.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "tool/KaFrameRanges.h"
#include "toolkit/timecode/KtTimecode.h"

inline KtDArray<FrameRange> Ranges(std::initializer_list<FrameRange> list) {
    KtDArray<FrameRange> ranges;
    for (const FrameRange& r : list) ranges.append(r);
    return ranges;
}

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
