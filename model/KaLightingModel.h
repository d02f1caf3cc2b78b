// model/KaLightingModel.h
//
// A lighting model of a graphic model: an id, an on/off flag and an ordered
// list of owned light attributes, of which ambient (kind 1), local viewer
// (kind 4) and attenuation (kind 5) mean something here. The "G" record of
// the record-form model file stores it.
//
// Reading and writing report one error to the given status (null: the
// global one) and stop at the first problem; what was read before stays.
#pragma once

#include <iosfwd>

#include "model/Ka_LightAttr.h"
#include "toolkit/core/KtList.h"

class KtStatus;

class KaLightingModel {
public:
    // Id 0, off, no attributes.
    KaLightingModel() : id(0), on(false) {}
    // Id, flag and clones of the ambient, local-viewer and attenuation
    // attributes in list order; other kinds are not copied.
    KaLightingModel(const KaLightingModel& other);
    KaLightingModel& operator=(const KaLightingModel&) = delete;
    virtual ~KaLightingModel();

    // Appends a clone of `attr` (kinds 0 to 7; others are ignored). Nothing
    // is replaced: a second attribute of a kind follows the first.
    void addAttribute(const Ka_LightAttr& attr);
    // The first ambient attribute, or null.
    KaLightAmbientAttr* ambientAttribute() const;
    // Id 0, off, every attribute deleted (last first).
    void clear();

    // The "G" record after its letter: id, flag, attributes, 0.
    bool read(std::istream& in, KtStatus* status = nullptr);
    // The whole "G" record. Leaves the stream in fixed notation.
    bool write(std::ostream& out, KtStatus* status = nullptr) const;

    int id;
    bool on;
    KtList<Ka_LightAttr*> attributes;
};
