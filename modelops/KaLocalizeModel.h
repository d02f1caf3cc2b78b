// modelops/KaLocalizeModel.h
//
// Converting a whole model's vertices from model coordinates into the
// frames of their bodies: each body's vertices (those KaVisitBodyVertices
// visits) go through the inverse of the body's world matrix, its own matrix
// times its parent's world, down from the root's children. The root counts
// as the model's origin: its matrix is not applied and its vertices stay.
// The inverse is the one for matrices with orthogonal, possibly scaled
// rows. Bodies are found by parent id; one not reached from the root stays
// as it is. Nothing fails or reports.
#pragma once

#include "model/KaGraphicModel.h"

// KaLocalizeBodies from parent id 0 with the identity.
void KaLocalizeModel(KaGraphicModel& model);
// The bodies whose parent id is `parentId`, under the parent world matrix
// `parentWorld` (16 floats), and all below them.
void KaLocalizeBodies(KaGraphicModel& model, int parentId, const float* parentWorld);
