// retarget/KaAnimatedModel.h
//
// An animated model: a graphic model together with the mapping and the
// motion that drive it and its placement in the scene, filled in by its
// user, who keeps the three alive while the record points at them. Here are
// its frame numbers, its placement matrix and the world matrices of its
// bodies, and the points and orientations carried between a body's frame
// and the world, for a frame or at rest.
//
// Nothing fails or reports. A missing model, a body id that names no body
// and a frame number the motion does not hold give the identity; without a
// mapping or a motion a body stands at rest, and without a motion every
// frame number is -1. A body whose world matrix is singular (a scale of 0)
// gives infinite or NaN conversions.
#pragma once

#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"

class KaGraphicModel;

struct KaAnimatedModel {
    void setMapping(const KaMapping* mapping_) { mapping = mapping_; }
    // -1.0 without a motion, else the motion's frame rate when it has a
    // valid one; otherwise frameRate keeps its value.
    void updateFrameRate();

    // out = the world matrix of the body for the frame of that number, with
    // the body scales; without a mapping or a motion the rest placement
    // (KaComposeBodyMatrices), without such a frame the identity.
    void bodyWorldMatrix(float out[16], int bodyId, int frameNumber) const;

    // The motion's first (last) frame number; -1 without a motion or frames.
    int firstFrameNumber() const;
    int lastFrameNumber() const;
    // The next existing frame number after f; -1 without a motion or after
    // the last.
    int nextFrameNumber(int f) const;

    // out = S·Rx·Ry·Rz·T: a point is scaled, turned about x, y and z in that
    // order, then moved by `position`.
    void placementMatrix(float out[16]) const;

    // Not owned.
    KaGraphicModel* model = nullptr;
    const KaMapping* mapping = nullptr;
    KaMotion* motion = nullptr;
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Radians about x, y and z.
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // Frames per second; -1.0 when there is no motion.
    float frameRate = -1.0f;
};

// Through the body's scaled world matrix for the frame (KaBodyWorldMatrixScaled),
// or its rest placement (KaComposeBodyMatrices) in the forms without one.
// Points go through the homogeneous divide; the way back and orientations
// use the orthogonal inverses, so they hold for matrices whose rows are
// orthogonal (rotations with scales), as body placements are.
void KaBodyPointToWorld(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]);
void KaBodyPointToWorld(float out[3], const KaGenericBody* body, const float point[3]);
void KaWorldPointToBody(float out[3], const KaFrame& frame, const KaMapping& mapping,
                        const KaGenericBody* body, const float point[3]);
void KaWorldPointToBody(float out[3], const KaGenericBody* body, const float point[3]);
// out = orientation·R⁻¹, R the upper-left 3x3 of the world matrix.
void KaWorldOrientationToBody(float out[9], const KaFrame& frame, const KaMapping& mapping,
                              const KaGenericBody* body, const float orientation[9]);
void KaWorldOrientationToBody(float out[9], const KaGenericBody* body, const float orientation[9]);
