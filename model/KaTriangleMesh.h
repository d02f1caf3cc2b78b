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
// storage grows with the vertices read. Write refuses a record holding a
// value that is not a finite number before any of it is written
// (model/KaRecordFinite.h), reports a failed head line and stops; a vertex that fails leaves its message and
// the others are still written; the result says whether the stream took everything.
//
// A mesh made by makeWithRoom keeps its vertices, their swap flags and the
// slots of the vertices' effect lists in its own block (model/KaPolygon.h
// says how such an element behaves); new takes storage from the global
// operator new, delete frees either kind, makeWithRoom returns null when
// memory is short.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <new>

#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"

class KtNumberScan;

class KaTriangleMesh {
public:
    KaTriangleMesh() : bodyId(-1), materialId(-1) {}

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* storage) noexcept;
    static void operator delete(void* storage, const std::nothrow_t&) noexcept;

    // A mesh on the heap whose vertices and swap flags hold up to
    // `vertexSlots` entries in the mesh's own block; `*effectRoom` becomes
    // room there for `effectSlots` effect pointers, which the vertices'
    // effect lists may borrow (KaVertexEffects::cloneInto). Null when
    // memory is short.
    static KaTriangleMesh* makeWithRoom(int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom);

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
    // makeWithRoom for a mesh kind of `objectSize` bytes that `make`
    // constructs at the start of the block.
    static KaTriangleMesh* placeWithRoom(std::size_t objectSize, KaTriangleMesh* (*make)(void*),
                                         int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom);

    // The head of a mesh record and the vertex loop, shared with the
    // textured mesh; `coords`, when given, grows with the vertices and gets
    // each vertex's u and v read before its swap flag.
    bool readMesh(KtNumberScan& in, KtDArray<KaTextureCoords>* coords);
    bool writeMesh(std::ostream& out, const char* letter, const KaTextureCoords* coords) const;
};
