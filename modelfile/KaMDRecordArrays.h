// modelfile/KaMDRecordArrays.h
//
// The operations on the owned record arrays of KaModelData: deep copy,
// delete-all and removal of the records a test picks, each keeping a null
// slot null. Used only inside modelfile/. Nothing here fails or reports.
#pragma once

#include "toolkit/core/KtArray.h"

// Makes `to` hold a heap copy of every record of `from`, a null slot null.
// `to` must hold no records of its own.
template <class T>
void KaMDCopyRecords(KtDArray<T*>& to, const KtDArray<T*>& from) {
    const int n = from.count();
    to.setSize(n);
    for (int i = 0; i < n; ++i) to[i] = from[i] ? new T(*from[i]) : nullptr;
}

// Deletes every record and empties the array.
template <class T>
void KaMDDeleteRecords(KtDArray<T*>& records) {
    for (int i = 0; i < records.count(); ++i) delete records[i];
    records.freeElements();
}

// Deletes every record for which `doomed` is true (null slots are never
// asked and stay), moves the kept ones forward in their order and cuts the
// array to their number.
template <class T, class Pred>
void KaMDRemoveRecords(KtDArray<T*>& records, Pred doomed) {
    int kept = 0;
    for (int i = 0; i < records.count(); ++i) {
        T* record = records[i];
        if (record && doomed(*record)) {
            delete record;
            continue;
        }
        records[kept++] = record;
    }
    records.setSize(kept);
}
