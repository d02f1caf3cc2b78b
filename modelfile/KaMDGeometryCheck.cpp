/*
 * Finds the first primitive index that points past the end of a vertex set.
 * KaCheckGeometryVertices looks the set up by name and hands it to KaCheckGeometryVerticesOf,
 * which takes each group through KaCheckMaterialGroupVertices. A failure therefore adds two
 * messages, the group's with the bad index and then the geometry's with its body name.
 */
#include "modelfile/KaMDGeometryCheck.h"

#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kNoVertexSet[] = "GEOMETRY for body \"%s\" specifies a VERTICES set (%s) that does not exist.";
const char kBadVertex[] = "Invlalid vertex in GEOMETRY for body %s.";

int VertexOf(int index) { return index; }
int VertexOf(const KaMDTVertexIndex& index) { return index.vertex; }

// The first index of the list above `count`, or 0.
template <class T>
int FirstBeyond(const KaMDPrimitiveList<T>& list, int count) {
    // With a count of 0 or more, an index above it is at least 1, so 0 is free to mean that none
    // was found. Indices 1 4 5 against 3 vertices give 4, the first one beyond and not the
    // largest; index 3 itself passes because indices are 1-based.
    for (int i = 0; i < list.indices.count(); ++i) {
        const int vertex = VertexOf(list.indices[i]);
        if (vertex > count) return vertex;
    }
    return 0;
}

}  // namespace

bool KaCheckMaterialGroupVertices(const KaMDMaterialGroup& group, int vertexCount, KtStatus* status) {
    struct Kind {
        int beyond;
        const char* message;
    };
    // All five lists are scanned while this table is built; its order then decides which kind is
    // reported when several are bad.
    const Kind kinds[] = {
        {FirstBeyond(group.polygons, vertexCount), "A POLYGON references a vertex (%d) that does not exist."},
        {FirstBeyond(group.texturedPolygons, vertexCount),
         "A TEXTURED_POLYGON references a vertex (%d) that does not exist."},
        {FirstBeyond(group.triangleStrips, vertexCount),
         "A TRIANGLE_STRIP references a vertex (%d) that does not exist."},
        {FirstBeyond(group.texturedTriangleStrips, vertexCount),
         "A TEXTURED_TRIANGLE_STRIP references a vertex (%d) that does not exist."},
        {FirstBeyond(group.lines, vertexCount), "A LINE references a vertex (%d) that does not exist."},
    };
    for (const Kind& kind : kinds) {
        if (kind.beyond == 0) continue;
        KtAddError(status, kind.message, kind.beyond);
        return false;
    }
    return true;
}

bool KaCheckGeometryVertices(const KaMDGeometry& geometry, const KtDArray<KaMDVertices*>& vertices,
                             KtStatus* status) {
    if (geometry.materialGroups.count() == 0) return true;
    const KaMDVertices* set = nullptr;
    // The search stops at the first match, so a later set of the same name is not looked at.
    for (int i = 0; i < vertices.count() && !set; ++i)
        if (vertices[i] && vertices[i]->name == geometry.verticesName) set = vertices[i];
    return KaCheckGeometryVerticesOf(geometry, set, status);
}

bool KaCheckGeometryVerticesOf(const KaMDGeometry& geometry, const KaMDVertices* set, KtStatus* status) {
    if (geometry.materialGroups.count() == 0) return true;
    if (!set) {
        if (geometry.verticesName.isNull()) return true;
        KtAddError(status, kNoVertexSet, KaMDText(geometry.bodyName), geometry.verticesName.c_str());
        return false;
    }
    for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        // A null slot is passed over and does not fail the geometry.
        if (!group) continue;
        if (!KaCheckMaterialGroupVertices(*group, set->coordinates.count(), status)) {
            KtAddError(status, kBadVertex, KaMDText(geometry.bodyName));
            return false;
        }
    }
    return true;
}
