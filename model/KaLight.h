// model/KaLight.h
//
// A light of a graphic model: an id, an on/off flag and an ordered list of
// owned light attributes (diffuse, ambient and specular colours, position,
// attenuation, spot direction and spot parameters), with the four presets
// and the "I" record of the record-form model file.
//
// Reading and writing report one error to the given status (null: the
// global one) and stop at the first problem; what was read before stays. A
// spot exponent outside 0 to 128 is clipped with a warning and reading goes
// on. The record has no code for a specular colour or an attenuation: a
// write leaves them out and says so in one warning.
#pragma once

#include <iosfwd>

#include "model/Ka_LightAttr.h"
#include "toolkit/core/KtList.h"

class KtStatus;

class KaLight {
public:
    // Id 0, off, no attributes.
    KaLight() : id(0), on(false) {}
    // Id, flag and a clone of every attribute setAttribute accepts, in
    // list order.
    KaLight(const KaLight& other);
    KaLight& operator=(const KaLight&) = delete;
    virtual ~KaLight();

    // Appends a clone of `attr` for kinds 0, 1, 2, 3, 5, 6 and 7; the
    // local-viewer kind and unknown kinds are ignored. Nothing is replaced.
    void setAttribute(const Ka_LightAttr& attr);
    // The first attribute of `kind`, or null.
    Ka_LightAttr* findAttribute(int kind) const;
    KaLightPosAttr* positionAttribute() const;
    KaLightSpotDirectionAttr* spotDirectionAttribute() const;
    KaLightSpotLightAttr* spotLightAttribute() const;
    KaLightDiffuseAttr* diffuseAttribute() const;
    KaLightSpecularAttr* specularAttribute() const;
    KaLightAttenuationAttr* attenuationAttribute() const;
    // Id 0, off, every attribute deleted (last first).
    void clear();

    // Presets: each appends its attributes after those already present.
    void setAmbientDefaults();
    void setSpotDefaults();
    void setDirectionalDefaults();
    void setPointDefaults();

    // The "I" record after its letter: id, flag, attributes, 0.
    bool read(std::istream& in, KtStatus* status = nullptr);
    // The whole "I" record. Leaves the stream in fixed notation.
    bool write(std::ostream& out, KtStatus* status = nullptr) const;

    int id;
    bool on;
    KtList<Ka_LightAttr*> attributes;
};
