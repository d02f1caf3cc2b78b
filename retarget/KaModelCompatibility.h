// retarget/KaModelCompatibility.h
//
// The checks that two body trees and their body maps agree before a motion
// is carried from one model to the other, and the pairing of their system
// variables. The trees are walked side by side from the given bodies, the
// children paired by position.
//
// KaCheckChildCounts and KaPairBodyVariables add their problems as errors
// to KtGlobalStatus; KaMatchBodyIds only answers. The pairing stops a body
// at its first problem (pairs appended before it stay) and goes on with the
// next child pair; the caller tests KtIsError afterwards. Messages:
//   "The number of children (%d) of body %s does not match the number of
//    children (%d) of body %s." (one line)
//   "Destination body '%s' has no transformations, but the source body '%s' does."
//   "Source body '%s' has no transformations, but the destination body '%s' does."
//   "The transformation order for source body '%s' and destination body '%s' do not match."
//     (a source translation that the destination does not match)
//   "The transformation order for the source body '%s' and the destination body '%s' do not match."
//     (the same for a source rotation)
//   "The destination body '%s' does not have a%s translation." / "... rotation."
//     with "n x", " y" or " z"
//   "Source body '%s' and destination body '%s' have a different number of children."
// Child links that come round on themselves end every walk here: meeting a
// body again below itself is the error "Body %s is its own ancestor." (the
// body met again) in KaCheckChildCounts and KaPairBodyVariables, which
// pair nothing below it, and a false answer of KaMatchBodyIds.
#pragma once

#include <map>

#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaMapping.h"
#include "bodymap/KaTransformWrapper.h"
#include "model/KaGenericBody.h"
#include "toolkit/core/KtArray.h"

// True when `check` is false or the two trees have the same number of
// children body by body; otherwise reports the first pair that differs.
bool KaCheckChildCounts(const KaGenericBody& a, const KaGenericBody& b, bool check);

// ids[b's id] = a's id for the two bodies and, with `recurse`, for every
// pair below them; a key already in the map keeps its value. False, without
// a message, where two paired bodies differ in their number of children.
bool KaMatchBodyIds(std::map<int, int>& ids, const KaGenericBody& a, const KaGenericBody& b, bool recurse);

// Pairs, dof by dof, each mapped simple source transform with the
// destination transform at the same position of its body map, for the dof
// slots listed (0 tx, 1 ty, 2 tz, 3 rx, 4 ry, 5 rz); with `recurse` the same
// for every child pair. A source combination, an unmapped source transform
// or a position beyond the end of the source body map pairs nothing. A
// destination transform of another kind or axis, or one whose variable is
// locked in the destination mapping, is a mismatch whatever the dof list.
void KaPairBodyVariables(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds,
                         const KaGenericBody& destination, const KaLockedMapping& destinationMapping,
                         const KaGenericBody& source, const KaMapping& sourceMapping, bool recurse,
                         const KtDArray<int>& dofSlots);

// Appends sourceId to sourceIds and a new list holding targetId to
// targetIds, at the same position.
void KaAppendVariablePair(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds, int sourceId,
                          int targetId);

// Whether the dof slot of the wrapped transform is listed: its axis for a
// translation, 3 + axis for a rotation, and slot 0 for an axis outside 0
// to 2 of either kind.
bool KaDofSlotListed(const KtDArray<int>& dofSlots, const KaTransformWrapper& transform, bool translation);
