// modelfile/KaMergeModelData.h
//
// Merging one model data into another under a body-id offset and a
// body-name suffix, as the includes of a sectioned model file are merged.
// The source's materials come first: one equal to a target material of the
// same name (textures compared) is reused, any other is added, renamed when
// the target has its name (the suffix appended, then "_2", "_3", ... as
// needed), and the source's material groups follow their own material's new
// name. Then every body name gets the suffix, with every reference to it
// (parents, geometry, flex effects, the vertex sets named after their
// body), every set body id the offset, and the bodies, geometry, vertex
// sets and slider groups are appended. Includes, units and flags of the
// source are not merged; the source itself is never changed.
//
// Failure: reported to KtGlobalStatus, before any body is appended, against
// the target as it was: "Invalid body id <id>." for an id plus the offset
// outside 1 to KaMaxBodyId, "Duplicate body id <id>." and, only when the
// ids pass, "Duplicate body name <name>.". The materials added before stay.
// Callers tell failure by a KtStatusMark.
#pragma once

class KaModelData;

void KaMergeModelData(KaModelData& target, const KaModelData& source, int bodyIdOffset,
                      const char* bodyNameSuffix);
