/*
 * Scans a name by its stored length, not up to a terminator, so a zero byte inside it is noticed.
 */
#include "model/KaRecordLineName.h"

#include "toolkit/core/KtStr.h"

bool KaNameFitsRecordLine(const KtStr& name) {
    if (name.isNull()) return true;
    const char* text = name.c_str();
    for (int i = 0; i < name.length(); ++i) {
        if (text[i] == '\n' || text[i] == '\0') return false;
    }
    return true;
}

const char* KaRecordNameText(const KtStr& name) { return name.isNull() ? "" : name.c_str(); }
