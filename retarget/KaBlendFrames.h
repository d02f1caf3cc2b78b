// retarget/KaBlendFrames.h
//
// The blend of two frames of one motion at a weight w (0 gives a, 1 gives
// b, other weights extrapolate): every value linearly, then each body again
// through its body map, so that a body with three rotations moves along the
// rotation between the two orientations instead of along its angles. The
// "master" timecode is interpolated when both frames have one; the tags and
// the other timecode tracks come with the nearer frame (b from w = 0.5 on),
// or, when tags are merged, the tags of both frames are combined while the
// timecode still comes from the nearer frame alone.
//
// Only the values that out, a and b all hold are blended linearly; a
// variable id that a frame does not hold reads as 0.0 and is not written.
// out may be a or b itself. Nothing fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"

// out becomes the blend of a and b. Without mergeTags, out takes the nearer
// frame's master timecode (or its absence), fraction and whole tag list.
// With mergeTags, out's tags are replaced by a's, then b's, a tag of b that
// a already gave being stored under the tag followed by 2, 3, ...; the
// "$$tc_" tracks and the master timecode come from the nearer frame only,
// and the tags of blended numeric attributes keep their blended values.
// Every body map of the mapping is blended with no variable locked.
void KaBlendFrames(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaMapping& mapping, bool mergeTags,
                   float w);

// The body's variables in out become the blend of their values in a and b:
// translations linearly (a combination spreads the change over its
// unlocked variables), rotations linearly except for a body with exactly
// three mapped rotations, whose angles become those of the interpolated
// orientation nearest to a's angles, scales linearly, and numeric
// attributes linearly in double (an attribute present in only one frame
// takes that frame's value). Locked variables are not written, except the
// scale variables, which are written without regard to locks.
void KaBlendBodyVariables(KaFrame& out, const KaFrame& a, const KaFrame& b,
                          const KaWritableBodyMapWrapper& bodyMap, float w);
