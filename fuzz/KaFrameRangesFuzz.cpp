// Frame-range lists as the command line gives them, checked against a small
// motion and turned into masks, runs and the reports of checkframes. Masks
// are only ever as long as the motion, whatever numbers the text holds.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "tool/KaFrameRanges.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Frames 1 to 5, 8 and 10.
const KaMotion& SmallMotion() {
    static const KaMotion motion = [] {
        KaMotion m;
        m.setNumSysVars(1);
        for (int number : {1, 2, 3, 4, 5, 8, 10}) m.appendFrame(KaFrame(number, 1));
        return m;
    }();
    return motion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string text(reinterpret_cast<const char*>(data), size);
    KtDArray<FrameRange> ranges;
    const bool parsed = ParseFrameRanges(ranges, text.c_str()) == 1;
    KtFuzzResetStatus();
    const KaMotion& motion = SmallMotion();
    std::ostringstream out, err;
    ValidateFrameRanges(motion, ranges, err);
    if (!parsed) return 0;
    const int last = motion.frames[motion.frames.count() - 1]->number;
    KtDArray<bool> wanted = FrameRangesToSet(ranges, last);
    KtDArray<bool> existing = ExistingFrameSet(motion);
    FrameSetToIds(FrameSetDifference(existing, wanted));
    FrameSetToRanges(wanted);
    FramesOutsideRanges(motion, ranges);
    PrintFrameRanges(out, "Missing Frames", MissingFrameRanges(motion, ranges));
    PrintFrameRanges(out, "Extra Frames", ExtraFrameRanges(motion, ranges));
    return 0;
}
