/*
 * Keeps a light as an id, a flag and a list of attribute clones that it owns, and moves it to and
 * from stream records. Presets add attributes through setAttribute, which filters by kind and only
 * appends, so the typed getters, which return the first match, keep seeing the oldest entry of a
 * kind. Calling clear first is what lets a preset take effect on a light already filled. Reading
 * and writing share one table, kForm, which ties record codes to the functions that build
 * attributes.
 */
#include "model/KaLight.h"

#include "model/KaLightRecord.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Every kind a light holds, and so copies.
constexpr unsigned kLightKinds = KaLightAttrBit(KaLightAttrDiffuse) | KaLightAttrBit(KaLightAttrAmbient) |
                                 KaLightAttrBit(KaLightAttrSpecular) | KaLightAttrBit(KaLightAttrPosition) |
                                 KaLightAttrBit(KaLightAttrAttenuation) |
                                 KaLightAttrBit(KaLightAttrSpotDirection) |
                                 KaLightAttrBit(KaLightAttrSpotLight);

const float kMaxSpotExponent = 128.0f;

// A spot exponent outside 0 to 128 is clipped, with a warning that names
// the light; reading goes on.
Ka_LightAttr* MakeSpotLight(const float* v, int id, KtStatus* status) {
    const float exponent = v[0];
    // 200 becomes 128 and -3 becomes 0, while a value in range passes through unchanged, so the
    // comparison below can be exact, with no tolerance.
    const float clipped = exponent < 0.0f ? 0.0f : exponent > kMaxSpotExponent ? kMaxSpotExponent : exponent;
    if (clipped != exponent) {
        // The pointer is used directly below, so null has to be turned into the global status
        // first.
        KtStatus* target = status ? status : &KtGlobalStatus;
        KtAddWarning(target,
                     "Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.",
                     static_cast<double>(exponent), static_cast<double>(clipped));
        // Must come straight after the warning, since it puts the light id in front of whichever
        // message is newest.
        target->prependToNewest("Warning while reading light id %i.", id);
    }
    return new KaLightSpotLightAttr(clipped, v[1]);
}

// Each row gives a record code, its number of values, the error text and the builder. The count
// must cover every v index the builder uses: 4 for position, which reads v[0] to v[3].
const KaLightRecordCode kCodes[] = {
    {101, 3, "Unable to read light color attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightDiffuseAttr(v[0], v[1], v[2]);
     }},
    {2, 3, "Unable to read light ambient attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightAmbientAttr(v[0], v[1], v[2]);
     }},
    {102, 4, "Unable to read light position attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightPosAttr(v[0], v[1], v[2], v[3]);
     }},
    {103, 3, "Unable to read light spot direction attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightSpotDirectionAttr(v[0], v[1], v[2]);
     }},
    {104, 2, "Unable to read light spot light attribute.", MakeSpotLight},
};

// Specular (2), local viewer (4) and attenuation (5) have no line.
const KaLightRecordForm kForm = {
    'I',
    "Light",
    "Unable to write id and flag indicating whether the light is on or off.",
    {"Unable to write color attribute data.", "Unable to write ambient attribute data.", nullptr,
     "Unable to write position attribute data.", nullptr, nullptr,
     "Unable to write spot direction attribute data.", "Unable to write spot light attribute data."},
    "Unable to write the end of the light record.",
    "Unable to read light id.",
    "Unable to read light on/off status.",
    "Unable to read light attribute status.",
    kCodes,
    sizeof kCodes / sizeof kCodes[0],
    [](KtStatus* status, int) { KtAddError(status, "Invalid light attribute."); },
};

}  // namespace

KaLight::KaLight(const KaLight& other) : id(other.id), on(other.on) {
    KaAppendLightAttrClones(attributes, other.attributes, kLightKinds);
}

KaLight::~KaLight() { clear(); }

void KaLight::setAttribute(const Ka_LightAttr& attr) {
    // The range test comes first so that KaLightAttrBit is not asked for a bit outside the known
    // kinds. Kind 4 passes the range test but has no bit in kLightKinds, so it is dropped.
    if (attr.kind < 0 || attr.kind > KaLightAttrSpotLight || !(kLightKinds & KaLightAttrBit(attr.kind)))
        return;
    if (Ka_LightAttr* copy = KaCloneLightAttr(attr)) attributes.append(copy);
}

Ka_LightAttr* KaLight::findAttribute(int kind) const { return KaFindLightAttr(attributes, kind); }

// findAttribute may give null, and dynamic_cast of null is null, so an absent kind needs no test
// here; the other typed getters rely on the same.
KaLightPosAttr* KaLight::positionAttribute() const {
    return dynamic_cast<KaLightPosAttr*>(findAttribute(KaLightAttrPosition));
}

KaLightSpotDirectionAttr* KaLight::spotDirectionAttribute() const {
    return dynamic_cast<KaLightSpotDirectionAttr*>(findAttribute(KaLightAttrSpotDirection));
}

KaLightSpotLightAttr* KaLight::spotLightAttribute() const {
    return dynamic_cast<KaLightSpotLightAttr*>(findAttribute(KaLightAttrSpotLight));
}

KaLightDiffuseAttr* KaLight::diffuseAttribute() const {
    return dynamic_cast<KaLightDiffuseAttr*>(findAttribute(KaLightAttrDiffuse));
}

KaLightSpecularAttr* KaLight::specularAttribute() const {
    return dynamic_cast<KaLightSpecularAttr*>(findAttribute(KaLightAttrSpecular));
}

KaLightAttenuationAttr* KaLight::attenuationAttribute() const {
    return dynamic_cast<KaLightAttenuationAttr*>(findAttribute(KaLightAttrAttenuation));
}

void KaLight::clear() {
    id = 0;
    on = false;
    attributes.deleteAll();
}

void KaLight::setAmbientDefaults() {
    setAttribute(KaLightAmbientAttr(1, 1, 1));
    setAttribute(KaLightDiffuseAttr(0, 0, 0));
    setAttribute(KaLightSpecularAttr(0, 0, 0));
}

void KaLight::setSpotDefaults() {
    setAttribute(KaLightPosAttr(0, 0, 1, 1));
    setAttribute(KaLightSpotDirectionAttr(0, 0, -1));
    // The exponent comes first, as in MakeSpotLight. That function clips only values read from a
    // record; setAttribute does no clipping.
    setAttribute(KaLightSpotLightAttr(0, 20.0f));
    setAttribute(KaLightAmbientAttr(0, 0, 0));
    setAttribute(KaLightDiffuseAttr(1, 1, 1));
    setAttribute(KaLightSpecularAttr(0, 0, 0));
    setAttribute(KaLightAttenuationAttr(1, 0, 0));
}

void KaLight::setDirectionalDefaults() {
    setAttribute(KaLightAmbientAttr(0, 0, 0));
    setAttribute(KaLightDiffuseAttr(1, 1, 1));
    setAttribute(KaLightSpecularAttr(1, 1, 1));
    setAttribute(KaLightAttenuationAttr(1, 0, 0));
    // The fourth value is 0 where the spot and point presets pass 1; in homogeneous coordinates
    // that makes it a direction along z, not a place.
    setAttribute(KaLightPosAttr(0, 0, 1, 0));
}

void KaLight::setPointDefaults() {
    setAttribute(KaLightPosAttr(0, 0, 1, 1));
    setAttribute(KaLightAmbientAttr(0, 0, 0));
    setAttribute(KaLightDiffuseAttr(1, 1, 1));
    setAttribute(KaLightSpecularAttr(0, 0, 0));
    setAttribute(KaLightAttenuationAttr(1, 0, 0));
}

bool KaLight::read(std::istream& in, KtStatus* status) {
    return KaReadLightRecord(in, kForm, id, on, attributes, status);
}

bool KaLight::write(std::ostream& out, KtStatus* status) const {
    if (!KaWriteLightRecord(out, kForm, id, on, attributes, status)) return false;
    // The record has no code of its own for these (a specular line would
    // read back as diffuse), so the loss is said instead of silent.
    const bool specular = findAttribute(KaLightAttrSpecular) != nullptr;
    const bool attenuation = findAttribute(KaLightAttrAttenuation) != nullptr;
    // The spot, directional and point presets add both kinds and so get the "they were" wording;
    // the ambient preset adds only specular and gets "it was". The result stays true, since the
    // record itself was written.
    if (specular || attenuation) {
        const bool both = specular && attenuation;
        const char* what = both       ? "specular colour and attenuation"
                           : specular ? "specular colour"
                                      : "attenuation";
        KtAddWarning(status, "Light id %d: the light record cannot store its %s, so %s not written.", id,
                     what, both ? "they were" : "it was");
    }
    return true;
}
