/*
 * Keeps the scaling of one body and converts it between a general 3x3 matrix, a rotation with
 * three factors, and a 4x4 matrix. Decomposing a matrix fills the rotation and the factors
 * together, and building the 4x4 matrix reads the same two, so they must be changed as a pair. The
 * ids and the correction vector travel with copies, comparison and the dump but take no part in
 * the matrices.
 */
#include "modelfile/KaBodyScaling.h"

#include <cstring>
#include <ostream>

#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtPoint.h"
#include "toolkit/numerics/KtFloatMatrix.h"
#include "toolkit/numerics/KtSVD.h"

KaBodyScaling::KaBodyScaling() : bodyId(0), weightedBodyId(0), childBodyIds(new KtArray<int>) {
    KtMat3Copy(rotation, KtMat3Identity);
    for (int i = 0; i < 3; ++i) scalingVector[i] = otoCorrection[i] = 0.0f;
}

// The ids go into a new array, because both destructors delete their own.
KaBodyScaling::KaBodyScaling(const KaBodyScaling& other)
    : bodyId(other.bodyId), weightedBodyId(other.weightedBodyId),
      childBodyIds(new KtArray<int>(*other.childBodyIds)) {
    std::memcpy(rotation, other.rotation, sizeof rotation);
    std::memcpy(scalingVector, other.scalingVector, sizeof scalingVector);
    std::memcpy(otoCorrection, other.otoCorrection, sizeof otoCorrection);
}

KaBodyScaling& KaBodyScaling::operator=(const KaBodyScaling& other) {
    if (this == &other) return *this;
    bodyId = other.bodyId;
    weightedBodyId = other.weightedBodyId;
    *childBodyIds = *other.childBodyIds;
    std::memcpy(rotation, other.rotation, sizeof rotation);
    std::memcpy(scalingVector, other.scalingVector, sizeof scalingVector);
    std::memcpy(otoCorrection, other.otoCorrection, sizeof otoCorrection);
    return *this;
}

KaBodyScaling::~KaBodyScaling() { delete childBodyIds; }

void KaBodyScaling::setRotation(const float r[9]) { KtMat3Copy(rotation, r); }

// Cheap id tests come first, and the counts are compared before the elements so that neither array
// is read past its end.
bool KaBodyScaling::operator==(const KaBodyScaling& other) const {
    if (bodyId != other.bodyId || weightedBodyId != other.weightedBodyId) return false;
    const KtArray<int>* a = childBodyIds;
    const KtArray<int>* b = other.childBodyIds;
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a) {
        if (a->count() != b->count()) return false;
        for (int i = 0; i < a->count(); ++i)
            if ((*a)[i] != (*b)[i]) return false;
    }
    if (!KtMat3Equal(rotation, other.rotation)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(scalingVector[i] == other.scalingVector[i]) || !(otoCorrection[i] == other.otoCorrection[i]))
            return false;
    return true;
}

// For diag(1, 3, 2) the factors become 3, 2, 1 and the rotation's rows the y, z and x axes, up to
// sign; matrix() then gives diag(1, 3, 2) again. Ids and correction stay as they were.
void KaBodyScaling::setFromMatrix(const float m[9]) {
    KtFloatMatrix a;
    a.rows = 3;
    a.columns = 3;
    a.elements.setSize(9);
    for (int i = 0; i < 9; ++i) a.elements[i] = m[i];
    const KtSVD svd(a, true, true, true);
    // Vᵀ: row r of the rotation is column r of V.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation[r * 3 + c] = svd.V.elements[c * 3 + r];
    for (int i = 0; i < 3; ++i) scalingVector[i] = svd.s[i];
}

void KaBodyScaling::matrix(float out[16]) const {
    float scale[16];
    KtMat4SetScalar(scale, 1.0f);
    // Indexes 0, 5 and 10 are the diagonal; element 15 stays 1, so the matrix remains affine.
    for (int i = 0; i < 3; ++i) scale[i * 5] = scalingVector[i];
    float turn[16];
    KtMat4SetScalar(turn, 1.0f);
    KtMat4SetRotation(turn, rotation);
    float back[16];
    KtMat4Inverse(back, turn);
    // S·R is formed first and R⁻¹ is then put in front of it. The second call has `out` as both
    // operand and result, so a replacement for the multiply must allow that.
    KtMat4MultFn(out, scale, turn);
    KtMat4MultFn(out, back, out);
}

std::ostream& operator<<(std::ostream& out, const KaBodyScaling& s) {
    out << ">--- body scaling for body id = " << s.bodyId << std::endl;
    out << "  weighted body id = " << s.weightedBodyId << std::endl;
    out << "  rotation matrix  = ";
    KtMat3Print(s.rotation, out);
    out << std::endl;
    out << "  scaling vector   = " << KtPoint(s.scalingVector[0], s.scalingVector[1], s.scalingVector[2])
        << std::endl;
    out << "  oto correction   = " << KtPoint(s.otoCorrection[0], s.otoCorrection[1], s.otoCorrection[2])
        << std::endl;
    out << "  child bodies     = [  ";
    if (s.childBodyIds)
        for (int i = 0; i < s.childBodyIds->count(); ++i) out << (*s.childBodyIds)[i] << "  ";
    out << "]" << std::endl;
    out << "<---";
    return out;
}
