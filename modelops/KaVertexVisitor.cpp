#include "modelops/KaVertexVisitor.h"

#include <cmath>
#include <vector>

#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"

namespace {

template <class T>
void VisitList(const std::vector<T*>& list, int bodyId, KaVertexVisitor& visitor) {
    for (T* element : list) {
        if (!element || element->bodyId != bodyId) continue;
        for (int i = 0; i < element->vertices.count(); ++i) visitor.visit(element->vertices[i]);
    }
}

}  // namespace

KaVertexVisitor::~KaVertexVisitor() = default;
KaConstVertexVisitor::~KaConstVertexVisitor() = default;

void ToConstVertexVisitor::visit(KaVertex& vertex) { inner->visit(vertex); }

void LocalizeVisitor::visit(KaVertex& vertex) { vertex.transform(matrix); }

void BoundingBoxVisitor::visit(const KaVertex& v) {
    if (v.x < *minX) *minX = v.x;
    if (v.x > *maxX) *maxX = v.x;
    if (v.y < *minY) *minY = v.y;
    if (v.y > *maxY) *maxY = v.y;
    if (v.z < *minZ) *minZ = v.z;
    if (v.z > *maxZ) *maxZ = v.z;
}

void FurthestDistanceVisitor::visit(const KaVertex& v) {
    const float dx = v.x - centreX, dy = v.y - centreY, dz = v.z - centreZ;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > *result) *result = d;
}

void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaVertexVisitor& visitor) {
    // The vertices are visited where they stand: an element's own array is
    // what a copy visited and written back would become, without copying
    // every effect twice.
    const int id = body.id();
    VisitList(model.polygons, id, visitor);
    VisitList(model.texturedPolygons, id, visitor);
    VisitList(model.triangleMeshes, id, visitor);
    VisitList(model.texturedTriangleMeshes, id, visitor);
}

void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor) {
    ToConstVertexVisitor adaptor(&visitor);
    KaVisitBodyVertices(model, body, adaptor);
}
