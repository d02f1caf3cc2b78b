#include "modelfile/KaMDEffects.h"

KaMDEffects::KaMDEffects(const KaMDEffects& other) {
    flexEffects.appendClones(other.flexEffects);
    blendEffects.appendClones(other.blendEffects);
}

KaMDEffects& KaMDEffects::operator=(const KaMDEffects& other) {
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
