// modelfile/KaBuildModelGeometry.h
//
// Builds the runtime geometry of model data into a model whose bodies and
// materials exist already: for each GEOMETRY record, the bones, polygons,
// triangle strips (as meshes), their textured forms and the lines of every
// material group, bound to the record's body and to the group's material by
// name. Every primitive vertex is its own copy of the coordinate with its
// own clones of the vertex's effects: FLEX weights become flex effects when
// they name the body's parent and flex2 effects on the named body
// otherwise, then BLEND vectors become blend effects. Polygons, textured
// polygons and lines lose repeated neighbours and a closing vertex equal to
// the first ("Duplicate vertex coordinates in polygon removed.", lines
// too); what is left too short is dropped with "Degenerate polygon
// removed" (textured: "Degenerate polygon removed.") or "Degenerate line
// removed.". Strips are added as they stand. The group's line width is not
// used.
//
// Failure: the build stops at the first record whose body is missing
// ("GEOMETRY section specifies a body, \"<body>\", that does not exist."),
// whose FLEX names a missing body ("A flexible vertex effect on body
// \"<body>\" flexes to a non-existing body \"<name>\"."), or whose group
// names a missing material ("MATERIAL_GROUP specifies a material,
// \"<name>\", that does not exist.", with " (renamed from \"<old>\")"
// after the name when the rename map replaced it). Before a record is
// built, every vertex number of its primitives and effects must lie in 1
// to the size of its vertex set (none: 0), and every texture number in 1
// to its texture coordinates; else the build stops with the sectioned
// reader's message for it ("A POLYGON references a vertex (<n>) that does
// not exist." and alike for TEXTURED_POLYGON, TRIANGLE_STRIP,
// TEXTURED_TRIANGLE_STRIP and LINE; "A FLEX effect references a vertex
// (<n>) that does not exist.", the same for BLEND; "Invalid texture
// coordinate index."), followed by "Invlalid vertex in GEOMETRY for body
// <body>.". An element that cannot be allocated stops it with "Memory
// allocation error.". Errors and warnings go to the global status; what was added
// before an error stays in the model, the groups of the stopped record
// included. A caller tells failure by a KtStatusMark.
#pragma once

#include <map>

#include "toolkit/core/KtStr.h"

class KaGraphicModel;
class KaModelData;

// `materialRenames` (may be null) maps a model-data material name to the
// name it was added under; a group naming a key binds to its value.
void KaBuildModelGeometry(const KaModelData& data, KaGraphicModel& model, bool addBones,
                          const std::map<KtStr, KtStr>* materialRenames);
