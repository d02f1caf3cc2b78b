// model/KaMergeGraphicModels.h
//
// Merging one runtime graphic model into another under a body-id offset and
// a body-name suffix that keep the added bodies apart from those already
// there: the source's materials (a material equal to a target material of
// the same name is reused, one whose name the target has is renamed, with
// the suffix and then "_2", "_3", ... as needed), the body subtrees below
// its root with their bones, polygons, textured polygons and both kinds of
// triangle mesh, and its slider groups. Lighting models, lights, muscles,
// flexible polygons and lines are not merged. Every merged body id, parent
// id (a child of the root stays one) and flex2 body id is the source's plus
// the offset; element material ids follow the material map, an id the map
// does not cover counting as 0. The source is never changed. A source
// without a root body gives only its materials and slider groups; a target
// without one gets a root first.
//
// Failure: reported to KtGlobalStatus; the merge stops at the first body
// that cannot be added, with "Using the specified body id offset (<offset>)
// would result in an invalid body id for body <id> (<name>)." (an id outside
// 1 to KaMaxBodyId), "Using the specified body id offset (<offset>) would
// result in a duplicate body id for body <id> (<name>)." or "Using the
// specified body suffix (<suffix>)  would result in a duplicate body name
// (<name>)." (two blanks before "would"), each tested against the target as
// it grows. Nothing is rolled back: the materials and the subtrees merged
// before stay, the failing body and its descendants are not added, and the
// slider groups are not appended. Callers tell failure by a KtStatusMark.
#pragma once

#include "toolkit/core/KtArray.h"

class KaBody;
class KaGraphicModel;

void KaMergeGraphicModels(KaGraphicModel& target, const KaGraphicModel& source, int bodyIdOffset,
                          const char* bodyNameSuffix);

// The body and its descendants, depth first with children in order, into
// the target; a source body of id 0 (the root) adds only its descendants.
// `materialIdMap` holds, at each source material id, the target's.
void KaMergeBodySubtree(KaGraphicModel& target, const KaBody& source, int bodyIdOffset,
                        const char* bodyNameSuffix, const KtArray<int>& materialIdMap);
