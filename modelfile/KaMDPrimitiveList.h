// modelfile/KaMDPrimitiveList.h
//
// Variable-length primitives of one kind (polygons, strips, lines) as a
// material group of model data holds them: the indices of all primitives one
// after another, and start offsets, n + 1 of them for n primitives, the first
// 0 and each later one the end of the primitive before it. An empty list has
// the single start 0. KaMDIndexSpan is one primitive as the walks over a
// list see it; KaMDOffsetIndices and KaMDOffsetTexturedIndices copy a
// primitive with its numbers shifted, for appending it to a grown vertex
// set. Indices are 1-based, as written in the file, and are not checked
// here; nothing here fails or reports (running out of memory aborts, as in
// the toolkit's arrays).
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/core/KtArray.h"

// One index of a textured primitive: a vertex of the vertex set and a
// texture coordinate of the geometry, both 1-based.
class KaMDTVertexIndex {
public:
    int vertex = 0;
    int textureCoordinate = 0;
};

// One primitive of a KaMDPrimitiveList<T>: its first index and how many
// indices it has. It points into the list and lives while the list is not
// changed.
template <class T>
class KaMDIndexSpan {
public:
    const T* first = nullptr;
    int64_t count = 0;
};

template <class T>
class KaMDPrimitiveList {
public:
    KaMDPrimitiveList() { starts.append(0); }

    // The number of primitives: one less than the number of starts.
    int primitiveCount() const { return starts.count() > 0 ? starts.count() - 1 : 0; }
    // Primitive k, 0 <= k < primitiveCount() (not checked).
    KaMDIndexSpan<T> span(int k) const;
    // Appends one primitive of `n` indices; `first` may point into this
    // list. Nothing is appended for n <= 0.
    void append(const T* first, int n);
    // No indices, starts [0].
    void clear();

    KtDArray<T> indices;
    KtDArray<unsigned long> starts;
};

// The indices of `span`, each plus `offset`.
KtDArray<int> KaMDOffsetIndices(const KaMDIndexSpan<int>& span, int offset);
// The indices of `span` with `vertexOffset` added to each vertex and
// `textureOffset` to each texture coordinate.
KtDArray<KaMDTVertexIndex> KaMDOffsetTexturedIndices(const KaMDIndexSpan<KaMDTVertexIndex>& span,
                                                     int vertexOffset, int textureOffset);

// ---------------------------------------------------------------------------

template <class T>
KaMDIndexSpan<T> KaMDPrimitiveList<T>::span(int k) const {
    KaMDIndexSpan<T> s;
    const unsigned long begin = starts[k];
    s.first = indices.data() + begin;
    s.count = static_cast<int64_t>(starts[k + 1] - begin);
    return s;
}

template <class T>
void KaMDPrimitiveList<T>::append(const T* first, int n) {
    if (n <= 0) return;
    // Growing the indices may move them, so a primitive taken from this very
    // list is copied out first.
    KtArray<T> own;
    const T* from = first;
    const T* begin = indices.data();
    std::less<const T*> before;
    if (begin && !before(first, begin) && before(first, begin + indices.count())) {
        own.setSize(n);
        for (int i = 0; i < n; ++i) own[i] = first[i];
        from = own.data();
    }
    const int old = indices.count();
    indices.setSize(old + n);
    for (int i = 0; i < n; ++i) indices[old + i] = from[i];
    starts.append(static_cast<unsigned long>(indices.count()));
}

template <class T>
void KaMDPrimitiveList<T>::clear() {
    indices.freeElements();
    starts.freeElements();
    starts.append(0);
}
