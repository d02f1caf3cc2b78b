// bodymap/KaUnlockedTransform.h
//
// Transforms: one degree of freedom (dof) of a body, a translation along or
// a rotation about one axis, bound to the system variables of a motion
// frame. A simple transform (KaTranslation, KaRotation) reads one 1-based
// variable, or none when its id is 0 (the dof is not mapped); a combination
// transform (KaCombTranslation, KaCombRotation) reads an affine combination
// of several. Every transform reads its value from a frame, writes a desired
// value back, pre-multiplies a row-major 4x4 matrix by itself, prints itself
// and compares itself with another.
//
// Dof codes 1 to 6 are "tx", "ty", "tz", "rx", "ry", "rz"; axis slots order
// the six dofs rx 0, ry 1, rz 2, tx 3, ty 4, tz 5. Nothing here reports:
// unusable input gives null (factories, clone), -1, an empty result or no
// change. A simple transform whose id lies beyond the frame reads 0 and
// writes nothing.
#pragma once

#include <iosfwd>

#include "bodymap/KaSysVarComb.h"
#include "motion/KaFrame.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaUnlockedTransform {
public:
    // Values of `kind`: a kind is simple when no bit other than bit 1 is set,
    // a translation for 0 and 1, a rotation for 2 and 3.
    enum Kind { Translation = 0, CombTranslation = 1, Rotation = 2, CombRotation = 3 };

    // A per-class extension point: hook hands its arguments on to the
    // function held by the transform's class, when one is set.
    typedef void (*HookFn)(KaUnlockedTransform& transform, void* data);

    KaUnlockedTransform(int kind, int axis);
    virtual ~KaUnlockedTransform();

    virtual void hook(void* data) = 0;
    // Pre-multiplies the row-major 4x4 matrix by this dof at its value.
    virtual void apply(const KaFrame& frame, float matrix[16]) const = 0;
    virtual float value(const KaFrame& frame) const = 0;
    virtual void setValue(KaFrame& frame, float value) const = 0;
    virtual void print(std::ostream& out) const = 0;
    // Kind and axis equal; the classes add their own fields.
    virtual bool equals(const KaUnlockedTransform& other) const;

    bool isSimple() const { return (kind & ~2) == 0; }
    bool isCombination() const { return kind == CombTranslation || kind == CombRotation; }
    bool isTranslation() const { return kind == Translation || kind == CombTranslation; }
    bool isRotation() const { return kind == Rotation || kind == CombRotation; }

    int dofCode() const;
    int axisSlot() const;
    KtStr typeName(bool abbreviated) const;
    // "X", "Y" or "Z" (empty for another axis), followed by "Axis" unless
    // only the letter is asked for.
    KtStr axisName(bool letterOnly) const;
    // Sets the id of a simple transform; a combination ignores the call.
    void setSysVarId(int id);
    // A simple transform: its id when at least 1, else none; a combination:
    // a copy of its ids (order and repeats kept).
    KtDArray<int> sysVarIds() const;
    bool usesSysVar(int id) const;

    int kind;
    int axis;

protected:
    KaUnlockedTransform(const KaUnlockedTransform& other) = default;
    KaUnlockedTransform& operator=(const KaUnlockedTransform& other) = default;
};

class KaTranslation : public KaUnlockedTransform {
public:
    explicit KaTranslation(int axis);
    KaTranslation(int axis, int sysVarId);
    KaTranslation(const KaTranslation& other);

    void hook(void* data) override;
    void apply(const KaFrame& frame, float matrix[16]) const override;
    float value(const KaFrame& frame) const override;
    void setValue(KaFrame& frame, float value) const override;
    void print(std::ostream& out) const override;
    // Kind, axis and id equal.
    bool equals(const KaUnlockedTransform& other) const override;

    // 1-based; 0 means the dof is not mapped.
    int sysVarId;

    static HookFn hookFn;
};

class KaRotation : public KaUnlockedTransform {
public:
    KaRotation(int axis, int sysVarId);
    KaRotation(const KaRotation& other);

    void hook(void* data) override;
    void apply(const KaFrame& frame, float matrix[16]) const override;
    float value(const KaFrame& frame) const override;
    void setValue(KaFrame& frame, float value) const override;
    void print(std::ostream& out) const override;
    // Kind, axis and id equal.
    bool equals(const KaUnlockedTransform& other) const override;

    // 1-based; 0 means the dof is not mapped.
    int sysVarId;

    static HookFn hookFn;
};

class KaCombTranslation : public KaUnlockedTransform, public KaSysVarComb {
public:
    // On a combination object the name means the id array; sysVarIds ()
    // stays reachable through the KaUnlockedTransform base.
    using KaSysVarComb::sysVarIds;

    KaCombTranslation(int axis, const KtDArray<float>& coefficients, const KtDArray<int>& sysVarIds,
                      float constant);
    KaCombTranslation(const KaCombTranslation& other);

    void hook(void* data) override;
    void apply(const KaFrame& frame, float matrix[16]) const override;
    float value(const KaFrame& frame) const override;
    void setValue(KaFrame& frame, float value) const override;
    void print(std::ostream& out) const override;
    // Kind and axis equal, then the combinations equal.
    bool equals(const KaUnlockedTransform& other) const override;

    static HookFn hookFn;
};

class KaCombRotation : public KaUnlockedTransform, public KaSysVarComb {
public:
    // On a combination object the name means the id array; sysVarIds ()
    // stays reachable through the KaUnlockedTransform base.
    using KaSysVarComb::sysVarIds;

    KaCombRotation(int axis, const KtDArray<float>& coefficients, const KtDArray<int>& sysVarIds,
                   float constant);
    KaCombRotation(const KaCombRotation& other);

    void hook(void* data) override;
    void apply(const KaFrame& frame, float matrix[16]) const override;
    float value(const KaFrame& frame) const override;
    void setValue(KaFrame& frame, float value) const override;
    void print(std::ostream& out) const override;
    // Kind and axis equal, then the combinations equal.
    bool equals(const KaUnlockedTransform& other) const override;

    static HookFn hookFn;
};

// The combination part of a combination transform; callers pass kinds 1
// and 3 only (anything else gives null).
KaSysVarComb* KaSysVarCombOf(KaUnlockedTransform* transform);
const KaSysVarComb* KaSysVarCombOf(const KaUnlockedTransform* transform);

// The id of a simple transform; 0 for a combination or another kind.
int KaSimpleSysVarId(const KaUnlockedTransform& transform);

// Codes 1 to 6 give the axis (code - 1) mod 3 and the kind class 1
// (translation) or 2 (rotation); any other code writes nothing.
void KaSplitDofCode(int code, int& axis, int& kindClass);
// New transforms owned by the caller; null for a code outside 1 to 6.
KaUnlockedTransform* KaMakeTransform(int code, int sysVarId);
KaUnlockedTransform* KaMakeCombTransform(int code, const KtDArray<int>& sysVarIds,
                                         const KtDArray<float>& coefficients, float constant);
// A new copy of the class its kind names; null for another kind.
KaUnlockedTransform* KaCloneTransform(const KaUnlockedTransform& transform);
// "T", "CT", "R", "CR" or "Translation", "Combination Translation",
// "Rotation", "Combination Rotation"; null for another kind.
KtStr KaTransformTypeName(int kind, bool abbreviated);
// 1 to 6 for "tx" .. "rz" in any case; -1 for anything else.
int KaDofCodeFromName(const char* name);
// "tx" .. "rz" for 1 to 6; null for another code.
KtStr KaDofName(int code);
