#include "model/KaTexturedTriangleMesh.h"

#include "model/KaElementRoom.h"
#include "toolkit/text/KtNumberScan.h"

KaTexturedTriangleMesh::KaTexturedTriangleMesh(const KaTexturedTriangleMesh& other)
    : KaTriangleMesh(other), textureCoords(nullptr) {
    if (other.textureCoords) setTextureCoords(other.textureCoords);
}

KaTexturedTriangleMesh& KaTexturedTriangleMesh::operator=(const KaTexturedTriangleMesh& other) {
    // Sharing the other's array would free it twice.
    if (this == &other) return *this;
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
    KaElementRoom room(sizeof(KaTexturedTriangleMesh));
    const std::size_t vertices = room.add<KaVertex>(vertexSlots);
    const std::size_t flags = room.add<int>(vertexSlots);
    const std::size_t effects = room.add<Ka_VertexEffect*>(effectSlots);
    char* block = room.allocate();
    if (!block) return nullptr;
    KaTexturedTriangleMesh* mesh = ::new (block) KaTexturedTriangleMesh;
    mesh->vertices.borrowStorage(reinterpret_cast<KaVertex*>(block + vertices), vertexSlots);
    mesh->swapFlags.borrowStorage(reinterpret_cast<int*>(block + flags), vertexSlots);
    *effectRoom = reinterpret_cast<Ka_VertexEffect**>(block + effects);
    return mesh;
}

void KaTexturedTriangleMesh::releaseCoords() {
    delete[] textureCoords;
    textureCoords = nullptr;
}

void KaTexturedTriangleMesh::setTextureCoords(const KtArray<KaTextureCoords>& coords) {
    setTextureCoords(coords.data());
}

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
    if (coords.count() > 0) setTextureCoords(coords);
    return ok;
}

bool KaTexturedTriangleMesh::write(std::ostream& out) const {
    if (textureCoords || vertices.count() == 0) return writeMesh(out, "t", textureCoords);
    // Without coordinates each vertex is written at (0, 0).
    KtDArray<KaTextureCoords> none;
    none.setSize(vertices.count());
    return writeMesh(out, "t", none.data());
}
