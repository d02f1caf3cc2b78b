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
