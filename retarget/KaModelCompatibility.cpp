/*
 * Walks two body trees side by side to compare their shape, to map the ids of one to the ids of
 * the other, or to collect pairs of variables. Each walk starts with one empty KaBodyPath per
 * tree, and the recursive helpers put a KaBodyPathStep on each path before they go down, which is
 * what ends a walk on looping child links. Variable pairing descends from PairBodyVariables for a
 * body pair to PairTransforms for its two body maps, and the results land in two arrays kept
 * parallel by index.
 */
#include "retarget/KaModelCompatibility.h"

#include "model/KaBodyCycle.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char* const kNoDestinationMap =
    "Destination body '%s' has no transformations, but the source body '%s' does.";
const char* const kNoSourceMap =
    "Source body '%s' has no transformations, but the destination body '%s' does.";
const char* const kTranslationOrder =
    "The transformation order for source body '%s' and destination body '%s' do not match.";
const char* const kRotationOrder =
    "The transformation order for the source body '%s' and the destination body '%s' do not match.";
const char* const kNoTranslation = "The destination body '%s' does not have a%s translation.";
const char* const kNoRotation = "The destination body '%s' does not have a%s rotation.";
const char* const kChildren =
    "Source body '%s' and destination body '%s' have a different number of children.";

// A body's name for a message; a null name shows as nothing.
const char* Name(const KaGenericBody& body) {
    const char* text = body.name().c_str();
    return text ? text : "";
}

// The word closes the gap in "have a%s": axis 0 gives "have an x translation" and axis 1 "have a y
// translation". Any value other than 0 and 1 reads as z.
const char* AxisWord(int axis) { return axis == 0 ? "n x" : axis == 1 ? " y" : " z"; }

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int id) {
    return id >= 0 && id < mapping.bodyMapsById.count() ? mapping.bodyMapsById[id] : nullptr;
}

// Pairs the transforms of one body pair; false after a problem, which it
// has reported.
bool PairTransforms(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds,
                    const KaUnlockedBodyMap& dstMap, const KaLockedMapping& dstMapping,
                    const KaUnlockedBodyMap& srcMap, const char* d, const char* s,
                    const KtDArray<int>& dofSlots) {
    const KaSysVarIdSet& locked = dstMapping;
    for (int i = 0; i < dstMap.count(); ++i) {
        // A shorter source body map has nothing at the positions past its
        // end, like an unmapped transform.
        if (i >= srcMap.count()) break;
        const KaUnlockedTransform& ts = *srcMap[i];
        const int sourceId = KaSimpleSysVarId(ts);
        if (!ts.isSimple() || sourceId <= 0) continue;
        const bool translation = ts.kind == KaUnlockedTransform::Translation;
        const KaUnlockedTransform& td = *dstMap[i];
        const int targetId = KaSimpleSysVarId(td);
        // A destination id of 0 passes this test. It is reported further down, and only when its
        // dof slot is listed.
        if (!td.isSimple() || (targetId > 0 && locked.isLocked(targetId)) || td.kind != ts.kind ||
            td.axis != ts.axis) {
            KtAddError(translation ? kTranslationOrder : kRotationOrder, s, d);
            return false;
        }
        // With dofSlots {1} a y translation goes on to be paired, while a y rotation, slot 3 + 1 =
        // 4, is passed over without an error even if its destination id is 0.
        if (!KaDofSlotListed(dofSlots, KaTransformWrapper(&td, &locked), translation)) continue;
        if (targetId == 0) {
            KtAddError(translation ? kNoTranslation : kNoRotation, d, AxisWord(td.axis));
            return false;
        }
        KaAppendVariablePair(sourceIds, targetIds, sourceId, targetId);
    }
    return true;
}

const char kOnCycle[] = "Body %s is its own ancestor.";

// Whether both bodies went on the paths of their walks; when either walk
// came round, and it is asked, the body met again is reported.
bool Entered(const KaBodyPathStep& stepA, const KaBodyPathStep& stepB, const KaGenericBody& a,
             const KaGenericBody& b, bool report) {
    if (stepA.entered() && stepB.entered()) return true;
    if (report) KtAddError(kOnCycle, Name(stepA.entered() ? b : a));
    return false;
}

bool CheckChildCounts(KaBodyPath& pathA, KaBodyPath& pathB, const KaGenericBody& a, const KaGenericBody& b) {
    // Equal counts are settled before the loop, because it uses a's count to index the children of
    // b as well.
    if (a.numChildren() != b.numChildren()) {
        KtAddError(
            "The number of children (%d) of body %s does not match the number of children (%d) of body %s.",
            a.numChildren(), Name(a), b.numChildren(), Name(b));
        return false;
    }
    const KaBodyPathStep stepA(pathA, a), stepB(pathB, b);
    if (!Entered(stepA, stepB, a, b, true)) return false;
    for (int i = 0; i < a.numChildren(); ++i)
        if (!CheckChildCounts(pathA, pathB, *a.child(i), *b.child(i))) return false;
    return true;
}

bool MatchBodyIds(KaBodyPath& pathA, KaBodyPath& pathB, std::map<int, int>& ids, const KaGenericBody& a,
                  const KaGenericBody& b) {
    // The pair is recorded before any test, so a false answer still leaves the ids met so far in
    // the map. insert does not overwrite: with ids[7] = 3 present, a later pair of b id 7 and a id
    // 5 changes nothing.
    ids.insert(std::make_pair(b.id(), a.id()));
    if (a.numChildren() != b.numChildren()) return false;
    const KaBodyPathStep stepA(pathA, a), stepB(pathB, b);
    if (!Entered(stepA, stepB, a, b, false)) return false;
    for (int i = 0; i < a.numChildren(); ++i)
        if (!MatchBodyIds(pathA, pathB, ids, *a.child(i), *b.child(i))) return false;
    return true;
}

void PairBodyVariables(KaBodyPath& pathA, KaBodyPath& pathB, KtDArray<int>& sourceIds,
                       KtDArray<KtDArray<int>>& targetIds, const KaGenericBody& destination,
                       const KaLockedMapping& destinationMapping, const KaGenericBody& source,
                       const KaMapping& sourceMapping, bool recurse, const KtDArray<int>& dofSlots) {
    // A pair met again below itself pairs nothing: the walk would pair it
    // without end.
    const KaBodyPathStep destinationStep(pathA, destination), sourceStep(pathB, source);
    if (!Entered(destinationStep, sourceStep, destination, source, true)) return;
    const char* d = Name(destination);
    const char* s = Name(source);
    const KaUnlockedBodyMap* dstMap = BodyMapOf(destinationMapping, destination.id());
    const KaUnlockedBodyMap* srcMap = BodyMapOf(sourceMapping, source.id());
    if (!dstMap && srcMap) {
        KtAddError(kNoDestinationMap, d, s);
        return;
    }
    if (dstMap && !srcMap) {
        KtAddError(kNoSourceMap, s, d);
        return;
    }
    // Here either both body maps exist or neither does, so a non-null dstMap makes *srcMap valid.
    // With neither, the body pairs nothing but its children are still walked. A failed pairing
    // returns before the recursion, so the bodies below this pair are left out while the caller's
    // loop goes on with the next siblings.
    if (dstMap && !PairTransforms(sourceIds, targetIds, *dstMap, destinationMapping, *srcMap, d, s, dofSlots))
        return;
    if (!recurse) return;
    if (destination.numChildren() != source.numChildren()) {
        KtAddError(kChildren, s, d);
        return;
    }
    for (int i = 0; i < destination.numChildren(); ++i)
        PairBodyVariables(pathA, pathB, sourceIds, targetIds, *destination.child(i), destinationMapping,
                          *source.child(i), sourceMapping, true, dofSlots);
}

}  // namespace

bool KaCheckChildCounts(const KaGenericBody& a, const KaGenericBody& b, bool check) {
    if (!check) return true;
    KaBodyPath pathA, pathB;
    return CheckChildCounts(pathA, pathB, a, b);
}

bool KaMatchBodyIds(std::map<int, int>& ids, const KaGenericBody& a, const KaGenericBody& b, bool recurse) {
    // Without recursion the child counts are not compared, so the answer is true whatever hangs
    // below the two bodies.
    if (!recurse) {
        ids.insert(std::make_pair(b.id(), a.id()));
        return true;
    }
    KaBodyPath pathA, pathB;
    return MatchBodyIds(pathA, pathB, ids, a, b);
}

void KaPairBodyVariables(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds,
                         const KaGenericBody& destination, const KaLockedMapping& destinationMapping,
                         const KaGenericBody& source, const KaMapping& sourceMapping, bool recurse,
                         const KtDArray<int>& dofSlots) {
    KaBodyPath pathA, pathB;
    PairBodyVariables(pathA, pathB, sourceIds, targetIds, destination, destinationMapping, source,
                      sourceMapping, recurse, dofSlots);
}

void KaAppendVariablePair(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds, int sourceId,
                          int targetId) {
    // Both arrays grow by one on every call, so an index links them: pairs (4, 9) and (5, 2) give
    // {4, 5} and {{9}, {2}} when the arrays start empty.
    sourceIds.append(sourceId);
    KtDArray<int> targets;
    targets.append(targetId);
    targetIds.append(targets);
}

bool KaDofSlotListed(const KtDArray<int>& dofSlots, const KaTransformWrapper& transform, bool translation) {
    // Slot 0 also stands in for a wrapper without a transform, so such a wrapper counts as listed
    // whenever 0 is in the list.
    int slot = 0;
    if (transform.transform && transform.transform->axis >= 0 && transform.transform->axis <= 2)
        slot = (translation ? 0 : 3) + transform.transform->axis;
    // An empty list matches nothing, so the pairing then appends no pair but still reports
    // mismatched transforms.
    for (int i = 0; i < dofSlots.count(); ++i)
        if (dofSlots[i] == slot) return true;
    return false;
}
