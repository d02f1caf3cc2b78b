#include "model/KaLine.h"

KaLine::KaLine() : bodyId(0), materialId(0), objectTag(kObjectTag), numVertices(0) {}

KaLine::KaLine(const KaLine& other)
    : bodyId(other.bodyId), materialId(other.materialId), objectTag(kObjectTag), numVertices(0) {
    setVertices(other.vertices);
}

KaLine& KaLine::operator=(const KaLine& other) {
    if (this == &other) return *this;
    bodyId = other.bodyId;
    materialId = other.materialId;
    setVertices(other.vertices);
    return *this;
}

KaLine::~KaLine() {
    bodyId = 0;
    materialId = 0;
    vertices.freeElements();
    numVertices = 0;
    objectTag = 0;
}

void KaLine::setVertices(const KtArray<KaVertex>& source) {
    // The array's own assignment copies each vertex deeply.
    static_cast<KtArray<KaVertex>&>(vertices) = source;
    numVertices = vertices.count();
}

void KaLine::setBodyId(int id) { bodyId = id; }

void KaLine::replaceBodyId(int from, int to) {
    if (bodyId == from) bodyId = to;
    replaceEffectBodyId(from, to);
}

void KaLine::replaceEffectBodyId(int from, int to) { KaReplaceEffectBodyIds(vertices, from, to); }

void KaLine::reverse() { KaReverseVertices(vertices); }

void KaLine::clear() {
    bodyId = 0;
    materialId = 0;
    vertices.setSize(0);
    numVertices = 0;
}
