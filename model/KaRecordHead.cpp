/*
 * Reads three integers in a fixed order and stops at the first that fails.
 */
#include "model/KaRecordHead.h"

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtNumberScan.h"

bool KaReadRecordHead(KtNumberScan& in, int& bodyId, int& materialId, int& count, const char* countFailure) {
    in >> bodyId;
    if (in.fail()) {
        KtAddError("Unable to read body id.");
        return false;
    }
    in >> materialId;
    if (in.fail()) {
        KtAddError("Unable to read material id.");
        return false;
    }
    in >> count;
    // A count of 0 passes. Ids read before a failing count have already replaced the caller's
    // values.
    if (in.fail() || count < 0) {
        KtAddError(KtStr(countFailure));
        return false;
    }
    return true;
}
