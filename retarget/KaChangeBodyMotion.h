// retarget/KaChangeBodyMotion.h
//
// Re-expresses the motion of one body (and, with `descendants`, of the
// bodies below it) after its mapping changed. The source side is a body,
// its mapping and a motion that is only read; the destination side is a
// body, its mapping with locked variables and a motion whose frames are
// rewritten in place. The two trees are paired by position. Variables that
// correspond one to one (KaBodyLinks.h) are copied; otherwise, or without
// a dof selection, each destination body is solved so that its local
// matrix is the source body's. With a base motion the transferred pose is
// a change that is composed with the base frame of the same number (mode
// 1: base rotation first, then the change, translations added; any other
// mode: the change first, its translation turned by the base rotation).
// Locked destination variables are never written.
//
// Failure: after the checks (child counts without a dof selection, the
// transform pairing of KaModelCompatibility.h when the correspondence
// fails), whenever the newest message of KtGlobalStatus is an error, also
// one left by earlier work, the error
//   "Unable to change the motion of body '%s'%s."
// (the destination body's name, then " and descendants" or nothing) is
// added and no frame changes. A solve that the body solver refuses
// (KaSolveBody.h) stops the walk at that frame, which keeps its values,
// and adds the same error; the frames before it stay changed. A processed
// frame that the base motion does not hold is left as it was; one warning
// names how many:
//   "The base motion has no frame for %d of the frames to change; they were left unchanged."
// A first frame that a motion does not hold changes nothing, silently. The
// step functions below report only through the body solver.
#pragma once

#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaMapping.h"
#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "retarget/KaBodyLinks.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtArray.h"

// Rewrites the destination frames numbered destinationFirst ..
// destinationLast whose number, less destinationFirst - sourceFirst, is a
// source frame at or after sourceFirst. `dofSlots` (0 tx .. 5 rz) selects
// the dofs that are copied directly; null solves every pose, and so does a
// list of all six slots where no variable corresponds. `baseMotion` may be
// null. The bodies, mappings and motions other than the base must not be
// null.
void KaChangeBodyMotion(const KaGenericBody* destinationBody, const KaLockedMapping* destinationMapping,
                        KaMotion* destinationMotion, const KaGenericBody* sourceBody,
                        const KaMapping* sourceMapping, const KaMotion* sourceMotion, int destinationFirst,
                        int destinationLast, int sourceFirst, bool descendants, const KaMotion* baseMotion,
                        int changeMode, const KtDArray<int>* dofSlots);

// Solves the destination body's variables in `target` so that its local
// matrix is the source body's in `sourceFrame`; with `descendants` the same
// for each pair of children in child order, as far as both bodies have
// children. A pair where either body has no body map is passed over, its
// children are not.
void KaTransferBodyPose(const KaGenericBody& sourceBody, const KaMapping& sourceMapping,
                        const KaFrame& sourceFrame, const KaGenericBody& destinationBody,
                        const KaLockedMapping& destinationMapping, KaFrame& target, bool descendants);

// KaApplyBodyChange for the body and, with `descendants`, every body below
// it that has a body map.
void KaApplyBodyChanges(KaFrame& out, const KaGenericBody& destinationBody, const KaLockedMapping& mapping,
                        const KaFrame& change, const KaFrame& base, int mode, bool descendants);

// Composes the body's local transform in `change` with the one in `base`
// (KaComposeBodyPose) into `out`. A body map without a mapped rotation
// about each of x, y and z composes the translation only and then takes,
// axis by axis, the sum of the base and change rotation values.
void KaApplyBodyChange(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const KaFrame& change,
                       const KaFrame& base, int mode);

// Solves the body's variables in `out` for the base transform (Rb, tb)
// composed with (rot, trans): mode 1 Rb·rot and tb + trans, any other mode
// rot·Rb and tb + trans·Rb. Euler angles are taken near zero.
void KaComposeBodyPose(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const float rot[9],
                       const float trans[3], const KaFrame& base, int mode);

// The inverse of KaApplyBodyChange: solves into `out` the body's transform
// in x relative to y (KaBodyRelativeTransform). A body map without a mapped
// rotation about each axis takes the identity rotation and then, axis by
// axis, the difference of the rotation values of x and y.
void KaBodyChangeBetween(KaFrame& out, const KaWritableBodyMapWrapper& bodyMap, const KaFrame& x,
                         const KaFrame& y, int mode);
