// modelfile/KaMDEffects.h
//
// The EFFECTS of a vertex set in model data: FLEX records, which pull
// vertices towards another body with one weight per vertex, and BLEND
// records, which add one offset vector per vertex as a slider of a slider
// group moves. KaMDEffects owns its records, keeps each kind in file order
// and copies deeply; a null entry copies as null and is skipped where
// records are deleted. Vertex numbers are 1-based indices into the vertex
// set's coordinates and are not checked here. Nothing here fails or
// reports.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// FLEX: the body the vertices flex towards and a weight per vertex.
class KaMDFlexVEffects {
public:
    class Weight {
    public:
        float weight = 0;
        int vertex = 0;
    };

    // Whether no two weights name the same vertex (true for none or one).
    bool hasDistinctVertices() const;

    KtStr bodyName;
    KtDArray<Weight> weights;
};

// BLEND: a slider of a slider group and an offset per vertex.
class KaMDBlendVEffects {
public:
    class Vector {
    public:
        float x = 0;
        float y = 0;
        float z = 0;
        int vertex = 0;
    };

    KtStr sliderGroupName;
    KtStr sliderName;
    KtDArray<Vector> vectors;
};

class KaMDEffects {
public:
    KaMDEffects() = default;
    KaMDEffects(const KaMDEffects& other);
    // Replaces every record by a copy of the other's; assigning the object
    // to itself changes nothing.
    KaMDEffects& operator=(const KaMDEffects& other);
    ~KaMDEffects();

    // Appends copies of the other's blend records, then of its flex records,
    // after the records already held; `other` may be this object.
    void append(const KaMDEffects& other);
    void addFlex(const KaMDFlexVEffects& flex);
    void addBlend(const KaMDBlendVEffects& blend);
    // Adds `offset` to the vertex of every weight and every vector, as when
    // vertex sets are joined.
    void offsetVertexIndices(int offset);
    // Deletes every record of both lists.
    void clear();

    KtList<KaMDFlexVEffects*> flexEffects;
    KtList<KaMDBlendVEffects*> blendEffects;
};
