// model/KaGenericBody.h
//
// The read interface of a body: name, id, parent id, tree links, the 4x4
// matrix that places the body relative to its parent, and its scale. Every
// algorithm that walks a body tree (evaluation, conversion, interpolation,
// the file writers) reads bodies through it, so plain bodies and runtime
// bodies serve alike. It holds no data; nothing here fails or reports.
#pragma once

#include "toolkit/core/KtStr.h"

class KaGenericBody {
public:
    KaGenericBody() = default;
    KaGenericBody(const KaGenericBody&) = default;
    KaGenericBody& operator=(const KaGenericBody&) = default;
    virtual ~KaGenericBody();

    virtual const KtStr& name() const = 0;
    // -1 for none.
    virtual int parentId() const = 0;
    virtual int id() const = 0;
    // The parent body, or null when the body is not linked into a tree.
    virtual KaGenericBody* parent() const = 0;
    virtual int numChildren() const = 0;
    // Child i, 0 <= i < numChildren(); the index is not checked.
    virtual KaGenericBody* child(int i) const = 0;
    // Copies the 16 values of the row-major matrix (translation in 12 to 14).
    virtual void getMatrix(float* out) const = 0;
    virtual float scale() const = 0;
};
