// retarget/KaBodyMapMatrix.h
//
// A body map applied to a matrix for one frame: every transform of the body
// map multiplies in front of the matrix in list order, as a body's local
// matrix is made. From the identity that is the body's local matrix, the
// one computation of KaBodyLocalMatrix; through a mapping with locked
// variables it is the local matrix of the body named. Locks change what may
// be written, never what a frame gives, so they take no part here. A body
// without a body map gives the identity. Nothing fails or reports.
#pragma once

#include "bodymap/KaLockedMapping.h"
#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"

// M = T(last)·…·T(first)·M for the frame; M is not reset first.
void KaApplyBodyMap(float m[16], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap);

// out = the identity with the body map applied: KaBodyLocalMatrix.
void KaBodyMapMatrix(float out[16], const KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap);

// out = the local matrix of the body through the mapping's body map for its
// id, the identity when the mapping holds none.
void KaBodyLocalMatrixLocked(float out[16], const KaFrame& frame, const KaLockedMapping& mapping,
                             const KaGenericBody& body);
