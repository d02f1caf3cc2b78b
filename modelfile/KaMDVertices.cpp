/*
 * Empties and refills a vertex set, leaving the effect records to their own container.
 */
#include "modelfile/KaMDVertices.h"

KaMDVertices& KaMDVertices::operator=(const KaMDVertices& other) {
    // Without this test, clear() would wipe the source before it is copied.
    if (this == &other) return *this;
    clear();
    name = other.name;
    coordinates = other.coordinates;
    effects = other.effects;
    return *this;
}

void KaMDVertices::clear() {
    name.release();
    coordinates.freeElements();
    effects.clear();
}

void KaMDVertices::clearEffects() { effects.clear(); }

void KaMDVertices::appendEffects(const KaMDEffects& more) { effects.append(more); }
