#include "retarget/KaFrameCopies.h"

#include <cmath>
#include <cstdint>

#include "retarget/KaBlendFrames.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char* const kNoFrame = "Frame %d does not exist.";
const char* const kNoFramePosition = "No frame lies at %g between frames %d and %d.";

// The first frame number at or after `number`, -1 when there is none.
int FirstFrameFrom(const KaMotion& in, int number) {
    return in.getFrame(number) ? number : in.nextFrameNumber(number, 1);
}

// The next number above f. A motion may hold two frames of one number (only
// the files refuse them), and stepping by one would then stand still.
int NextDistinctFrameNumber(const KaMotion& in, int f) {
    int step = 1;
    int next = in.nextFrameNumber(f, step);
    while (next == f) next = in.nextFrameNumber(f, ++step);
    return next;
}

int CopyFrameRange(KaMotion& out, const KaMotion& in, int from, int to) {
    int f = FirstFrameFrom(in, from);
    while (f != -1 && f <= to) {
        out.appendFrame(*in.getFrame(f));
        f = NextDistinctFrameNumber(in, f);
    }
    return f;
}

void CopyRemainingFrames(int& frameNumber, const KaMotion& in, int& outNumber, KaMotion& out) {
    while (frameNumber != -1) {
        const KaFrame* frame = in.getFrame(frameNumber);
        if (frame) {
            KaFrame copy(*frame);
            copy.number = outNumber;
            out.appendFrame(copy);
        }
        const int next = NextDistinctFrameNumber(in, frameNumber);
        // In 64 bits: the distance between two numbers need not fit an int.
        const int64_t d = static_cast<int64_t>(next) - frameNumber;
        outNumber = static_cast<int>(static_cast<int64_t>(outNumber) + d);
        frameNumber = next;
    }
}

}  // namespace

int KaCopyFrameRange(KaMotion& out, const KaMotion& in, int from, int to) {
    if (from > to) return from;
    if (&out == &in) {
        const KaMotion copy(in);
        return CopyFrameRange(out, copy, from, to);
    }
    return CopyFrameRange(out, in, from, to);
}

void KaInBetweenFrame(KaFrame& out, const KaMotion& motion, const KaMapping& mapping, int a, int b,
                      KtInterpCurve* curve, float t) {
    if (curve) t = curve->evaluate(t);
    const float x = static_cast<float>(a) + static_cast<float>(static_cast<int64_t>(b) - a) * t;
    // Beyond this a float no longer converts to an int with room for i + 1.
    if (!(std::fabs(x) < 2147483520.0f)) {
        KtAddError(kNoFramePosition, static_cast<double>(x), a, b);
        return;
    }
    const int i = static_cast<int>(x);
    const float r = x - static_cast<float>(i);
    const KaFrame* first = motion.getFrame(i);
    if (!first) {
        KtAddError(kNoFrame, i);
        return;
    }
    if (!(r > 0.0f)) {
        out = *first;
        return;
    }
    const KaFrame* second = motion.getFrame(i + 1);
    if (!second) {
        KtAddError(kNoFrame, i + 1);
        return;
    }
    // out may be the motion's own frame i + 1, which the copy of frame i
    // would overwrite before it is read.
    KaFrame saved;
    if (&out == second) {
        saved = *second;
        second = &saved;
    }
    out = *first;
    KaBlendFrames(out, *first, *second, mapping, false, r);
}

void KaCopyRemainingFrames(int& frameNumber, const KaMotion& in, int& outNumber, KaMotion& out) {
    if (&out == &in) {
        const KaMotion copy(in);
        CopyRemainingFrames(frameNumber, copy, outNumber, out);
        return;
    }
    CopyRemainingFrames(frameNumber, in, outNumber, out);
}
