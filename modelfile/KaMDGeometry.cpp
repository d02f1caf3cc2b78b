#include "modelfile/KaMDGeometry.h"

KaMDGeometry::KaMDGeometry(const KaMDGeometry& other)
    : bodyName(other.bodyName), verticesName(other.verticesName),
      textureCoordinates(other.textureCoordinates) {
    materialGroups.appendClones(other.materialGroups);
}

KaMDGeometry& KaMDGeometry::operator=(const KaMDGeometry& other) {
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

KaMDMaterialGroup* KaMDGeometry::addMaterialGroup(const KaMDMaterialGroup& group) {
    KaMDMaterialGroup* copy = new KaMDMaterialGroup(group);
    materialGroups.append(copy);
    return copy;
}

void KaMDGeometry::renameMaterial(const char* oldName, const char* newName) {
    // Own copies: the old name may be the text of the first group renamed.
    const KtStr from(oldName);
    const KtStr to(newName);
    for (KtListIterator<KaMDMaterialGroup*> it(materialGroups); !it.atEnd(); it.next()) {
        KaMDMaterialGroup* group = *it.data();
        if (group && group->materialName == from) group->materialName = to;
    }
}
