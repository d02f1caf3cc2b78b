#include "retarget/KaResampleMotion.h"

#include <cmath>

#include "toolkit/core/KtStatus.h"

namespace {

const char* const kBadRates = "Unable to resample motion from frame rate %g to frame rate %g.";

void Resample(KaMotion& out, const KaMotion& in, float step) {
    const KaFrame& first = *in.frames[0];
    const double last = in.frames[in.frames.count() - 1]->number;
    // The output cannot hold a number beyond the largest frame number, and
    // a tiny step would otherwise count for as long as an int lasts.
    for (int i = 1; i <= KaMaxFrameNumber; ++i) {
        const double at = static_cast<float>(i) * step;
        // i·step rounded half up, in double so that no int overflows.
        const double n = std::trunc(at + 0.5);
        if (n > last) break;
        // A time less than one input frame before the first one rounds to
        // a number the input cannot have (frame 0 for an input from frame
        // 1); the first frame is the nearest there is.
        const bool beforeFirst = n < first.number && at > first.number - 1.0;
        if (n < 1.0 && !beforeFirst) continue;
        const KaFrame* frame = beforeFirst ? &first : in.findFrame(static_cast<int>(n));
        if (!frame) continue;
        KaFrame copy(*frame);
        copy.number = i;
        out.insertFrame(copy);
    }
}

}  // namespace

void KaResampleMotion(KaMotion& out, const KaMotion& in, float outRate, float inRate) {
    const float step = inRate / outRate;
    if (!(step > 0.0f) || !std::isfinite(step)) {
        KtAddError(kBadRates, static_cast<double>(inRate), static_cast<double>(outRate));
        return;
    }
    if (in.frames.count() == 0) return;
    if (&out == &in) {
        const KaMotion copy(in);
        Resample(out, copy, step);
        return;
    }
    Resample(out, in, step);
}
