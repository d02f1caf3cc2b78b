// skeleton/KaAMCScaleEntries.h
//
// The scale and offset entries of an AMC header: :scale, :translate-offset
// and :rotate-offset entries (one per node and one global or default), and
// the :asf-scale entries with their begin/end bone blocks and scale
// operations, with the comparisons of such lists. Each entry owns what it
// holds (operations are deleted through their virtual destructors).
// Nothing here reports; the comparisons answer through their flags.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// A :scale entry; a null node is the global entry.
struct KaAMCScale {
    float factor = 1.0f;
    KtStr node;
    ~KaAMCScale();
};

// An :asf-scale entry: a factor for a root (null: the global entry) and the
// begin/end blocks of bones below it.
class KaAMCASFScale {
public:
    class ScaleOperation {
    public:
        virtual ~ScaleOperation();
        virtual bool isUniformFactor() const;
        virtual bool isNonUniformFactor() const;
        virtual bool isDirection() const;
        virtual ScaleOperation* clone() const = 0;
        // A NaN component always counts as different.
        virtual bool differsFrom(const ScaleOperation& other) const = 0;
    };
    class UniformFactor : public ScaleOperation {
    public:
        explicit UniformFactor(float f) : factor(f) {}
        bool isUniformFactor() const override;
        ScaleOperation* clone() const override;
        bool differsFrom(const ScaleOperation& other) const override;
        float factor;
    };
    class NonUniformFactor : public ScaleOperation {
    public:
        NonUniformFactor(float px, float py, float pz) : x(px), y(py), z(pz) {}
        bool isNonUniformFactor() const override;
        ScaleOperation* clone() const override;
        bool differsFrom(const ScaleOperation& other) const override;
        float x, y, z;
    };
    class Direction : public ScaleOperation {
    public:
        Direction(float px, float py, float pz) : x(px), y(py), z(pz) {}
        bool isDirection() const override;
        ScaleOperation* clone() const override;
        bool differsFrom(const ScaleOperation& other) const override;
        float x, y, z;
    };

    enum { CompensateNone = 0, CompensateParent = 1, CompensateChild = 2, CompensateBoth = 3 };

    // One begin/end block; owns its operations, which copies clone.
    class BoneEntry {
    public:
        BoneEntry() = default;
        BoneEntry(const BoneEntry& other);
        BoneEntry& operator=(const BoneEntry& other);
        ~BoneEntry();

        // Applies the operations in order to a 3x3 matrix.
        void applyTo(float m[9]) const;
        // Parent or both compensation, or operations that move an identity
        // matrix by more than 0.0001 in some element.
        bool hasEffect() const;
        // Removes that pointer from the operations (order kept), deletes the
        // operation and nulls the pointer.
        void removeOperation(ScaleOperation*& op);
        void removeOperations(std::vector<ScaleOperation*>& ops);

        KtStr name;
        uint32_t compensate = CompensateNone;
        std::vector<ScaleOperation*> operations;
    };

    bool hasBoneEffect() const;
    // A factor other than exactly 1.0, or a bone entry with an effect.
    bool hasEffect() const;
    BoneEntry* findBoneEntry(const KtStr& name);
    const BoneEntry* findBoneEntry(const KtStr& name) const;
    // Removes the first bone entry of that name; false when there is none.
    bool removeBoneEntry(const KtStr& name);

    float factor = 1.0f;
    KtStr root;
    std::vector<BoneEntry> bones;
};

// Equal factors, roots and bone entries (names, compensation, operations
// none of which differsFrom its counterpart); KtList's == uses it pairwise.
bool operator==(const KaAMCASFScale& a, const KaAMCASFScale& b);

// A :translate-offset entry; a null node is the default entry.
struct KaAMCTranslateOffset {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    KtStr node;
};

// A :rotate-offset entry; axisOrder holds three codes (1 = x, 2 = y, 3 = z).
struct KaAMCRotateOffset {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    KtStr node;
    KtArray<int> axisOrder;
};

// For every entry of a, the entry of b with the same node: other values set
// `differ`; a missing one sets `neutralOnly` when the entry has the neutral
// value ((0, 0, 0) or factor 1.0), else `differ`.
void KaCompareAMCTranslateOffsets(bool& differ, bool& neutralOnly, const KtList<KaAMCTranslateOffset>& a,
                                  const KtList<KaAMCTranslateOffset>& b);
void KaCompareAMCRotateOffsets(bool& differ, bool& neutralOnly, const KtList<KaAMCRotateOffset>& a,
                               const KtList<KaAMCRotateOffset>& b);
void KaCompareAMCScales(bool& differ, bool& neutralOnly, const KtList<KaAMCScale>& a,
                        const KtList<KaAMCScale>& b);
