// model/KaTexturedTriangleMesh.h
//
// A triangle mesh with texture coordinates, one pair per vertex in a heap
// array of the vertex count (null when the mesh has none), and its "t"
// record: the mesh record with u and v before each swap flag. Copies and
// assignment are deep and safe on the mesh itself.
//
// Failure: as the triangle mesh's record; the coordinates read before a
// failure stay with their vertices.
#pragma once

#include <iosfwd>

#include "model/KaTextureCoords.h"
#include "model/KaTriangleMesh.h"
#include "toolkit/core/KtArray.h"

class KaTexturedTriangleMesh : public KaTriangleMesh {
public:
    KaTexturedTriangleMesh() : textureCoords(nullptr) {}
    KaTexturedTriangleMesh(const KaTexturedTriangleMesh& other);
    KaTexturedTriangleMesh& operator=(const KaTexturedTriangleMesh& other);
    ~KaTexturedTriangleMesh();

    // As KaTriangleMesh::makeWithRoom; the coordinates keep their own array.
    static KaTexturedTriangleMesh* makeWithRoom(int vertexSlots, int effectSlots,
                                                Ka_VertexEffect*** effectRoom);

    // A new array of the vertex count, u and v from the first that many
    // entries of the source; the old array is released.
    void setTextureCoords(const KtArray<KaTextureCoords>& coords);
    void setTextureCoords(const KaTextureCoords* coords);

    // The record after its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    KaTextureCoords* textureCoords;

private:
    void releaseCoords();
};
