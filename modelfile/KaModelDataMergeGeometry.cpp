/*
 * Adds the geometry of one model's data to another's, matching vertex sets by name, geometry by
 * body and set name, and material groups by material name. The first pass goes through the source
 * geometry, brings over the vertex sets it names and stores an offset under each set name. The
 * second pass reads those offsets, so it can only run afterwards; it appends texture coordinates
 * and primitives to the matching geometry, or to a new one, with their indices shifted to fit. The
 * source itself is left unchanged.
 */
#include "modelfile/KaModelData.h"

#include <map>
#include <string>
#include <utility>

#include "modelfile/KaMDNameIndex.h"

// KaModelData::mergeGeometry: the vertex sets first, which settles by how
// much each set's numbers move, then the geometry records. The sets and
// geometry are found through indexes kept in step with the records added,
// so a merge takes time linear in the two models.

namespace {

// The first geometry of each body on each vertex set, kept in step with
// the records added: a geometry's primitives count in its set, so one on
// another set is no place for them.
class GeometryOnSet {
public:
    explicit GeometryOnSet(KaModelData& data) {
        for (int i = 0; i < data.geometry.count(); ++i)
            if (data.geometry[i]) add(data.geometry[i]);
    }
    KaMDGeometry* find(const KtStr& bodyName, const KtStr& verticesName) const {
        // A geometry lacking either name is never put in the index, so a null name finds nothing
        // here and the caller adds a new record.
        if (bodyName.isNull() || verticesName.isNull()) return nullptr;
        const auto found = m_first.find(Key(bodyName, verticesName));
        return found == m_first.end() ? nullptr : found->second;
    }
    // Emplace leaves an existing key alone, so the geometry first added for a pair of names stays
    // the one that is found. The pointers are not owned.
    void add(KaMDGeometry* g) {
        if (!g->bodyName.isNull() && !g->verticesName.isNull())
            m_first.emplace(Key(g->bodyName, g->verticesName), g);
    }

private:
    typedef std::pair<std::string, std::string> Names;
    static Names Key(const KtStr& a, const KtStr& b) { return Names(a.c_str(), b.c_str()); }
    std::map<Names, KaMDGeometry*> m_first;
};

// The first vertex set of each name.
template <class Data, class Set>
KaMDNameIndex<Set*> FirstSets(Data& data) {
    KaMDNameIndex<Set*> sets;
    for (int i = 0; i < data.vertices.count(); ++i)
        if (data.vertices[i] && !data.vertices[i]->name.isNull())
            sets.addFirst(data.vertices[i]->name, data.vertices[i]);
    return sets;
}

void AppendOffset(KaMDPrimitiveList<int>& to, const KaMDPrimitiveList<int>& from, int offset) {
    // Primitives are appended one by one so that their boundaries survive. With an offset of 8, a
    // triangle 0 1 2 becomes 8 9 10.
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
        // The appends below must go to the group held by the target, so the pointer returned here
        // is used and not the local record.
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
        // The recursion goes one level deep, because the copy has a different address from this.
        const KaModelData copy(source);
        mergeGeometry(copy);
        return;
    }
    const KaMDNameIndex<const KaMDVertices*> sourceSets =
        FirstSets<const KaModelData, const KaMDVertices>(source);
    KaMDNameIndex<KaMDVertices*> sets = FirstSets<KaModelData, KaMDVertices>(*this);
    KaMDNameIndex<int> offsets;
    // The walk is over geometry rather than over vertex sets, so a source set that no geometry
    // names is not brought over.
    for (int i = 0; i < source.geometry.count(); ++i) {
        const KaMDGeometry* g = source.geometry[i];
        if (!g || g->verticesName.isNull()) continue;
        const KaMDVertices* const* from = sourceSets.find(g->verticesName);
        if (!from) continue;
        KaMDVertices* const* found = sets.find(g->verticesName);
        int offset = 0;
        if (!found) {
            // A set the target lacks is added whole. Its vertices keep their numbers, so the
            // offset stays 0.
            sets.addFirst(g->verticesName, addVertices(**from));
        } else {
            KaMDVertices* to = *found;
            // The count has to be read before the loop below makes it grow. If the target set
            // holds 8 coordinates, source vertex 0 lands at index 8, so the offset is 8.
            offset = to->coordinates.count();
            for (int c = 0; c < (*from)->coordinates.count(); ++c)
                to->coordinates.append((*from)->coordinates[c]);
            if (offset == 0) {
                to->effects.append((*from)->effects);
            } else {
                // The source is const, so its effects are copied before their vertex indices are
                // shifted. When the offset is 0 the indices fit already and no copy is needed.
                KaMDEffects moved((*from)->effects);
                moved.offsetVertexIndices(offset);
                to->effects.append(moved);
            }
        }
        offsets.addFirst(g->verticesName, offset);
    }
    GeometryOnSet targets(*this);
    for (int i = 0; i < source.geometry.count(); ++i) {
        const KaMDGeometry* g = source.geometry[i];
        if (!g || g->verticesName.isNull()) continue;
        KaMDGeometry* target = targets.find(g->bodyName, g->verticesName);
        if (!target) {
            KaMDGeometry fresh;
            fresh.bodyName = g->bodyName;
            fresh.verticesName = g->verticesName;
            target = addGeometry(fresh);
            // Indexing the new record lets a later source geometry with the same body and set
            // names join it instead of adding another.
            targets.add(target);
        }
        // Texture coordinates belong to the geometry and not to the vertex set, so they have their
        // own offset, again read before appending. With 10 already in the target and a vertex
        // offset of 8, a textured index of vertex 5 and texture 2 becomes 13 and 12.
        const int textureOffset = target->textureCoordinates.count();
        for (int t = 0; t < g->textureCoordinates.count(); ++t)
            target->textureCoordinates.append(g->textureCoordinates[t]);
        // No offset is stored for a set name that the source has no vertex set for; such indices
        // are moved by 0.
        const int* vertexOffset = offsets.find(g->verticesName);
        for (KtListIterator<KaMDMaterialGroup*> it(g->materialGroups); !it.atEnd(); it.next())
            if (*it.data()) MergeGroup(*target, **it.data(), vertexOffset ? *vertexOffset : 0, textureOffset);
    }
}
