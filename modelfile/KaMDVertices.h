// modelfile/KaMDVertices.h
//
// The VERTICES record of model data: a named vertex set, its coordinates
// (file vertex k is coordinates[k - 1]) and the effects that move them. By
// convention a body's set is named after the body followed by "_vertices"
// (modelfile/KaVertexSetName.h). The record owns its effects and copies
// deeply. Nothing here fails or reports.
#pragma once

#include "modelfile/KaMDEffects.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/geometry/KtPoint.h"

class KaMDVertices {
public:
    KaMDVertices() = default;
    KaMDVertices(const KaMDVertices& other) = default;
    // Clears, then copies the name, the coordinates and the effects;
    // assigning the object to itself changes nothing.
    KaMDVertices& operator=(const KaMDVertices& other);
    ~KaMDVertices() = default;

    // Name null, no coordinates, no effects.
    void clear();
    // Deletes every effect record.
    void clearEffects();
    // Appends copies of the given effects (KaMDEffects::append).
    void appendEffects(const KaMDEffects& more);

    // Null when the section names none.
    KtStr name;
    KtDArray<KtPoint> coordinates;
    KaMDEffects effects;
};
