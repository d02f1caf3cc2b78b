#include "retarget/KaResampleMotion.h"

#include <cmath>

#include "toolkit/core/KtStatus.h"

namespace {

const char* const kBadRates = "Unable to resample motion from frame rate %g to frame rate %g.";

void Resample(KaMotion& out, const KaMotion& in, float step) {
    const double last = in.frames[in.frames.count() - 1]->number;
    // The output cannot hold a number beyond the largest frame number, and
    // a tiny step would otherwise count for as long as an int lasts.
    for (int i = 1; i <= KaMaxFrameNumber; ++i) {
        // i·step rounded half up, in double so that no int overflows.
        const double n = std::trunc(static_cast<double>(static_cast<float>(i) * step) + 0.5);
        if (n > last) break;
        if (n < 1.0) continue;
        const KaFrame* frame = in.findFrame(static_cast<int>(n));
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
