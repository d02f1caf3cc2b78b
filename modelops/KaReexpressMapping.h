// modelops/KaReexpressMapping.h
//
// A body motion carried over to a model whose bodies stand elsewhere at
// rest: given model A's mapping and motion, a new mapping and motion for
// model B in which every body of B that shares an id with a body of A moves
// as that body does, relative to its rest frame. The new mapping holds, per
// body, translations x, y, z (mapped only where A's body map maps a
// translation) and rotations z, y, x, numbered 1, 2, 3, ... body by body in
// A's body-table order. A body without body map that stands in B as in A
// (its rest rotation relative to B's body exactly the identity) is left
// out.
//
// B must hold a body under every id of A. A missing one adds "The target
// model has no body with id %d." to KtGlobalStatus and the work stops,
// keeping the body maps and values built so far; nothing else reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "model/KaGraphicModel.h"
#include "motion/KaMotion.h"

// outMotion becomes A's motion with new values (same frames, numbers,
// timecode and tags); the new body maps are added to outMapping, which is
// not cleared first.
void KaReexpressMapping(KaMapping& outMapping, KaMotion& outMotion, const KaGraphicModel& a,
                        const KaGraphicModel& b, const KaMapping& mappingA, const KaMotion& motionA);
