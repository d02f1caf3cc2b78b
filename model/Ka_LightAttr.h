// model/Ka_LightAttr.h
//
// The typed attributes that lighting models and lights hold: colours, a
// position, a spot direction, spot parameters, attenuation and the
// local-viewer setting. Each attribute carries its internal kind (0 to 7)
// and answers the type code under which the light records store it; pack
// lays its values out as floats behind that code. The colour and position
// attributes also derive from the toolkit's polymorphic colour and
// homogeneous coordinate, and are destroyed whole through either base.
//
// Nothing here allocates beyond the clone, reports or fails. A clone is made
// by kind: an attribute whose kind does not match its class (kind is a plain
// field) is not cloned.
#pragma once

#include "toolkit/core/KtList.h"
#include "toolkit/geometry/KtFColor.h"
#include "toolkit/geometry/KtHomogenCoord.h"
#include "toolkit/geometry/KtPoint.h"

// Internal kinds. Diffuse and specular share the record type code 101.
enum KaLightAttrKind {
    KaLightAttrDiffuse = 0,
    KaLightAttrAmbient = 1,
    KaLightAttrSpecular = 2,
    KaLightAttrPosition = 3,
    KaLightAttrLocalViewer = 4,
    KaLightAttrAttenuation = 5,
    KaLightAttrSpotDirection = 6,
    KaLightAttrSpotLight = 7,
};

class Ka_LightAttr {
public:
    explicit Ka_LightAttr(int attrKind) : kind(attrKind) {}
    Ka_LightAttr(const Ka_LightAttr& other) : kind(other.kind) {}
    Ka_LightAttr& operator=(const Ka_LightAttr& other) = default;
    virtual ~Ka_LightAttr();

    // The code that stands before the attribute's values in a record.
    virtual int recordType() const = 0;
    // Writes recordType() as a float, then the values in record order, and
    // returns the position after the last one.
    virtual float* pack(float* out) const = 0;

    int kind;
};

// A new copy of `attr` of the class its kind names, or null when the kind is
// outside 0 to 7 or does not match the attribute's class.
Ka_LightAttr* KaCloneLightAttr(const Ka_LightAttr& attr);

// What the lighting model and the light share; used only inside this folder.
//
// The bit of a kind in a kind set.
constexpr unsigned KaLightAttrBit(int kind) { return 1u << kind; }
// The first attribute of `kind` in the list, or null.
Ka_LightAttr* KaFindLightAttr(const KtList<Ka_LightAttr*>& list, int kind);
// Appends to `to`, in order, a clone of every attribute of `from` whose kind
// is in the set `kinds`.
void KaAppendLightAttrClones(KtList<Ka_LightAttr*>& to, const KtList<Ka_LightAttr*>& from, unsigned kinds);

// r, g, b: 4 floats packed.
class Ka_LightRGBAttr : public Ka_LightAttr, public KtFColor {
public:
    Ka_LightRGBAttr(int attrKind, float red, float green, float blue)
        : Ka_LightAttr(attrKind), KtFColor(red, green, blue) {}
    float* pack(float* out) const override;
};

class KaLightDiffuseAttr : public Ka_LightRGBAttr {
public:
    KaLightDiffuseAttr(float red, float green, float blue)
        : Ka_LightRGBAttr(KaLightAttrDiffuse, red, green, blue) {}
    int recordType() const override;
};

class KaLightAmbientAttr : public Ka_LightRGBAttr {
public:
    KaLightAmbientAttr(float red, float green, float blue)
        : Ka_LightRGBAttr(KaLightAttrAmbient, red, green, blue) {}
    int recordType() const override;
};

class KaLightSpecularAttr : public Ka_LightRGBAttr {
public:
    KaLightSpecularAttr(float red, float green, float blue)
        : Ka_LightRGBAttr(KaLightAttrSpecular, red, green, blue) {}
    int recordType() const override;
};

// x, y, z: 4 floats packed.
class Ka_LightVectorAttr : public Ka_LightAttr, public KtPoint {
public:
    Ka_LightVectorAttr(int attrKind, float px, float py, float pz)
        : Ka_LightAttr(attrKind), KtPoint(px, py, pz) {}
    float* pack(float* out) const override;
};

class KaLightSpotDirectionAttr : public Ka_LightVectorAttr {
public:
    KaLightSpotDirectionAttr(float px, float py, float pz)
        : Ka_LightVectorAttr(KaLightAttrSpotDirection, px, py, pz) {}
    int recordType() const override;
};

// x, y, z, w (w 0 for a directional light): 5 floats packed.
class KaLightPosAttr : public Ka_LightAttr, public KtHomogenCoord {
public:
    KaLightPosAttr(float px, float py, float pz, float pw)
        : Ka_LightAttr(KaLightAttrPosition), KtHomogenCoord(px, py, pz, pw) {}
    int recordType() const override;
    float* pack(float* out) const override;
};

// The local-viewer setting (0 or 1 in practice): 2 floats packed.
class KaLightLocalViewerAttr : public Ka_LightAttr {
public:
    explicit KaLightLocalViewerAttr(float setting) : Ka_LightAttr(KaLightAttrLocalViewer), value(setting) {}
    int recordType() const override;
    float* pack(float* out) const override;

    float value;
};

// Constant, linear and quadratic factors. The records and pack carry only
// the first two (3 floats packed); a record read sets the third to 0.
class KaLightAttenuationAttr : public Ka_LightAttr {
public:
    KaLightAttenuationAttr(float f0, float f1, float f2)
        : Ka_LightAttr(KaLightAttrAttenuation), factors{f0, f1, f2} {}
    int recordType() const override;
    float* pack(float* out) const override;

    float factors[3];
};

// Spot exponent and cutoff angle: 3 floats packed.
class KaLightSpotLightAttr : public Ka_LightAttr {
public:
    KaLightSpotLightAttr(float spotExponent, float spotCutoff)
        : Ka_LightAttr(KaLightAttrSpotLight), exponent(spotExponent), cutoff(spotCutoff) {}
    int recordType() const override;
    float* pack(float* out) const override;

    float exponent;
    float cutoff;
};
