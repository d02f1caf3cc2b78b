// model/KaFlexiblePolygon.h
//
// A flexible polygon: a polygon of one body whose vertices also carry a
// mode, joined to another body, and its "f" record: the head line of body
// id, material id, vertex count and other body id, then per vertex a line
// with its mode and the vertex in its text form. Unlike polygons, flexible
// polygons keep repeated vertices.
//
// Failure: read and write add one error to the global status for the first
// problem and return false; the polygon keeps the vertices read before it.
// A count below 0 is refused, and storage grows with the vertices read;
// write refuses a record holding a value that is not a finite number before
// any of it is written (model/KaRecordFinite.h).
#pragma once

#include <iosfwd>

#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

class KtNumberScan;
class KtNumberWriter;

class KaFlexibleVertex : public KaVertex {
public:
    KaFlexibleVertex() : mode(0) {}
    ~KaFlexibleVertex() override;

    // The mode, then the vertex.
    bool read(std::istream& in);
    bool read(KtNumberScan& in);
    // One space, the mode and a line end, then the vertex.
    bool write(std::ostream& out) const;
    bool write(KtNumberWriter& out) const;

    int mode;
};

class KaFlexiblePolygon {
public:
    KaFlexiblePolygon() : bodyId(0), materialId(0), otherBodyId(0) {}

    // The record after its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    int bodyId;
    int materialId;
    KtDArray<KaFlexibleVertex> vertices;
    int otherBodyId;
};

// The normalised sum of (v[k+2] - v[k+1]) × (v[k] - v[k+1]) over the
// vertices; (0, 0, 0) for fewer than three vertices or a zero sum. Returns
// out.
KtPoint& KaFlexiblePolygonNormal(KtPoint& out, const KtArray<KaFlexibleVertex>& vertices);
