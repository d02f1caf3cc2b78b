// model/KaVertexChain.h
//
// The insides that lines and polygons share: a chain of vertices held by
// value for one body in one material, with the same copying, releasing,
// body-id and clearing. Each class keeps its own fields in its own order;
// these work on any element with `bodyId`, `materialId`, `numVertices` and
// `vertices`, and `objectTag` for release. Used only inside model/.
// Nothing here reports or fails.
#pragma once

#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"

struct KaVertexChain {
    // numVertices and a deep copy of the vertices (points and effects).
    template <class Chain>
    static void setVertices(Chain& chain, const KtArray<KaVertex>& source) {
        // The array's own assignment copies each vertex deeply.
        static_cast<KtArray<KaVertex>&>(chain.vertices) = source;
        chain.numVertices = chain.vertices.count();
    }

    // The ids and the vertices of `other`; the caller has ruled out a copy
    // onto itself.
    template <class Chain>
    static void copy(Chain& chain, const Chain& other) {
        chain.bodyId = other.bodyId;
        chain.materialId = other.materialId;
        setVertices(chain, other.vertices);
    }

    // What a destroyed element leaves: ids 0, the vertices freed, no tag.
    template <class Chain>
    static void release(Chain& chain) {
        clear(chain);
        chain.vertices.freeElements();
        chain.objectTag = 0;
    }

    // bodyId `from` becomes `to`, and so do the flex2 effects on `from`
    // whatever bodyId was.
    template <class Chain>
    static void replaceBodyId(Chain& chain, int from, int to) {
        if (chain.bodyId == from) chain.bodyId = to;
        KaReplaceEffectBodyIds(chain.vertices, from, to);
    }

    // Ids 0, no vertices.
    template <class Chain>
    static void clear(Chain& chain) {
        chain.bodyId = 0;
        chain.materialId = 0;
        chain.vertices.setSize(0);
        chain.numVertices = 0;
    }
};
