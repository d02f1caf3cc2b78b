#include "modelfile/KaMDSectionTable.h"

#include "modelfile/KaMDSectionsBody.h"
#include "modelfile/KaMDSectionsGeometry.h"
#include "modelfile/KaMDSectionsMaterial.h"
#include "modelfile/KaMDSectionsVertices.h"

namespace {

// Writing order: units, bodies, materials, slider groups, vertex sets,
// geometry, includes. INCLUDE ends the records: after it only COMMENT,
// INCLUDE and END may follow.
const KaMDSectionRow kRows[] = {
    {"UNITS", KaMDReadUnitsSection, KaMDWriteUnitsSection, false},
    {"BODY", KaMDReadBodySection, KaMDWriteBodySections, false},
    {"MATERIAL", KaMDReadMaterialSection, KaMDWriteMaterialSections, false},
    {"SLIDER_GROUP", KaMDReadSliderGroupSection, KaMDWriteSliderGroupSections, false},
    {"VERTICES", KaMDReadVerticesSection, KaMDWriteVerticesSections, false},
    {"GEOMETRY", KaMDReadGeometrySection, KaMDWriteGeometrySections, false},
    {"INCLUDE", KaMDReadIncludeSection, KaMDWriteIncludeSections, true},
};

const int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

}  // namespace

const KaMDSectionRow* KaMDSectionRows(int& count) {
    count = kRowCount;
    return kRows;
}

const KaMDSectionRow* KaFindMDSection(const KtStr& key) {
    for (const KaMDSectionRow& row : kRows)
        if (key.compareNoCase(row.key) == 0) return &row;
    return nullptr;
}
