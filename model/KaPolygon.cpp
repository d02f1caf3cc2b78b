/*
 * Holds a polygon's life cycle and its text record, leaving most work on the vertices to
 * KaVertexChain and free functions. Read and write drive the record and call readVertex,
 * writeVertex, writeTag, kindName, prefixNotFinite and parallelCoords for the parts that depend on
 * the kind of polygon. An object can also be built in one block together with room for its
 * vertices, texture coordinates and effect pointers.
 */
#include "model/KaPolygon.h"

#include <istream>
#include <ostream>

#include "model/KaElementRoom.h"
#include "model/KaRecordFinite.h"
#include "model/KaRecordHead.h"
#include "model/KaVertexChain.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/numerics/KtPointSet.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

KaPolygon::KaPolygon() : bodyId(0), materialId(0), objectTag(kObjectTag), numVertices(0), sFlag(0) {}

// Delegating first gives every field its starting value before the chain copy works on the object.
KaPolygon::KaPolygon(const KaPolygon& other) : KaPolygon() {
    KaVertexChain::copy(*this, other);
    sFlag = other.sFlag;
}

KaPolygon& KaPolygon::operator=(const KaPolygon& other) {
    if (this == &other) return *this;
    KaVertexChain::copy(*this, other);
    sFlag = other.sFlag;
    return *this;
}

KaPolygon::~KaPolygon() { KaVertexChain::release(*this); }

void* KaPolygon::operator new(std::size_t size) { return ::operator new(size); }

void* KaPolygon::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

// Polygons from plain new and those built by placeWithRoom both end here, since delete cannot tell
// them apart.
void KaPolygon::operator delete(void* storage) noexcept { KaElementRoom::release(storage); }

// The language calls this form only when a constructor throws during a nothrow new.
void KaPolygon::operator delete(void* storage, const std::nothrow_t&) noexcept {
    KaElementRoom::release(storage);
}

// The global placement new is named explicitly because the class's own operator new hides it.
KaPolygon* KaPolygon::makeWithRoom(int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom) {
    return placeWithRoom(
        sizeof(KaPolygon), [](void* block) { return ::new (block) KaPolygon; }, false, vertexSlots,
        effectSlots, effectRoom);
}

// The add calls only collect offsets, so they must all come before allocate. The function passed
// as make must build an object of objectSize bytes at the block's start, and one with parallel
// coordinates when withCoords is set. On a null return effectRoom is not set.
KaPolygon* KaPolygon::placeWithRoom(std::size_t objectSize, KaPolygon* (*make)(void*), bool withCoords,
                                    int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom) {
    KaElementRoom room(objectSize);
    const std::size_t vertices = room.add<KaVertex>(vertexSlots);
    const std::size_t coords = room.add<KaTextureCoords>(withCoords ? vertexSlots : 0);
    const std::size_t effects = room.add<Ka_VertexEffect*>(effectSlots);
    char* block = room.allocate();
    if (!block) return nullptr;
    KaPolygon* polygon = make(block);
    // The array borrows this part of the block, which has to live as long as the polygon does.
    polygon->vertices.borrowStorage(reinterpret_cast<KaVertex*>(block + vertices), vertexSlots);
    if (withCoords)
        polygon->parallelCoords()->borrowStorage(reinterpret_cast<KaTextureCoords*>(block + coords),
                                                 vertexSlots);
    *effectRoom = reinterpret_cast<Ka_VertexEffect**>(block + effects);
    return polygon;
}

void KaPolygon::setVertices(const KtArray<KaVertex>& source) { KaVertexChain::setVertices(*this, source); }

// Changes the polygon's own id alone; body ids named by vertex effects stay. The model merge
// relies on this, as it offsets those ids itself.
void KaPolygon::setBodyId(int id) { bodyId = id; }

void KaPolygon::replaceBodyId(int from, int to) { KaVertexChain::replaceBodyId(*this, from, to); }

void KaPolygon::replaceEffectBodyId(int from, int to) { KaReplaceEffectBodyIds(vertices, from, to); }

void KaPolygon::reverse() { KaReverseVertices(vertices); }

void KaPolygon::clear() { KaVertexChain::clear(*this); }

bool KaPolygon::readVertex(KaVertex& vertex, int, KtNumberScan& in) { return vertex.read(in); }

// Read does not set sFlag, so whoever handles the tag has to.
void KaPolygon::writeTag(KtNumberWriter& out) const { out << (sFlag ? "SF" : "F"); }

bool KaPolygon::writeVertex(const KaVertex& vertex, int, KtNumberWriter& out) const {
    return vertex.write(out);
}

namespace {

// The vertices a record's count may claim room for before they are read:
// enough for the polygons of a model in one block, too few for a count
// larger than the text to cost anything.
const int kFirstBlock = 16;

}  // namespace

// A head that cannot be read returns before the old vertices are dropped.
bool KaPolygon::read(std::istream& in) {
    KtNumberScan numbers(in);
    int count;
    if (!KaReadRecordHead(numbers, bodyId, materialId, count, "Unable to read the number of vertices."))
        return false;
    KtDArray<KaTextureCoords>* coords = parallelCoords();
    vertices.setSize(0);
    if (coords) coords->setSize(0);
    vertices.setSize(count < kFirstBlock ? count : kFirstBlock);
    numVertices = 0;
    for (int i = 0; i < count; ++i) {
        // With a count of 40, the first 16 vertices use the block and each later one adds a slot
        // when reached.
        if (i == vertices.count()) vertices.extend(1);
        // Counted before the read, so that after a failure the field agrees with the size kept
        // below.
        numVertices = i + 1;
        if (!readVertex(vertices[i], i, numbers)) {
            // The vertex that failed stays, the room after it does not.
            vertices.setSize(i + 1);
            KtAddError("Unable to read vertex.");
            return false;
        }
    }
    for (int removed = KaDropDuplicateVertices(vertices, coords); removed > 0; --removed)
        KtAddWarning("Duplicate vertex removed in polygon.");
    // The count is taken again after removal: four vertices with one duplicate leave 3 and pass
    // quietly, while three with one leave 2, which warns but still returns true.
    numVertices = vertices.count();
    if (numVertices < 3) KtAddWarning("Degnerate polygon in model.");
    return true;
}

const char* KaPolygon::kindName() const { return "Polygon"; }

// Null means there is nothing ahead of the vertex to test.
const char* KaPolygon::prefixNotFinite(int) const { return nullptr; }

bool KaPolygon::write(std::ostream& out) const {
    // Every vertex is tested before the first character goes out, so a refused polygon leaves no
    // partial record.
    for (int i = 0; i < vertices.count(); ++i) {
        const char* what = prefixNotFinite(i);
        if (!what) what = KaVertexNotFinite(vertices[i]);
        if (!what) continue;
        KaAddNotFiniteVertexError(kindName(), bodyId, materialId, what, i);
        return false;
    }
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    KtNumberWriter numbers(out);
    writeTag(numbers);
    // Writes the array's size, not numVertices, so the head matches the lines that follow.
    numbers << "   " << bodyId << "   " << materialId << "   " << vertices.count() << "\n";
    if (numbers.fail()) {
        KtAddError("Unable to write body id material id and number of vertices.");
        return false;
    }
    for (int i = 0; i < vertices.count(); ++i) {
        if (!writeVertex(vertices[i], i, numbers)) {
            KtAddError("Unable to write vertex.");
            return false;
        }
    }
    // A failure at this last step returns false without adding a message.
    return numbers.flush();
}

// Only the point part of each vertex is copied, in order; the result is stored in out and returned
// by reference.
KtPoint& KaPolygonNormal(KtPoint& out, const KtArray<KaVertex>& vertices) {
    KtArray<KtPoint> points;
    points.setSize(vertices.count());
    for (int i = 0; i < vertices.count(); ++i) points[i] = vertices[i];
    KtPolygonNormal(out, points);
    return out;
}
