// model/KaTriangleMesh.h
//
// A triangle mesh of one body in one material: its vertices by value with a
// swap flag each, and its "T" record: the head line of body id, material id
// and vertex count, then per vertex its swap flag and the vertex in its text
// form, in fixed notation with six decimals. Moving the mesh to another
// body moves the flex2 effects on its old body with it.
//
// Failure: read adds one error to the global status for the first problem
// and returns false, keeping what it read; a count below 0 is refused and
// storage grows with the vertices read. Write reports a failed head line
// and stops; a vertex that fails leaves its message and the others are
// still written; the result says whether the stream took everything.
#pragma once

#include <iosfwd>

#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"

class KtNumberScan;

class KaTriangleMesh {
public:
    KaTriangleMesh() : bodyId(-1), materialId(-1) {}

    // bodyId becomes `id`, and flex2 effects on the old body follow it.
    void setBodyId(int id);
    // bodyId `from` becomes `to`, and so do flex2 effects on `from`,
    // whatever bodyId was.
    void replaceBodyId(int from, int to);
    void replaceEffectBodyId(int from, int to);

    // The record after its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    int bodyId;
    int materialId;
    KtDArray<KaVertex> vertices;
    KtDArray<int> swapFlags;

protected:
    // The head of a mesh record and the vertex loop, shared with the
    // textured mesh; `coords`, when given, grows with the vertices and gets
    // each vertex's u and v read before its swap flag.
    bool readMesh(KtNumberScan& in, KtDArray<KaTextureCoords>* coords);
    bool writeMesh(std::ostream& out, const char* letter, const KaTextureCoords* coords) const;
};
