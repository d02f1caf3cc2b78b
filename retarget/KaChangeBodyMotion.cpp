/*
 * Carries the motion of a body, and of its descendants if asked, from one motion to another, for
 * frames paired by number. A frame is carried either by copying variables through a table of
 * paired ids or, where no table is used, by taking each source body's local matrix and solving the
 * destination body's variables for it. With a base motion the carried values go to a scratch frame
 * first and are then composed onto the base frame as a change. KaBodyChangeBetween works the other
 * way and extracts such a change from two poses.
 */
#include "retarget/KaChangeBodyMotion.h"

#include <cstdint>
#include <memory>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBodyCycle.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaModelCompatibility.h"
#include "retarget/KaSetBodyValues.h"
#include "retarget/KaSolveBody.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

const char* const kUnable = "Unable to change the motion of body '%s'%s.";
const char* const kNoBaseFrames =
    "The base motion has no frame for %d of the frames to change; they were left unchanged.";

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int id) {
    return id >= 0 && id < mapping.bodyMapsById.count() ? mapping.bodyMapsById[id] : nullptr;
}

const char* Name(const KaGenericBody& body) {
    const char* text = body.name().c_str();
    return text ? text : "";
}

KaFitOptions SolveOptions() {
    KaFitOptions options;
    options.check = false;
    options.stopOnFailure = true;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;
    return options;
}

// With fewer than three rotation axes a body cannot take on every rotation matrix, so the
// functions below then work on the rotation values axis by axis.
bool HasAllRotations(const KaUnlockedBodyMap& bodyMap) {
    return bodyMap.hasXRotation() && bodyMap.hasYRotation() && bodyMap.hasZRotation();
}

// Repeated entries and entries outside 0 to 5 do not count: {0, 0, 1, 2, 3, 4} is false because 5
// is missing, while {5, 4, 3, 2, 1, 0, 9} is true.
bool ListsAllSlots(const KtDArray<int>& dofSlots) {
    bool seen[6] = {false, false, false, false, false, false};
    for (int i = 0; i < dofSlots.count(); ++i)
        if (dofSlots[i] >= 0 && dofSlots[i] < 6) seen[dofSlots[i]] = true;
    for (bool s : seen)
        if (!s) return false;
    return true;
}

// The tables come from the mappings and the frames from the motions, which
// need not agree: an id that either frame does not hold is neither read
// nor written.
void CopyVariables(const KaFrame& source, const KtDArray<int>& sourceIds,
                   const KtDArray<KtDArray<int>>& targetIds, KaFrame& target) {
    for (int i = 0; i < sourceIds.count() && i < targetIds.count(); ++i) {
        const int from = sourceIds[i];
        // Ids are 1-based and the values 0-based: id 1 reads values[0], and id 0 is passed over.
        if (from < 1 || from > source.values.count()) continue;
        const float v = source.values[from - 1].value;
        const KtDArray<int>& to = targetIds[i];
        for (int k = 0; k < to.count(); ++k)
            if (to[k] >= 1 && to[k] <= target.values.count()) target.values[to[k] - 1].value = v;
    }
}

// The index of the first frame with the number, or the frame count.
int FirstIndexOf(const KaMotion& motion, int number) {
    // When no frame has the number, the returned count keeps the caller's loop from starting, so
    // nothing is changed.
    for (int i = 0; i < motion.frames.count(); ++i)
        if (motion.frames[i]->number == number) return i;
    return motion.frames.count();
}

}  // namespace

void KaChangeBodyMotion(const KaGenericBody* destinationBody, const KaLockedMapping* destinationMapping,
                        KaMotion* destinationMotion, const KaGenericBody* sourceBody,
                        const KaMapping* sourceMapping, const KaMotion* sourceMotion, int destinationFirst,
                        int destinationLast, int sourceFirst, bool descendants, const KaMotion* baseMotion,
                        int changeMode, const KtDArray<int>* dofSlots) {
    // These pointers are dereferenced untested and must not be null, nor may the two motions; only
    // `baseMotion` and `dofSlots` may be.
    const KaGenericBody& dstBody = *destinationBody;
    const KaLockedMapping& dstMapping = *destinationMapping;
    const KaGenericBody& srcBody = *sourceBody;
    const KaMapping& srcMapping = *sourceMapping;
    const char* const also = descendants ? " and descendants" : "";

    KtDArray<int> sourceIds;
    KtDArray<KtDArray<int>> targetIds;
    const KtDArray<int>* slots = dofSlots;
    // Decides how the frames are carried. A correspondence is used as it is, and a failed one is
    // replaced by KaPairBodyVariables. One that succeeds but finds nothing leads to solving if all
    // six dofs are listed; with fewer listed, the tables stay empty and no variable is copied.
    // Without `dofSlots` the pose is solved from the start.
    if (slots) {
        if (!KaCorrespondBodyVariables(sourceIds, targetIds, dstBody, dstMapping, srcBody, srcMapping,
                                       descendants, *slots)) {
            sourceIds.setSize(0);
            targetIds.setSize(0);
            KaPairBodyVariables(sourceIds, targetIds, dstBody, dstMapping, srcBody, srcMapping, descendants,
                                *slots);
        } else if (sourceIds.count() == 0 && ListsAllSlots(*slots)) {
            // Nothing corresponds although every dof was asked for: the
            // whole pose is carried by solving.
            slots = nullptr;
        }
    } else {
        (void)KaCheckChildCounts(srcBody, dstBody, descendants);
    }
    // The steps above report through the error status, and no frame has been written yet when this
    // returns.
    if (KtIsError()) {
        KtAddError(kUnable, Name(dstBody), also);
        return;
    }

    KaMotion& dst = *destinationMotion;
    const KaMotion& src = *sourceMotion;
    // Created once and not reset: every processed frame writes the same
    // variables of it.
    std::unique_ptr<KaFrame> change;
    // Sized by the destination motion, since destination variable ids are written into it.
    if (baseMotion) change.reset(new KaFrame(1, dst.numSysVars));
    // A solve can be refused; the frame it stops in is put back as it was.
    const bool solves = !slots || baseMotion;

    int i = FirstIndexOf(src, sourceFirst);
    int j = FirstIndexOf(dst, destinationFirst);
    // Held in 64 bits so that the difference and the sums below cannot overflow an int. With
    // destinationFirst 101 and sourceFirst 1 the offset is 100, and source frame 5 belongs to
    // destination frame 105.
    const int64_t offset = static_cast<int64_t>(destinationFirst) - sourceFirst;
    int skipped = 0;
    bool refused = false;
    const KtStatusMark mark;
    // Merges the two frame lists by number, which needs both in ascending order. With offset 100,
    // source frames 1, 2, 4 and destination frames 101 to 104, frame 103 has no partner: 104 > 103
    // advances only j, and 103 stays as it was.
    while (i < src.frames.count() && j < dst.frames.count()) {
        KaFrame& d = *dst.frames[j];
        const KaFrame& s = *src.frames[i];
        // The last destination frame is included.
        if (d.number > destinationLast) break;
        const int64_t m = s.number + offset;
        if (m < d.number) {
            ++i;
            continue;
        }
        if (m > d.number) {
            ++j;
            continue;
        }
        // Both indices move before the base frame is looked up, because the `continue` for a
        // missing one would otherwise meet the same pair again without end.
        ++i;
        ++j;
        const KaFrame* base = nullptr;
        if (baseMotion) {
            // Looked up by the destination's frame number, not the source's.
            base = baseMotion->getFrame(d.number);
            if (!base) {
                ++skipped;
                continue;
            }
        }
        KtDArray<KaVar> before;
        // Copied before the first write to d, so that a refusal in either step below can be
        // undone; plain copying without a base needs no backup.
        if (solves) before = d.values;
        KaFrame& target = change ? *change : d;
        if (!slots)
            KaTransferBodyPose(srcBody, srcMapping, s, dstBody, dstMapping, target, descendants);
        else
            CopyVariables(s, sourceIds, targetIds, target);
        if (base) KaApplyBodyChanges(d, dstBody, dstMapping, *change, *base, changeMode, descendants);
        if (solves && mark.errorSince()) {
            // Only this frame is put back; the frames finished before it keep their new values,
            // and those after it are not reached.
            d.values = before;
            refused = true;
            break;
        }
    }
    // Reported once with the total, not for each frame.
    if (skipped > 0) KtAddWarning(kNoBaseFrames, skipped);
    if (refused) KtAddError(kUnable, Name(dstBody), also);
}

namespace {

// The two walks below; a body met again below itself (child links that
// come round) ends the walk there.
void TransferBodyPose(const KaGenericBody& sourceBody, const KaMapping& sourceMapping,
                      const KaFrame& sourceFrame, const KaGenericBody& destinationBody,
                      const KaLockedMapping& destinationMapping, KaFrame& target, bool descendants,
                      KaBodyPath& sourcePath, KaBodyPath& destinationPath) {
    // Each tree has its own path: if source and destination were the same bodies, a shared path
    // would take the second step for a body met again and end the walk at once.
    const KaBodyPathStep sourceStep(sourcePath, sourceBody),
        destinationStep(destinationPath, destinationBody);
    if (!sourceStep.entered() || !destinationStep.entered()) return;
    const KaUnlockedBodyMap* srcMap = BodyMapOf(sourceMapping, sourceBody.id());
    const KaUnlockedBodyMap* dstMap = BodyMapOf(destinationMapping, destinationBody.id());
    // A body that lacks a body map on either side is not solved, but its children are still
    // visited.
    if (srcMap && dstMap) {
        float m[16];
        // The pose passes through a matrix, so the two body maps need not list the same transforms
        // or the same rotation order.
        KaBodyLocalMatrix(m, sourceFrame, KaReadOnlyBodyMapWrapper(srcMap));
        (void)KaSolveBodyFromMatrix(m, target, KaWritableBodyMapWrapper(dstMap, &destinationMapping), nullptr,
                                    SolveOptions());
    }
    if (!descendants) return;
    // Child i has no partner beyond the shorter list of children.
    const int n = sourceBody.numChildren() < destinationBody.numChildren() ? sourceBody.numChildren()
                                                                           : destinationBody.numChildren();
    for (int c = 0; c < n; ++c)
        TransferBodyPose(*sourceBody.child(c), sourceMapping, sourceFrame, *destinationBody.child(c),
                         destinationMapping, target, true, sourcePath, destinationPath);
}

void ApplyBodyChanges(KaFrame& out, const KaGenericBody& destinationBody, const KaLockedMapping& mapping,
                      const KaFrame& change, const KaFrame& base, int mode, bool descendants,
                      KaBodyPath& path) {
    const KaBodyPathStep step(path, destinationBody);
    if (!step.entered()) return;
    const KaUnlockedBodyMap* bodyMap = BodyMapOf(mapping, destinationBody.id());
    // The walk follows the destination tree alone, so bodies that received nothing from a source
    // partner are composed with the base as well.
    if (bodyMap) KaApplyBodyChange(out, KaWritableBodyMapWrapper(bodyMap, &mapping), change, base, mode);
    if (!descendants) return;
    for (int c = 0; c < destinationBody.numChildren(); ++c)
        ApplyBodyChanges(out, *destinationBody.child(c), mapping, change, base, mode, true, path);
}

}  // namespace

void KaTransferBodyPose(const KaGenericBody& sourceBody, const KaMapping& sourceMapping,
                        const KaFrame& sourceFrame, const KaGenericBody& destinationBody,
                        const KaLockedMapping& destinationMapping, KaFrame& target, bool descendants) {
    KaBodyPath sourcePath, destinationPath;
    TransferBodyPose(sourceBody, sourceMapping, sourceFrame, destinationBody, destinationMapping, target,
                     descendants, sourcePath, destinationPath);
}

void KaApplyBodyChanges(KaFrame& out, const KaGenericBody& destinationBody, const KaLockedMapping& mapping,
                        const KaFrame& change, const KaFrame& base, int mode, bool descendants) {
    KaBodyPath path;
    ApplyBodyChanges(out, destinationBody, mapping, change, base, mode, descendants, path);
}

void KaApplyBodyChange(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const KaFrame& change,
                       const KaFrame& base, int mode) {
    if (!bodyMap.bodyMap) return;
    float lc[16];
    KaBodyLocalMatrix(lc, change, bodyMap);
    float rot[9];
    KtMat3Copy(rot, KtMat3Identity);
    // Without all three rotations `rot` stays the identity, so the solve aims at the base's own
    // rotation and the change is added by axis afterwards.
    const bool full = HasAllRotations(*bodyMap.bodyMap);
    if (full) KtMat4GetRotation(lc, rot);
    // With row vectors the translation stands in the fourth row, elements 12 to 14.
    const float trans[3] = {lc[12], lc[13], lc[14]};
    // Read before the solve writes: `out` may be the base frame itself.
    float angles[3], changeAngles[3];
    KaBodyRotationValues(angles, base, bodyMap);
    KaBodyRotationValues(changeAngles, change, bodyMap);
    KaComposeBodyPose(out, bodyMap, rot, trans, base, mode);
    if (full) return;
    // A base value of 30 and a change of 15 on one axis give 45. This is written after the solve,
    // which would otherwise replace it with the base's rotation.
    for (int a = 0; a < 3; ++a) angles[a] += changeAngles[a];
    KaSetBodyRotationValues(out, bodyMap, angles);
}

void KaComposeBodyPose(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const float rot[9],
                       const float trans[3], const KaFrame& base, int mode) {
    // All that is needed of the base is taken into locals before the solve, so `out` may be the
    // base frame.
    float lb[16];
    KaBodyLocalMatrix(lb, base, bodyMap);
    float rb[9];
    KtMat4GetRotation(lb, rb);
    const float tb[3] = {lb[12], lb[13], lb[14]};
    float r[9];
    float t[3];
    // Undoes KaBodyRelativeTransform for modes 1 and 2. In mode 1, Rb·(Rbᵀ·Ra) gives Ra and tb +
    // (ta - tb) gives ta. In mode 2, (Ra·Rbᵀ)·Rb gives Ra, and turning the translation by Rb
    // cancels the Rbᵀ in it. For example, tb (10, 0, 0) and trans (5, 0, 0), with an Rb whose
    // first row is (0, 1, 0), give (10, 5, 0).
    if (mode == 1) {
        KtMat3Mult(r, rb, rot);
        for (int a = 0; a < 3; ++a) t[a] = tb[a] + trans[a];
    } else {
        KtMat3Mult(r, rot, rb);
        float turned[3];
        KtVec3MultMat3(turned, trans, rb);
        for (int a = 0; a < 3; ++a) t[a] = tb[a] + turned[a];
    }
    (void)KaSolveBodyVariables(r, t, out, bodyMap, nullptr, SolveOptions());
}

void KaBodyChangeBetween(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const KaFrame& x,
                         const KaFrame& y, int mode) {
    if (!bodyMap.bodyMap) return;
    float rot[9];
    float trans[3];
    KaBodyRelativeTransform(rot, trans, bodyMap, x, y, mode);
    const bool full = HasAllRotations(*bodyMap.bodyMap);
    // The translation keeps the form the mode gave it; only the rotation is replaced, and the
    // solve then clears the way for the differences written below.
    if (!full) KtMat3Copy(rot, KtMat3Identity);
    // Read before the solve writes: `out` may be x or y.
    float angles[3], yAngles[3];
    KaBodyRotationValues(angles, x, bodyMap);
    KaBodyRotationValues(yAngles, y, bodyMap);
    (void)KaSolveBodyVariables(rot, trans, out, bodyMap, nullptr, SolveOptions());
    if (full) return;
    // The counterpart of the sum in KaApplyBodyChange: 45 in x and 30 in y leave 15, which added
    // to a base of 30 gives 45 again.
    for (int a = 0; a < 3; ++a) angles[a] -= yAngles[a];
    KaSetBodyRotationValues(out, bodyMap, angles);
}
