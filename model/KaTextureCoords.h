// model/KaTextureCoords.h
//
// The texture coordinates (u, v) of one vertex of a textured polygon or
// mesh, an element of arrays parallel to the vertices. The tag marks a live
// entry and is cleared when the entry is destroyed. Nothing here fails.
#pragma once

#include <cstdint>

class KaTextureCoords {
public:
    static constexpr uint64_t kObjectTag = 0x97819;

    KaTextureCoords() : objectTag(kObjectTag), u(0), v(0) {}
    KaTextureCoords(float pu, float pv) : objectTag(kObjectTag), u(pu), v(pv) {}
    KaTextureCoords(const KaTextureCoords& other) : objectTag(kObjectTag), u(other.u), v(other.v) {}
    KaTextureCoords& operator=(const KaTextureCoords& other) {
        u = other.u;
        v = other.v;
        return *this;
    }
    ~KaTextureCoords() { objectTag = 0; }

    uint64_t objectTag;
    float u, v;
};
