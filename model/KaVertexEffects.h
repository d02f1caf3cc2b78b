// model/KaVertexEffects.h
//
// The effects of one vertex: an array of effect pointers that owns what they
// point to. Copies are deep (each effect cloned, in order), assignment is
// safe on itself, and clearing or destroying the list deletes every effect.
// The array holds exactly one entry per effect. Nothing here reports.
#pragma once

#include "model/KaVertexEffect.h"
#include "toolkit/core/KtArray.h"

class KaVertexEffects : public KtDArray<Ka_VertexEffect*> {
public:
    KaVertexEffects() = default;
    KaVertexEffects(const KaVertexEffects& other);
    KaVertexEffects& operator=(const KaVertexEffects& other);
    ~KaVertexEffects() override;

    // Deletes every effect and frees the array.
    void clear();
    // Takes over the effects of `other`, which is left empty; what this
    // list held is deleted.
    void takeFrom(KaVertexEffects& other);
    // Deletes what the list held, then holds clones of the effects of
    // `other` in the other.count() slots at `room`, which the caller keeps
    // until the list lets them go (KtArray::borrowStorage).
    void cloneInto(const KaVertexEffects& other, Ka_VertexEffect** room);

private:
    void cloneFrom(const KaVertexEffects& other);
};
