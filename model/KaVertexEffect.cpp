/*
 * Turns vertex effects into the numbers of the vertex text form and back, and copies them by kind.
 * KaVertex::read picks the class from the file id and calls its readData; KaVertex::write puts out
 * the id from fileIdOfType before it calls writeData, so the data methods never handle the id. The
 * stream overloads run the same virtual methods through a scanner or writer of their own. Each
 * readData must take its numbers in the order its writeData puts them out.
 */
#include "model/KaVertexEffect.h"

#include "model/KaRecordFinite.h"

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtNumberWriter.h"

// The constructors set kObjectTag; zeroing it here means a destroyed effect no longer carries the
// tag.
Ka_VertexEffect::~Ka_VertexEffect() { objectTag = 0; }

// Leaves objectTag alone, since the constructor of the target has set it. The assignment of a
// derived kind calls this first and then copies its own fields.
Ka_VertexEffect& Ka_VertexEffect::operator=(const Ka_VertexEffect& other) {
    type = other.type;
    return *this;
}

bool Ka_VertexEffect::read(std::istream& in) {
    KtNumberScan numbers(in);
    return readData(numbers);
}

bool Ka_VertexEffect::write(std::ostream& out) const {
    KtNumberWriter numbers(out);
    // The flush is tried only after the data was written, and both must succeed for a true result.
    return writeData(numbers) && numbers.flush();
}

// Must stay the inverse of the switch in KaVertex::read. The -1 of a blend effect is also the mark
// that ends a vertex record, so a caller has to skip such an effect: written as an id, it would
// cut off the effects after it.
int Ka_VertexEffect::fileIdOfType(int effectType) {
    switch (effectType) {
        case kMorph:
            return 1;
        case kBulge:
            return 0;
        case kFlex:
            return 2;
        case kFlex2:
            return 3;
        default:
            return -1;
    }
}

// ---------------------------------------------------------------------------

KaVertexMorphL1V2Effect::KaVertexMorphL1V2Effect()
    : Ka_VertexEffect(kMorph), op{0, 0, 0}, vn(0), lv(0), uv(0) {}

bool KaVertexMorphL1V2Effect::readData(KtNumberScan& in) {
    if (!in.readPoint(op)) {
        KtAddError("Unable to read op x,y,z coords for morph effect.");
        return false;
    }
    // Locals hold the three numbers so that vn, lv and uv change together or not at all: for "4
    // 0.5 x" they keep their old values, though op is already the new point.
    int n;
    double l, u;
    in >> n >> l >> u;
    if (in.fail()) {
        KtAddError("Unable to read vn, lv and uv for morph effect.");
        return false;
    }
    vn = n;
    lv = static_cast<float>(l);
    uv = static_cast<float>(u);
    return true;
}

bool KaVertexMorphL1V2Effect::writeData(KtNumberWriter& out) const {
    out << op[0] << "   " << op[1] << "   " << op[2] << "   " << vn << "   " << lv << "   " << uv << "\n";
    // One test after the whole chain covers all six numbers.
    if (out.fail()) {
        KtAddError("Unable to write morph effect data.");
        return false;
    }
    return true;
}

// The copy constructor of the base gives the copy its own tag and the same type; the caller owns
// the result.
Ka_VertexEffect* KaVertexMorphL1V2Effect::clone() const { return new KaVertexMorphL1V2Effect(*this); }

// ---------------------------------------------------------------------------

KaVertexBulgeEffect::KaVertexBulgeEffect()
    : Ka_VertexEffect(kBulge), bo{0, 0, 0}, bc{0, 0, 0}, br(0), vn(0), fv(0) {}

bool KaVertexBulgeEffect::readData(KtNumberScan& in) {
    if (!in.readPoint(bo)) {
        KtAddError("Unable to read bo x,y,z coords for bulge effect.");
        return false;
    }
    if (!in.readPoint(bc)) {
        KtAddError("Unable to read bc x,y,z coords for bulge effect.");
        return false;
    }
    // As in the morph effect, br, vn and fv are set only once all three have read; bo and bc are
    // new by then.
    double r, f;
    int n;
    in >> r >> n >> f;
    if (in.fail()) {
        KtAddError("Unable to read br, vn and fv for bulge effect.");
        return false;
    }
    br = static_cast<float>(r);
    vn = n;
    fv = static_cast<float>(f);
    return true;
}

bool KaVertexBulgeEffect::writeData(KtNumberWriter& out) const {
    out << bo[0] << "   " << bo[1] << "   " << bo[2] << "   " << bc[0] << "   " << bc[1] << "   " << bc[2]
        << "   " << br << "   " << vn << "   " << fv << "\n";
    if (out.fail()) {
        KtAddError("Unable to write effect data.");
        return false;
    }
    return true;
}

Ka_VertexEffect* KaVertexBulgeEffect::clone() const { return new KaVertexBulgeEffect(*this); }

// ---------------------------------------------------------------------------

KaVertexFlexEffect::KaVertexFlexEffect(float w) : Ka_VertexEffect(kFlex), weight(w) {}

bool KaVertexFlexEffect::readData(KtNumberScan& in) {
    if (!in.readFloat(weight)) {
        KtAddError("Unable to read weight for morph effect.");
        return false;
    }
    return true;
}

bool KaVertexFlexEffect::writeData(KtNumberWriter& out) const {
    // No newline or space follows: KaVertex::write adds the separator, so a lone flex effect of
    // weight 0.5 ends its record as "2 0.5 -1".
    out << weight;
    return true;
}

Ka_VertexEffect* KaVertexFlexEffect::clone() const { return new KaVertexFlexEffect(*this); }

// ---------------------------------------------------------------------------

KaVertexFlex2Effect::KaVertexFlex2Effect(float w, int otherBody)
    : Ka_VertexEffect(kFlex2), weight(w), bodyId(otherBody) {}

// The weight goes straight into the field, so it is already replaced when the body id fails to
// read.
bool KaVertexFlex2Effect::readData(KtNumberScan& in) {
    if (!in.readFloat(weight)) {
        KtAddError("Unable to read weight for flex2 effect.");
        return false;
    }
    in >> bodyId;
    if (in.fail()) {
        KtAddError("Unable to read body ID for flex2 effect.");
        return false;
    }
    return true;
}

bool KaVertexFlex2Effect::writeData(KtNumberWriter& out) const {
    // Weight 0.25 on body 7 gives "0.25 7", after the file id 3.
    out << weight << " " << bodyId;
    return true;
}

Ka_VertexEffect* KaVertexFlex2Effect::clone() const { return new KaVertexFlex2Effect(*this); }

// ---------------------------------------------------------------------------

KaVertexBlendEffect::KaVertexBlendEffect() : Ka_VertexEffect(kBlend), vector{0, 0, 0} {}

KaVertexBlendEffect::~KaVertexBlendEffect() {
    sliderGroupName.release();
    sliderName.release();
}

// Takes no number from the scan and leaves the vector and names as they are.
bool KaVertexBlendEffect::readData(KtNumberScan&) { return true; }

// KaVertex::write does not get this far for a blend effect, as its negative file id is skipped
// first.
bool KaVertexBlendEffect::writeData(KtNumberWriter&) const { return true; }

Ka_VertexEffect* KaVertexBlendEffect::clone() const { return new KaVertexBlendEffect(*this); }

// Goes by the class of the object, not by its type field. Each branch lists the floats that the
// writeData of that class puts out, so a float added there must be added here too, along with the
// count.
bool KaEffectWritesFinite(const Ka_VertexEffect& effect) {
    if (const KaVertexMorphL1V2Effect* e = dynamic_cast<const KaVertexMorphL1V2Effect*>(&effect)) {
        // Three of op plus lv and uv make 5; vn is an int and cannot be NaN or infinite.
        const float values[] = {e->op[0], e->op[1], e->op[2], e->lv, e->uv};
        return KaAllFinite(values, 5);
    }
    if (const KaVertexBulgeEffect* e = dynamic_cast<const KaVertexBulgeEffect*>(&effect)) {
        const float values[] = {e->bo[0], e->bo[1], e->bo[2], e->bc[0], e->bc[1], e->bc[2], e->br, e->fv};
        return KaAllFinite(values, 8);
    }
    if (const KaVertexFlexEffect* e = dynamic_cast<const KaVertexFlexEffect*>(&effect))
        return KaAllFinite(&e->weight, 1);
    if (const KaVertexFlex2Effect* e = dynamic_cast<const KaVertexFlex2Effect*>(&effect))
        return KaAllFinite(&e->weight, 1);
    return true;
}
