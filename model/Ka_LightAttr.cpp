/*
 * Copies light attributes through their base class, lays them out as floats and picks them out of
 * lists by kind. Cloning goes from the kind field to a checked cast, so the copy has the full
 * concrete class, and the list append relies on that clone for what it adds. Packing puts the
 * record code in front of the values and returns the next free position, so calls can be chained
 * through one buffer.
 */
#include "model/Ka_LightAttr.h"

Ka_LightAttr::~Ka_LightAttr() {}

namespace {

// The concrete class of `attr` when it is T, else null; the kind alone is a
// plain field and cannot vouch for the class.
template <class T>
Ka_LightAttr* CloneAs(const Ka_LightAttr& attr) {
    // The copy is made from the concrete type, so nothing is sliced off. An ambient attribute
    // whose kind was overwritten with 0 is tried as diffuse, fails the cast and gives null.
    const T* typed = dynamic_cast<const T*>(&attr);
    return typed ? new T(*typed) : nullptr;
}

}  // namespace

Ka_LightAttr* KaCloneLightAttr(const Ka_LightAttr& attr) {
    switch (attr.kind) {
        case KaLightAttrDiffuse:
            return CloneAs<KaLightDiffuseAttr>(attr);
        case KaLightAttrAmbient:
            return CloneAs<KaLightAmbientAttr>(attr);
        case KaLightAttrSpecular:
            return CloneAs<KaLightSpecularAttr>(attr);
        case KaLightAttrPosition:
            return CloneAs<KaLightPosAttr>(attr);
        case KaLightAttrLocalViewer:
            return CloneAs<KaLightLocalViewerAttr>(attr);
        case KaLightAttrAttenuation:
            return CloneAs<KaLightAttenuationAttr>(attr);
        case KaLightAttrSpotDirection:
            return CloneAs<KaLightSpotDirectionAttr>(attr);
        case KaLightAttrSpotLight:
            return CloneAs<KaLightSpotLightAttr>(attr);
        default:
            return nullptr;
    }
}

// The caller provides room for 4 floats. A diffuse colour (1, 0.5, 0) becomes 101, 1, 0.5, 0.
float* Ka_LightRGBAttr::pack(float* out) const {
    *out++ = static_cast<float>(recordType());
    *out++ = r;
    *out++ = g;
    *out++ = b;
    return out;
}

int KaLightDiffuseAttr::recordType() const { return 101; }
int KaLightAmbientAttr::recordType() const { return 2; }
int KaLightSpecularAttr::recordType() const { return 101; }

float* Ka_LightVectorAttr::pack(float* out) const {
    *out++ = static_cast<float>(recordType());
    *out++ = x;
    *out++ = y;
    *out++ = z;
    return out;
}

int KaLightSpotDirectionAttr::recordType() const { return 103; }

int KaLightPosAttr::recordType() const { return 102; }

float* KaLightPosAttr::pack(float* out) const {
    *out++ = static_cast<float>(recordType());
    *out++ = x;
    *out++ = y;
    *out++ = z;
    *out++ = w;
    return out;
}

int KaLightLocalViewerAttr::recordType() const { return 201; }

float* KaLightLocalViewerAttr::pack(float* out) const {
    *out++ = static_cast<float>(recordType());
    *out++ = value;
    return out;
}

int KaLightAttenuationAttr::recordType() const { return 202; }

float* KaLightAttenuationAttr::pack(float* out) const {
    // The quadratic factor has no place in the packed form.
    *out++ = static_cast<float>(recordType());
    *out++ = factors[0];
    *out++ = factors[1];
    return out;
}

int KaLightSpotLightAttr::recordType() const { return 104; }

float* KaLightSpotLightAttr::pack(float* out) const {
    *out++ = static_cast<float>(recordType());
    *out++ = exponent;
    *out++ = cutoff;
    return out;
}

// Null entries are passed over. The result points at the list's own attribute, not a copy.
Ka_LightAttr* KaFindLightAttr(const KtList<Ka_LightAttr*>& list, int kind) {
    for (KtListIterator<Ka_LightAttr*> it(list); !it.atEnd(); it.next()) {
        Ka_LightAttr* attr = *it.data();
        if (attr && attr->kind == kind) return attr;
    }
    return nullptr;
}

void KaAppendLightAttrClones(KtList<Ka_LightAttr*>& to, const KtList<Ka_LightAttr*>& from, unsigned kinds) {
    for (KtListIterator<Ka_LightAttr*> it(from); !it.atEnd(); it.next()) {
        const Ka_LightAttr* attr = *it.data();
        // The range is tested before the shift in KaLightAttrBit, since shifting by a negative or
        // too large kind is undefined.
        if (!attr || attr->kind < 0 || attr->kind > KaLightAttrSpotLight) continue;
        // With kinds = 5 (bits 0 and 2), diffuse and specular pass and the others are skipped.
        if (!(kinds & KaLightAttrBit(attr->kind))) continue;
        if (Ka_LightAttr* copy = KaCloneLightAttr(*attr)) to.append(copy);
    }
}
