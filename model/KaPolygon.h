// model/KaPolygon.h
//
// A polygon of one body in one material, holding its vertices by value, and
// its "F" record ("SF" when it carries the S flag): the head line of body
// id, material id and vertex count, then each vertex in its text form. The
// polygon's virtual vertex operations let the textured polygon (its "P"
// record) put texture coordinates before each vertex with the same reader
// and writer. Reading drops a vertex equal to the one before it, and a last
// vertex equal to the first, each with the warning "Duplicate vertex
// removed in polygon."; fewer than three vertices left give the warning
// "Degnerate polygon in model.".
//
// Failure: read and write add one error to the global status for the first
// problem and return false; the polygon keeps the vertices read before it;
// write refuses a record holding a value that is not a finite number before
// any of it is written (model/KaRecordFinite.h). A vertex count below 0 is
// refused; the count sizes the first block only
// up to 16 vertices, and storage grows beyond that with the vertices
// actually read, so a count larger than the text fails at the first
// missing vertex without allocating for it.
//
// A polygon made by makeWithRoom keeps its vertices, and the effect lists
// of those vertices, in its own block, one allocation instead of several
// per element, cut from the element arena (model/KaElementArena.h) when
// it can serve; it behaves as any other polygon, and its lists move to
// blocks of their own when they outgrow the room. A polygon made by new
// takes its storage from the global operator new, as always, and delete
// frees either kind; makeWithRoom returns null when memory is short, new
// throws std::bad_alloc as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <new>

#include "model/KaTextureCoords.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

class KtNumberScan;
class KtNumberWriter;

class KaPolygon {
public:
    static constexpr uint64_t kObjectTag = 0x98123;

    KaPolygon();
    KaPolygon(const KaPolygon& other);
    KaPolygon& operator=(const KaPolygon& other);
    virtual ~KaPolygon();

    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* storage) noexcept;
    static void operator delete(void* storage, const std::nothrow_t&) noexcept;

    // A polygon on the heap whose vertex array holds up to `vertexSlots`
    // vertices in the polygon's own block; `*effectRoom` becomes room there
    // for `effectSlots` effect pointers, which the vertices' effect lists may
    // borrow (KaVertexEffects::cloneInto). Null when memory is short.
    static KaPolygon* makeWithRoom(int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom);

    // numVertices and a deep copy of the vertices (points and effects).
    void setVertices(const KtArray<KaVertex>& source);
    // Sets bodyId only; flex2 effects keep their bodies.
    void setBodyId(int id);
    // bodyId `from` becomes `to`, and so do flex2 effects on `from`,
    // whatever bodyId was.
    void replaceBodyId(int from, int to);
    void replaceEffectBodyId(int from, int to);
    // Reverses the order of the vertices (and of anything parallel to them).
    virtual void reverse();
    // Ids 0, no vertices.
    void clear();

    // The record after its letter (and S prefix), and with its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    // One vertex of the record, with what the kind puts before it.
    virtual bool readVertex(KaVertex& vertex, int index, KtNumberScan& in);
    // "S" when sFlag is set, then the kind's letter.
    virtual void writeTag(KtNumberWriter& out) const;
    virtual bool writeVertex(const KaVertex& vertex, int index, KtNumberWriter& out) const;

    int bodyId;
    int materialId;
    uint64_t objectTag;
    int numVertices;
    int sFlag;
    KtDArray<KaVertex> vertices;

protected:
    // The texture coordinates parallel to the vertices, when the kind has
    // them; they lose what the vertices lose.
    virtual KtDArray<KaTextureCoords>* parallelCoords() { return nullptr; }

    // What a message calls a record of the kind, and what the kind writes
    // before the vertex at `index` that would not read back (null: nothing,
    // else as KaTextureCoordsNotFinite); write asks before any of the record
    // is written.
    virtual const char* kindName() const;
    virtual const char* prefixNotFinite(int index) const;

    // makeWithRoom for a polygon kind of `objectSize` bytes that `make`
    // constructs at the start of the block; with `withCoords` the block
    // also holds as many texture coordinates as vertices, lent to the
    // kind's parallel coordinates.
    static KaPolygon* placeWithRoom(std::size_t objectSize, KaPolygon* (*make)(void*), bool withCoords,
                                    int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom);
};

// The unit normal of the vertices' points by Newell's method; (0, 0, 0)
// for fewer than three or collinear points. Returns out.
KtPoint& KaPolygonNormal(KtPoint& out, const KtArray<KaVertex>& vertices);
