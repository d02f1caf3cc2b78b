#include "model/KaGraphicModel.h"

#include <cmath>
#include <new>

#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTriangleMesh.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtGeoObj.h"
#include "toolkit/geometry/KtPoint.h"

// Each pass builds the body's new elements of one kind beside the old ones
// and only then swaps them in, so a pass that runs out of storage leaves
// its kind as it was. The new elements themselves go into the lists: no
// second copy is made of them.

namespace {

const char kNoMemory[] = "Memory allocation error.";
const char kNotInModel[] = "Unable to triangulate body: it is not in the model.";
const char kNoObject[] = "No geometry object given.";

// A triangle of the fan keeps its area when (b - a) x (c - a), in single
// precision as the points are, has a length above 0.
bool HasArea(const KtPoint& a, const KtPoint& b, const KtPoint& c) {
    const KtPoint u(b.x - a.x, b.y - a.y, b.z - a.z);
    const KtPoint v(c.x - a.x, c.y - a.y, c.z - a.z);
    KtPoint n;
    KtCrossProduct(n, u, v);
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) > 0.0f;
}

bool AllDistinct(const KtPoint& a, const KtPoint& b, const KtPoint& c) {
    return !KaSamePoint(a, b) && !KaSamePoint(a, c) && !KaSamePoint(b, c);
}

// Vertices 0, i and i + 1 of `from`, deep copies (effects and whatever the
// vertex kind adds).
template <class V>
void FanVertices(KtDArray<V>& to, const KtDArray<V>& from, int i) {
    to.setSize(3);
    to[0] = from[0];
    to[1] = from[i];
    to[2] = from[i + 1];
}

KaPolygon* PolygonTriangle(const KaPolygon& source, int i) {
    KaPolygon* triangle = new (std::nothrow) KaPolygon;
    if (!triangle) return nullptr;
    triangle->bodyId = source.bodyId;
    triangle->materialId = source.materialId;
    triangle->sFlag = 0;
    FanVertices(triangle->vertices, source.vertices, i);
    triangle->numVertices = 3;
    return triangle;
}

KaTexturedPolygon* TexturedTriangle(const KaTexturedPolygon& source, int i) {
    KaTexturedPolygon* triangle = new (std::nothrow) KaTexturedPolygon;
    if (!triangle) return nullptr;
    triangle->bodyId = source.bodyId;
    triangle->materialId = source.materialId;
    triangle->sFlag = 0;
    FanVertices(triangle->vertices, source.vertices, i);
    triangle->numVertices = 3;
    // The coordinates run parallel to the vertices; a polygon short of them
    // gives (0, 0) rather than a read past their end.
    const KtDArray<KaTextureCoords>& coords = source.textureCoords;
    const int corners[3] = {0, i, i + 1};
    triangle->textureCoords.setSize(3);
    for (int k = 0; k < 3; ++k) {
        if (corners[k] < coords.count()) triangle->textureCoords[k] = coords[corners[k]];
    }
    return triangle;
}

KaFlexiblePolygon* FlexibleTriangle(const KaFlexiblePolygon& source, int i) {
    KaFlexiblePolygon* triangle = new (std::nothrow) KaFlexiblePolygon;
    if (!triangle) return nullptr;
    triangle->bodyId = source.bodyId;
    triangle->materialId = source.materialId;
    triangle->otherBodyId = source.otherBodyId;
    FanVertices(triangle->vertices, source.vertices, i);
    return triangle;
}

template <class T>
bool Push(std::vector<T*>& out, T* element) {
    if (element) {
        out.push_back(element);
        return true;
    }
    for (T* made : out) delete made;
    out.clear();
    return false;
}

// The elements of the body's list in order: one of more than three
// vertices as its fan triangles that `keep` accepts, built by `make`; a
// smaller one copied whole. False, with nothing made, when storage runs
// out.
template <class T, class Keep, class Make>
bool Triangles(const KaBodyElementList<T>& list, std::vector<T*>& out, Keep keep, Make make) {
    for (int e = 0; e < list.count(); ++e) {
        const T& source = *list[e];
        const int m = source.vertices.count();
        if (m <= 3) {
            if (!Push(out, new (std::nothrow) T(source))) return false;
            continue;
        }
        for (int i = 1; i + 1 < m; ++i) {
            const auto& v = source.vertices;
            if (keep(v[0], v[i], v[i + 1]) && !Push(out, make(source, i))) return false;
        }
    }
    return true;
}

bool KeepAll(const KtPoint&, const KtPoint&, const KtPoint&) { return true; }

// One kind of the body: its triangles made, its old elements removed, the
// new ones put into the model-wide list and the body's.
template <class T, class Keep, class Make>
bool TriangulatePass(KaGraphicModel& model, KaBody& body,
                     const KaBodyElementList<T>& (KaBody::*bodyList)() const, Keep keep, Make make,
                     void (KaGraphicModel::*removeOfBody)(int), std::vector<T*>& list,
                     void (KaBody::*set)(const std::vector<T*>&), KtStatus* status) {
    std::vector<T*> made;
    if (!Triangles((body.*bodyList)(), made, keep, make)) {
        KtAddError(status, kNoMemory);
        return false;
    }
    (model.*removeOfBody)(body.id());
    list.insert(list.end(), made.begin(), made.end());
    (body.*set)(made);
    return true;
}

}  // namespace

bool KaGraphicModel::triangulateBody(KaBody* body, KtStatus* status) {
    if (!holdsBody(body)) {
        KtAddError(status, kNotInModel);
        return false;
    }
    return TriangulatePass(*this, *body, &KaBody::polygons, HasArea, PolygonTriangle,
                           &KaGraphicModel::removeBodyPolygons, polygons, &KaBody::setPolygons, status) &&
           TriangulatePass(*this, *body, &KaBody::texturedPolygons, AllDistinct, TexturedTriangle,
                           &KaGraphicModel::removeBodyTexturedPolygons, texturedPolygons,
                           &KaBody::setTexturedPolygons, status) &&
           TriangulatePass(*this, *body, &KaBody::flexiblePolygons, KeepAll, FlexibleTriangle,
                           &KaGraphicModel::removeBodyFlexiblePolygons, flexiblePolygons,
                           &KaBody::setFlexiblePolygons, status);
}

bool KaGraphicModel::triangulate(KtStatus* status) {
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i] && !triangulateBody(bodies[i], status)) return false;
    }
    return true;
}

bool KaGraphicModel::addGeoObjMeshes(int bodyId, int materialId, const Kt_GeoObj* object, KtStatus* status) {
    if (!existingBody(bodyId, status)) return false;
    if (!object) {
        KtAddError(status, kNoObject);
        return false;
    }
    const KtArray<KtTMeshData> data = object->transformedMeshData();
    std::vector<KaTriangleMesh> meshes(static_cast<std::size_t>(data.count()));
    std::vector<KaTriangleMesh*> pointers;
    for (int j = 0; j < data.count(); ++j) {
        const KtTMeshData& entry = data[j];
        KaTriangleMesh& mesh = meshes[static_cast<std::size_t>(j)];
        mesh.setBodyId(bodyId);
        mesh.materialId = materialId;
        const int n = entry.points.count();
        mesh.vertices.setSize(n);
        for (int p = 0; p < n; ++p) {
            const KtPoint& point = entry.points[p];
            mesh.vertices[p].x = point.x;
            mesh.vertices[p].y = point.y;
            mesh.vertices[p].z = point.z;
        }
        // One swap flag per vertex, whatever length the entry's integers
        // have: the mesh writers read one per vertex.
        mesh.swapFlags.setSize(n, 0);
        for (int p = 0; p < n && p < entry.indices.count(); ++p) mesh.swapFlags[p] = entry.indices[p];
        pointers.push_back(&mesh);
    }
    return addBodyTriangleMeshes(bodyId, pointers, status);
}

KaBody* KaGraphicModel::addGeoObjBody(int id, int parentId, const char* name, const float* matrix,
                                      int materialId, const Kt_GeoObj* object) {
    KaBody* body = addNewBody(id, parentId, name, matrix);
    if (!body) return nullptr;
    if (addGeoObjMeshes(id, materialId, object)) return body;
    if (KaBody* parent = body->parent()) parent->removeChild(body);
    bodies[id] = nullptr;
    delete body;
    return nullptr;
}
