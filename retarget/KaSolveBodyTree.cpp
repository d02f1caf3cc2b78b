/*
 * Walks the target tree from parent to child, turning each source pose into a local matrix for the
 * body solver and writing the solved variables into the frame. Matrices multiply child first, so a
 * body's pose is its local matrix times its rest matrix times its parent's pose. After each solve
 * the local matrix is read back from the frame, and the pose really reached is passed down. A
 * parent must therefore be finished before its children, which then aim at their own source poses
 * from where the parent ended up.
 */
#include "retarget/KaSolveBodyTree.h"

#include "retarget/KaBodyEvaluation.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

// The pose of the body in the table, or null when it has none (a body that
// is not linked below the root).
const float* PoseOf(const KaBodyPoseTable& table, int id) {
    if (id < 0 || id >= table.indexById.count()) return nullptr;
    const int index = table.indexById[id];
    return index >= 0 && index < table.poses.count() ? static_cast<const float*>(table.poses[index])
                                                     : nullptr;
}

const char* Name(const KaGenericBody& body) {
    const char* text = body.name().c_str();
    return text ? text : "";
}

// The local matrix that places the body, under `placement` (its rest
// matrix times its parent's pose), at the pose of its source body.
void WantedLocal(float out[16], float scale, const float* sourcePose, const float* sourceRest,
                 const float* targetRest, const float placement[16]) {
    float global[16];
    KtMat4Copy(global, sourcePose);
    // Elements 12 to 14 hold the translation, so the orientation is left unscaled: at scale 0.5 an
    // origin of (10, 4, 0) becomes (5, 2, 0).
    for (int i = 12; i < 15; ++i) global[i] *= scale;
    float offsetInverse[16];
    KtMat4Copy(offsetInverse, KtMat4Identity);
    if (sourceRest && targetRest) {
        // Only the turn between the two rest orientations counts.
        float targetRestInverse[16], offset[16];
        KtMat4InvertRigid(targetRestInverse, targetRest);
        KtMat4MultFn(offset, sourceRest, targetRestInverse);
        // With its translation cleared the offset is a pure rotation, so multiplying by its
        // inverse on the left turns the body about its own origin and leaves the scaled source
        // position intact. Equal rest orientations give the identity, and the source pose is then
        // used as it is.
        offset[12] = offset[13] = offset[14] = 0.0f;
        KtMat4InvertRigid(offsetInverse, offset);
    }
    float wanted[16], placementInverse[16];
    KtMat4MultFn(wanted, offsetInverse, global);
    KtMat4InvertRigid(placementInverse, placement);
    // Solves local * placement = wanted for the local matrix. The rigid inverse holds only while
    // placement is a rotation plus a translation.
    KtMat4MultFn(out, wanted, placementInverse);
}

}  // namespace

void KaSolveBodyTree(float scale, KaFrame& frame, const KaBodyPoseTable& sourceFramePoses,
                     const KaBodyPoseTable& sourceRestPoses, const KaModelView& targetView,
                     const KaGenericBody& body, const float parentWorld[16], bool relativeToRest,
                     KaFitOptions options, const KaFrame* previous) {
    const int id = body.id();
    const bool known = id >= 0 && id < targetView.bodies.count() && id < targetView.bodyMaps.count();
    const KaBody* source = known ? targetView.bodies[id] : nullptr;
    const KaWritableBodyMapWrapper* bodyMap =
        known && targetView.bodyMaps[id]->bodyMap ? &*targetView.bodyMaps[id] : nullptr;

    float rest[16], placement[16];
    body.getMatrix(rest);
    KtMat4MultFn(placement, rest, parentWorld);

    // A source body outside the source tree has no pose to follow: it
    // counts as no counterpart.
    const float* sourcePose = source ? PoseOf(sourceFramePoses, source->id()) : nullptr;
    const float* sourceRest = source && relativeToRest ? PoseOf(sourceRestPoses, source->id()) : nullptr;
    const float* targetRest = relativeToRest ? PoseOf(targetView.restPoses, id) : nullptr;
    // In relative mode a missing rest pose on either side also makes the body keep its held
    // values, rather than follow without the rest correction.
    const bool follows = sourcePose && (!relativeToRest || (sourceRest && targetRest));

    float local[16];
    KtMat4Copy(local, KtMat4Identity);
    if (follows && bodyMap) {
        float wanted[16];
        WantedLocal(wanted, scale, sourcePose, sourceRest, targetRest, placement);
        const bool solved = previous ? KaSolveBodyFromMatrixNear(wanted, frame, *bodyMap, *previous, options)
                                     : KaSolveBodyFromMatrix(wanted, frame, *bodyMap, nullptr, options);
        if (!solved) {
            KtAddError("Couldn't accurately set the position of body %s", Name(body));
            if (options.stopOnFailure) return;
            // The newest message is the one just added. Left as an error, it would end the walk at
            // the KtIsError test after the recursion.
            KtGlobalStatus.newest()->setWarning();
        }
        // Locked variables and dropped axes can keep the body from reaching the wanted matrix, so
        // the children are placed from what the frame now holds.
        KaBodyLocalMatrix(local, frame, *bodyMap);
    } else if (!follows && bodyMap) {
        KaBodyLocalMatrix(local, frame, *bodyMap);
    }

    float pose[16];
    KtMat4MultFn(pose, local, placement);
    for (int i = 0; i < body.numChildren(); ++i) {
        KaSolveBodyTree(scale, frame, sourceFramePoses, sourceRestPoses, targetView, *body.child(i), pose,
                        relativeToRest, options, previous);
        if (KtIsError()) return;
    }
}
