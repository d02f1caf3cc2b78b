#include "retarget/KaSmoothBodyCoordSystems.h"

#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaSolveBody.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtCoordSystem.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/numerics/KtCatmullRomSpline.h"

namespace {

const char* const kNotAFrame = "Key frame %d is not a frame of the motion.";
const char* const kNotAscending = "Key frame %d does not come after key frame %d.";

// A missing key frame has no transform to give the spline, and equal or
// falling knots divide by zero or break the walk, so the list is refused
// whole before any frame is touched.
bool KeysUsable(const KaMotion& motion, const KtDArray<int>& keys) {
    for (int i = 0; i < keys.count(); ++i) {
        if (!motion.getFrame(keys[i])) {
            KtAddError(kNotAFrame, keys[i]);
            return false;
        }
        if (i > 0 && keys[i] <= keys[i - 1]) {
            KtAddError(kNotAscending, keys[i], keys[i - 1]);
            return false;
        }
    }
    return true;
}

}  // namespace

void KaSmoothBodyCoordSystems(KaMotion& motion, const KtDArray<int>& keyFrames,
                              const KaWritableBodyMapWrapper& bodyMap) {
    if (keyFrames.count() == 0 || !KeysUsable(motion, keyFrames)) return;

    KtDArray<float> knots;
    KtDArray<KtCoordSystem> points;
    knots.setSize(keyFrames.count());
    points.setSize(keyFrames.count());
    for (int i = 0; i < keyFrames.count(); ++i) {
        knots[i] = static_cast<float>(keyFrames[i]);
        KaBodyLocalMatrix(points[i], *motion.getFrame(keyFrames[i]), bodyMap);
    }
    const KtCatmullRomSpline<KtCoordSystem> spline(knots, points);

    KaFitOptions options;
    options.check = false;
    options.stopOnFailure = true;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;

    // Only the frames the motion holds are visited: numbers without a frame
    // neither receive values nor change the reference.
    const int last = keyFrames[keyFrames.count() - 1];
    int k = 0;
    const KaFrame* reference = nullptr;
    for (int f = keyFrames[0]; f != -1 && f <= last; f = motion.nextFrameNumber(f, 1)) {
        KaFrame* frame = motion.getFrame(f);
        if (k < keyFrames.count() && f == keyFrames[k]) {
            ++k;
        } else {
            KtCoordSystem m;
            KtMat4Copy(m, KtMat4Identity);
            spline.evaluate(m, static_cast<float>(f));
            // The solver refuses a body map before writing anything, and
            // does so for every frame alike: one report is enough.
            if (!KaSolveBodyFromMatrix(m, *frame, bodyMap, reference, options)) return;
        }
        reference = frame;
    }
}
