/*
 * Holds the scale operations that an :asf-scale entry applies to bones, and the comparisons
 * between scale and offset lists. A bone entry owns its operations through raw pointers: copying
 * clones them, destruction deletes them, and applying them changes a 3x3 matrix in place, in list
 * order. Whether an entry has an effect is found by running its operations on the identity matrix.
 * The equality operator compares stored data position by position instead, so entries with the
 * same effect can still be unequal. The list comparisons match by node name and report through two
 * flags that the caller must clear beforehand.
 */
#include "skeleton/KaAMCScaleEntries.h"

#include <cmath>

#include "toolkit/geometry/KtMatrix.h"

// The scale operations and their effect on a bone, the :asf-scale entries,
// and the comparisons of offset and scale lists.

KaAMCScale::~KaAMCScale() {
    node = "";
    factor = 1.0f;
}

// ---------------------------------------------------------------------------
// :asf-scale operations

KaAMCASFScale::ScaleOperation::~ScaleOperation() = default;
bool KaAMCASFScale::ScaleOperation::isUniformFactor() const { return false; }
bool KaAMCASFScale::ScaleOperation::isNonUniformFactor() const { return false; }
bool KaAMCASFScale::ScaleOperation::isDirection() const { return false; }

bool KaAMCASFScale::UniformFactor::isUniformFactor() const { return true; }

KaAMCASFScale::ScaleOperation* KaAMCASFScale::UniformFactor::clone() const {
    return new UniformFactor(*this);
}

// The kind test has to come first, as it is what makes the static_cast valid. Kind counts as well
// as effect: a uniform factor of 2 differs from a non-uniform one of (2, 2, 2).
bool KaAMCASFScale::UniformFactor::differsFrom(const ScaleOperation& other) const {
    if (!other.isUniformFactor()) return true;
    // NaN never equals anything, itself included.
    return !(factor == static_cast<const UniformFactor&>(other).factor);
}

bool KaAMCASFScale::NonUniformFactor::isNonUniformFactor() const { return true; }

KaAMCASFScale::ScaleOperation* KaAMCASFScale::NonUniformFactor::clone() const {
    return new NonUniformFactor(*this);
}

bool KaAMCASFScale::NonUniformFactor::differsFrom(const ScaleOperation& other) const {
    if (!other.isNonUniformFactor()) return true;
    const NonUniformFactor& o = static_cast<const NonUniformFactor&>(other);
    return !(x == o.x && y == o.y && z == o.z);
}

bool KaAMCASFScale::Direction::isDirection() const { return true; }

KaAMCASFScale::ScaleOperation* KaAMCASFScale::Direction::clone() const { return new Direction(*this); }

bool KaAMCASFScale::Direction::differsFrom(const ScaleOperation& other) const {
    if (!other.isDirection()) return true;
    const Direction& o = static_cast<const Direction&>(other);
    return !(x == o.x && y == o.y && z == o.z);
}

// ---------------------------------------------------------------------------
// Bone entries

KaAMCASFScale::BoneEntry::BoneEntry(const BoneEntry& other) : name(other.name), compensate(other.compensate) {
    for (const ScaleOperation* op : other.operations) operations.push_back(op ? op->clone() : nullptr);
}

KaAMCASFScale::BoneEntry& KaAMCASFScale::BoneEntry::operator=(const BoneEntry& other) {
    if (this == &other) return *this;
    // All cloning happens before this entry is touched. The swap then hands the old operations to
    // the local copy, whose destructor deletes them.
    BoneEntry copy(other);
    name = copy.name;
    compensate = copy.compensate;
    operations.swap(copy.operations);
    return *this;
}

KaAMCASFScale::BoneEntry::~BoneEntry() {
    for (ScaleOperation* op : operations) delete op;
}

// Multiplies into whatever the caller passes in, so m must be initialised. Null slots are skipped,
// and an operation of none of the three kinds leaves m as it is.
void KaAMCASFScale::BoneEntry::applyTo(float m[9]) const {
    for (const ScaleOperation* op : operations) {
        if (!op) continue;
        if (op->isUniformFactor()) {
            float f = static_cast<const UniformFactor*>(op)->factor;
            KtMat3ScaleColumns(m, f, f, f);
        } else if (op->isNonUniformFactor()) {
            const NonUniformFactor* n = static_cast<const NonUniformFactor*>(op);
            KtMat3ScaleColumns(m, n->x, n->y, n->z);
        } else if (op->isDirection()) {
            const Direction* d = static_cast<const Direction*>(op);
            const float v[3] = {d->x, d->y, d->z};
            KtMat3ScaleAlongDirection(m, v);
        }
    }
}

bool KaAMCASFScale::BoneEntry::hasEffect() const {
    // Compensation that involves the parent counts as an effect by itself, even with no operations
    // in the list.
    if (compensate == CompensateParent || compensate == CompensateBoth) return true;
    float m[9];
    KtMat3Copy(m, KtMat3Identity);
    applyTo(m);
    // The comparison has a tolerance, so operations that cancel out, such as uniform factors of 2
    // and 0.5, count as no effect.
    return !KtMat3NearlyEqual(m, KtMat3Identity);
}

// Deletes the operation even if it is not in the list, and nulls the caller's pointer. The
// argument must be a variable outside operations: a reference to one of its slots would name the
// next operation once the erase has shifted the list.
void KaAMCASFScale::BoneEntry::removeOperation(ScaleOperation*& op) {
    for (size_t i = 0; i < operations.size(); ++i) {
        if (operations[i] == op) {
            operations.erase(operations.begin() + long(i));
            break;
        }
    }
    delete op;
    op = nullptr;
}

// Must be given a separate vector, not the entry's own operations, because removeOperation erases
// from that list while this loop runs. A null in ops takes the first null slot out of the list, if
// there is one.
void KaAMCASFScale::BoneEntry::removeOperations(std::vector<ScaleOperation*>& ops) {
    for (ScaleOperation*& op : ops) removeOperation(op);
    ops.clear();
}

// ---------------------------------------------------------------------------
// :asf-scale entries

bool KaAMCASFScale::hasBoneEffect() const {
    for (const BoneEntry& b : bones)
        if (b.hasEffect()) return true;
    return false;
}

bool KaAMCASFScale::hasEffect() const { return factor != 1.0f || hasBoneEffect(); }

// Returns the first entry of that name, or null. The pointer refers into bones, so removing an
// entry can leave it invalid or pointing at another bone.
KaAMCASFScale::BoneEntry* KaAMCASFScale::findBoneEntry(const KtStr& name) {
    for (BoneEntry& b : bones)
        if (b.name == name) return &b;
    return nullptr;
}

const KaAMCASFScale::BoneEntry* KaAMCASFScale::findBoneEntry(const KtStr& name) const {
    // Casting const away is sound because the other overload only reads, and the result becomes
    // const again on return.
    return const_cast<KaAMCASFScale*>(this)->findBoneEntry(name);
}

// Removes just the first match; a second entry of the same name would stay and be found next.
bool KaAMCASFScale::removeBoneEntry(const KtStr& name) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            bones.erase(bones.begin() + long(i));
            return true;
        }
    }
    return false;
}

// Order matters: the same bones or operations in another sequence make two entries unequal. A NaN
// factor makes an entry unequal even to itself.
bool operator==(const KaAMCASFScale& a, const KaAMCASFScale& b) {
    if (!(a.factor == b.factor) || !(a.root == b.root) || a.bones.size() != b.bones.size()) return false;
    for (size_t i = 0; i < a.bones.size(); ++i) {
        const KaAMCASFScale::BoneEntry& x = a.bones[i];
        const KaAMCASFScale::BoneEntry& y = b.bones[i];
        if (!(x.name == y.name) || x.compensate != y.compensate || x.operations.size() != y.operations.size())
            return false;
        for (size_t k = 0; k < x.operations.size(); ++k) {
            if (!x.operations[k] || !y.operations[k]) {
                // At least one pointer is null here, so they can be equal only if both are; a null
                // slot matches nothing but another null slot.
                if (x.operations[k] != y.operations[k]) return false;
                continue;
            }
            if (x.operations[k]->differsFrom(*y.operations[k])) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Comparisons

namespace {

// Looks from a to b only: nodes found just in b go unnoticed, so a full comparison needs a second
// call with the lists swapped. The flags are set but never cleared, which lets two such calls
// share them. Both may end up true, so neutralOnly means "nothing but neutral entries" only while
// differ is false.
template <class Entry, class Same, class Neutral>
void CompareEntries(bool& differ, bool& neutralOnly, const KtList<Entry>& a, const KtList<Entry>& b,
                    Same same, Neutral neutral) {
    for (KtListIterator<Entry> ia(a); !ia.atEnd(); ia.next()) {
        const Entry* found = nullptr;
        // The search stops at the first match, so later duplicates of the node in b are ignored.
        for (KtListIterator<Entry> ib(b); !ib.atEnd() && !found; ib.next())
            if (ib.data()->node == ia.data()->node) found = ib.data();
        if (found) {
            if (!same(*ia.data(), *found)) differ = true;
        } else if (neutral(*ia.data())) {
            neutralOnly = true;
        } else {
            differ = true;
        }
    }
}

template <class Entry>
bool SameVector(const Entry& a, const Entry& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class Entry>
bool ZeroVector(const Entry& e) {
    return e.x == 0.0f && e.y == 0.0f && e.z == 0.0f;
}

}  // namespace

// An offset of (0, 0, 0) is the neutral one here, as it is for rotations below; components are
// compared exactly, without a tolerance.
void KaCompareAMCTranslateOffsets(bool& differ, bool& neutralOnly, const KtList<KaAMCTranslateOffset>& a,
                                  const KtList<KaAMCTranslateOffset>& b) {
    CompareEntries(differ, neutralOnly, a, b, SameVector<KaAMCTranslateOffset>,
                   ZeroVector<KaAMCTranslateOffset>);
}

void KaCompareAMCRotateOffsets(bool& differ, bool& neutralOnly, const KtList<KaAMCRotateOffset>& a,
                               const KtList<KaAMCRotateOffset>& b) {
    CompareEntries(differ, neutralOnly, a, b, SameVector<KaAMCRotateOffset>, ZeroVector<KaAMCRotateOffset>);
}

void KaCompareAMCScales(bool& differ, bool& neutralOnly, const KtList<KaAMCScale>& a,
                        const KtList<KaAMCScale>& b) {
    CompareEntries(
        differ, neutralOnly, a, b,
        [](const KaAMCScale& x, const KaAMCScale& y) { return x.factor == y.factor; },
        [](const KaAMCScale& x) { return x.factor == 1.0f; });
}
