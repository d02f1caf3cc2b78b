/*
 * Makes a list of effect pointers own its effects: copying clones each one, clearing deletes them,
 * and takeFrom hands them over uncloned. An effect must therefore sit in one list only.
 */
#include "model/KaVertexEffects.h"

KaVertexEffects::KaVertexEffects(const KaVertexEffects& other) : KtDArray<Ka_VertexEffect*>() {
    cloneFrom(other);
}

KaVertexEffects& KaVertexEffects::operator=(const KaVertexEffects& other) {
    // Deleting first would clone freed effects when other is this list.
    if (this == &other) return *this;
    clear();
    cloneFrom(other);
    return *this;
}

KaVertexEffects::~KaVertexEffects() { clear(); }

void KaVertexEffects::cloneFrom(const KaVertexEffects& other) {
    setSize(other.count());
    // A null entry stays null, so positions match those of `other`.
    for (int i = 0; i < count(); ++i) data_[i] = other[i] ? other[i]->clone() : nullptr;
}

void KaVertexEffects::cloneInto(const KaVertexEffects& other, Ka_VertexEffect** room) {
    if (this == &other) return;
    clear();
    if (other.count() == 0) return;
    borrowStorage(room, other.count());
    cloneFrom(other);
}

void KaVertexEffects::clear() {
    // Deleting a null entry does nothing.
    for (int i = 0; i < count(); ++i) delete data_[i];
    setSize(0);
}

void KaVertexEffects::takeFrom(KaVertexEffects& other) {
    if (this == &other) return;
    clear();
    if (other.count() == 0) return;
    setSize(other.count());
    for (int i = 0; i < count(); ++i) data_[i] = other[i];
    // Empties `other` without deleting, because its effects now belong to this list.
    other.setSize(0);
}
