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
// A walk over many bodies finds each body's elements through an index made
// once, in place of a scan of the lists per body.
//
// Visitors hold pointers to what they read and write and own nothing.
// Nothing here fails or reports.
#pragma once

#include <vector>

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
// Each call scans the model's lists; a walk over many bodies takes a
// KaBodyElementIndex instead.
void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaVertexVisitor& visitor);
// The same through a ToConstVertexVisitor; the vertices stay as they are.
void KaVisitBodyVertices(KaGraphicModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor);

// The elements of the four visited lists grouped by body id, each group in
// list order, made in one pass over the lists: what each call above scans
// the lists for, found once for a walk over many bodies. It holds the lists
// as they stood when it was made, so it serves while no element is added,
// removed or given another body id (visiting changes only vertices). A
// body id outside the body table has no group, and its visit scans the
// lists as the calls above do.
class KaBodyElementIndex {
public:
    explicit KaBodyElementIndex(const KaGraphicModel& model);

    // The same vertices in the same order as the scan of `model`'s lists,
    // `model` being the model the index was made from.
    void visit(KaGraphicModel& model, const KaGenericBody& body, KaVertexVisitor& visitor) const;
    void visit(KaGraphicModel& model, const KaGenericBody& body, KaConstVertexVisitor& visitor) const;

private:
    // The elements of body id i are elements[start[i]] up to, not
    // including, elements[start[i + 1]].
    template <class T>
    struct Groups {
        std::vector<int> start;
        std::vector<T*> elements;
    };
    template <class T>
    static void group(Groups<T>& groups, const std::vector<T*>& list, int ids);
    template <class T>
    static void visitGroup(const Groups<T>& groups, int id, KaVertexVisitor& visitor);

    int m_ids;
    Groups<KaPolygon> m_polygons;
    Groups<KaTexturedPolygon> m_texturedPolygons;
    Groups<KaTriangleMesh> m_triangleMeshes;
    Groups<KaTexturedTriangleMesh> m_texturedTriangleMeshes;
};

// The largest float, where an empty box starts: minima at it, maxima at
// its negative.
const float KaEmptyBoxBound = 3.4028235e38f;
