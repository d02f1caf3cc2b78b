/*
 * Holds the record lists of a vertex set through owning pointers: records enter as fresh clones,
 * whether singly or by whole lists, and leave through clear(), which the destructor and assignment
 * share. Joining vertex sets relies on shifting the vertex numbers in both lists alike.
 */
#include "modelfile/KaMDEffects.h"

#include <unordered_set>

KaMDEffects::KaMDEffects(const KaMDEffects& other) {
    flexEffects.appendClones(other.flexEffects);
    blendEffects.appendClones(other.blendEffects);
}

KaMDEffects& KaMDEffects::operator=(const KaMDEffects& other) {
    // Without this test, clear() would delete the very records about to be cloned.
    if (this == &other) return *this;
    clear();
    flexEffects.appendClones(other.flexEffects);
    blendEffects.appendClones(other.blendEffects);
    return *this;
}

KaMDEffects::~KaMDEffects() { clear(); }

void KaMDEffects::append(const KaMDEffects& other) {
    blendEffects.appendClones(other.blendEffects);
    flexEffects.appendClones(other.flexEffects);
}

void KaMDEffects::addFlex(const KaMDFlexVEffects& flex) { flexEffects.append(new KaMDFlexVEffects(flex)); }

void KaMDEffects::addBlend(const KaMDBlendVEffects& blend) {
    blendEffects.append(new KaMDBlendVEffects(blend));
}

void KaMDEffects::clear() {
    flexEffects.deleteAll();
    blendEffects.deleteAll();
}

// Shifts in place and unconditionally, so a second call adds up: vertex 3 with offset 10 becomes
// 13, then 23.
void KaMDEffects::offsetVertexIndices(int offset) {
    for (KtListIterator<KaMDFlexVEffects*> it(flexEffects); !it.atEnd(); it.next()) {
        KaMDFlexVEffects* flex = *it.data();
        if (!flex) continue;
        for (int i = 0; i < flex->weights.count(); ++i) flex->weights[i].vertex += offset;
    }
    for (KtListIterator<KaMDBlendVEffects*> it(blendEffects); !it.atEnd(); it.next()) {
        KaMDBlendVEffects* blend = *it.data();
        if (!blend) continue;
        for (int i = 0; i < blend->vectors.count(); ++i) blend->vectors[i].vertex += offset;
    }
}

// Stops at the first repeat, since insert reports false for a number already seen: vertices 4, 7,
// 4 fail at the third weight.
bool KaMDFlexVEffects::hasDistinctVertices() const {
    std::unordered_set<int> seen;
    for (int i = 0; i < weights.count(); ++i)
        if (!seen.insert(weights[i].vertex).second) return false;
    return true;
}
