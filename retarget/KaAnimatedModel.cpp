/*
 * Places a model and its bodies in the world, and carries points and orientations between a body's
 * frame and the world. The free functions come in pairs, with and without a frame, and both forms
 * share one helper in which a null frame selects the rest placement, so the mapping is
 * dereferenced only when a frame is given. The methods that use the model, mapping or motion test
 * those pointers first, so a partly filled record can be queried.
 */
#include "retarget/KaAnimatedModel.h"

#include "model/KaGraphicModel.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

// The body's scaled world matrix for the frame, or its rest placement
// without a frame.
void WorldMatrix(float out[16], const KaFrame* frame, const KaMapping* mapping, const KaGenericBody* body) {
    if (frame)
        KaBodyWorldMatrixScaled(out, *frame, *mapping, body);
    else
        KaComposeBodyMatrices(out, body);
}

void PointThrough(float out[3], const KaFrame* frame, const KaMapping* mapping, const KaGenericBody* body,
                  const float point[3], bool toBody) {
    float world[16];
    WorldMatrix(world, frame, mapping, body);
    // Inverted in place, so the one transform call below serves both directions.
    if (toBody) KtMat4InvertOrthogonal(world, world);
    KtMat4TransformPoint(out, point, world);
}

void OrientationToBody(float out[9], const KaFrame* frame, const KaMapping* mapping,
                       const KaGenericBody* body, const float orientation[9]) {
    float world[16];
    WorldMatrix(world, frame, mapping, body);
    float r[9];
    KtMat4GetRotationTo(r, world);
    KtMat3InvertOrthogonal(r, r);
    // R⁻¹ stands on the right, so an orientation equal to R itself gives the identity.
    KtMat3Mult(out, orientation, r);
}

}  // namespace

void KaAnimatedModel::updateFrameRate() {
    if (!motion) {
        frameRate = -1.0f;
        return;
    }
    // A local receives the rate, so a failed query leaves the earlier frameRate untouched.
    float rate;
    if (motion->getFrameRate(rate)) frameRate = rate;
}

void KaAnimatedModel::bodyWorldMatrix(float out[16], int bodyId, int frameNumber) const {
    const KaGenericBody* body =
        model && bodyId >= 0 && bodyId < model->bodies.count() ? model->bodies[bodyId] : nullptr;
    if (mapping && motion) {
        // An unknown frame number ends in the identity here; the rest placement below is reached
        // only when the mapping or the motion is missing.
        const KaFrame* frame = motion->getFrame(frameNumber);
        if (frame)
            KaBodyWorldMatrixScaled(out, *frame, *mapping, body);
        else
            KtMat4Copy(out, KtMat4Identity);
        return;
    }
    KaComposeBodyMatrices(out, body);
}

int KaAnimatedModel::firstFrameNumber() const {
    return motion && motion->frames.count() > 0 ? motion->frames[0]->number : -1;
}

int KaAnimatedModel::lastFrameNumber() const {
    return motion && motion->frames.count() > 0 ? motion->frames[motion->frames.count() - 1]->number : -1;
}

int KaAnimatedModel::nextFrameNumber(int f) const { return motion ? motion->nextFrameNumber(f, 1) : -1; }

void KaAnimatedModel::placementMatrix(float out[16]) const {
    KtMat4Copy(out, KtMat4Identity);
    // Built from the right end: each later call puts its factor in front, so the calls run
    // opposite to the order a point meets them. With scale 2, no rotation and position (10, 0, 0),
    // the point (1, 0, 0) becomes (2, 0, 0), then (12, 0, 0).
    KtMat4SetTranslation(out, position);
    KtMat4PreRotateZ(out, rotation[2]);
    KtMat4PreRotateY(out, rotation[1]);
    KtMat4PreRotateX(out, rotation[0]);
    KtMat4ScaleRows(out, scale[0], scale[1], scale[2]);
}

void KaBodyPointToWorld(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]) {
    PointThrough(out, &frame, &mapping, body, point, false);
}

void KaBodyPointToWorld(float out[3], const KaGenericBody* body, const float point[3]) {
    PointThrough(out, nullptr, nullptr, body, point, false);
}

void KaWorldPointToBody(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]) {
    PointThrough(out, &frame, &mapping, body, point, true);
}

void KaWorldPointToBody(float out[3], const KaGenericBody* body, const float point[3]) {
    PointThrough(out, nullptr, nullptr, body, point, true);
}

void KaWorldOrientationToBody(float out[9], const KaFrame& frame, const KaMapping& mapping,
                              const KaGenericBody* body, const float orientation[9]) {
    OrientationToBody(out, &frame, &mapping, body, orientation);
}

void KaWorldOrientationToBody(float out[9], const KaGenericBody* body, const float orientation[9]) {
    OrientationToBody(out, nullptr, nullptr, body, orientation);
}
