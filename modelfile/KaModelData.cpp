/*
 * Sets up, deep-copies, empties and tests for emptiness the record arrays that make up one model's
 * content. The copy constructor and copyFrom take the same path: the old records are deleted
 * first, then the settings and the six arrays are copied, so two objects share no record. The
 * destructor deletes through the same clear.
 */
#include "modelfile/KaModelData.h"

#include "modelfile/KaMDRecordArrays.h"

KaModelData::KaModelData()
    : bodiesExternal(false), materialsExternal(false), lengthUnits("INCHES"), lengthScale(1.0f),
      angleUnits("RADIANS"), angleScale(1.0f), combineVertexNormals(true) {}

KaModelData::KaModelData(const KaModelData& other) : KaModelData() { copyFrom(other); }

KaModelData::~KaModelData() { clear(); }

void KaModelData::copyFrom(const KaModelData& other) {
    // Without this return, clear would delete the very records that are about to be copied.
    if (this == &other) return;
    clear();
    bodiesExternal = other.bodiesExternal;
    materialsExternal = other.materialsExternal;
    combineVertexNormals = other.combineVertexNormals;
    lengthUnits = other.lengthUnits;
    lengthScale = other.lengthScale;
    angleUnits = other.angleUnits;
    angleScale = other.angleScale;
    KaMDCopyRecords(bodies, other.bodies);
    KaMDCopyRecords(materials, other.materials);
    KaMDCopyRecords(vertices, other.vertices);
    KaMDCopyRecords(geometry, other.geometry);
    KaMDCopyRecords(includes, other.includes);
    KaMDCopyRecords(sliderGroups, other.sliderGroups);
}

void KaModelData::clear() {
    KaMDDeleteRecords(bodies);
    KaMDDeleteRecords(sliderGroups);
    KaMDDeleteRecords(materials);
    KaMDDeleteRecords(vertices);
    KaMDDeleteRecords(geometry);
    KaMDDeleteRecords(includes);
    lengthUnits.release();
    angleUnits.release();
}

bool KaModelData::isEmpty() const { return isEmptyExceptIncludes() && includes.count() == 0; }

bool KaModelData::isEmptyExceptIncludes() const {
    return bodies.count() == 0 && sliderGroups.count() == 0 && materials.count() == 0 &&
           vertices.count() == 0 && geometry.count() == 0;
}
