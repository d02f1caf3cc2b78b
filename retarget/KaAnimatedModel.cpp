#include "retarget/KaAnimatedModel.h"

#include "model/KaGraphicModel.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

void PointThrough(float out[3], const float world[16], const float point[3], bool inverse) {
    if (!inverse) {
        KtMat4TransformPoint(out, point, world);
        return;
    }
    float back[16];
    KtMat4InvertOrthogonal(back, world);
    KtMat4TransformPoint(out, point, back);
}

void OrientationThrough(float out[9], const float world[16], const float orientation[9]) {
    float r[9];
    KtMat4GetRotationTo(r, world);
    float back[9];
    KtMat3InvertOrthogonal(back, r);
    KtMat3Mult(out, orientation, back);
}

}  // namespace

void KaAnimatedModel::updateFrameRate() {
    if (!motion) {
        frameRate = -1.0f;
        return;
    }
    float rate;
    if (motion->getFrameRate(rate)) frameRate = rate;
}

void KaAnimatedModel::bodyWorldMatrix(float out[16], int bodyId, int frameNumber) const {
    const KaGenericBody* body =
        model && bodyId >= 0 && bodyId < model->bodies.count() ? model->bodies[bodyId] : nullptr;
    if (mapping && motion) {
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
    KtMat4SetTranslation(out, position);
    KtMat4PreRotateZ(out, rotation[2]);
    KtMat4PreRotateY(out, rotation[1]);
    KtMat4PreRotateX(out, rotation[0]);
    KtMat4ScaleRows(out, scale[0], scale[1], scale[2]);
}

void KaBodyPointToWorld(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]) {
    float world[16];
    KaBodyWorldMatrixScaled(world, frame, mapping, body);
    PointThrough(out, world, point, false);
}

void KaBodyPointToWorld(float out[3], const KaGenericBody* body, const float point[3]) {
    float world[16];
    KaComposeBodyMatrices(world, body);
    PointThrough(out, world, point, false);
}

void KaWorldPointToBody(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]) {
    float world[16];
    KaBodyWorldMatrixScaled(world, frame, mapping, body);
    PointThrough(out, world, point, true);
}

void KaWorldPointToBody(float out[3], const KaGenericBody* body, const float point[3]) {
    float world[16];
    KaComposeBodyMatrices(world, body);
    PointThrough(out, world, point, true);
}

void KaWorldOrientationToBody(float out[9], const KaFrame& frame, const KaMapping& mapping,
                              const KaGenericBody* body, const float orientation[9]) {
    float world[16];
    KaBodyWorldMatrixScaled(world, frame, mapping, body);
    OrientationThrough(out, world, orientation);
}

void KaWorldOrientationToBody(float out[9], const KaGenericBody* body, const float orientation[9]) {
    float world[16];
    KaComposeBodyMatrices(world, body);
    OrientationThrough(out, world, orientation);
}
