/*
 * Ties the shared light record code to the "G" record: kForm supplies the letter, the codes and
 * the messages, and read and write hand over this object's own id, flag and list. Attributes that
 * come in through addAttribute or a copy are cloned, and clear, which the destructor also runs,
 * deletes them.
 */
#include "model/KaLightingModel.h"

#include "model/KaLightRecord.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The kinds a lighting model carries over in a copy and writes.
constexpr unsigned kModelKinds = KaLightAttrBit(KaLightAttrAmbient) | KaLightAttrBit(KaLightAttrLocalViewer) |
                                 KaLightAttrBit(KaLightAttrAttenuation);

// The count in each entry has to cover every v[i] its maker uses, since just that many values are
// filled in before the call.
const KaLightRecordCode kCodes[] = {
    {201, 1, "Unable to read lighting model local viewer attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* { return new KaLightLocalViewerAttr(v[0]); }},
    // The record carries no quadratic factor.
    {202, 2, "Unable to read lighting model attenuation attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightAttenuationAttr(v[0], v[1], 0.0f);
     }},
    {2, 3, "Unable to read lighting model ambient attribute.",
     [](const float* v, int, KtStatus*) -> Ka_LightAttr* {
         return new KaLightAmbientAttr(v[0], v[1], v[2]);
     }},
};

// The write messages are placed by kind: index 1 is ambient, 4 local viewer and 5 attenuation. A
// null there keeps a kind out of the file, while kModelKinds governs the copy, so a further kind
// needs both changed.
const KaLightRecordForm kForm = {
    'G',
    "Lighting model",
    "Unable to write id and flag indicating whether the lighting model is on or off.",
    {nullptr, "Unable to write ambient attribute data.", nullptr, nullptr,
     "Unable to write local viewer attribute data.", "Unable to write attenuation attribute data.", nullptr,
     nullptr},
    "Unable to write the end of the lighting model record.",
    "Unable to read lighting model id.",
    "Unable to read lighting model on/off status.",
    "Unable to read lighting model attribute type.",
    kCodes,
    sizeof kCodes / sizeof kCodes[0],
    [](KtStatus* status, int code) { KtAddError(status, "Unknown lighting model attribute type %d.", code); },
};

}  // namespace

KaLightingModel::KaLightingModel(const KaLightingModel& other) : id(other.id), on(other.on) {
    KaAppendLightAttrClones(attributes, other.attributes, kModelKinds);
}

KaLightingModel::~KaLightingModel() { clear(); }

void KaLightingModel::addAttribute(const Ka_LightAttr& attr) {
    if (Ka_LightAttr* copy = KaCloneLightAttr(attr)) attributes.append(copy);
}

// The list keeps ownership, so the pointer is valid until the attribute is deleted, for instance
// by clear.
KaLightAmbientAttr* KaLightingModel::ambientAttribute() const {
    return dynamic_cast<KaLightAmbientAttr*>(KaFindLightAttr(attributes, KaLightAttrAmbient));
}

void KaLightingModel::clear() {
    id = 0;
    on = false;
    attributes.deleteAll();
}

// Nothing is cleared first: id and flag are replaced, but the attributes read are appended to
// those already in the list.
bool KaLightingModel::read(std::istream& in, KtStatus* status) {
    return KaReadLightRecord(in, kForm, id, on, attributes, status);
}

bool KaLightingModel::write(std::ostream& out, KtStatus* status) const {
    return KaWriteLightRecord(out, kForm, id, on, attributes, status);
}
