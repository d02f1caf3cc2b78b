/*
 * Searches and walks the record arrays of a KaModelData. The name and id lookups scan in array
 * order and return a pointer to the first match, or null when there is none. The three visit
 * methods share one walk that joins bodies to geometry by name, so geometry whose body name
 * matches no body is never reached, and geometry is reached again for each further body of the
 * same name.
 */
#include "modelfile/KaModelData.h"

// The lookups and walks of KaModelData. Every scan steps over null slots.

namespace {

template <class T, class Pred>
T* FirstRecord(const KtDArray<T*>& records, Pred matches) {
    for (int i = 0; i < records.count(); ++i) {
        T* record = records[i];
        if (record && matches(*record)) return record;
    }
    return nullptr;
}

bool ListHolds(const KtList<KtStr>& list, const KtStr& text) {
    for (KtListIterator<KtStr> it(list); !it.atEnd(); it.next())
        if (*it.data() == text) return true;
    return false;
}

// Calls fn(body, geometry) for each body in array order with each geometry
// record of that body.
template <class Fn>
void ForEachBodyGeometry(KaModelData& data, Fn fn) {
    for (int i = 0; i < data.bodies.count(); ++i) {
        KaMDBody* body = data.bodies[i];
        if (!body) continue;
        // The list is new for each body because findGeometry only appends. It is complete before
        // fn runs, so fn gets just the geometry that matched when its body's turn came.
        KtList<KaMDGeometry*> found;
        data.findGeometry(found, body->name);
        for (KtListIterator<KaMDGeometry*> it(found); !it.atEnd(); it.next()) fn(*body, **it.data());
    }
}

}  // namespace

KaMDBody* KaModelData::findBody(const KtStr& name) {
    return FirstRecord(bodies, [&name](const KaMDBody& b) { return b.name == name; });
}

const KaMDBody* KaModelData::findBody(const KtStr& name) const {
    return const_cast<KaModelData*>(this)->findBody(name);
}

KaMDBody* KaModelData::findBody(int id) {
    // The value of an unset id is not compared, so a body without an id matches no number, 0
    // included.
    return FirstRecord(bodies, [id](const KaMDBody& b) { return !b.id.unset && b.id.value == id; });
}

const KaMDBody* KaModelData::findBody(int id) const { return const_cast<KaModelData*>(this)->findBody(id); }

int KaModelData::highestBodyId() const {
    // Starting from 0 makes 0 the answer when no body has an id or all ids are negative. Ids 3,
    // unset and 7 give 7.
    int highest = 0;
    for (int i = 0; i < bodies.count(); ++i) {
        const KaMDBody* b = bodies[i];
        if (b && !b->id.unset && b->id.value > highest) highest = b->id.value;
    }
    return highest;
}

// Appends direct children only, in array order, and keeps what the list already holds.
void KaModelData::findChildBodies(KtList<KaMDBody*>& children, const KtStr& parentName) {
    for (int i = 0; i < bodies.count(); ++i) {
        KaMDBody* b = bodies[i];
        if (b && b->parentName == parentName) children.append(b);
    }
}

KaMDMaterial* KaModelData::findMaterial(const KtStr& name) {
    return FirstRecord(materials, [&name](const KaMDMaterial& m) { return m.name == name; });
}

const KaMDMaterial* KaModelData::findMaterial(const KtStr& name) const {
    return const_cast<KaModelData*>(this)->findMaterial(name);
}

KaMDVertices* KaModelData::findVertices(const KtStr& name) {
    // A set without a name matches nothing, even when the name asked for is null.
    return FirstRecord(vertices,
                       [&name](const KaMDVertices& v) { return !v.name.isNull() && v.name == name; });
}

const KaMDVertices* KaModelData::findVertices(const KtStr& name) const {
    return const_cast<KaModelData*>(this)->findVertices(name);
}

void KaModelData::findGeometry(KtList<KaMDGeometry*>& found, const KtStr& bodyName) {
    for (int i = 0; i < geometry.count(); ++i) {
        KaMDGeometry* g = geometry[i];
        if (g && !g->bodyName.isNull() && g->bodyName == bodyName) found.append(g);
    }
}

void KaModelData::usedMaterialNames(KtList<KtStr>& names) const {
    for (int i = 0; i < geometry.count(); ++i) {
        const KaMDGeometry* g = geometry[i];
        if (!g) continue;
        for (KtListIterator<KaMDMaterialGroup*> it(g->materialGroups); !it.atEnd(); it.next()) {
            const KaMDMaterialGroup* group = *it.data();
            // The check runs against the caller's list, so names it held before the call are not
            // added again. New ones follow in order of first use.
            if (group && !ListHolds(names, group->materialName)) names.append(group->materialName);
        }
    }
}

void KaModelData::textureImageNames(KtArray<KtStr>& names) const {
    for (int i = 0; i < materials.count(); ++i) {
        const KaMDMaterial* m = materials[i];
        if (!m) continue;
        for (int t = 0; t < m->textures.count(); ++t) {
            const KaMDTexture& texture = m->textures[t];
            // The range test depends on the order of the enumerators: a type declared between
            // these two is let through as well.
            if (texture.type < KaMDTexture::kDecal2D || texture.type > KaMDTexture::kCubeEnvironment)
                continue;
            // Unlike in usedMaterialNames, an image named by two textures is listed twice.
            names.setSize(names.count() + 1, texture.imageName);
        }
    }
}

void KaModelData::visitGeometry(KaMDGeometryVisitor& visitor) {
    ForEachBodyGeometry(*this, [&visitor](KaMDBody& body, KaMDGeometry& g) { visitor.visit(body, g); });
}

void KaModelData::visitVertices(KaMDVerticesVisitor& visitor) {
    ForEachBodyGeometry(*this, [this, &visitor](KaMDBody& body, KaMDGeometry& g) {
        // The set is looked up for each geometry, so one shared by two geometries of a body is
        // visited twice. A visitor that changes vertices in place must allow for that.
        KaMDVertices* set = findVertices(g.verticesName);
        if (set) visitor.visit(body, *set);
    });
}

void KaModelData::visitMaterialGroups(KaMDMaterialGroupVisitor& visitor) {
    ForEachBodyGeometry(*this, [&visitor](KaMDBody& body, KaMDGeometry& g) {
        for (KtListIterator<KaMDMaterialGroup*> it(g.materialGroups); !it.atEnd(); it.next()) {
            KaMDMaterialGroup* group = *it.data();
            if (group) visitor.visit(body, *group);
        }
    });
}
