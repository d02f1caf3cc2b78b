/*
 * Converts a light record between text and attribute objects, taking all that differs between
 * records from the caller's KaLightRecordForm. Reading looks up each type code in the form's table
 * and lets the entry's maker build the attribute. Writing walks the list twice, first to check
 * values and then to print them, so both passes have to skip the same attributes.
 */
#include "model/KaLightRecord.h"

#include <istream>
#include <ostream>
#include <string>

#include "model/KaRecordFinite.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The most values a code carries: a position's x, y, z and w.
const int kMaxValues = 4;

// `n` may not exceed kMaxValues, the size of the local array. `values` is filled after all `n`
// numbers are read, so a failed read leaves it untouched.
bool ReadValues(std::istream& in, float* values, int n) {
    double read[kMaxValues];
    for (int i = 0; i < n; ++i) {
        if (!(in >> read[i])) return false;
    }
    for (int i = 0; i < n; ++i) values[i] = static_cast<float>(read[i]);
    return true;
}

// Per kind 0 to 7, the attribute in a message.
const char* const kKindNames[8] = {"diffuse",      "ambient",     "specular",       "position",
                                   "local viewer", "attenuation", "spot direction", "spot light"};

// pack puts the type code first, as a float, and returns the end of what it filled. The loop
// therefore needs no count per kind: with three values, `end` is packed + 4.
bool WriteLine(std::ostream& out, const Ka_LightAttr& attr) {
    float packed[1 + kMaxValues];
    const float* end = attr.pack(packed);
    out << static_cast<int>(packed[0]);
    for (const float* v = packed + 1; v != end; ++v) out << "   " << static_cast<double>(*v);
    out << "\n";
    return !out.fail();
}

}  // namespace

bool KaReadLightRecord(std::istream& in, const KaLightRecordForm& form, int& id, bool& on,
                       KtList<Ka_LightAttr*>& attributes, KtStatus* status) {
    if (!(in >> id)) {
        KtAddError(status, "%s", form.idReadFailure);
        return false;
    }
    // With the stream's default flags this accepts 0 or 1; a number such as 2 sets the fail state
    // and ends the read.
    if (!(in >> on)) {
        KtAddError(status, "%s", form.flagReadFailure);
        return false;
    }
    for (;;) {
        int code = 0;
        if (!(in >> code)) {
            KtAddError(status, "%s", form.typeReadFailure);
            return false;
        }
        if (code == 0) return true;
        const KaLightRecordCode* entry = nullptr;
        for (int i = 0; i < form.numCodes && !entry; ++i) {
            if (form.codes[i].code == code) entry = &form.codes[i];
        }
        // Without an entry the number of values is unknown, so the next code could not be found
        // and reading has to stop.
        if (!entry) {
            form.unknownCode(status, code);
            return false;
        }
        float values[kMaxValues];
        if (!ReadValues(in, values, entry->numValues)) {
            KtAddError(status, "%s", entry->readFailure);
            return false;
        }
        attributes.append(entry->make(values, id, status));
    }
}

bool KaWriteLightRecord(std::ostream& out, const KaLightRecordForm& form, int id, bool on,
                        const KtList<Ka_LightAttr*>& attributes, KtStatus* status) {
    for (KtListIterator<Ka_LightAttr*> it(attributes); !it.atEnd(); it.next()) {
        const Ka_LightAttr* attr = *it.data();
        // The range test comes first because the kind indexes kindWriteFailure here and kKindNames
        // below, both with 8 entries.
        if (!attr || attr->kind < 0 || attr->kind > KaLightAttrSpotLight ||
            !form.kindWriteFailure[attr->kind])
            continue;
        float packed[1 + kMaxValues];
        const float* end = attr->pack(packed);
        if (KaAllFinite(packed + 1, static_cast<int>(end - packed - 1))) continue;
        KaAddNotFiniteError(status, std::string(form.name) + " (id " + std::to_string(id) + ")",
                            "its " + std::string(kKindNames[attr->kind]) + " attribute");
        return false;
    }
    out << form.letter << "   " << id << "   " << (on ? 1 : 0) << "\n";
    if (out.fail()) {
        KtAddError(status, "%s", form.headWriteFailure);
        return false;
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    const std::streamsize oldPrecision = out.precision(6);
    // A failure clears `ok` instead of returning, so that the old precision is put back on every
    // path from here.
    bool ok = true;
    for (KtListIterator<Ka_LightAttr*> it(attributes); ok && !it.atEnd(); it.next()) {
        const Ka_LightAttr* attr = *it.data();
        if (!attr || attr->kind < 0 || attr->kind > KaLightAttrSpotLight) continue;
        const char* failure = form.kindWriteFailure[attr->kind];
        if (failure && !WriteLine(out, *attr)) {
            KtAddError(status, "%s", failure);
            ok = false;
        }
    }
    if (ok) {
        out << "0\n";
        if (out.fail()) {
            KtAddError(status, "%s", form.endWriteFailure);
            ok = false;
        }
    }
    out.precision(oldPrecision);
    return ok;
}
