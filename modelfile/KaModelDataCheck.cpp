#include "modelfile/KaModelData.h"

#include "modelfile/KaMDGeometryCheck.h"
#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtStatus.h"

bool KaModelData::checkGeometryBodies(KtStatus* status) const {
    for (int i = 0; i < geometry.count(); ++i) {
        const KaMDGeometry* g = geometry[i];
        if (!g) continue;
        if (!bodiesExternal && !findBody(g->bodyName)) {
            KtAddError(status, "A GEOMETRY section specifies an undefined body name (%s).",
                       KaMDText(g->bodyName));
            return false;
        }
        if (!KaCheckGeometryVertices(*g, vertices, status)) return false;
    }
    return true;
}
