/*
 * Tests floats for infinity and NaN and builds the error that names the refused element and value;
 * the vertex helper chains the other two message helpers.
 */
#include "model/KaRecordFinite.h"

#include <cmath>

#include "toolkit/core/KtStatus.h"

bool KaAllFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

void KaAddNotFiniteError(KtStatus* status, const std::string& record, const std::string& what) {
    KtAddError(status, "%s cannot be written: %s holds a value that is not a finite number.", record.c_str(),
               what.c_str());
}

std::string KaElementRecordName(const char* kind, int bodyId, int materialId) {
    return std::string(kind) + " of body " + std::to_string(bodyId) + " (material " +
           std::to_string(materialId) + ")";
}

// The null status selects the global one. For body 4, material 1, "vertex" and index 2, the
// message names "vertex 3" of the element.
void KaAddNotFiniteVertexError(const char* kind, int bodyId, int materialId, const char* what, int index) {
    KaAddNotFiniteError(nullptr, KaElementRecordName(kind, bodyId, materialId),
                        std::string(what) + " " + std::to_string(index + 1));
}
