// model/KaVertex.h
//
// A vertex of the runtime graphic model: a point and the deformation effects
// it owns. Copies are deep, and the destructor deletes the effects. The text
// form (used inside the polygon and mesh records) is x, y, z, then each
// effect as its file id and its data, then -1; reading merges the weights of
// repeated flex entries, and of flex2 entries on one body, into the first,
// in time linear in the number of entries.
//
// Failure: read and write add one error to the global status for the first
// problem, stop there and return false; the vertex keeps its point and the
// effects read before it. A blend effect has no text form: write leaves it
// out (the vertex reads back with its other effects) and adds the warning
// "Unknown effect type", once while that warning is the newest message.
#pragma once

#include <iosfwd>

#include "model/KaTextureCoords.h"
#include "model/KaVertexEffects.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/geometry/KtPoint.h"

class KtNumberScan;
class KtNumberWriter;

class KaVertex : public KtPoint {
public:
    KaVertex() = default;
    KaVertex(float px, float py, float pz) : KtPoint(px, py, pz) {}
    KaVertex(const KaVertex& other) = default;
    KaVertex& operator=(const KaVertex& other) = default;
    virtual ~KaVertex();

    void setPoint(const float p[3]);
    // p·m for an affine 4x4 m (16 floats, translation in 12..14); no
    // division by a fourth coordinate, effects unchanged.
    void transform(const float* m);

    // The vertex owns the effect from then on.
    void addEffect(Ka_VertexEffect* effect);
    // Removes the first entry equal to the pointer, moving the last entry
    // into its place; the caller owns the effect again.
    void removeEffect(Ka_VertexEffect* effect);
    // When the vertex has a flex effect already, adds the new weight to the
    // first one and returns 0 (the caller keeps the new effect); else takes
    // it and returns 1.
    int addFlexEffect(KaVertexFlexEffect* effect);
    // The same with the first flex2 effect on the same body.
    int addFlex2Effect(KaVertexFlex2Effect* effect);
    // Flex2 effects on body `from` move to body `to`.
    void replaceEffectBodyId(int from, int to);
    // Appends each flex2 body id the list lacks, in effect order.
    void collectFlex2BodyIds(KtList<int>& ids) const;
    // Scales the flex2 weights to sum to 1 when they sum to more.
    void normalizeFlex2Weights();
    // 1 when no two flex2 effects name one body.
    int hasUniqueFlex2BodyIds() const;
    // Point (0, 0, 0), effects deleted.
    void reset();
    // Takes over the point and the effects of `other`, whose effects are
    // left empty; no effect is copied.
    void takeFrom(KaVertex& other);

    // The text form; `mergeCounter`, when given, counts the flex and flex2
    // entries merged into an earlier one.
    bool read(std::istream& in, int* mergeCounter = nullptr);
    bool read(KtNumberScan& in, int* mergeCounter = nullptr);
    // In the stream's number format.
    bool write(std::ostream& out) const;
    bool write(KtNumberWriter& out) const;

    KaVertexEffects effects;
};

// What of the vertex a record cannot write so that it reads back: null when
// its point and every effect it writes hold finite numbers, else "vertex"
// or "an effect of vertex", for a message that adds the vertex's number.
const char* KaVertexNotFinite(const KaVertex& vertex);
// As KaVertexNotFinite for the texture coordinates a record writes before
// the vertex: null or "the texture coordinate pair of vertex".
const char* KaTextureCoordsNotFinite(const KaTextureCoords& coords);

// Drops each vertex equal (exact point) to the one before it, then the last
// vertex when it equals the first (a single vertex is its own last).
// `coordinates`, when given, is parallel to the vertices and loses the same
// entries. 1 when anything was removed.
int KaRemoveDuplicateVertices(KtDArray<KaVertex>& vertices, KtDArray<KaTextureCoords>* coordinates);
// The same removal; the number of vertices removed.
int KaDropDuplicateVertices(KtDArray<KaVertex>& vertices, KtDArray<KaTextureCoords>* coordinates);

// KaVertex::replaceEffectBodyId on every vertex.
void KaReplaceEffectBodyIds(KtArray<KaVertex>& vertices, int from, int to);

// Reverses the order of the vertices, exchanging points and effects without
// copying an effect.
void KaReverseVertices(KtArray<KaVertex>& vertices);

// Whether two vertices have exactly the same point (a NaN never matches).
inline bool KaSamePoint(const KtPoint& a, const KtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
