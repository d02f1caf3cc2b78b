/*
 * Fills a table of world poses by walking a body tree from the top down. KaBodyGlobalMatrix places
 * a body's rest matrix under the pose its parent already has in the table, so each body must be
 * appended before its children are visited. The frame walk also puts the body's local matrix in
 * front, and since the children read that moved pose, they follow their parent's motion.
 */
#include "retarget/KaBodyPoseTable.h"

#include "model/KaBodyCycle.h"
#include "retarget/KaBodyEvaluation.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

// The position of the body's pose, or -1 when the table has none for it.
int PoseIndex(const KaBodyPoseTable& table, int id) {
    if (id < 0 || id >= table.indexById.count()) return -1;
    const int index = table.indexById[id];
    // Stored values outside `poses`, the -1 of an unfilled entry among them, come back as -1, so
    // callers need only test for a negative index.
    return index >= 0 && index < table.poses.count() ? index : -1;
}

void AppendPose(KaBodyPoseTable& table, const KaGenericBody& body, const KtCoordSystem& pose) {
    table.poses.append(pose);
    const int id = body.id();
    // Taken after the append: with three poses before it, the new one is at 3. If an id occurs
    // twice, the index names the later pose.
    if (id >= 0 && id < table.indexById.count()) table.indexById[id] = table.poses.count() - 1;
}

}  // namespace

KtCoordSystem KaBodyGlobalMatrix(const KaGenericBody& body, const KaBodyPoseTable& table) {
    KtCoordSystem result;
    body.getMatrix(result);
    const KaGenericBody* parent = body.parent();
    if (!parent) return result;
    const int index = PoseIndex(table, parent->id());
    if (index < 0) return result;
    KtMat4MultFn(result, result, table.poses[index]);
    return result;
}

namespace {

// A body met again below itself (child links that come round) is not posed
// again: the walk ends there.
void FillRestPoses(KaBodyPoseTable& table, const KaGenericBody& body, KaBodyPath& path) {
    const KaBodyPathStep step(path, body);
    if (!step.entered()) return;
    AppendPose(table, body, KaBodyGlobalMatrix(body, table));
    for (int i = 0; i < body.numChildren(); ++i) FillRestPoses(table, *body.child(i), path);
}

void FillFramePoses(KaBodyPoseTable& table, const KaGenericBody& body,
                    const KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>>& bodyMaps, const KaFrame& frame,
                    KaBodyPath& path) {
    const KaBodyPathStep step(path, body);
    if (!step.entered()) return;
    KtCoordSystem pose = KaBodyGlobalMatrix(body, table);
    const int id = body.id();
    if (id >= 0 && id < bodyMaps.count() && bodyMaps[id]->bodyMap) {
        float local[16];
        KaBodyLocalMatrix(local, frame, *bodyMaps[id]);
        // In front of the product, so that with row vectors the motion acts first, inside the rest
        // placement: local·rest·parent.
        KtMat4MultFn(pose, local, pose);
    }
    AppendPose(table, body, pose);
    for (int i = 0; i < body.numChildren(); ++i) FillFramePoses(table, *body.child(i), bodyMaps, frame, path);
}

}  // namespace

void KaFillRestPoses(KaBodyPoseTable& table, const KaGenericBody& body) {
    KaBodyPath path;
    FillRestPoses(table, body, path);
}

void KaFillFramePoses(KaBodyPoseTable& table, const KaGenericBody& body,
                      const KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>>& bodyMaps,
                      const KaFrame& frame) {
    KaBodyPath path;
    FillFramePoses(table, body, bodyMaps, frame, path);
}
