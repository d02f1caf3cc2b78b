// modelfile/KaMDGeometryCheck.h
//
// The checks that the sectioned reader makes on geometry once a whole model
// text is read: a geometry's material groups must draw from an existing
// vertex set and name only vertices that the set has. Lower bounds of the
// indices are the index readers' to enforce; only the upper one is checked
// here. Each check stops at its first failure, adds its message to the
// status it is given (null: KtGlobalStatus) and answers false.
#pragma once

#include "modelfile/KaMDGeometry.h"
#include "modelfile/KaMDMaterialGroup.h"
#include "modelfile/KaMDVertices.h"
#include "toolkit/core/KtArray.h"

class KtStatus;

// Every primitive index of the group, kind by kind (polygons, textured
// polygons, triangle strips, textured triangle strips, lines), against
// `vertexCount`: "A POLYGON references a vertex (<n>) that does not
// exist." and alike for TEXTURED_POLYGON, TRIANGLE_STRIP,
// TEXTURED_TRIANGLE_STRIP and LINE.
[[nodiscard]] bool KaCheckMaterialGroupVertices(const KaMDMaterialGroup& group, int vertexCount,
                                                KtStatus* status = nullptr);

// The first vertex set named as the geometry's (a geometry without
// VERTICES takes a set without NAME) and each material group against it.
// A geometry without material groups, or without VERTICES when no unnamed
// set exists, passes. Messages: "GEOMETRY for body \"<body>\" specifies a
// VERTICES set (<name>) that does not exist."; after a group's message
// "Invlalid vertex in GEOMETRY for body <body>.".
[[nodiscard]] bool KaCheckGeometryVertices(const KaMDGeometry& geometry,
                                           const KtDArray<KaMDVertices*>& vertices,
                                           KtStatus* status = nullptr);
// The same with the vertex set already found (null: none), for a caller
// that checks many geometries against an index of the sets.
[[nodiscard]] bool KaCheckGeometryVerticesOf(const KaMDGeometry& geometry, const KaMDVertices* set,
                                             KtStatus* status = nullptr);
