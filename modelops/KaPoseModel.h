// modelops/KaPoseModel.h
//
// Posing a model for one frame: every vertex below the root (those
// KaVisitBodyVertices visits) moves from its body's frame to where the body
// puts it in the model for the frame, its body map applied inside its rest
// placement. With a mapping, flex effects pull a vertex by their weight
// towards where it would be had its body's mapped motion been undone, and
// flex2 effects towards where it would be had it moved with another body;
// the pulls are taken from the vertex's own point and add up. Morph, bulge
// and blend effects are ignored. Without a mapping every vertex simply goes
// through its body's world matrix and effects are ignored. The vertices are
// overwritten in place; KaLocalizeModel is the way back.
//
// The world matrices start as identities and are filled for the bodies
// reached from the root. A flex2 effect whose body is outside the body
// table, empty, or not reached (nor its own body) pulls nothing. A model
// without a root is left as it is. Nothing fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "model/KaGraphicModel.h"
#include "modelops/KaVertexVisitor.h"
#include "motion/KaFrame.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtCoordSystem.h"

// Places one vertex of body `bodyId` for the frame: the flex and flex2
// pulls (when a mapping is used), then the world matrix.
class MoveVisitor : public KaVertexVisitor {
public:
    // `reached`, when given, tells by body id (non-zero) which entries of
    // the world arrays were filled; null counts every entry as filled.
    MoveVisitor(int body, const float* world, const float* mapLocal, const KtDArray<KtCoordSystem>* rest,
                const KtDArray<KtCoordSystem>* frame, bool mapping, const KtDArray<char>* reached = nullptr);
    void visit(KaVertex& vertex) override;

    int bodyId;
    const float* worldMatrix;
    const float* mapLocalMatrix;
    const KtDArray<KtCoordSystem>* restWorld;
    const KtDArray<KtCoordSystem>* frameWorld;
    bool mappingUsed;
    const KtDArray<char>* reachedBodies;

private:
    // Whether the world arrays hold a filled entry for the id.
    bool hasWorld(int id) const;

    // The general inverse of the map-local matrix, taken once.
    float m_inverseLocal[16];
};

void KaPoseModel(KaGraphicModel& model, const KaMapping* mapping, const KaFrame& frame);

// The bodies whose parent id is `parentId`, under `parentWorld`, and all
// below them; `reached` as MoveVisitor takes it.
void KaPoseBodies(KaGraphicModel& model, int parentId, const float* parentWorld, const KaMapping* mapping,
                  const KaFrame& frame, const KtDArray<KtCoordSystem>& rest,
                  const KtDArray<KtCoordSystem>& frameWorld, const KtDArray<char>* reached = nullptr);

// rest[B] for the body of that id and its descendants (through the child
// links): its own matrix times its parent's entry, the identity for a body
// without parent id. `rest` covers the body table; entries of other bodies
// stay. `reached`, when given (of the same count), gets 1 for each body
// filled.
void KaRestWorldMatrices(KtDArray<KtCoordSystem>& rest, const KaGraphicModel& model, int bodyId,
                         KtDArray<char>* reached = nullptr);
// frame[B] the same way: the body's map-local matrix times its own matrix,
// then (with a parent id) times its parent's entry (affine product).
void KaFrameWorldMatrices(KtDArray<KtCoordSystem>& frameWorld, const KaGraphicModel& model,
                          const KaMapping& mapping, const KaFrame& frame, int bodyId);

// Each transform of the body map stored for the id, applied to the matrix
// in list order; no body map leaves the matrix as it is.
void KaApplyBodyMap(float* matrix, const KaMapping& mapping, const KaFrame& frame, int bodyId);

// p becomes (p - t)·Rᵀ, t the matrix's translation and R its upper 3x3:
// the inverse of a rigid placement (a scaled one gives a wrong point).
void KaLocalizePoint(float* point, const float* matrix);
