// modelfile/KaBoneModels.h
//
// The bone figure of a model: each body below a given parent gets bones that
// run from its origin towards the origins of its children, so a model
// without geometry can still be drawn. A body with children loses the bones
// it had and gets one bone to the mean of its children's origins and, with
// two children or more, one from that mean to each child not lying on it.
// A leaf keeps its bones unless leaf bones are asked for; then it gets one
// bone, of zero length or to its own origin in its parent's frame. Points
// are in the frame of the body that owns the bone. Polygons, meshes, lines
// and the other elements are not touched.
//
// The walk visits each body of the subtree once, depth first with children
// in id order, without recursion, so a deep chain of bodies cannot exhaust
// the stack; a body naming itself as its parent is nobody's child. Nothing
// here fails or reports, but for "Memory allocation error." from the
// model's add.
#pragma once

class KaGraphicModel;

// The bones of every body whose parent id is `parentId`, then of their
// descendants.
void KaBuildBones(KaGraphicModel& model, int parentId, int materialId, bool leafBones,
                  bool zeroLengthLeafBones);
// KaBuildBones from the root body (parent id 0); the root itself, whose
// parent id is -1, gets none.
void KaBuildBoneModel(KaGraphicModel& model, int materialId, bool leafBones, bool zeroLengthLeafBones);
