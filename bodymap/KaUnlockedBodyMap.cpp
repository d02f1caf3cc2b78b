/*
 * Holds a body's transforms as owned pointers in application order, and fills, copies, compares
 * and reads them. A record is read in two passes: first the body id and six dof codes, then one
 * value per dof. The values always come in the order tx to rz, while the codes alone decide the
 * order in which the finished transforms enter the list. Transforms are built outside the list and
 * handed over only once all six exist, so a failed read has just those to delete. Replacing or
 * destroying the contents deletes the old transforms first.
 */
#include "bodymap/KaUnlockedBodyMap.h"

#include <cfloat>
#include <istream>
#include <ostream>

#include "bodymap/KaBodyLocalRotationTranslation.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtRotation.h"

namespace {

// The arguments must follow the order in each text: the transform messages take the dof first and
// the body id second, the type messages the offending code and then the body id.
const char kNoBodyId[] = "Error reading body id\n";
const char kBadBodyId[] = "Invalid body id %d: body ids lie between 0 and %d.";
const char kNoTransformType[] = "Cannot read transformation type for body id %d.";
const char kBadTransformType[] = "Invalid transformation type (%d) for body id %d.";
const char kRepeatedTransformType[] = "Transformation type %d is given twice for body id %d.";
const char kNoSysVarId[] = "Unable to read system variable id for transform #%d, body %d.";
const char kNoConstant[] = "Unable to read constant for linear combination for transform #%d, body %d.";
const char kNoPair[] = "Cannot read sysvar/coefficent pair for transform #%d, body id %d.";
const char kBadPairId[] = "Invalid system variable id in linear combination for transform #%d, body id %d.";

// The item of entry i of an int list; the caller checks the count.
int ListEntry(const KtList<int>& list, int i) { return *static_cast<const int*>(list[i]); }

// A real number of the record, narrowed to float; a number that a float
// cannot hold is refused like one that is not there.
bool ReadReal(std::istream& in, float& value) {
    // Read as a double so that a number too large for a float is still seen as such and refused
    // before the narrowing cast.
    double d = 0.0;
    if (!(in >> d)) return false;
    // Written as a negated range test so that a NaN is refused as well: every comparison with it
    // is false.
    if (!(d >= -FLT_MAX && d <= FLT_MAX)) return false;
    value = static_cast<float>(d);
    return true;
}

// Reads the value of dof `k` (1 to 6) and makes its transform; null after
// a reported failure.
KaUnlockedTransform* ReadDofValue(std::istream& in, int k, int bodyId) {
    // The first number selects the form. Zero or more is the id of a simple transform, 0 leaving
    // the dof unmapped. A negative n announces a combination: a constant, then -n - 1 pairs of id
    // and coefficient. So "-3 0.5 4 1 7 2" gives the constant 0.5 and the pairs (4, 1) and (7, 2),
    // while -1 is followed by the constant alone.
    int n = 0;
    if (!(in >> n)) {
        KtAddError(kNoSysVarId, k, bodyId);
        return nullptr;
    }
    if (n >= 0) return KaMakeTransform(k, n);
    float constant = 0.0f;
    if (!ReadReal(in, constant)) {
        KtAddError(kNoConstant, k, bodyId);
        return nullptr;
    }
    // The pairs grow with what is read, whatever count the record claims.
    KtDArray<int> ids;
    KtDArray<float> coefficients;
    // Widened before the sign change, since negating the smallest int would overflow.
    const long long pairs = -static_cast<long long>(n) - 1;
    for (long long p = 0; p < pairs; ++p) {
        int id = 0;
        float coefficient = 0.0f;
        if (!(in >> id) || !ReadReal(in, coefficient)) {
            KtAddError(kNoPair, k, bodyId);
            return nullptr;
        }
        // Unlike a simple transform, a combination has no use for id 0 as "not mapped", so each of
        // its ids must be at least 1.
        if (id < 1) {
            KtAddError(kBadPairId, k, bodyId);
            return nullptr;
        }
        ids.append(id);
        coefficients.append(coefficient);
    }
    return KaMakeCombTransform(k, ids, coefficients, constant);
}

}  // namespace

KaUnlockedBodyMap::KaUnlockedBodyMap() : bodyId(-1), scaleSysVarIds{0, 0, 0} {}

KaUnlockedBodyMap::KaUnlockedBodyMap(int bodyId_, const KtList<int>& order, const KtList<int>& ids)
    : bodyId(bodyId_), scaleSysVarIds{0, 0, 0} {
    setTransforms(order, ids);
}

KaUnlockedBodyMap::KaUnlockedBodyMap(const KaUnlockedBodyMap& other)
    : KaUnlockedTransformList(other),
      bodyId(other.bodyId), scaleSysVarIds{other.scaleSysVarIds[0], other.scaleSysVarIds[1],
                                           other.scaleSysVarIds[2]},
      attributes(other.attributes) {}

KaUnlockedBodyMap& KaUnlockedBodyMap::operator=(const KaUnlockedBodyMap& other) {
    // Without this test the loop below would delete the very transforms that are to be cloned.
    if (this == &other) return *this;
    // deleteTransforms would also clear the scale ids, which assignment
    // leaves as they are.
    for (int i = count() - 1; i >= 0; --i) delete (*this)[i];
    // The entries still point to deleted transforms, so they are dropped before the clones are
    // added.
    setSize(0);
    appendClones(other);
    bodyId = other.bodyId;
    attributes = other.attributes;
    return *this;
}

KaUnlockedBodyMap::~KaUnlockedBodyMap() { deleteTransforms(); }

KaExtBodyMap::~KaExtBodyMap() {}

void KaUnlockedBodyMap::setTransforms(const KtList<int>& order, const KtList<int>& ids) {
    deleteTransforms();
    // Entry i names a dof, and the dof picks its id: with ids 7, 8, 9 the code 3 gets id 9
    // wherever it stands in `order`. A code without a matching id gets 0, and entries after the
    // sixth are ignored.
    for (int i = 0; i < 6 && i < order.count(); ++i) {
        const int code = ListEntry(order, i);
        const int id = code >= 1 && code <= ids.count() ? ListEntry(ids, code - 1) : 0;
        append(code, id);
    }
}

void KaUnlockedBodyMap::deleteTransforms() {
    for (int i = count() - 1; i >= 0; --i) {
        delete (*this)[i];
        // Shrinking after each delete keeps deleted pointers out of the list at every step.
        setSize(i);
    }
    scaleSysVarIds[0] = scaleSysVarIds[1] = scaleSysVarIds[2] = 0;
}

bool KaUnlockedBodyMap::operator==(const KaUnlockedBodyMap& other) const {
    return bodyId == other.bodyId && sameTransformsAndAttributes(other);
}

bool KaUnlockedBodyMap::sameTransformsAndAttributes(const KaUnlockedBodyMap& other) const {
    // Equal counts are settled first, so that the same index is valid in both lists below. The
    // scale ids take no part, not even in operator==.
    if (count() != other.count()) return false;
    for (int i = 0; i < count(); ++i)
        if (!(*this)[i]->equals(*other[i])) return false;
    if (attributes.count() != other.attributes.count()) return false;
    // Position counts here: the same attributes in another order make the body maps differ.
    for (int i = 0; i < attributes.count(); ++i) {
        const KaBodyMapAttribute& a = attributes[i];
        const KaBodyMapAttribute& b = other.attributes[i];
        if (a.name != b.name || a.sysVarId != b.sysVarId || a.type != b.type) return false;
    }
    return true;
}

const KaBodyMapAttribute* KaUnlockedBodyMap::findAttribute(const KtStr& name, int* index) const {
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes[i].name.compareNoCase(name.c_str()) == 0) {
            if (index) *index = i;
            return &attributes[i];
        }
    }
    if (index) *index = -1;
    return nullptr;
}

KaBodyMapAttribute* KaUnlockedBodyMap::findAttribute(const KtStr& name, int* index) {
    // Shares the const search; the const is removed only from an attribute of this map, which is
    // not const here.
    return const_cast<KaBodyMapAttribute*>(
        static_cast<const KaUnlockedBodyMap*>(this)->findAttribute(name, index));
}

bool KaUnlockedBodyMap::hasNumericAttributes() const {
    for (int i = 0; i < attributes.count(); ++i)
        if (attributes[i].isNumeric()) return true;
    return false;
}

void KaUnlockedBodyMap::localQuaternion(float quaternion[4], const KaFrame& frame) const {
    float rotation[9];
    float translation[3];
    // The translation is computed along with the rotation and dropped.
    KaBodyLocalRotationTranslation(rotation, translation, frame, KaBodyMapWrapper(this));
    KtMat3ToQuaternion(rotation, quaternion);
}

bool KaUnlockedBodyMap::readBodyRecord(std::istream& in) {
    int id = 0;
    if (!(in >> id)) {
        KtAddError(kNoBodyId);
        return false;
    }
    // Stored before the range check, so the body map keeps the id even when the record is then
    // refused.
    bodyId = id;
    if (id < 0 || id > KaMaxBodyId) {
        KtAddError(kBadBodyId, id, KaMaxBodyId);
        return false;
    }
    int codes[6];
    // Indexed by dof code 1 to 6; slot 0 stays unused.
    bool seen[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < 6; ++i) {
        if (!(in >> codes[i])) {
            KtAddError(kNoTransformType, id);
            return false;
        }
        if (codes[i] < 1 || codes[i] > 6) {
            KtAddError(kBadTransformType, codes[i], id);
            return false;
        }
        // Each dof once, so that each transform made below has one owner.
        if (seen[codes[i]]) {
            KtAddError(kRepeatedTransformType, codes[i], id);
            return false;
        }
        seen[codes[i]] = true;
    }
    // Also indexed by dof code. Nothing is allocated until all six codes have passed, so the
    // returns above have nothing to free.
    KaUnlockedTransform* byDof[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (int k = 1; k <= 6; ++k) {
        byDof[k] = ReadDofValue(in, k, id);
        if (!byDof[k]) {
            // Only the transforms before k exist, and none is in the list yet, so they are deleted
            // here.
            for (int j = 1; j < k; ++j) delete byDof[j];
            return false;
        }
    }
    // From here on the list owns the transforms. With the codes 4 5 6 1 2 3, rx is inserted first
    // although its value was read fourth.
    for (int i = 0; i < 6; ++i) insertTransform(-1, byDof[codes[i]]);
    placeUnmappedTransforms();
    return true;
}

std::ostream& operator<<(std::ostream& out, const KaUnlockedBodyMap& bodyMap) {
    out << bodyMap.bodyId << "  ";
    for (int i = 0; i < bodyMap.count(); ++i) {
        if (i > 0) out << "\n";
        bodyMap[i]->print(out);
    }
    return out;
}

KaUnlockedBodyMap* KaNewBodyMapFromStream(std::istream& in) {
    KaUnlockedBodyMap* bodyMap = new KaUnlockedBodyMap;
    if (bodyMap->readBodyRecord(in)) return bodyMap;
    delete bodyMap;
    return nullptr;
}
