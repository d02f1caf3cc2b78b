// retarget/KaBodyWorldMatrix.h
//
// Where a body stands: the product of the rest matrices (the placements
// relative to the parents) of the body and its ancestors, and the same with
// each body's motion for a frame applied inside its rest placement, so that
// a point given in the body's frame reaches the world as
// p·L(b)·B(b)·L(parent)·B(parent)·… . The walk goes up the parent links and
// the root body (id 0) adds nothing, so all three are the identity for the
// root and for a null body. The scaled world matrix also takes each body's
// scale, applied first inside its motion: p·S(b)·L(b)·B(b)·S(parent)·… .
//
// A parent chain that does not reach the root (a body left unlinked, or a
// cycle of parents from a bad file) ends the walk at the missing parent or
// before the first body met a second time; the result is the product of the
// bodies walked. A body without a body map in the mapping moves nothing.
// Nothing fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"

// out = B(body)·B(parent)·… up to, not including, the root.
void KaBodyChainMatrix(float out[16], const KaGenericBody* body);

// out = L(body)·B(body)·L(parent)·B(parent)·… for the frame, L being the
// local matrix of the body's body map in the mapping (the identity for none).
void KaBodyWorldMatrix(float out[16], const KaGenericBody* body, const KaMapping& mapping,
                       const KaFrame& frame);

// out = S(body)·L(body)·B(body)·S(parent)·… for the frame, S(b) being the
// uniform scale of b; element 15 is 1.
void KaBodyWorldMatrixScaled(float out[16], const KaFrame& frame, const KaMapping& mapping,
                             const KaGenericBody* body);

// The rest placement of the body in the world: the same product as
// KaBodyChainMatrix, under the name the animated model uses.
void KaComposeBodyMatrices(float out[16], const KaGenericBody* body);
