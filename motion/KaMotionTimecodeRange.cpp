#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "toolkit/timecode/KtTimecode.h"

KaFrameRangeResult KaMotion::timecodeRangeFrames(unsigned start, unsigned end) const {
    KaFrameRangeResult result = {0, 0, true};
    bool haveFirst = false;
    bool haveLast = false;
    int first = 0;
    int last = 0;
    for (int i = 0; i < frames.count(); ++i) {
        const KaFrame* frame = frames[i];
        if (frame->noMasterTimecode) continue;
        if (!haveFirst && KtCompareTimecodes(frame->masterTimecode, start) >= 0) {
            first = frame->number;
            haveFirst = true;
        }
        if (KtCompareTimecodes(frame->masterTimecode, end) <= 0) {
            last = frame->number;
            haveLast = true;
        }
    }
    // The first covering frame after the last one means the range falls
    // between two frames' timecodes (or runs backwards): no frame lies in it.
    if (haveFirst && haveLast && first <= last) {
        result.first = first;
        result.last = last;
        result.notFound = false;
    }
    return result;
}
