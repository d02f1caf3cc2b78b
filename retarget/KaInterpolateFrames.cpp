#include "retarget/KaInterpolateFrames.h"

#include <climits>
#include <cstdint>

#include "retarget/KaFrameCopies.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

const char* const kNoMotion = "The animated model has no motion to in-between.";
const char* const kBadCount = "Invalid number of in-between frames %d.";
const char* const kCountBeyond = "The in-between frames after frame %d would be numbered beyond %d.";
const char* const kLengthBeyond = "The in-between length %g after frame %d gives frame numbers beyond %d.";

// Below this a float converts to an int with room to count on by one.
const float kFloatIntLimit = 2147483520.0f;

// Copies the source from its first frame up to `last`.
void CopyStart(KaMotion& out, const KaMotion& source, int last) {
    if (source.frames.count() == 0) return;
    (void)KaCopyFrameRange(out, source, source.frames[0]->number, last);
}

// Appends the in-between at t numbered `number`; false, with the in-between
// frame's message, when a frame it needs is missing.
bool AppendInBetween(KaMotion& out, const KaMotion& source, const KaMapping& mapping, int from, int to,
                     KtInterpCurve* curve, float t, int number) {
    const KtStatusMark mark;
    KaFrame frame;
    KaInBetweenFrame(frame, source, mapping, from, to, curve, t);
    if (mark.errorSince()) return false;
    frame.number = number;
    out.appendFrame(frame);
    return true;
}

// Appends the frames after `to`, the first numbered `outNumber`.
void CopyAfter(KaMotion& out, const KaMotion& source, int to, int outNumber) {
    int frameNumber = source.nextFrameNumber(to, 1);
    KaCopyRemainingFrames(frameNumber, source, outNumber, out);
}

}  // namespace

int KaInbetweenFrameCount(int from, int to, float startSpeed, float endSpeed) {
    // The span in 64 bits: to - from need not fit an int.
    const float span = static_cast<float>(static_cast<int64_t>(to) - from);
    const float q = span / ((startSpeed + endSpeed) * 0.5f);
    const double count = static_cast<double>(q) + 1.5;
    // Converting a count outside int, or an infinite one, is undefined.
    if (!(count > -2147483649.0 && count < 2147483648.0)) return -1;
    return static_cast<int>(count);
}

bool KaInterpolateFrames(KaAnimatedModel& model, int from, int to, int n, KaMotion& out, KtInterpCurve* curve,
                         KaInbetweenCallback callback, void* data) {
    if (!model.motion) {
        KtAddError(kNoMotion);
        return false;
    }
    if (n < 0) {
        KtAddError(kBadCount, n);
        return false;
    }
    // The stretch ends numbered from + n - 1; after the single in-between of
    // n = 1 the rest starts at from + 1.
    const int64_t lastNumber = static_cast<int64_t>(from) + (n >= 2 ? n - 1 : n);
    if (lastNumber > INT_MAX) {
        KtAddError(kCountBeyond, from, INT_MAX);
        return false;
    }
    const KaMotion& source = *model.motion;
    const KaMapping none;
    const KaMapping& mapping = model.mapping ? *model.mapping : none;

    if (n >= 2)
        CopyStart(out, source, from);
    else if (from > INT_MIN)
        CopyStart(out, source, from - 1);
    if (n == 1) {
        if (!AppendInBetween(out, source, mapping, from, to, curve, 0.5f, from)) return false;
        CopyAfter(out, source, to, from + 1);
        return true;
    }
    for (int i = 1; i <= n - 2; ++i) {
        if (callback && !callback(model, out, data, from + i)) return false;
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        if (!AppendInBetween(out, source, mapping, from, to, curve, t, from + i)) return false;
    }
    if (n == 0) {
        CopyAfter(out, source, to, from);
        return true;
    }
    int frameNumber = to;
    int outNumber = from + n - 1;
    KaCopyRemainingFrames(frameNumber, source, outNumber, out);
    return true;
}

bool KaInterpolateFramesToLength(KaAnimatedModel& model, int from, int to, KaMotion& out,
                                 KtInterpCurve* curve, KaFractionalInbetweenCallback callback, void* data,
                                 float length) {
    if (!model.motion) {
        KtAddError(kNoMotion);
        return false;
    }
    // Below one frame the frames after the stretch would be numbered at or
    // below `from`, out of order.
    if (!(length >= 1.0f)) length = 1.0f;
    const float c = length - 1.0f;
    const float end = static_cast<float>(from) + length - 1.0f;
    // The step counter, the numbers from + i and the whole part of `end`
    // must all fit an int.
    if (!(c < kFloatIntLimit && end < kFloatIntLimit &&
          static_cast<double>(from) + static_cast<double>(c) < static_cast<double>(kFloatIntLimit))) {
        KtAddError(kLengthBeyond, static_cast<double>(length), from, INT_MAX);
        return false;
    }
    const KaMotion& source = *model.motion;
    const KaMapping none;
    const KaMapping& mapping = model.mapping ? *model.mapping : none;

    CopyStart(out, source, from);
    for (int i = 1; static_cast<float>(i) <= c; ++i) {
        const float step = static_cast<float>(i);
        if (callback && !callback(model, out, data, from + i, step)) return false;
        if (!AppendInBetween(out, source, mapping, from, to, curve, step / c, from + i)) return false;
    }
    const int next = source.nextFrameNumber(to, 1);
    if (next == -1) return true;
    // In 64 bits: the distance from `to` need not fit an int; the number
    // itself wraps as the remainder's numbers do.
    int outNumber = static_cast<int>(static_cast<int64_t>(static_cast<int>(end)) + next - to);
    int frameNumber = next;
    KaCopyRemainingFrames(frameNumber, source, outNumber, out);
    return true;
}
