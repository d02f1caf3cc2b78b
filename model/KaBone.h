// model/KaBone.h
//
// A bone: a segment of one body in one material, drawn as a tube, with its
// "B" record (body id and material id on the head line, then the two end
// points, in the stream's number format) and the tube's ring points and
// bounding box that the body masses use.
//
// Failure: read and write add one error to the global status for the first
// problem and return false; an end point is stored only when all three of
// its numbers were read; write refuses an end point that is not finite
// before any of the record is written (model/KaRecordFinite.h). The tube
// functions report nothing.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

class KaBone {
public:
    KaBone() : bodyId(0), materialId(0), first{0, 0, 0}, second{0, 0, 0} {}

    // The record after its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    // The box of the two rings of the bone's tube.
    static void tubeBounds(const KaBone& bone, float& minX, float& maxX, float& minY, float& maxY,
                           float& minZ, float& maxZ, int sides, float radius);

    int bodyId;
    int materialId;
    float first[3];
    float second[3];
};

// The two rings of `sides` points each of a tube of `radius` around the
// segment from-to: points 0 .. sides-1 around `from`, the others around
// `to`, at the angles (i + 0.5)·2π/sides. A segment shorter than 1e-5
// counts as a point: its rings lie 1.5·radius from it, below `from` and
// above `to` along z. A count below 1 empties the array.
void KaTubeRingPoints(KtArray<KtPoint>& points, const float from[3], const float to[3], int sides,
                      float radius);
