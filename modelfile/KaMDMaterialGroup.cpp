#include "modelfile/KaMDMaterialGroup.h"

KaMDMaterialGroup& KaMDMaterialGroup::operator=(const KaMDMaterialGroup& other) {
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
