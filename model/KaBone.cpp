/*
 * Carries a bone to and from its text record and turns its axis into a tube of sample points.
 * Reading and writing go value by value, testing for failure after each step so that the error
 * names the part that went wrong. The tube side is independent of the streams: tubeBounds passes
 * the bone's two end points to KaTubeRingPoints and boxes whatever points come back.
 */
#include "model/KaBone.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "model/KaRecordFinite.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/numerics/KtPointSet.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

namespace {

// Divides by the length of p, so p must not be zero. For example (0, 3, 4) with length 10 has n =
// 5 and becomes (0, 6, 8).
KtPoint Normalised(const KtPoint& p, float length) {
    const float n = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return KtPoint(p.x / n * length, p.y / n * length, p.z / n * length);
}

}  // namespace

bool KaBone::read(std::istream& in) {
    KtNumberScan numbers(in);
    numbers >> bodyId;
    if (numbers.fail()) {
        KtAddError("Unable to read body id.");
        return false;
    }
    numbers >> materialId;
    if (numbers.fail()) {
        KtAddError("Unable to read material id.");
        return false;
    }
    // By now both ids have been overwritten, so a failure here or below leaves the bone with new
    // ids and at least one old end point.
    if (!numbers.readPoint(first)) {
        KtAddError("Unable to read first bone coordinate.");
        return false;
    }
    if (!numbers.readPoint(second)) {
        KtAddError("Unable to read second bone coordinate.");
        return false;
    }
    return true;
}

bool KaBone::write(std::ostream& out) const {
    const char* const ends[2] = {"its first point", "its second point"};
    const float* const points[2] = {first, second};
    // Stops at the first bad end point, so a bone with two of them still gets one error.
    for (int i = 0; i < 2; ++i) {
        if (KaAllFinite(points[i], 3)) continue;
        KaAddNotFiniteError(nullptr, KaElementRecordName("Bone", bodyId, materialId), ends[i]);
        return false;
    }
    KtNumberWriter numbers(out);
    numbers << "B  " << bodyId;
    if (numbers.fail()) {
        KtAddError("Unable to write body id.");
        return false;
    }
    numbers << "  " << materialId;
    if (numbers.fail()) {
        KtAddError("Unable to write material id.");
        return false;
    }
    // The line end that closes the head line goes out with the first point; both points then share
    // the record's second line.
    numbers << "\n" << first[0] << "  " << first[1] << "  " << first[2] << "  ";
    if (numbers.fail()) {
        KtAddError("Unable to write first bone coordinate.");
        return false;
    }
    numbers << second[0] << "  " << second[1] << "  " << second[2] << "\n";
    if (numbers.fail()) {
        KtAddError("Unable to write second bone coordinate.");
        return false;
    }
    return true;
}

// The box encloses the ring points, not the full round tube, so with few sides it can be narrower
// than the radius suggests.
void KaBone::tubeBounds(const KaBone& bone, float& minX, float& maxX, float& minY, float& maxY, float& minZ,
                        float& maxZ, int sides, float radius) {
    KtArray<KtPoint> points;
    KaTubeRingPoints(points, bone.first, bone.second, sides, radius);
    KtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
}

void KaTubeRingPoints(KtArray<KtPoint>& points, const float from[3], const float to[3], int sides,
                      float radius) {
    if (sides < 1) {
        points.setSize(0);
        return;
    }
    points.setSize(2 * sides);
    const KtPoint d(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    KtPoint u, v, start(from[0], from[1], from[2]), end(to[0], to[1], to[2]);
    // Without this branch a zero d would give no perpendicular to scale. With radius 2 and both
    // ends at the origin, r is 3 and the rings lie at z = -3 and z = 3; for 4 sides the first
    // point is about (2.12, 2.12, -3).
    if (static_cast<double>(length) < 1e-5) {
        // A point has no direction: rings around z, set apart from it.
        const float r = 1.5f * radius;
        u = KtPoint(r, 0, 0);
        v = KtPoint(0, r, 0);
        start.z -= r;
        end.z += r;
    } else {
        // u is square to the axis and v is square to both, but their lengths depend on d, so each
        // is scaled to the radius; otherwise the rings would not be circles of that radius.
        KtPerpendicular(u, d);
        KtCrossProduct(v, d, u);
        u = Normalised(u, radius);
        v = Normalised(v, radius);
    }
    for (int i = 0; i < sides; ++i) {
        // The half step puts the points between the u and v axes: 4 sides give 45, 135, 225 and
        // 315 degrees.
        const float angle = (static_cast<float>(i) + 0.5f) * 6.2831855f / static_cast<float>(sides);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const KtPoint offset(u.x * c + v.x * s, u.y * c + v.y * s, u.z * c + v.z * s);
        points[i] = KtPoint(start.x + offset.x, start.y + offset.y, start.z + offset.z);
        points[sides + i] = KtPoint(end.x + offset.x, end.y + offset.y, end.z + offset.z);
    }
}
