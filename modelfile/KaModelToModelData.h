// modelfile/KaModelToModelData.h
//
// The way back from a runtime graphic model to model data, and the saving of
// model data as a sectioned model file by path. Body records carry the rest
// matrix as a translation and Z Y X rotation angles in radians (no scale);
// material records carry the first six attribute kinds and the textures.
//
// Names are made writable: every character the NAME rule of the file refuses
// (blanks, tabs and other controls, "\", braces, "#") becomes "_", and a
// name that then clashes with one before it, or a body name that is the
// root's word ("GLOBAL", "ReferenceSystemZero", in any case), gets "_2",
// "_3", ... (the first free); every reference uses the name written. Each
// body the root does not reach is written below GLOBAL, with one warning.
// A mesh of fewer than 3 vertices has no triangle and is not written; a mesh
// with a non-zero swap flag is written as its triangles (polygons), as a
// strip would read back as other triangles. A corner of a strip at the
// position of the corner before it is written as a vertex of its own, as
// the reader takes a number repeated next to itself out of a strip. A
// vertex's FLEX weights and BLEND vectors name the number its primitives
// use, and each number carries the effects of the first vertex given it
// only, merged or not. Body angles are chosen so that, read back, they give
// the matrix they were found from wherever float angles can, and found
// again from what they give, the same angles: a saved model read and saved
// again writes the same file. Elements whose material id names no material
// are drawn with "default_material".
//
// The conversions report nothing else. A save writes the file beside its
// destination and puts it in place only once whole, so a failed save leaves
// an existing file as it was; its failures go to the global status.
#pragma once

#include <iosfwd>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtArray.h"

class KaGraphicModel;
class KaMaterial;

// While non-zero, vertices of equal position in a body get one number.
// Both conversions set it from their argument and back to 1 at the end.
extern int KaMergeEqualVertices;

// Appends the whole model (bodies, materials, vertex sets, geometry) to
// `data`, replaces its slider groups and sets its units and combine flag.
// Lighting, lights, muscles, flexible polygons, morph and bulge effects,
// texture units and body scales are not carried. Warnings: "Body \"<name>\"
// is not below the root; it is written below GLOBAL."; for each body whose
// vertices flex toward the root, which a FLEX cannot name, "Body
// \"<name>\": <n> flex effects toward the root body are not written, as a
// FLEX section cannot name the root." with the number of weights dropped.
// False, the data
// untouched, when a texture image, slider group or slider name has a blank:
// "TEXTURE names cannot contain spaces.", "Slider group names cannot contain
// spaces.", "Slider names cannot contain spaces.".
[[nodiscard]] bool KaModelToModelData(KaModelData& data, const KaGraphicModel& model,
                                      bool mergeEqualVertices);
// Appends one body with the materials it uses (those the data has not by
// name), its vertex set and its geometry, with the warning above for its
// flex effects toward the root. False, with "There is no body with
// id <id>." in the global status, when the id names no body (or the root),
// and with the texture message above, the data untouched.
[[nodiscard]] bool KaBodyToModelData(KaModelData& data, const KaGraphicModel& model, int bodyId,
                                     bool mergeEqualVertices);

// Whether KaModelToModelData can convert the model: false, with its
// message in the global status, when it cannot.
[[nodiscard]] bool KaModelCanBeConverted(const KaGraphicModel& model);

// Writes the text KaModelToModelData (equal positions merged) followed by
// KaWriteModelText would write, byte for byte and with the same messages,
// without ever holding the model data of the whole model: each body's
// vertex set, then each body's geometry, is converted and written at once,
// so that the bulk of it is written while in the caches. When the model
// cannot be converted, `converted` becomes false and nothing is written
// (the conversion's message); otherwise it is true and a false result is a
// failed write (KaWriteModelText's messages).
[[nodiscard]] bool KaWriteModelAsModelText(const KaGraphicModel& model, std::ostream& out, bool& converted);
// The same for a file in `imageFolder`, its image names written as
// KaWriteModelText(data, out, imageFolder) writes them.
[[nodiscard]] bool KaWriteModelAsModelText(const KaGraphicModel& model, std::ostream& out, bool& converted,
                                           const KtStr& imageFolder);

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
// ending), its image names for the path's folder (KaWriteModelText with
// KaModelFileImageFolder), so that reading the file gives the data's names;
// then stores a copy in the installed model-data cache. Messages to
// the global status after the stream's and the system's own: "Unable to open
// '<path>'." when the file cannot be made, "Unable to write '<path>'." when
// writing or closing it failed; nothing is cached then.
[[nodiscard]] bool KaSaveModelDataFile(const KaModelData& data, const char* path);
