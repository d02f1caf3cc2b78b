// modelops/KaBodyBoundingSphere.h
//
// A sphere round the vertices of one body (those KaVisitBodyVertices
// visits), in the body's own frame: centred on their axis-aligned box, of
// the radius that reaches the furthest of them. It is not the smallest
// enclosing sphere. Nothing fails or reports: a body without visited
// vertices gets centre (0, 0, 0) and radius 1.0.
#pragma once

#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"

void KaBodyBoundingSphere(KaGraphicModel& model, const KaGenericBody& body, float centre[3], float& radius);
