// model/KaLine.h
//
// A line of one body in one material: its vertices by value, in order.
// Lines have no record of their own. Copies are deep. Nothing here
// reports or fails.
#pragma once

#include <cstdint>

#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"

class KaLine {
public:
    static constexpr uint64_t kObjectTag = 0x88123;

    KaLine();
    KaLine(const KaLine& other);
    KaLine& operator=(const KaLine& other);
    virtual ~KaLine();

    // numVertices and a deep copy of the vertices.
    void setVertices(const KtArray<KaVertex>& source);
    // Sets bodyId only.
    void setBodyId(int id);
    // bodyId `from` becomes `to`, and so do flex2 effects on `from`.
    void replaceBodyId(int from, int to);
    void replaceEffectBodyId(int from, int to);
    void reverse();
    // Ids 0, no vertices.
    void clear();

    int bodyId;
    int materialId;
    uint64_t objectTag;
    int numVertices;
    KtDArray<KaVertex> vertices;
};
