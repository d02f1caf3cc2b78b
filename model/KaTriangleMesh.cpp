#include "model/KaTriangleMesh.h"

#include <istream>
#include <ostream>

#include "model/KaRecordHead.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

void KaTriangleMesh::setBodyId(int id) {
    replaceEffectBodyId(bodyId, id);
    bodyId = id;
}

void KaTriangleMesh::replaceBodyId(int from, int to) {
    if (bodyId == from) bodyId = to;
    replaceEffectBodyId(from, to);
}

void KaTriangleMesh::replaceEffectBodyId(int from, int to) { KaReplaceEffectBodyIds(vertices, from, to); }

bool KaTriangleMesh::read(std::istream& in) {
    KtNumberScan numbers(in);
    return readMesh(numbers, nullptr);
}

bool KaTriangleMesh::write(std::ostream& out) const { return writeMesh(out, "T", nullptr); }

bool KaTriangleMesh::readMesh(KtNumberScan& in, KtDArray<KaTextureCoords>* coords) {
    int count;
    if (!KaReadRecordHead(in, bodyId, materialId, count, "Unable to read the number of vertices."))
        return false;
    vertices.setSize(0);
    swapFlags.setSize(0);
    for (int i = 0; i < count; ++i) {
        vertices.extend(1);
        swapFlags.append(0);
        if (coords) {
            coords->extend(1);
            float u, v;
            if (!in.readFloat(u) || !in.readFloat(v)) {
                KtAddError("Unable to read texture coordinates.");
                return false;
            }
            (*coords)[i] = KaTextureCoords(u, v);
        }
        in >> swapFlags[i];
        if (in.fail()) {
            KtAddError("Unable to read swap flag.");
            return false;
        }
        if (!vertices[i].read(in)) {
            KtAddError("Unable to read vertex.");
            return false;
        }
    }
    return true;
}

bool KaTriangleMesh::writeMesh(std::ostream& out, const char* letter, const KaTextureCoords* coords) const {
    KtNumberWriter numbers(out);
    numbers << letter << "  " << bodyId << "  " << materialId << "  " << vertices.count() << "\n";
    if (numbers.fail()) {
        KtAddError("Unable to write body id material id and number of vertices.");
        return false;
    }
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.precision(6);
    for (int i = 0; i < vertices.count(); ++i) {
        if (coords) numbers << coords[i].u << "  " << coords[i].v << "  ";
        numbers << (i < swapFlags.count() ? swapFlags[i] : 0) << "  ";
        // A vertex that fails leaves its message; the rest are still
        // written.
        vertices[i].write(numbers);
    }
    return numbers.flush();
}
