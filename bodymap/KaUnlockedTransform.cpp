/*
 * Turns single degrees of freedom into steps on a matrix, driven by the values of a frame.
 * Applying a transform first asks it for its value, a checked lookup for the simple classes and an
 * evaluated combination for the others, and then pre-multiplies the matrix along or about its
 * axis. Whatever is not virtual works from `kind`: the base methods and free functions cast to the
 * class it names, so it must match the object's real class. The factories start from a dof code,
 * which is split into an axis and a kind class before the object is made.
 */
#include "bodymap/KaUnlockedTransform.h"

#include <ostream>

#include "toolkit/geometry/KtMatrix.h"

// One pointer per class, shared by all its objects. While it is null, hook does nothing.
KaUnlockedTransform::HookFn KaTranslation::hookFn = nullptr;
KaUnlockedTransform::HookFn KaRotation::hookFn = nullptr;
KaUnlockedTransform::HookFn KaCombTranslation::hookFn = nullptr;
KaUnlockedTransform::HookFn KaCombRotation::hookFn = nullptr;

namespace {

// Indexed by dof code minus 1, so the order must agree with KaSplitDofCode.
const char* const kDofNames[] = {"tx", "ty", "tz", "rx", "ry", "rz"};

// Ids outside the frame read as 0 and take no value, so a transform bound
// beyond a short frame cannot reach outside its values.
float FrameValue(const KaFrame& frame, int id) {
    if (id < 1 || id > frame.values.count()) return 0.0f;
    // Ids are 1-based while the values are 0-based: id 1 reads values[0].
    return frame.values[id - 1].value;
}

void SetFrameValue(KaFrame& frame, int id, float value) {
    if (id < 1 || id > frame.values.count()) return;
    frame.values[id - 1].value = value;
}

// M = T·M for a translation by v along one axis: row 3 gains v times the
// axis row.
void PreTranslate(float* m, int axis, float v) {
    if (axis < 0 || axis > 2) return;
    // Row 3 is m[12] to m[15]. On an identity matrix, axis 1 and v = 2 add 2 * m[5] = 2 to m[13].
    // If the matrix already holds a rotation, the shift follows the rotated axis row, which is why
    // the order of the transforms matters.
    for (int c = 0; c < 4; ++c) m[12 + c] += v * m[4 * axis + c];
}

void PreRotate(float* m, int axis, float v) {
    // An axis outside 0 to 2 leaves the matrix unchanged, as in PreTranslate.
    if (axis == 0)
        KtMat4PreRotateX(m, v);
    else if (axis == 1)
        KtMat4PreRotateY(m, v);
    else if (axis == 2)
        KtMat4PreRotateZ(m, v);
}

// The axis as the toolkit prints it; every axis but 0 and 1 prints as Z.
KtAxis PrintedAxis(int axis) { return axis == 0 ? KtXAxis : axis == 1 ? KtYAxis : KtZAxis; }

void PrintSimple(std::ostream& out, const char* className, int axis, int id) {
    out << className << "  " << PrintedAxis(axis) << "  " << id;
}

void PrintComb(std::ostream& out, const char* className, int axis, const KaSysVarComb& comb) {
    // Writes the ids one to a line, then the coefficients with line ends only between them, so the
    // caller decides what follows the last one. The constant is not printed.
    out << className << "  " << PrintedAxis(axis) << "  \n";
    out << "  System Variables:\n";
    for (int i = 0; i < comb.sysVarIds.count(); ++i) out << "  " << comb.sysVarIds[i] << "\n";
    out << "  Coefficients:\n";
    for (int i = 0; i < comb.coefficients.count(); ++i) {
        if (i > 0) out << "\n";
        out << "  " << static_cast<double>(comb.coefficients[i]);
    }
}

bool SameSimple(const KaUnlockedTransform& self, int id, const KaUnlockedTransform& other) {
    // The qualified call runs the base comparison alone; a plain call would reach the override,
    // which comes back here without end. Comparing the kinds first also matters because
    // KaSimpleSysVarId gives 0 for a combination, which would otherwise match an unmapped dof.
    return self.KaUnlockedTransform::equals(other) && KaSimpleSysVarId(other) == id;
}

bool SameComb(const KaUnlockedTransform& self, const KaSysVarComb& comb, const KaUnlockedTransform& other) {
    // Qualified for the same reason as in SameSimple. Once the kinds agree, the other transform
    // has a combination part whenever this one does.
    if (!self.KaUnlockedTransform::equals(other)) return false;
    const KaSysVarComb* theirs = KaSysVarCombOf(&other);
    return theirs && *theirs == comb;
}

}  // namespace

// ------------------------------------------------------------------- base

KaUnlockedTransform::KaUnlockedTransform(int kind_, int axis_) : kind(kind_), axis(axis_) {}

KaUnlockedTransform::~KaUnlockedTransform() {}

bool KaUnlockedTransform::equals(const KaUnlockedTransform& other) const {
    return kind == other.kind && axis == other.axis;
}

int KaUnlockedTransform::dofCode() const {
    // An axis other than 1 or 2 counts as 0. A rotation about axis 2 gives 4 + 2 = 6, "rz", the
    // reverse of KaSplitDofCode.
    const int offset = axis == 1 ? 1 : axis == 2 ? 2 : 0;
    return (isRotation() ? 4 : 1) + offset;
}

int KaUnlockedTransform::axisSlot() const {
    // Slots put the rotations first, the opposite of dof codes: a rotation about axis 1 has slot
    // 1, a translation along it slot 4. An axis out of range gives 3, which is also the slot of
    // tx.
    if (axis < 0 || axis > 2) return 3;
    return (kind == Translation || kind == CombTranslation ? 3 : 0) + axis;
}

KtStr KaUnlockedTransform::typeName(bool abbreviated) const { return KaTransformTypeName(kind, abbreviated); }

KtStr KaUnlockedTransform::axisName(bool letterOnly) const {
    KtStr name(axis == 0 ? "X" : axis == 1 ? "Y" : axis == 2 ? "Z" : "");
    if (!letterOnly) name += "Axis";
    return name;
}

void KaUnlockedTransform::setSysVarId(int id) {
    // The two simple classes each hold their own id field, so the kind decides the cast. The id is
    // stored unchecked; 0 unmaps the dof.
    if (kind == Translation)
        static_cast<KaTranslation*>(this)->sysVarId = id;
    else if (kind == Rotation)
        static_cast<KaRotation*>(this)->sysVarId = id;
}

KtDArray<int> KaUnlockedTransform::sysVarIds() const {
    KtDArray<int> ids;
    if (kind == Translation || kind == Rotation) {
        const int id = KaSimpleSysVarId(*this);
        if (id >= 1) ids.append(id);
    } else if (const KaSysVarComb* comb = KaSysVarCombOf(this)) {
        // Here the name means the array of the combination part, not this method.
        ids = comb->sysVarIds;
    }
    return ids;
}

bool KaUnlockedTransform::usesSysVar(int id) const {
    if (kind < Translation || kind > CombRotation) return false;
    // For a simple transform an id below 1 never matches, because sysVarIds leaves such ids out.
    const KtDArray<int> ids = sysVarIds();
    for (int i = 0; i < ids.count(); ++i)
        if (ids[i] == id) return true;
    return false;
}

// ------------------------------------------------------------ translation

KaTranslation::KaTranslation(int axis_) : KaUnlockedTransform(Translation, axis_), sysVarId(0) {}

KaTranslation::KaTranslation(int axis_, int id) : KaUnlockedTransform(Translation, axis_), sysVarId(id) {}

KaTranslation::KaTranslation(const KaTranslation& other)
    : KaUnlockedTransform(other), sysVarId(other.sysVarId) {}

void KaTranslation::hook(void* data) {
    if (hookFn) hookFn(*this, data);
}

void KaTranslation::apply(const KaFrame& frame, float matrix[16]) const {
    // An unmapped dof would read 0 and move nothing, so the work is skipped.
    if (sysVarId == 0) return;
    PreTranslate(matrix, axis, value(frame));
}

float KaTranslation::value(const KaFrame& frame) const { return FrameValue(frame, sysVarId); }

// Changes the frame, not the transform; an unmapped dof or an id beyond the frame leaves the frame
// as it was.
void KaTranslation::setValue(KaFrame& frame, float v) const { SetFrameValue(frame, sysVarId, v); }

void KaTranslation::print(std::ostream& out) const { PrintSimple(out, "Translation", axis, sysVarId); }

bool KaTranslation::equals(const KaUnlockedTransform& other) const {
    return SameSimple(*this, sysVarId, other);
}

// --------------------------------------------------------------- rotation

KaRotation::KaRotation(int axis_, int id) : KaUnlockedTransform(Rotation, axis_), sysVarId(id) {}

KaRotation::KaRotation(const KaRotation& other) : KaUnlockedTransform(other), sysVarId(other.sysVarId) {}

void KaRotation::hook(void* data) {
    if (hookFn) hookFn(*this, data);
}

void KaRotation::apply(const KaFrame& frame, float matrix[16]) const {
    // As for a translation, an unmapped dof leaves the matrix alone without working out a rotation
    // by 0.
    if (sysVarId == 0) return;
    PreRotate(matrix, axis, value(frame));
}

float KaRotation::value(const KaFrame& frame) const { return FrameValue(frame, sysVarId); }

void KaRotation::setValue(KaFrame& frame, float v) const { SetFrameValue(frame, sysVarId, v); }

void KaRotation::print(std::ostream& out) const { PrintSimple(out, "Rotation", axis, sysVarId); }

bool KaRotation::equals(const KaUnlockedTransform& other) const { return SameSimple(*this, sysVarId, other); }

// ---------------------------------------------------- combination classes

KaCombTranslation::KaCombTranslation(int axis_, const KtDArray<float>& coefficients_,
                                     const KtDArray<int>& sysVarIds_, float constant_)
    : KaUnlockedTransform(CombTranslation, axis_), KaSysVarComb(coefficients_, sysVarIds_, constant_) {}

KaCombTranslation::KaCombTranslation(const KaCombTranslation& other)
    : KaUnlockedTransform(other), KaSysVarComb(other) {}

void KaCombTranslation::hook(void* data) {
    if (hookFn) hookFn(*this, data);
}

void KaCombTranslation::apply(const KaFrame& frame, float matrix[16]) const {
    // There is no early return for missing ids, as in the simple classes: a combination without
    // ids can still have a constant to apply.
    PreTranslate(matrix, axis, value(frame));
}

float KaCombTranslation::value(const KaFrame& frame) const { return KaEvaluateSysVarComb(*this, frame); }

void KaCombTranslation::setValue(KaFrame& frame, float v) const { KaSetSysVarComb(*this, frame, v); }

void KaCombTranslation::print(std::ostream& out) const { PrintComb(out, "CombTranslation", axis, *this); }

bool KaCombTranslation::equals(const KaUnlockedTransform& other) const {
    // The same object is passed twice, once as the transform and once as its combination part.
    return SameComb(*this, *this, other);
}

KaCombRotation::KaCombRotation(int axis_, const KtDArray<float>& coefficients_,
                               const KtDArray<int>& sysVarIds_, float constant_)
    : KaUnlockedTransform(CombRotation, axis_), KaSysVarComb(coefficients_, sysVarIds_, constant_) {}

KaCombRotation::KaCombRotation(const KaCombRotation& other)
    : KaUnlockedTransform(other), KaSysVarComb(other) {}

void KaCombRotation::hook(void* data) {
    if (hookFn) hookFn(*this, data);
}

void KaCombRotation::apply(const KaFrame& frame, float matrix[16]) const {
    // Applied even without ids, for the sake of the constant.
    PreRotate(matrix, axis, value(frame));
}

float KaCombRotation::value(const KaFrame& frame) const { return KaEvaluateSysVarComb(*this, frame); }

void KaCombRotation::setValue(KaFrame& frame, float v) const { KaSetSysVarComb(*this, frame, v); }

void KaCombRotation::print(std::ostream& out) const { PrintComb(out, "CombRotation", axis, *this); }

bool KaCombRotation::equals(const KaUnlockedTransform& other) const { return SameComb(*this, *this, other); }

// ---------------------------------------------------------- free functions

KaSysVarComb* KaSysVarCombOf(KaUnlockedTransform* transform) {
    if (!transform) return nullptr;
    // The cast must go through the concrete class. The combination part is the second base, so it
    // may lie at another address than the transform, and only the conversion from the full class
    // adjusts the pointer.
    if (transform->kind == KaUnlockedTransform::CombTranslation)
        return static_cast<KaCombTranslation*>(transform);
    if (transform->kind == KaUnlockedTransform::CombRotation) return static_cast<KaCombRotation*>(transform);
    return nullptr;
}

const KaSysVarComb* KaSysVarCombOf(const KaUnlockedTransform* transform) {
    // The const is removed only to share the lookup, which converts the pointer and writes
    // nothing.
    return KaSysVarCombOf(const_cast<KaUnlockedTransform*>(transform));
}

int KaSimpleSysVarId(const KaUnlockedTransform& t) {
    if (t.kind == KaUnlockedTransform::Translation) return static_cast<const KaTranslation&>(t).sysVarId;
    if (t.kind == KaUnlockedTransform::Rotation) return static_cast<const KaRotation&>(t).sysVarId;
    // A combination thus looks the same as an unmapped simple transform; a caller to whom the
    // difference matters has to check the kind too.
    return 0;
}

void KaSplitDofCode(int code, int& axis, int& kindClass) {
    if (code < 1 || code > 6) return;
    // Code 5 gives axis 4 mod 3 = 1 and kind class 2, a rotation about Y.
    axis = (code - 1) % 3;
    kindClass = code <= 3 ? 1 : 2;
}

KaUnlockedTransform* KaMakeTransform(int code, int sysVarId) {
    int axis = 0;
    // Must start at 0: a code outside 1 to 6 leaves it unwritten, and 0 then leads to the null
    // result.
    int kindClass = 0;
    KaSplitDofCode(code, axis, kindClass);
    if (kindClass == 1) return new KaTranslation(axis, sysVarId);
    if (kindClass == 2) return new KaRotation(axis, sysVarId);
    return nullptr;
}

KaUnlockedTransform* KaMakeCombTransform(int code, const KtDArray<int>& sysVarIds,
                                         const KtDArray<float>& coefficients, float constant) {
    int axis = 0;
    int kindClass = 0;
    KaSplitDofCode(code, axis, kindClass);
    // The constructors take the coefficients before the ids, the reverse of this function's own
    // parameters.
    if (kindClass == 1) return new KaCombTranslation(axis, coefficients, sysVarIds, constant);
    if (kindClass == 2) return new KaCombRotation(axis, coefficients, sysVarIds, constant);
    return nullptr;
}

KaUnlockedTransform* KaCloneTransform(const KaUnlockedTransform& t) {
    // The base has no public copy constructor, so the copy is made through the class that the kind
    // names. A further kind would need its own case here, or its clones would be null.
    switch (t.kind) {
        case KaUnlockedTransform::Translation:
            return new KaTranslation(static_cast<const KaTranslation&>(t));
        case KaUnlockedTransform::CombTranslation:
            return new KaCombTranslation(static_cast<const KaCombTranslation&>(t));
        case KaUnlockedTransform::Rotation:
            return new KaRotation(static_cast<const KaRotation&>(t));
        case KaUnlockedTransform::CombRotation:
            return new KaCombRotation(static_cast<const KaCombRotation&>(t));
        default:
            return nullptr;
    }
}

KtStr KaTransformTypeName(int kind, bool abbreviated) {
    // Both tables are indexed by kind and must keep the order of the Kind enum.
    static const char* const kShort[] = {"T", "CT", "R", "CR"};
    static const char* const kLong[] = {"Translation", "Combination Translation", "Rotation",
                                        "Combination Rotation"};
    if (kind < 0 || kind > 3) return KtStr();
    return KtStr(abbreviated ? kShort[kind] : kLong[kind]);
}

int KaDofCodeFromName(const char* name) {
    if (!name) return -1;
    const KtStr text(name);
    // The position in the table plus 1 is the code: "TY" matches entry 1 and gives 2.
    for (int i = 0; i < 6; ++i)
        if (text.compareNoCase(kDofNames[i]) == 0) return i + 1;
    return -1;
}

KtStr KaDofName(int code) {
    if (code < 1 || code > 6) return KtStr();
    return KtStr(kDofNames[code - 1]);
}
