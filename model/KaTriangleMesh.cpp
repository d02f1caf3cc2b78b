/*
 * Stores a mesh as vertices with parallel swap flags and moves it to and from its text record. The
 * public read and write are thin calls to readMesh and writeMesh, which also serve the textured
 * mesh through an optional coordinate array. Storage comes either from the global operator new or
 * from one block that holds the object and its arrays, and both kinds end in the same operator
 * delete.
 */
#include "model/KaTriangleMesh.h"

#include <istream>
#include <ostream>

#include "model/KaElementRoom.h"
#include "model/KaRecordFinite.h"
#include "model/KaRecordHead.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

void* KaTriangleMesh::operator new(std::size_t size) { return ::operator new(size); }

void* KaTriangleMesh::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

// A mesh may lie at the start of a block from placeWithRoom or in plain storage, so release has to
// take either kind.
void KaTriangleMesh::operator delete(void* storage) noexcept { KaElementRoom::release(storage); }

void KaTriangleMesh::operator delete(void* storage, const std::nothrow_t&) noexcept {
    KaElementRoom::release(storage);
}

KaTriangleMesh* KaTriangleMesh::makeWithRoom(int vertexSlots, int effectSlots,
                                             Ka_VertexEffect*** effectRoom) {
    // The global placement form must be named with ::, because the operator new declared in this
    // class hides it.
    return placeWithRoom(
        sizeof(KaTriangleMesh), [](void* block) { return ::new (block) KaTriangleMesh; }, vertexSlots,
        effectSlots, effectRoom);
}

// Offsets are reserved first, then one allocation covers the object, vertices, flags and effect
// slots. If it fails, *effectRoom is left untouched. The mesh is constructed before its arrays
// borrow their room, since the constructor is what creates those arrays.
KaTriangleMesh* KaTriangleMesh::placeWithRoom(std::size_t objectSize, KaTriangleMesh* (*make)(void*),
                                              int vertexSlots, int effectSlots,
                                              Ka_VertexEffect*** effectRoom) {
    KaElementRoom room(objectSize);
    const std::size_t vertices = room.add<KaVertex>(vertexSlots);
    const std::size_t flags = room.add<int>(vertexSlots);
    const std::size_t effects = room.add<Ka_VertexEffect*>(effectSlots);
    char* block = room.allocate();
    if (!block) return nullptr;
    KaTriangleMesh* mesh = make(block);
    mesh->vertices.borrowStorage(reinterpret_cast<KaVertex*>(block + vertices), vertexSlots);
    mesh->swapFlags.borrowStorage(reinterpret_cast<int*>(block + flags), vertexSlots);
    *effectRoom = reinterpret_cast<Ka_VertexEffect**>(block + effects);
    return mesh;
}

void KaTriangleMesh::setBodyId(int id) {
    // This must run while bodyId still holds the old id. Going from body 3 to 5, it moves effects
    // from 3 to 5; after the assignment it would look for 5 and leave those on 3.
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
    // Cleared only once the head has been read, so a failed head keeps the previous vertices and
    // flags.
    vertices.setSize(0);
    swapFlags.setSize(0);
    for (int i = 0; i < count; ++i) {
        // Each array gains its entry before the values are read, which keeps them the same length
        // on every failure below. If the third swap flag is missing, three vertices and three
        // flags remain, the last one incomplete.
        vertices.extend(1);
        swapFlags.append(0);
        if (coords) {
            // The caller must pass this array empty: entries are added at its end, but the values
            // go to index i.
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
    // A full pass over the values comes before any output, so a bad last vertex still leaves the
    // stream untouched. Coordinates are tested ahead of the vertex itself, and only the first
    // problem is reported.
    for (int i = 0; i < vertices.count(); ++i) {
        const char* what = coords ? KaTextureCoordsNotFinite(coords[i]) : nullptr;
        if (!what) what = KaVertexNotFinite(vertices[i]);
        if (!what) continue;
        KaAddNotFiniteVertexError(coords ? "Textured triangle mesh" : "Triangle mesh", bodyId, materialId,
                                  what, i);
        return false;
    }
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
        // The vertices set the number of rows; one without a matching flag gets 0, so the record
        // keeps its shape.
        numbers << (i < swapFlags.count() ? swapFlags[i] : 0) << "  ";
        // A vertex that fails leaves its message; the rest are still
        // written.
        vertices[i].write(numbers);
    }
    return numbers.flush();
}
