// modelops/KaVertexFlexing.h
//
// Creating flex effects automatically, so that skin split into one piece
// per body bends at the joints instead of tearing. KaFlexCoincidentVertices
// finds vertices of different bodies at one place in model coordinates
// (within the tolerance) and ties each to the other bodies there: a vertex
// shared by n bodies gets n - 1 effects of weight 1/n, a flex effect toward
// its parent body and a flex2 effect toward any other. KaSpreadFlexEffects
// then gives each vertex without effects the averaged flex weights of its
// flexed neighbours along polygon edges and strip triangles of its body.
// Both work on grids of cubic cells of the tolerance's edge, so the work
// grows with the vertex count and the crowding of cells.
//
// Failure, to the global status: a tolerance that is not a finite number
// above 0 gives "Unable to flex vertices, invalid tolerance."; a coordinate
// too large for a cell key at that tolerance gives "Unable to flex
// vertices, a coordinate is too large for the tolerance."; both are checked
// before anything changes. A search whose pass finds as many close pairs
// as the pass before gives "Unable to flex vertices, tolerance is too
// high." with no effect changed; each pass that still finds pairs adds the
// warning "%d close pairs unflexed, the tolerance is too high.". Vertices
// of the root (a body without parent) get no new effects; the bodies that
// share a place with them still tie to the root.
#pragma once

#include "model/KaBody.h"
#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtList.h"

// The tolerance of the grid keys, in model length units; each operation
// stores its own tolerance here before it computes a key.
extern float KaFlexTolerance;

// Ties the vertices of the start body and its descendants that share a
// place with another body's. An empty `flexBodyIds` means all bodies;
// otherwise a tie between two bodies is made only when the list holds one
// of them.
void KaFlexCoincidentVertices(KaGraphicModel& model, KaGenericBody* startBody, const KtList<int>& flexBodyIds,
                              float tolerance);

// KaSpreadBodyFlexEffects for each body with a parent, in slot order, that
// `flexBodyIds` holds (empty: all).
void KaSpreadFlexEffects(KaGraphicModel& model, const KtList<int>& flexBodyIds, float tolerance);

// For each vertex of the body without effects: each body id's summed
// weight over the flexed neighbour cells (a flex counting for the parent),
// divided by the number of neighbour cells, becomes one new effect. Keys
// use KaFlexTolerance; the body must have a parent.
void KaSpreadBodyFlexEffects(KaBody& body);

// Appends a flex effect of the weight when `otherBodyId` is `parentId`,
// else a flex2 effect of the weight toward `otherBodyId`.
void KaAddFlexEffect(KaVertex& vertex, int otherBodyId, int parentId, float weight);
