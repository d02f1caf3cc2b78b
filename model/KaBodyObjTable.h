// model/KaBodyObjTable.h
//
// The body tree of a graphic model without its geometry: plain bodies
// stored at the index of their id (a slot without a body is null), each
// linked to the body at its parent id, children in the order of their ids.
// Slot 0 holds the root and is not linked to a parent. The table owns its
// bodies. It serves callers that need only the names, ids, matrices and
// hierarchy of a model's bodies; KaGraphicModel::copyBodiesTo fills one
// from a model and modelfile/KaLoadBodyObjTable.h from a model file.
//
// Failure: only assign (and the copy constructor through it) reports. A
// body other than the root with a negative parent id gives "Body %d has an
// invalid parent id.", one whose parent id names no body of the table
// "Could not find parent body %d for child body %d."; the table is then
// empty. Nothing else reports.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KaBodyObj;
class KtStatus;

class KaBodyObjTable {
public:
    // No entries.
    KaBodyObjTable();
    // An empty table, then assign (its messages to the global status).
    KaBodyObjTable(const KaBodyObjTable& other);
    KaBodyObjTable& operator=(const KaBodyObjTable&) = delete;
    ~KaBodyObjTable();

    // numBodies = the number of non-null entries.
    void countBodies();
    // The debug listing of every body in id order (KaBodyObj::print).
    void print(std::ostream& out) const;
    // Deletes every body and frees the table's storage.
    void clear();
    // Becomes a copy of `other`: as many entries, a copy of each body (id,
    // parent id, name, matrix, scale) at its index, then each body of
    // entries 1 and above linked to its parent. A broken link empties the
    // table, with one of the two messages above on `status` (null: the
    // global one). Assigning a table to itself changes nothing.
    [[nodiscard]] bool assign(const KaBodyObjTable& other, KtStatus* status = nullptr);

    KtDArray<KaBodyObj*> bodies;
    int numBodies;
};
