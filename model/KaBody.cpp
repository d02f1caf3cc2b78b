/*
 * Fills, renumbers, walks and empties a body's element lists, which hold plain pointers and own
 * nothing. Elements come in singly, in groups, or through addAndTrim, which leaves no list with
 * spare slots. Adding only stores the pointer, so the caller has to see that the element carries
 * this body's id; setId later passes a new id on to all that are listed. The vertex helpers share
 * one walk over four of the seven lists.
 */
#include "model/KaBody.h"

#include <cstdlib>

#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"

namespace {

// Growth steps of a single append, per list.
const int kPolygonStep = 100;
const int kFlexiblePolygonStep = 50;
const int kTexturedPolygonStep = 50;
const int kTriangleMeshStep = 100;
const int kTexturedTriangleMeshStep = 100;
const int kLineStep = 100;
// With a step of one, adding a bone leaves no spare slot.
const int kBoneStep = 1;

// `fn` comes by reference, so one function object serves all four lists. The list is const but its
// elements are not, which lets `fn` change vertices even when the body is const.
template <class T, class Fn>
void ForEachVertexOf(const KaBodyElementList<T>& list, Fn& fn) {
    for (int i = 0; i < list.count(); ++i) {
        KtDArray<KaVertex>& vertices = list[i]->vertices;
        for (int k = 0; k < vertices.count(); ++k) fn(vertices[k]);
    }
}

// Calls fn on every vertex of the polygons, textured polygons, triangle
// meshes and textured triangle meshes, in list and vertex order. Flexible
// polygons and lines are left out: the vertex and flex2 helpers of a body
// never reach them.
template <class Fn>
void ForEachVertex(const KaBody& body, Fn fn) {
    ForEachVertexOf(body.polygons(), fn);
    ForEachVertexOf(body.texturedPolygons(), fn);
    ForEachVertexOf(body.triangleMeshes(), fn);
    ForEachVertexOf(body.texturedTriangleMeshes(), fn);
}

}  // namespace

KaBody::~KaBody() { resetLists(); }

// As this is noexcept, a null result makes the new expression yield null without running a
// constructor, so callers must test the pointer.
void* KaBody::operator new(std::size_t size) noexcept { return std::malloc(size); }

void KaBody::operator delete(void* storage) noexcept { std::free(storage); }

// The cast is unchecked: it holds only while every parent linked to a KaBody is a KaBody itself.
KaBody* KaBody::parent() const { return static_cast<KaBody*>(KaBodyObj::parent()); }

void KaBody::setId(int id) {
    KaBodyObj::setId(id);
    // Bones and flexible polygons have the field set directly; the other kinds go through their
    // own setBodyId.
    for (int i = 0; i < m_bones.count(); ++i) m_bones[i]->bodyId = id;
    for (int i = 0; i < m_polygons.count(); ++i) m_polygons[i]->setBodyId(id);
    for (int i = 0; i < m_texturedPolygons.count(); ++i) m_texturedPolygons[i]->setBodyId(id);
    for (int i = 0; i < m_flexiblePolygons.count(); ++i) m_flexiblePolygons[i]->bodyId = id;
    for (int i = 0; i < m_triangleMeshes.count(); ++i) m_triangleMeshes[i]->setBodyId(id);
    for (int i = 0; i < m_texturedTriangleMeshes.count(); ++i) m_texturedTriangleMeshes[i]->setBodyId(id);
    for (int i = 0; i < m_lines.count(); ++i) m_lines[i]->setBodyId(id);
}

bool KaBody::hasGeometry() const {
    return m_polygons.count() > 0 || m_flexiblePolygons.count() > 0 || m_texturedPolygons.count() > 0 ||
           m_triangleMeshes.count() > 0 || m_texturedTriangleMeshes.count() > 0 || m_lines.count() > 0;
}

void KaBody::addBone(KaBone* bone) { m_bones.add(bone, kBoneStep); }
// The first polygon added to an empty list reserves 100 slots for one entry; the other 99 stay
// until a trim.
void KaBody::addPolygon(KaPolygon* polygon) { m_polygons.add(polygon, kPolygonStep); }
void KaBody::addFlexiblePolygon(KaFlexiblePolygon* polygon) {
    m_flexiblePolygons.add(polygon, kFlexiblePolygonStep);
}
void KaBody::addTexturedPolygon(KaTexturedPolygon* polygon) {
    m_texturedPolygons.add(polygon, kTexturedPolygonStep);
}
void KaBody::addTriangleMesh(KaTriangleMesh* mesh) { m_triangleMeshes.add(mesh, kTriangleMeshStep); }
void KaBody::addTexturedTriangleMesh(KaTexturedTriangleMesh* mesh) {
    m_texturedTriangleMeshes.add(mesh, kTexturedTriangleMeshStep);
}
void KaBody::addLine(KaLine* line) { m_lines.add(line, kLineStep); }

void KaBody::addAndTrim(KaPolygon* polygon) {
    m_polygons.addTrimmed(polygon);
    // addTrimmed has already trimmed the polygons; this also gives back spare slots that earlier
    // adds left in the other lists.
    trimLists();
}
void KaBody::addAndTrim(KaTexturedPolygon* polygon) {
    m_texturedPolygons.addTrimmed(polygon);
    trimLists();
}
void KaBody::addAndTrim(KaTriangleMesh* mesh) {
    m_triangleMeshes.addTrimmed(mesh);
    trimLists();
}
void KaBody::addAndTrim(KaTexturedTriangleMesh* mesh) {
    m_texturedTriangleMeshes.addTrimmed(mesh);
    trimLists();
}
void KaBody::addAndTrim(KaLine* line) {
    m_lines.addTrimmed(line);
    trimLists();
}

void KaBody::appendPolygons(const std::vector<KaPolygon*>& polygons) {
    m_polygons.append(polygons, kPolygonStep);
}
void KaBody::appendTexturedPolygons(const std::vector<KaTexturedPolygon*>& polygons) {
    // Growth is rounded up to whole steps: a list short by 51 slots grows by (51 + 49) / 50 * 50 =
    // 100.
    m_texturedPolygons.append(polygons, kTexturedPolygonStep);
}
void KaBody::appendTriangleMeshes(const std::vector<KaTriangleMesh*>& meshes) {
    m_triangleMeshes.append(meshes, kTriangleMeshStep);
}
void KaBody::appendTexturedTriangleMeshes(const std::vector<KaTexturedTriangleMesh*>& meshes) {
    m_texturedTriangleMeshes.append(meshes, kTexturedTriangleMeshStep);
}

void KaBody::trimLists() {
    m_bones.trim();
    m_polygons.trim();
    m_texturedPolygons.trim();
    m_flexiblePolygons.trim();
    m_triangleMeshes.trim();
    m_texturedTriangleMeshes.trim();
    m_lines.trim();
}

// Also the destructor's work. It handles pointers only and reads no element, so it does not matter
// whether the elements still exist.
void KaBody::resetLists() {
    clearChildren();
    m_polygons.clear();
    m_flexiblePolygons.clear();
    m_texturedPolygons.clear();
    m_triangleMeshes.clear();
    m_texturedTriangleMeshes.clear();
    m_lines.clear();
    m_bones.clear();
}

void KaBody::collectVertices(std::vector<KaVertex*>& vertices) {
    // The pointers lead into the elements' own vertex arrays and hold only until such an array is
    // resized or its element deleted. Entries already in the vector stay.
    ForEachVertex(*this, [&vertices](KaVertex& v) { vertices.push_back(&v); });
}

void KaBody::collectEffectBodyIds(KtList<int>& ids) const {
    // One list is passed to every vertex, so an id named by several vertices is added once.
    ForEachVertex(*this, [&ids](const KaVertex& v) { v.collectFlex2BodyIds(ids); });
}

void KaBody::replaceEffectBodyId(int from, int to) {
    // This reaches the vertices of polygons too, whose effects setId leaves on the old id.
    ForEachVertex(*this, [from, to](KaVertex& v) { v.replaceEffectBodyId(from, to); });
}
