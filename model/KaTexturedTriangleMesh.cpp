/*
 * Holds a heap array of coordinates beside the inherited vertices and lends it to the shared
 * readMesh and writeMesh. The array carries no length: it must match vertices.count(), so the
 * vertices have to be in place before coordinates are set, and a change in their number calls for
 * setting them again.
 */
#include "model/KaTexturedTriangleMesh.h"

#include "toolkit/text/KtNumberScan.h"

KaTexturedTriangleMesh::KaTexturedTriangleMesh(const KaTexturedTriangleMesh& other)
    : KaTriangleMesh(other), textureCoords(nullptr) {
    if (other.textureCoords) setTextureCoords(other.textureCoords);
}

KaTexturedTriangleMesh& KaTexturedTriangleMesh::operator=(const KaTexturedTriangleMesh& other) {
    // Sharing the other's array would free it twice.
    if (this == &other) return *this;
    // The base goes first because setTextureCoords sizes its array by vertices.count(), which must
    // already be the other's.
    KaTriangleMesh::operator=(other);
    if (other.textureCoords)
        setTextureCoords(other.textureCoords);
    else
        releaseCoords();
    return *this;
}

KaTexturedTriangleMesh::~KaTexturedTriangleMesh() { releaseCoords(); }

KaTexturedTriangleMesh* KaTexturedTriangleMesh::makeWithRoom(int vertexSlots, int effectSlots,
                                                             Ka_VertexEffect*** effectRoom) {
    return static_cast<KaTexturedTriangleMesh*>(placeWithRoom(
        sizeof(KaTexturedTriangleMesh),
        [](void* block) -> KaTriangleMesh* { return ::new (block) KaTexturedTriangleMesh; }, vertexSlots,
        effectSlots, effectRoom));
}

void KaTexturedTriangleMesh::releaseCoords() {
    delete[] textureCoords;
    textureCoords = nullptr;
}

void KaTexturedTriangleMesh::setTextureCoords(const KtArray<KaTextureCoords>& coords) {
    setTextureCoords(coords.data());
}

// The new array is filled before the old one is released, so the source may be the mesh's own
// array. The source needs at least vertices.count() entries.
void KaTexturedTriangleMesh::setTextureCoords(const KaTextureCoords* coords) {
    const int n = vertices.count();
    KaTextureCoords* fresh = n > 0 ? new KaTextureCoords[n] : nullptr;
    for (int i = 0; i < n; ++i) fresh[i] = coords[i];
    releaseCoords();
    textureCoords = fresh;
}

bool KaTexturedTriangleMesh::read(std::istream& in) {
    KtNumberScan numbers(in);
    KtDArray<KaTextureCoords> coords;
    releaseCoords();
    const bool ok = readMesh(numbers, &coords);
    // The coordinates read so far stay with their vertices.
    if (coords.count() < vertices.count()) coords.setSize(vertices.count());
    // After a failed head the old vertices remain, and the padding above has given them
    // coordinates too.
    if (coords.count() > 0) setTextureCoords(coords);
    return ok;
}

bool KaTexturedTriangleMesh::write(std::ostream& out) const {
    if (textureCoords || vertices.count() == 0) return writeMesh(out, "t", textureCoords);
    // Without coordinates each vertex is written at (0, 0).
    KtDArray<KaTextureCoords> none;
    // writeMesh leaves out u and v when given null, so a mesh with vertices needs a real array
    // here to keep both fields in the record.
    none.setSize(vertices.count());
    return writeMesh(out, "t", none.data());
}
