/*
 * Adds bones, polygons, meshes and lines to the model, and gathers pointers to their vertices. An
 * added element is listed twice, in the model-wide list of its kind and in its body's list, with
 * both holding the same pointer. Each add first has bodyForElement check the target body, then
 * either copies the caller's element or takes over one passed by unique_ptr; a refused add changes
 * neither list. The vertex functions read the model-wide lists alone.
 */
#include "model/KaGraphicModel.h"

#include <cstddef>
#include <memory>
#include <new>

#include "model/KaBone.h"
#include "model/KaLine.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kNoMemory[] = "Memory allocation error.";
const char kNoSuchBody[] = "Unable to add element: no body with id %d.";
const char kOtherBody[] = "Unable to add element of body %d to body %d.";

template <class T>
int VertexCount(const std::vector<T*>& list) {
    int n = 0;
    for (const T* element : list) n += element ? element->vertices.count() : 0;
    return n;
}

template <class T>
void PointAtVertices(const std::vector<T*>& list, KtArray<KaVertex*>& out, int& next) {
    // `next` runs on from one call to the next, so several lists fill one array without overlap.
    // `out` must already have room for all of them. The pointers lead into the elements' own
    // vertex arrays and hold only as long as those arrays stay in place.
    for (T* element : list) {
        if (!element) continue;
        for (int i = 0; i < element->vertices.count(); ++i) out[next++] = &element->vertices[i];
    }
}

// `element`, not null, taken into the model-wide list and the body's.
template <class T>
T* Take(std::unique_ptr<T> element, std::vector<T*>& list, KaBody& body) {
    // The unique_ptr keeps ownership until both lists have the pointer, so the element is still
    // freed if push_back throws.
    list.push_back(element.get());
    body.addAndTrim(element.get());
    return element.release();
}

// The copy of `element` in the model-wide list and in the body's, or null
// with "Memory allocation error." when `report` is set.
template <class T>
T* AddCopy(const T& element, std::vector<T*>& list, KaBody& body, bool report) {
    // The nothrow form turns a failed allocation of the element into a null that can be tested and
    // reported here.
    std::unique_ptr<T> copy(new (std::nothrow) T(element));
    if (!copy) {
        if (report) KtAddError(kNoMemory);
        return nullptr;
    }
    return Take(std::move(copy), list, body);
}

// An element whose allocation failed, passed on to an add.
std::nullptr_t Unallocated() {
    // Returning nullptr_t lets the one function serve every add, whatever element pointer it
    // returns.
    KtAddError(kNoMemory);
    return nullptr;
}

}  // namespace

// An element must already carry the id of the body it is added to; it is not renumbered to fit. An
// element of body 5 offered to an existing body 3 is refused with both ids in the message, while a
// missing body 3 is reported first, whatever the element carries.
KaBody* KaGraphicModel::bodyForElement(int bodyId, int elementBodyId) const {
    KaBody* body = bodyAt(bodyId);
    if (!body) {
        KtAddError(kNoSuchBody, bodyId);
        return nullptr;
    }
    if (elementBodyId != bodyId) {
        KtAddError(kOtherBody, elementBodyId, bodyId);
        return nullptr;
    }
    return body;
}

// A bone names its own body, so the same id is passed twice and only the body's existence is
// really tested.
void KaGraphicModel::addBone(const KaBone& bone) {
    KaBody* body = bodyForElement(bone.bodyId, bone.bodyId);
    if (!body) return;
    KaBone* copy = new (std::nothrow) KaBone(bone);
    if (!copy) {
        KtAddError(kNoMemory);
        return;
    }
    bones.push_back(copy);
    body->addBone(copy);
}

// The caller keeps its polygon; the pointer returned is to the model's copy, and later changes
// must go through that one.
KaPolygon* KaGraphicModel::addPolygon(int bodyId, const KaPolygon& polygon) {
    KaBody* body = bodyForElement(bodyId, polygon.bodyId);
    return body ? AddCopy(polygon, polygons, *body, true) : nullptr;
}

// A failed allocation of the copy shows only as a null result here, without an error message.
KaTexturedPolygon* KaGraphicModel::addTexturedPolygon(int bodyId, const KaTexturedPolygon& polygon) {
    KaBody* body = bodyForElement(bodyId, polygon.bodyId);
    return body ? AddCopy(polygon, texturedPolygons, *body, false) : nullptr;
}

KaTriangleMesh* KaGraphicModel::addTriangleMesh(int bodyId, const KaTriangleMesh& mesh) {
    KaBody* body = bodyForElement(bodyId, mesh.bodyId);
    return body ? AddCopy(mesh, triangleMeshes, *body, false) : nullptr;
}

KaTexturedTriangleMesh* KaGraphicModel::addTexturedTriangleMesh(int bodyId,
                                                                const KaTexturedTriangleMesh& mesh) {
    KaBody* body = bodyForElement(bodyId, mesh.bodyId);
    return body ? AddCopy(mesh, texturedTriangleMeshes, *body, true) : nullptr;
}

KaLine* KaGraphicModel::addLine(int bodyId, const KaLine& line) {
    KaBody* body = bodyForElement(bodyId, line.bodyId);
    return body ? AddCopy(line, lines, *body, true) : nullptr;
}

// The polygon is passed by value, so the caller has given it up even when the add is refused: it
// is then destroyed on return.
KaPolygon* KaGraphicModel::addPolygon(int bodyId, std::unique_ptr<KaPolygon> polygon) {
    // Null has to be caught before the next line reads the body id through the pointer.
    if (!polygon) return Unallocated();
    KaBody* body = bodyForElement(bodyId, polygon->bodyId);
    return body ? Take(std::move(polygon), polygons, *body) : nullptr;
}

KaTexturedPolygon* KaGraphicModel::addTexturedPolygon(int bodyId,
                                                      std::unique_ptr<KaTexturedPolygon> polygon) {
    if (!polygon) return Unallocated();
    KaBody* body = bodyForElement(bodyId, polygon->bodyId);
    return body ? Take(std::move(polygon), texturedPolygons, *body) : nullptr;
}

KaTriangleMesh* KaGraphicModel::addTriangleMesh(int bodyId, std::unique_ptr<KaTriangleMesh> mesh) {
    if (!mesh) return Unallocated();
    KaBody* body = bodyForElement(bodyId, mesh->bodyId);
    return body ? Take(std::move(mesh), triangleMeshes, *body) : nullptr;
}

KaTexturedTriangleMesh* KaGraphicModel::addTexturedTriangleMesh(
    int bodyId, std::unique_ptr<KaTexturedTriangleMesh> mesh) {
    if (!mesh) return Unallocated();
    KaBody* body = bodyForElement(bodyId, mesh->bodyId);
    return body ? Take(std::move(mesh), texturedTriangleMeshes, *body) : nullptr;
}

// On success the line keeps its address, so pointers the caller took to it beforehand still hold.
KaLine* KaGraphicModel::addLine(int bodyId, std::unique_ptr<KaLine> line) {
    if (!line) return Unallocated();
    KaBody* body = bodyForElement(bodyId, line->bodyId);
    return body ? Take(std::move(line), lines, *body) : nullptr;
}

// The lists summed here must be the ones collectVertices walks, as this total sizes its array.
int KaGraphicModel::numVertices() const {
    return VertexCount(polygons) + VertexCount(texturedPolygons) + VertexCount(triangleMeshes) +
           VertexCount(texturedTriangleMeshes) + VertexCount(lines);
}

void KaGraphicModel::collectVertices(KtArray<KaVertex*>& vertices) {
    // Sized up front, since the calls below store by index and do not grow the array. Polygons of
    // 4 and 3 vertices and a line of 2 give 9 slots: 0 to 3, 4 to 6, then 7 and 8, with `next`
    // ending at 9.
    vertices.setSize(numVertices(), nullptr);
    int next = 0;
    PointAtVertices(polygons, vertices, next);
    PointAtVertices(texturedPolygons, vertices, next);
    PointAtVertices(triangleMeshes, vertices, next);
    PointAtVertices(texturedTriangleMeshes, vertices, next);
    PointAtVertices(lines, vertices, next);
}
