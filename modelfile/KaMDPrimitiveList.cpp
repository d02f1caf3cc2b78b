/*
 * Copies one primitive's indices into a new array while shifting them, leaving the list behind the
 * span as it was.
 */
#include "modelfile/KaMDPrimitiveList.h"

KtDArray<int> KaMDOffsetIndices(const KaMDIndexSpan<int>& span, int offset) {
    KtDArray<int> out;
    const int n = static_cast<int>(span.count);
    out.setSize(n);
    // Offset 8, for 8 vertices already present, turns 1 2 3 into 9 10 11.
    for (int i = 0; i < n; ++i) out[i] = span.first[i] + offset;
    return out;
}

KtDArray<KaMDTVertexIndex> KaMDOffsetTexturedIndices(const KaMDIndexSpan<KaMDTVertexIndex>& span,
                                                     int vertexOffset, int textureOffset) {
    KtDArray<KaMDTVertexIndex> out;
    const int n = static_cast<int>(span.count);
    out.setSize(n);
    for (int i = 0; i < n; ++i) {
        // Vertices and texture coordinates are numbered separately, so each takes its own offset.
        out[i].vertex = span.first[i].vertex + vertexOffset;
        out[i].textureCoordinate = span.first[i].textureCoordinate + textureOffset;
    }
    return out;
}
