#include "modelfile/KaModelData.h"

#include "modelfile/KaMDRecordArrays.h"
#include "modelfile/KaVertexSetName.h"

// Adding, removing and renaming the records of KaModelData. A name given by
// reference may belong to a record that is deleted or renamed on the way,
// so each operation works with its own copy of it.

namespace {

template <class T>
T* AppendCopy(KtDArray<T*>& records, const T& record) {
    T* copy = new T(record);
    records.append(copy);
    return copy;
}

// The new name of `name` under `names`; null and unmapped names stay.
void MapName(KtStr& name, const std::map<KtStr, KtStr>& names) {
    if (name.isNull()) return;
    auto found = names.find(name);
    if (found != names.end()) name = found->second;
}

// A vertex-set name made of a body name and the suffix follows the body's
// new name; any other name stays.
void MapVertexSetName(KtStr& name, const std::map<KtStr, KtStr>& names) {
    if (name.isNull() || name.length() < KaVertexSetSuffixLength || !name.endsWith(KaVertexSetSuffix)) return;
    auto found = names.find(name.left(name.length() - KaVertexSetSuffixLength));
    if (found != names.end()) name = found->second + KaVertexSetSuffix;
}

}  // namespace

KaMDBody* KaModelData::addBody(const KaMDBody& body) { return AppendCopy(bodies, body); }

KaMDMaterial* KaModelData::addMaterial(const KaMDMaterial& material) {
    return AppendCopy(materials, material);
}

KaMDVertices* KaModelData::addVertices(const KaMDVertices& set) { return AppendCopy(vertices, set); }

KaMDGeometry* KaModelData::addGeometry(const KaMDGeometry& record) { return AppendCopy(geometry, record); }

void KaModelData::addSliderGroup(const KaMDSliderGroup& group) { AppendCopy(sliderGroups, group); }

void KaModelData::setSliderGroups(const KtArray<KaMDSliderGroup>& groups) {
    KaMDDeleteRecords(sliderGroups);
    for (int i = 0; i < groups.count(); ++i) AppendCopy(sliderGroups, groups[i]);
}

void KaModelData::addInclude(const KaMDInclude& include) { AppendCopy(includes, include); }

void KaModelData::clearIncludes() { KaMDDeleteRecords(includes); }

void KaModelData::removeVertices(const KtStr& name) {
    const KtStr doomed(name);
    KaMDRemoveRecords(vertices, [&doomed](const KaMDVertices& v) { return v.name == doomed; });
}

void KaModelData::removeGeometry(const KtStr& bodyName) {
    const KtStr doomed(bodyName);
    KaMDRemoveRecords(geometry, [&doomed](const KaMDGeometry& g) { return g.bodyName == doomed; });
}

void KaModelData::clearVerticesAndGeometry() {
    KaMDDeleteRecords(geometry);
    KaMDDeleteRecords(vertices);
}

void KaModelData::removeUnusedMaterials() {
    KtList<KtStr> used;
    usedMaterialNames(used);
    KaMDRemoveRecords(materials, [&used](const KaMDMaterial& m) {
        for (KtListIterator<KtStr> it(used); !it.atEnd(); it.next())
            if (*it.data() == m.name) return false;
        return true;
    });
}

void KaModelData::renameMaterial(const char* oldName, const char* newName) {
    // Own copies: the old name may be the text of the first material renamed.
    const KtStr from(oldName);
    const KtStr to(newName);
    for (int i = 0; i < materials.count(); ++i) {
        KaMDMaterial* m = materials[i];
        if (m && m->name == from) m->name = to;
    }
    for (int i = 0; i < geometry.count(); ++i)
        if (geometry[i]) geometry[i]->renameMaterial(from.c_str(), to.c_str());
}

void KaModelData::renameBodies(const std::map<KtStr, KtStr>& names) {
    for (int i = 0; i < bodies.count(); ++i) {
        KaMDBody* b = bodies[i];
        if (!b) continue;
        MapName(b->name, names);
        MapName(b->parentName, names);
    }
    for (int i = 0; i < geometry.count(); ++i) {
        KaMDGeometry* g = geometry[i];
        if (!g) continue;
        MapName(g->bodyName, names);
        MapVertexSetName(g->verticesName, names);
    }
    for (int i = 0; i < vertices.count(); ++i) {
        KaMDVertices* v = vertices[i];
        if (!v) continue;
        MapVertexSetName(v->name, names);
        for (KtListIterator<KaMDFlexVEffects*> it(v->effects.flexEffects); !it.atEnd(); it.next()) {
            KaMDFlexVEffects* flex = *it.data();
            if (flex) MapName(flex->bodyName, names);
        }
    }
}
