/*
 * Hands the vertices of one body to a visitor that changes them in place or measures them. A
 * single walk scans the model's four element lists for the body's id, while the index sorts those
 * lists by body id once, so that a walk over many bodies reads just the slice it needs. Const
 * visitors pass through an adaptor into the same non-const walk, so both kinds see the same
 * vertices in the same order. The measuring visitors keep no result of their own: they update the
 * variables they point to, which the caller must set to starting values first.
 */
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

// The vertex itself changes, so a second walk over the same body applies the matrix a second time.
void LocalizeVisitor::visit(KaVertex& vertex) { vertex.transform(matrix); }

void BoundingBoxVisitor::visit(const KaVertex& v) {
    // The two tests per axis are independent, not else-if: in an empty box the first point must
    // lower the minimum and raise the maximum in one call.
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
    // The adaptor is a KaVertexVisitor, so this picks the non-const overload above and does not
    // call itself.
    KaVisitBodyVertices(model, body, adaptor);
}

KaBodyElementIndex::KaBodyElementIndex(const KaGraphicModel& model) : m_ids(model.bodies.count()) {
    group(m_polygons, model.polygons, m_ids);
    group(m_texturedPolygons, model.texturedPolygons, m_ids);
    group(m_triangleMeshes, model.triangleMeshes, m_ids);
    group(m_texturedTriangleMeshes, model.texturedTriangleMeshes, m_ids);
}

template <class T>
void KaBodyElementIndex::group(Groups<T>& groups, const std::vector<T*>& list, int ids) {
    // A counting sort by body id: stable, so each group keeps list order.
    groups.start.assign(static_cast<std::size_t>(ids) + 1, 0);
    for (T* element : list)
        if (element && element->bodyId >= 0 && element->bodyId < ids) ++groups.start[element->bodyId + 1];
    // Turns counts into start positions. With 3 ids and elements of bodies 2, 0, 2 the counts are
    // 0, 1, 0, 2 and the sums 0, 1, 1, 3: body 0 has slot 0, body 1 none, body 2 slots 1 and 2.
    for (int i = 0; i < ids; ++i) groups.start[i + 1] += groups.start[i];
    groups.elements.resize(static_cast<std::size_t>(groups.start[ids]));
    // One write position per body, copied from the starts because those must stay as they are for
    // visitGroup.
    std::vector<int> next(groups.start.begin(), groups.start.end() - 1);
    for (T* element : list)
        if (element && element->bodyId >= 0 && element->bodyId < ids)
            groups.elements[next[element->bodyId]++] = element;
}

template <class T>
void KaBodyElementIndex::visitGroup(const Groups<T>& groups, int id, KaVertexVisitor& visitor) {
    for (int e = groups.start[id]; e < groups.start[id + 1]; ++e) {
        // No null test is needed, since group() leaves null entries out.
        T* element = groups.elements[e];
        for (int i = 0; i < element->vertices.count(); ++i) visitor.visit(element->vertices[i]);
    }
}

void KaBodyElementIndex::visit(KaGraphicModel& model, const KaGenericBody& body,
                               KaVertexVisitor& visitor) const {
    const int id = body.id();
    if (id < 0 || id >= m_ids) {
        KaVisitBodyVertices(model, body, visitor);
        return;
    }
    visitGroup(m_polygons, id, visitor);
    visitGroup(m_texturedPolygons, id, visitor);
    visitGroup(m_triangleMeshes, id, visitor);
    visitGroup(m_texturedTriangleMeshes, id, visitor);
}

void KaBodyElementIndex::visit(KaGraphicModel& model, const KaGenericBody& body,
                               KaConstVertexVisitor& visitor) const {
    ToConstVertexVisitor adaptor(&visitor);
    visit(model, body, adaptor);
}
