/*
 * Leaves the work on vertices to KaVertexChain and the free vertex functions; construction, the
 * self-assignment check and setBodyId are handled here.
 */
#include "model/KaLine.h"

#include "model/KaVertexChain.h"

KaLine::KaLine() : bodyId(0), materialId(0), objectTag(kObjectTag), numVertices(0) {}

// The default constructor runs first, so that the copy starts from an object whose ids, tag and
// count are set.
KaLine::KaLine(const KaLine& other) : KaLine() { KaVertexChain::copy(*this, other); }

KaLine& KaLine::operator=(const KaLine& other) {
    if (this == &other) return *this;
    KaVertexChain::copy(*this, other);
    return *this;
}

KaLine::~KaLine() { KaVertexChain::release(*this); }

void KaLine::setVertices(const KtArray<KaVertex>& source) { KaVertexChain::setVertices(*this, source); }

void KaLine::setBodyId(int id) { bodyId = id; }

void KaLine::replaceBodyId(int from, int to) { KaVertexChain::replaceBodyId(*this, from, to); }

void KaLine::replaceEffectBodyId(int from, int to) { KaReplaceEffectBodyIds(vertices, from, to); }

void KaLine::reverse() { KaReverseVertices(vertices); }

void KaLine::clear() { KaVertexChain::clear(*this); }
