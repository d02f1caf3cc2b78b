// modelfile/KaModelToModelData.h
//
// The way back from a runtime graphic model to model data, and the saving of
// model data as a sectioned model file by path. Body records carry the rest
// matrix as a translation and Z Y X rotation angles in radians (no scale);
// material records carry the first six attribute kinds and the textures.
//
// The conversions report nothing. A save writes the file beside its
// destination and puts it in place only once whole, so a failed save leaves
// an existing file as it was; its failures go to the global status.
#pragma once

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtArray.h"

class KaMaterial;

// The rest coordinate system of a 4x4 matrix: its translation, and the
// upper-left 3x3 as rotation angles (x, y, z, radians) in the order Z Y X.
KaMDCoordinateSystem KaMatrixToMDCoordinateSystem(const float m[16]);
// Fills `order` with the axis codes 3 2 1 (Z Y X).
void KaMDDefaultRotationOrder(KtDArray<int>& order);

// The name, the colours, shininess and alpha of the attributes of types 0
// to 5 (a later attribute of a type overrides an earlier one; values
// without one stay unset) and the textures, each with unit -1.
void KaMaterialToMDMaterial(KaMDMaterial& out, const KaMaterial& material);
// Appends a record made from `material`.
void KaAddMDMaterial(KaModelData& data, const KaMaterial& material);

// Writes `data` as a sectioned model file at `path` (compressed after its
// ending), then stores a copy in the installed model-data cache. Messages to
// the global status after the stream's and the system's own: "Unable to open
// '<path>'." when the file cannot be made, "Unable to write '<path>'." when
// writing or closing it failed; nothing is cached then.
[[nodiscard]] bool KaSaveModelDataFile(const KaModelData& data, const char* path);
