/*
 * Keeps the geometry of one body as a list of owned material groups beside one set of texture
 * coordinates. Groups are cloned on the way in and deleted by clear(), which both the destructor
 * and assignment use. Searches, renaming and the primitive walk go through the list in order and
 * pass over null entries.
 */
#include "modelfile/KaMDGeometry.h"

KaMDGeometry::KaMDGeometry(const KaMDGeometry& other)
    : bodyName(other.bodyName), verticesName(other.verticesName),
      textureCoordinates(other.textureCoordinates) {
    materialGroups.appendClones(other.materialGroups);
}

KaMDGeometry& KaMDGeometry::operator=(const KaMDGeometry& other) {
    // Clearing first would destroy the source if both were the same object.
    if (this == &other) return *this;
    clear();
    bodyName = other.bodyName;
    verticesName = other.verticesName;
    textureCoordinates = other.textureCoordinates;
    materialGroups.appendClones(other.materialGroups);
    return *this;
}

KaMDGeometry::~KaMDGeometry() { clear(); }

void KaMDGeometry::clear() {
    materialGroups.deleteAll();
    bodyName.release();
    verticesName.release();
    textureCoordinates.freeElements();
}

// The returned pointer is the stored copy, still owned by this geometry: fill it in place, but do
// not delete it or keep it past clear().
KaMDMaterialGroup* KaMDGeometry::addMaterialGroup(const KaMDMaterialGroup& group) {
    KaMDMaterialGroup* copy = new KaMDMaterialGroup(group);
    materialGroups.append(copy);
    return copy;
}

// Renames every matching group and merges none: with groups A and B, renaming A to B leaves two
// groups named B, of which findMaterialGroup returns the first.
void KaMDGeometry::renameMaterial(const char* oldName, const char* newName) {
    // Own copies: the old name may be the text of the first group renamed.
    const KtStr from(oldName);
    const KtStr to(newName);
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next()) {
        KaMDMaterialGroup* group = *it.data();
        if (group && group->materialName == from) group->materialName = to;
    }
}

// A geometry may hold groups and still give false, when all of them are empty.
bool KaMDGeometry::hasPrimitives() const {
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next())
        if (*it.data() && (*it.data())->hasPrimitives()) return true;
    return false;
}

KaMDMaterialGroup* KaMDGeometry::findMaterialGroup(const KtStr& materialName) {
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next())
        if (*it.data() && (*it.data())->materialName == materialName) return *it.data();
    return nullptr;
}

// Goes group by group, and by kind within a group, so a visitor sees a group's plain polygons
// before its textured ones and its strips last.
void KaMDGeometry::visitPrimitives(KaMDPrimitiveVisitor& visitor) {
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next()) {
        const KaMDMaterialGroup* group = *it.data();
        if (!group) continue;
        for (int k = 0; k < group->polygons.primitiveCount(); ++k)
            visitor.visitPolygon(group->polygons.span(k));
        for (int k = 0; k < group->texturedPolygons.primitiveCount(); ++k)
            visitor.visitTexturedPolygon(group->texturedPolygons.span(k));
        for (int k = 0; k < group->triangleStrips.primitiveCount(); ++k)
            visitor.visitTriangleStrip(group->triangleStrips.span(k));
        for (int k = 0; k < group->texturedTriangleStrips.primitiveCount(); ++k)
            visitor.visitTexturedTriangleStrip(group->texturedTriangleStrips.span(k));
    }
}

// Handles the groups as well as the shared coordinates, so that both sides are dropped in one
// call.
void KaMDGeometry::dropTextureCoordinates() {
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next())
        if (*it.data()) (*it.data())->dropTextureCoordinates();
    textureCoordinates.freeElements();
}
