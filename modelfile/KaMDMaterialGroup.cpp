/*
 * Copies, empties and counts the primitive lists of a material group and turns its textured
 * primitives into plain ones. A new field has to be added to both operator= and clear(), and a new
 * kind of primitive to hasPrimitives() and elementCount() as well.
 */
#include "modelfile/KaMDMaterialGroup.h"

KaMDMaterialGroup& KaMDMaterialGroup::operator=(const KaMDMaterialGroup& other) {
    // Without this test clear() would empty the source before it is copied.
    if (this == &other) return *this;
    clear();
    materialName = other.materialName;
    bones = other.bones;
    polygons = other.polygons;
    triangleStrips = other.triangleStrips;
    texturedPolygons = other.texturedPolygons;
    texturedTriangleStrips = other.texturedTriangleStrips;
    lines = other.lines;
    lineWidth = other.lineWidth;
    return *this;
}

void KaMDMaterialGroup::clear() {
    materialName.release();
    bones.freeElements();
    polygons.clear();
    triangleStrips.clear();
    texturedPolygons.clear();
    texturedTriangleStrips.clear();
    lines.clear();
    lineWidth = 1;
}

bool KaMDMaterialGroup::hasPrimitives() const {
    return polygons.primitiveCount() > 0 || triangleStrips.primitiveCount() > 0 ||
           texturedPolygons.primitiveCount() > 0 || texturedTriangleStrips.primitiveCount() > 0 ||
           lines.primitiveCount() > 0;
}

int KaMDMaterialGroup::elementCount() const {
    return bones.count() + polygons.primitiveCount() + triangleStrips.primitiveCount() +
           texturedPolygons.primitiveCount() + texturedTriangleStrips.primitiveCount() +
           lines.primitiveCount();
}

namespace {

// Appends the vertex part of every primitive of `from` to `to`.
void AppendVertexParts(KaMDPrimitiveList<int>& to, const KaMDPrimitiveList<KaMDTVertexIndex>& from) {
    // Vertex and texture numbers lie interleaved in the span, while append() wants consecutive
    // ints, so the vertices are gathered here first. The array is resized for each primitive and
    // used again.
    KtArray<int> vertices;
    for (int k = 0; k < from.primitiveCount(); ++k) {
        const KaMDIndexSpan<KaMDTVertexIndex> span = from.span(k);
        const int n = static_cast<int>(span.count);
        vertices.setSize(n);
        for (int i = 0; i < n; ++i) vertices[i] = span.first[i].vertex;
        to.append(vertices.data(), n);
    }
}

}  // namespace

void KaMDMaterialGroup::dropTextureCoordinates() {
    // The textured lists are read here and may be cleared only afterwards. A textured polygon with
    // vertex/texture pairs 4/1 5/2 6/3 becomes the polygon 4 5 6, behind the polygons already
    // there.
    AppendVertexParts(polygons, texturedPolygons);
    AppendVertexParts(triangleStrips, texturedTriangleStrips);
    texturedPolygons.clear();
    texturedTriangleStrips.clear();
}
