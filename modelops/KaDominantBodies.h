// modelops/KaDominantBodies.h
//
// Handing each polygon, textured or not, to the body that dominates it
// after flexing: the body with the largest sum of its vertices' weights,
// where a vertex's flex effects weigh for its body's parent, its flex2
// effects for the body they name, and the rest of each vertex (1 less the
// weights it gave away) for its own body. A moved polygon is re-expressed
// in its new body's frame (through the rigid inverse of that body's rest
// placement), so it stays where it is in the model; its consecutive
// duplicate vertices are dropped, its flex2 effects toward its new body
// are removed, and a polygon left with two vertices or fewer is deleted.
// The model-wide lists stay consistent through the many removals by the
// element map indexers.
//
// The root's polygons are never moved, a polygon whose dominant id names
// no body stays where it is, and flexible polygons, triangle meshes and
// lines are not moved. Nothing fails or reports, but for the model's own
// "Memory allocation error." when a copy cannot be made (the polygon then
// stays).
#pragma once

#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"

// The body id with the largest weight sum above 0, a tie going to the
// smaller id, and that sum in *weight; -1 and 0 when no sum is above 0 or
// there are no vertices. Effects naming body -1 or the body itself count
// for nothing, and the body's parent id is taken for flex effects.
int KaDominantBody(const KtArray<KaVertex>& vertices, const KaGenericBody& body, float* weight);

// Removes and deletes the vertex's flex2 effects toward the body.
void KaRemoveFlex2EffectsTo(KaVertex& vertex, int bodyId);

void KaMovePolygonsToDominantBodies(KaGraphicModel& model);
