// tests/modelops/ModelOpsTestSupport.h
//
// Builders of the whole-model operation tests: a model made by hand from a
// root and bodies placed by a translation (or by a quarter turn and a
// translation), polygons, textured polygons and triangle meshes of given
// points, vertices with flex and flex2 effects, and the effects of a vertex
// as a text ("flex 0.5", "flex2 7 0.25", "morph"), so a case compares them
// whole. Header-only; a builder that
// cannot do its work leaves the model short, and the test's own checks
// fail.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/KaGraphicModel.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "toolkit/geometry/KtMatrix.h"

namespace kttest {

struct Pt {
    float x, y, z;
};

// A placement turned a quarter about z ((1, 0, 0) goes to (0, 1, 0)) and
// then translated by (x, y, z).
inline void QuarterTurnAboutZ(float matrix[16], float x, float y, float z) {
    KtMat4Copy(matrix, KtMat4Identity);
    matrix[0] = 0;
    matrix[1] = 1;
    matrix[4] = -1;
    matrix[5] = 0;
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
}

// A body named "b<id>" at the placement from its parent.
inline KaBody* AddPlacedBody(KaGraphicModel& m, int id, int parentId, const float matrix[16]) {
    const std::string name = "b" + std::to_string(id);
    return m.addNewBody(id, parentId, name.c_str(), matrix);
}

// A body translated by (x, y, z) from its parent.
inline KaBody* AddBody(KaGraphicModel& m, int id, int parentId, float x = 0, float y = 0, float z = 0) {
    float matrix[16];
    KtMat4Copy(matrix, KtMat4Identity);
    matrix[12] = x;
    matrix[13] = y;
    matrix[14] = z;
    return AddPlacedBody(m, id, parentId, matrix);
}

// A body turned a quarter about z and then translated by (x, y, z) from
// its parent.
inline KaBody* AddTurnedBody(KaGraphicModel& m, int id, int parentId, float x, float y, float z) {
    float matrix[16];
    QuarterTurnAboutZ(matrix, x, y, z);
    return AddPlacedBody(m, id, parentId, matrix);
}

inline KtDArray<KaVertex> Vertices(const std::vector<Pt>& points) {
    KtDArray<KaVertex> v;
    for (const Pt& p : points) v.append(KaVertex(p.x, p.y, p.z));
    return v;
}

inline KaPolygon* AddPolygon(KaGraphicModel& m, int bodyId, const std::vector<Pt>& points) {
    KaPolygon polygon;
    polygon.bodyId = bodyId;
    polygon.setVertices(Vertices(points));
    return m.addPolygon(bodyId, polygon);
}

inline KaTexturedPolygon* AddTexturedPolygon(KaGraphicModel& m, int bodyId, const std::vector<Pt>& points) {
    KaTexturedPolygon polygon;
    polygon.bodyId = bodyId;
    polygon.setVertices(Vertices(points));
    KtDArray<KaTextureCoords> coords;
    for (std::size_t i = 0; i < points.size(); ++i) {
        KaTextureCoords c;
        c.u = static_cast<float>(i);
        c.v = static_cast<float>(10 * i);
        coords.append(c);
    }
    polygon.setTextureCoords(coords);
    return m.addTexturedPolygon(bodyId, polygon);
}

inline KaTriangleMesh* AddMesh(KaGraphicModel& m, int bodyId, const std::vector<Pt>& points) {
    KaTriangleMesh mesh;
    mesh.bodyId = bodyId;
    mesh.vertices = Vertices(points);
    mesh.swapFlags.setSize(static_cast<int>(points.size()), 0);
    return m.addTriangleMesh(bodyId, mesh);
}

// "flex 0.5", "flex2 7 0.25", "morph", ... joined by ", ".
inline std::string Effects(const KaVertex& v) {
    std::string text;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Ka_VertexEffect* e = v.effects[i];
        char item[64];
        if (e->type == Ka_VertexEffect::kFlex)
            std::snprintf(item, sizeof item, "flex %g", static_cast<const KaVertexFlexEffect*>(e)->weight);
        else if (e->type == Ka_VertexEffect::kFlex2)
            std::snprintf(item, sizeof item, "flex2 %d %g",
                          static_cast<const KaVertexFlex2Effect*>(e)->bodyId,
                          static_cast<const KaVertexFlex2Effect*>(e)->weight);
        else
            std::snprintf(item, sizeof item, "type %d", e->type);
        text += (text.empty() ? "" : ", ") + std::string(item);
    }
    return text;
}

}  // namespace kttest
