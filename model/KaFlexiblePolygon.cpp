/*
 * Moves flexible polygons between memory and their text record, and computes a normal from their
 * vertices. The polygon's read and write each make one scanner or writer and pass it down to every
 * vertex, which handles its mode and leaves the rest to KaVertex. The vertex overloads that take a
 * stream wrap the same code for a vertex on its own.
 */
#include "model/KaFlexiblePolygon.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "model/KaRecordFinite.h"
#include "model/KaRecordHead.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

KaFlexibleVertex::~KaFlexibleVertex() { mode = 0; }

bool KaFlexibleVertex::read(std::istream& in) {
    KtNumberScan numbers(in);
    return read(numbers);
}

bool KaFlexibleVertex::read(KtNumberScan& in) {
    in >> mode;
    if (in.fail()) {
        KtAddError("Unable to read mode.");
        return false;
    }
    return KaVertex::read(in);
}

bool KaFlexibleVertex::write(std::ostream& out) const {
    KtNumberWriter numbers(out);
    // The flush counts towards the result, and is skipped when the write has already failed.
    return write(numbers) && numbers.flush();
}

bool KaFlexibleVertex::write(KtNumberWriter& out) const {
    out << " " << mode << "\n";
    if (out.fail()) {
        KtAddError("Unable to write mode.");
        return false;
    }
    return KaVertex::write(out);
}

bool KaFlexiblePolygon::read(std::istream& in) {
    KtNumberScan numbers(in);
    int count;
    if (!KaReadRecordHead(numbers, bodyId, materialId, count, "Unable to read number of vertices."))
        return false;
    // The old vertices go only once the head line is accepted; a bad other body id after that
    // leaves the polygon empty.
    vertices.setSize(0);
    numbers >> otherBodyId;
    if (numbers.fail()) {
        KtAddError("Unable to read other body id.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Growing by one keeps a huge count in a short input from claiming storage for vertices
        // that never come.
        vertices.extend(1);
        if (!vertices[i].read(numbers)) {
            KtAddError("Unable to read flexible vertex.");
            return false;
        }
    }
    return true;
}

bool KaFlexiblePolygon::write(std::ostream& out) const {
    for (int i = 0; i < vertices.count(); ++i) {
        const char* what = KaVertexNotFinite(vertices[i]);
        if (!what) continue;
        KaAddNotFiniteVertexError("Flexible polygon", bodyId, materialId, what, i);
        return false;
    }
    // The flag is set on the caller's stream and stays set after the return.
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    KtNumberWriter numbers(out);
    numbers << "f   " << bodyId << "   " << materialId << "   " << vertices.count() << "   " << otherBodyId
            << "\n";
    if (numbers.fail()) {
        KtAddError("Unable to write body id, material id, numberof vertices, and other body id.");
        return false;
    }
    for (int i = 0; i < vertices.count(); ++i) {
        if (!vertices[i].write(numbers)) {
            KtAddError("Unable to write flexible vertex.");
            return false;
        }
    }
    return numbers.flush();
}

KtPoint& KaFlexiblePolygonNormal(KtPoint& out, const KtArray<KaFlexibleVertex>& vertices) {
    KtPoint sum(0, 0, 0);
    // Adds one cross product for each run of three neighbours, without wrapping round to the first
    // vertex. The products are not normalised, so larger corners weigh more. The square (0,0,0),
    // (1,0,0), (1,1,0), (0,1,0) gives (0,0,1) twice, a sum of (0,0,2) and the normal (0,0,1):
    // counterclockwise order faces the viewer.
    for (int k = 0; k + 2 < vertices.count(); ++k) {
        const KtPoint& p = vertices[k];
        const KtPoint& q = vertices[k + 1];
        const KtPoint& r = vertices[k + 2];
        const KtPoint a(p.x - q.x, p.y - q.y, p.z - q.z);
        const KtPoint b(r.x - q.x, r.y - q.y, r.z - q.z);
        KtPoint cross;
        KtCrossProduct(cross, b, a);
        sum.x += cross.x;
        sum.y += cross.y;
        sum.z += cross.z;
    }
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // Fewer than three vertices or collinear ones have no direction.
    if (length == 0) {
        out = KtPoint(0, 0, 0);
        return out;
    }
    out = KtPoint(sum.x / length, sum.y / length, sum.z / length);
    return out;
}
