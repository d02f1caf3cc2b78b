// modelops/KaVertexVisitor.h
//
// Running one operation over every vertex of one body of a graphic model:
// the vertices of the model-wide polygons, textured polygons, triangle
// meshes and textured triangle meshes that carry the body's id, list by
// list in that order and each element's vertices in order. Flexible
// polygons, lines, bones and muscles are not visited. A visitor may change
// the vertex it is given; a const visitor only reads. Here are the visitors
// the whole-model operations share: the affine image of each point
// (localizing), the bounding box, and the furthest distance from a centre.
//
// Visitors hold pointers to what they read and write and own nothing.
// Nothing here fails or reports.
#pragma once

#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaVertex.h"

class KaVertexVisitor {
public:
    virtual ~KaVertexVisitor();
    virtual void visit(KaVertex& vertex) = 0;
};

class KaConstVertexVisitor {
public:
    virtual ~KaConstVertexVisitor();
    virtual void visit(const KaVertex& vertex) = 0;
};

// Hands each vertex on to a const visitor.
class ToConstVertexVisitor : public KaVertexVisitor {
public:
    explicit ToConstVertexVisitor(KaConstVertexVisitor* visitor) : inner(visitor) {}
    void visit(KaVertex& vertex) override;

    KaConstVertexVisitor* inner;
};

// Replaces each point by its image under an affine 4x4 matrix.
class LocalizeVisitor : public KaVertexVisitor {
public:
    explicit LocalizeVisitor(const float* m) : matrix(m) {}
    void visit(KaVertex& vertex) override;

    const float* matrix;
};

// Widens the box to each point: a bound takes a coordinate only when it
// is beyond it, so a NaN coordinate leaves the box as it is.
class BoundingBoxVisitor : public KaConstVertexVisitor {
public:
    BoundingBoxVisitor(float* minXp, float* maxXp, float* minYp, float* maxYp, float* minZp, float* maxZp)
        : minX(minXp), maxX(maxXp), minY(minYp), maxY(maxYp), minZ(minZp), maxZ(maxZp) {}
    void visit(const KaVertex& vertex) override;

    float* minX;
    float* maxX;
    float* minY;
    float* maxY;
    float* minZ;
    float* maxZ;
};

// Raises *result to each point's distance from the centre when larger.
class FurthestDistanceVisitor : public KaConstVertexVisitor {
public:
    FurthestDistanceVisitor(float* out, float x, float y, float z)
        : result(out), centreX(x), centreY(y), centreZ(z) {}
    void visit(const KaVertex& vertex) override;

    float* result;
    float centreX;
    float centreY;
    float centreZ;
};

// Every vertex of the body, as this header describes, visited in place.
void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaVertexVisitor& visitor);
// The same through a ToConstVertexVisitor; the vertices stay as they are.
void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor);

// The largest float, where an empty box starts: minima at it, maxima at
// its negative.
const float KaEmptyBoxBound = 3.4028235e38f;
