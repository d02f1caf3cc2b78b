/*
 * Keeps an array of coordinates parallel to the inherited vertices and joins it to the polygon's
 * record through virtual functions. The inherited read and write run the record, while the
 * overrides here supply u and v before each vertex. Entry i belongs to vertex i, so whatever
 * reorders or drops vertices must do the same to the coordinates.
 */
#include "model/KaTexturedPolygon.h"

#include <ostream>

#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

KaTexturedPolygon::KaTexturedPolygon(const KaPolygon& polygon, const KtArray<KaTextureCoords>& coords)
    : KaPolygon(polygon), texturedObjectTag(kTexturedObjectTag) {
    setTextureCoords(coords);
}

KaTexturedPolygon& KaTexturedPolygon::operator=(const KaTexturedPolygon& other) {
    if (this == &other) return *this;
    KaPolygon::operator=(other);
    textureCoords = other.textureCoords;
    return *this;
}

KaTexturedPolygon::~KaTexturedPolygon() {
    texturedObjectTag = 0;
    textureCoords.freeElements();
}

KaTexturedPolygon* KaTexturedPolygon::makeWithRoom(int vertexSlots, int effectSlots,
                                                   Ka_VertexEffect*** effectRoom) {
    // The cast holds because the lambda constructs exactly this type; a null result passes through
    // it unchanged.
    return static_cast<KaTexturedPolygon*>(placeWithRoom(
        sizeof(KaTexturedPolygon), [](void* block) -> KaPolygon* { return ::new (block) KaTexturedPolygon; },
        true, vertexSlots, effectSlots, effectRoom));
}

void KaTexturedPolygon::setTextureCoords(const KtArray<KaTextureCoords>& coords) {
    // Without this test, emptying the array below would also empty the source.
    if (&coords == &textureCoords) return;
    textureCoords.setSize(0);
    // The size follows the source, not numVertices: three entries on a polygon of four vertices
    // leave the fourth to be written at (0, 0).
    textureCoords.setSize(coords.count());
    for (int i = 0; i < coords.count(); ++i) textureCoords[i] = coords[i];
}

void KaTexturedPolygon::setTextureCoords(const KaTextureCoords* coords) {
    // numVertices must be set first, and the source must hold at least that many entries.
    textureCoords.setSize(numVertices);
    for (int i = 0; i < numVertices; ++i) textureCoords[i] = coords[i];
}

void KaTexturedPolygon::reverse() {
    KaPolygon::reverse();
    // With three entries, 0 and 2 change places and the middle one stays, matching the reversed
    // vertices.
    for (int i = 0, j = textureCoords.count() - 1; i < j; ++i, --j) {
        KaTextureCoords held(textureCoords[i]);
        textureCoords[i] = textureCoords[j];
        textureCoords[j] = held;
    }
}

bool KaTexturedPolygon::readVertex(KaVertex& vertex, int index, KtNumberScan& in) {
    // Growing to index + 1 makes the entry exist before it is assigned; u and v are stored only
    // when both were read.
    if (textureCoords.count() <= index) textureCoords.setSize(index + 1);
    float u, v;
    // A failed u or v leaves the stream failed, and the vertex says so.
    if (in.readFloat(u) && in.readFloat(v)) textureCoords[index] = KaTextureCoords(u, v);
    return vertex.read(in);
}

const char* KaTexturedPolygon::kindName() const { return "Textured polygon"; }

const char* KaTexturedPolygon::prefixNotFinite(int index) const {
    // A vertex beyond the coordinates is written at (0, 0).
    return index < textureCoords.count() ? KaTextureCoordsNotFinite(textureCoords[index]) : nullptr;
}

void KaTexturedPolygon::writeTag(KtNumberWriter& out) const { out << (sFlag ? "SP" : "P"); }

bool KaTexturedPolygon::writeVertex(const KaVertex& vertex, int index, KtNumberWriter& out) const {
    std::ostream& stream = out.stream();
    // The format is set on the writer's stream and stays set after the return. A u of 0.5 is
    // written as 0.500000.
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(6);
    const KaTextureCoords none;
    const KaTextureCoords& uv = index < textureCoords.count() ? textureCoords[index] : none;
    out << uv.u << "   " << uv.v << "   ";
    return vertex.write(out);
}
