#include "model/KaPolygon.h"

#include <cstdlib>
#include <istream>
#include <ostream>

#include "model/KaElementArena.h"
#include "model/KaRecordHead.h"
#include "model/KaVertexChain.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/numerics/KtPointSet.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

KaPolygon::KaPolygon() : bodyId(0), materialId(0), objectTag(kObjectTag), numVertices(0), sFlag(0) {}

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

void* KaPolygon::operator new(std::size_t size) {
    if (void* storage = std::malloc(size ? size : 1)) return storage;
    throw std::bad_alloc();
}

void* KaPolygon::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}

void KaPolygon::operator delete(void* storage) noexcept {
    if (KaElementArena::owns(storage))
        KaElementArena::release(storage);
    else
        std::free(storage);
}

void KaPolygon::operator delete(void* storage, const std::nothrow_t&) noexcept { operator delete(storage); }

namespace {

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

bool KaPolygon::allocateRoom(std::size_t objectSize, int vertexSlots, int coordSlots, int effectSlots,
                             Room& room) {
    if (vertexSlots < 0 || coordSlots < 0 || effectSlots < 0) return false;
    const size_t vertices = RoundUp(objectSize, alignof(KaVertex));
    const size_t coords =
        RoundUp(vertices + static_cast<size_t>(vertexSlots) * sizeof(KaVertex), alignof(KaTextureCoords));
    const size_t effects = RoundUp(coords + static_cast<size_t>(coordSlots) * sizeof(KaTextureCoords),
                                   alignof(Ka_VertexEffect*));
    const size_t end = effects + static_cast<size_t>(effectSlots) * sizeof(Ka_VertexEffect*);
    char* block = static_cast<char*>(KaElementArena::allocate(end));
    if (!block) block = static_cast<char*>(std::malloc(end));
    if (!block) return false;
    room.object = block;
    room.vertices = reinterpret_cast<KaVertex*>(block + vertices);
    room.coords = reinterpret_cast<KaTextureCoords*>(block + coords);
    room.effects = reinterpret_cast<Ka_VertexEffect**>(block + effects);
    return true;
}

KaPolygon* KaPolygon::makeWithRoom(int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom) {
    Room room;
    if (!allocateRoom(sizeof(KaPolygon), vertexSlots, 0, effectSlots, room)) return nullptr;
    KaPolygon* polygon = ::new (room.object) KaPolygon;
    polygon->vertices.borrowStorage(room.vertices, vertexSlots);
    *effectRoom = room.effects;
    return polygon;
}

void KaPolygon::setVertices(const KtArray<KaVertex>& source) { KaVertexChain::setVertices(*this, source); }

void KaPolygon::setBodyId(int id) { bodyId = id; }

void KaPolygon::replaceBodyId(int from, int to) { KaVertexChain::replaceBodyId(*this, from, to); }

void KaPolygon::replaceEffectBodyId(int from, int to) { KaReplaceEffectBodyIds(vertices, from, to); }

void KaPolygon::reverse() { KaReverseVertices(vertices); }

void KaPolygon::clear() { KaVertexChain::clear(*this); }

bool KaPolygon::readVertex(KaVertex& vertex, int, KtNumberScan& in) { return vertex.read(in); }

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
        if (i == vertices.count()) vertices.extend(1);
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
    numVertices = vertices.count();
    if (numVertices < 3) KtAddWarning("Degnerate polygon in model.");
    return true;
}

bool KaPolygon::write(std::ostream& out) const {
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    KtNumberWriter numbers(out);
    writeTag(numbers);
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
    return numbers.flush();
}

KtPoint& KaPolygonNormal(KtPoint& out, const KtArray<KaVertex>& vertices) {
    KtArray<KtPoint> points;
    points.setSize(vertices.count());
    for (int i = 0; i < vertices.count(); ++i) points[i] = vertices[i];
    KtPolygonNormal(out, points);
    return out;
}
