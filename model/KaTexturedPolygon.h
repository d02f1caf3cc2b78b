// model/KaTexturedPolygon.h
//
// A polygon with one pair of texture coordinates per vertex, and its "P"
// record ("SP" with the S flag): the polygon record with u and v before
// each vertex, written in fixed notation with six decimals. The coordinates
// stay paired with their vertices through duplicate removal and reversal.
//
// Failure: as the polygon's record.
#pragma once

#include <cstdint>

#include "model/KaPolygon.h"
#include "model/KaTextureCoords.h"
#include "toolkit/core/KtArray.h"

class KaTexturedPolygon : public KaPolygon {
public:
    static constexpr uint64_t kTexturedObjectTag = 0xff5482;

    KaTexturedPolygon() : texturedObjectTag(kTexturedObjectTag) {}
    KaTexturedPolygon(const KaTexturedPolygon& other) = default;
    // A copy of the polygon with a copy of the coordinates.
    KaTexturedPolygon(const KaPolygon& polygon, const KtArray<KaTextureCoords>& coords);
    KaTexturedPolygon& operator=(const KaTexturedPolygon& other);
    ~KaTexturedPolygon() override;

    // As KaPolygon::makeWithRoom, with room for as many texture coordinates
    // as vertices.
    static KaTexturedPolygon* makeWithRoom(int vertexSlots, int effectSlots, Ka_VertexEffect*** effectRoom);

    // The coordinates become a copy of the array.
    void setTextureCoords(const KtArray<KaTextureCoords>& coords);
    // The coordinates become the first numVertices entries of a plain array.
    void setTextureCoords(const KaTextureCoords* coords);
    void reverse() override;

    // u and v, then the vertex.
    bool readVertex(KaVertex& vertex, int index, KtNumberScan& in) override;
    void writeTag(KtNumberWriter& out) const override;
    bool writeVertex(const KaVertex& vertex, int index, KtNumberWriter& out) const override;

    KtDArray<KaTextureCoords> textureCoords;
    uint64_t texturedObjectTag;

protected:
    KtDArray<KaTextureCoords>* parallelCoords() override { return &textureCoords; }
    const char* kindName() const override;
    const char* prefixNotFinite(int index) const override;
};
