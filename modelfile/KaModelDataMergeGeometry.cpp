#include "modelfile/KaModelData.h"

#include "modelfile/KaMDNameIndex.h"

// KaModelData::mergeGeometry: the vertex sets first, which settles by how
// much each set's numbers move, then the geometry records.

namespace {

// The target's first geometry of the body that draws from the set; its
// primitives count in that set, so a geometry on another set is no place
// for them.
KaMDGeometry* GeometryOnSet(KaModelData& data, const KtStr& bodyName, const KtStr& verticesName) {
    if (bodyName.isNull()) return nullptr;
    for (int i = 0; i < data.geometry.count(); ++i) {
        KaMDGeometry* g = data.geometry[i];
        if (g && !g->bodyName.isNull() && g->bodyName == bodyName && g->verticesName == verticesName)
            return g;
    }
    return nullptr;
}

void AppendOffset(KaMDPrimitiveList<int>& to, const KaMDPrimitiveList<int>& from, int offset) {
    for (int k = 0; k < from.primitiveCount(); ++k) {
        const KtDArray<int> moved = KaMDOffsetIndices(from.span(k), offset);
        to.append(moved.data(), moved.count());
    }
}

void AppendOffset(KaMDPrimitiveList<KaMDTVertexIndex>& to, const KaMDPrimitiveList<KaMDTVertexIndex>& from,
                  int vertexOffset, int textureOffset) {
    for (int k = 0; k < from.primitiveCount(); ++k) {
        const KtDArray<KaMDTVertexIndex> moved =
            KaMDOffsetTexturedIndices(from.span(k), vertexOffset, textureOffset);
        to.append(moved.data(), moved.count());
    }
}

void MergeGroup(KaMDGeometry& target, const KaMDMaterialGroup& from, int vertexOffset, int textureOffset) {
    KaMDMaterialGroup* group = target.findMaterialGroup(from.materialName);
    if (!group) {
        KaMDMaterialGroup empty;
        empty.materialName = from.materialName;
        group = target.addMaterialGroup(empty);
    }
    for (int i = 0; i < from.bones.count(); ++i) group->bones.append(from.bones[i]);
    AppendOffset(group->polygons, from.polygons, vertexOffset);
    AppendOffset(group->triangleStrips, from.triangleStrips, vertexOffset);
    AppendOffset(group->lines, from.lines, vertexOffset);
    AppendOffset(group->texturedPolygons, from.texturedPolygons, vertexOffset, textureOffset);
    AppendOffset(group->texturedTriangleStrips, from.texturedTriangleStrips, vertexOffset, textureOffset);
}

}  // namespace

void KaModelData::mergeGeometry(const KaModelData& source) {
    // Merged from itself, the data would grow the arrays it reads.
    if (&source == this) {
        const KaModelData copy(source);
        mergeGeometry(copy);
        return;
    }
    KaMDNameIndex<int> offsets;
    for (int i = 0; i < source.geometry.count(); ++i) {
        const KaMDGeometry* g = source.geometry[i];
        if (!g || g->verticesName.isNull()) continue;
        const KaMDVertices* from = source.findVertices(g->verticesName);
        if (!from) continue;
        KaMDVertices* to = findVertices(g->verticesName);
        int offset = 0;
        if (!to) {
            addVertices(*from);
        } else {
            offset = to->coordinates.count();
            for (int c = 0; c < from->coordinates.count(); ++c) to->coordinates.append(from->coordinates[c]);
            if (offset == 0) {
                to->effects.append(from->effects);
            } else {
                KaMDEffects moved(from->effects);
                moved.offsetVertexIndices(offset);
                to->effects.append(moved);
            }
        }
        offsets.addFirst(g->verticesName, offset);
    }
    for (int i = 0; i < source.geometry.count(); ++i) {
        const KaMDGeometry* g = source.geometry[i];
        if (!g || g->verticesName.isNull()) continue;
        KaMDGeometry* target = GeometryOnSet(*this, g->bodyName, g->verticesName);
        if (!target) {
            KaMDGeometry fresh;
            fresh.bodyName = g->bodyName;
            fresh.verticesName = g->verticesName;
            target = addGeometry(fresh);
        }
        const int textureOffset = target->textureCoordinates.count();
        for (int t = 0; t < g->textureCoordinates.count(); ++t)
            target->textureCoordinates.append(g->textureCoordinates[t]);
        const int* found = offsets.find(g->verticesName);
        const int vertexOffset = found ? *found : 0;
        for (KtListIterator<KaMDMaterialGroup*> it(g->materialGroups); !it.atEnd(); it.next())
            if (*it.data()) MergeGroup(*target, **it.data(), vertexOffset, textureOffset);
    }
}
