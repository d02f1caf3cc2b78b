#include "retarget/KaSolveBody.h"

#include <cmath>
#include <sstream>
#include <string>

#include "bodymap/KaUnlockedBodyMap.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaMappedTransform.h"
#include "retarget/KaRotationOrder.h"
#include "retarget/KaSetBodyValues.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtRotation.h"

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

const char* const kNoBodyMap = "There is no body map to solve.";
const char* const kNotOnePerAxis =
    "The body map of body %d does not hold exactly one rotation about each axis.";

// The same rotation by other angles: the first and third angles of the
// order turned by pi, the middle one mirrored about pi/2.
void TakeEquivalentTriple(float a[3], const int order[3]) {
    a[order[0] - 1] += kPi;
    a[order[1] - 1] = kPi - a[order[1] - 1];
    a[order[2] - 1] += kPi;
}

// The translation values that give the wanted translation once the
// rotations listed before each translation (at the angles m) act on it.
void TranslationValues(float t[3], const KaUnlockedBodyMap& bodyMap, const float trans[3], const float m[3]) {
    float rotated[9];
    KtMat3Copy(rotated, KtMat3Identity);
    t[0] = t[1] = t[2] = 0.0f;
    int translations = 0;
    for (int i = 0; i < bodyMap.count() && translations < 3; ++i) {
        const KaUnlockedTransform& transform = *bodyMap[i];
        if (transform.isTranslation()) {
            ++translations;
            if (transform.axis < 0 || transform.axis > 2) continue;
            float column[3];
            KtMat3MultVec3(column, rotated, trans);
            t[transform.axis] = column[transform.axis];
        } else if (transform.isRotation() && KaIsMappedTransform(transform)) {
            if (transform.axis == 0)
                KtMat3PreRotateX(rotated, m[0]);
            else if (transform.axis == 1)
                KtMat3PreRotateY(rotated, m[1]);
            else
                KtMat3PreRotateZ(rotated, m[2]);
        }
    }
}

std::string Triple(const float v[3]) {
    std::ostringstream text;
    text << v[0] << "," << v[1] << "," << v[2];
    return text.str();
}

std::string Number(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// The angle of the rotation left between the wanted rotation and the one
// the stored values give.
float RotationResidual(const float rot[9], const float stored[3], const int order[3]) {
    float achieved[9], achievedT[9], left[9], vector[3];
    KtEulerToMat3(achieved, stored, order);
    KtMat3Transpose(achievedT, achieved);
    KtMat3Mult(left, rot, achievedT);
    KtMat3ToRotationVector(left, vector);
    return KtVec3Length(vector);
}

// Whether the rotation about the axis takes whatever angle is written: a
// simple transform of a variable that is not locked and that no other
// transform of the body map reads.
bool TakesAnyAngle(const KaUnlockedBodyMap& map, const KaSysVarIdSet* locked, int axis) {
    const KaUnlockedTransform* rotation = nullptr;
    for (int i = 0; i < map.count(); ++i)
        if (map[i]->isRotation() && map[i]->axis == axis) rotation = map[i];
    if (!rotation || !rotation->isSimple()) return false;
    const int id = KaSimpleSysVarId(*rotation);
    if (id <= 0 || KaIsLockedSysVar(locked, id)) return false;
    for (int i = 0; i < map.count(); ++i)
        if (map[i] != rotation && map[i]->usesSysVar(id)) return false;
    return true;
}

// Moves the solved angles a to the equivalent ones nearest `previous`'s
// values of the body, the rotation they give unchanged: every angle that
// takes any value by whole turns, and when all three do, to the nearer of
// the two equivalent triples. An angle stored otherwise (locked, a
// combination, shared) keeps its value, as a dropped axis keeps zero.
void KeepNear(float a[3], const KaFrame& previous, const KaWritableBodyMapWrapper& bodyMap,
              const int order[3]) {
    const KaUnlockedBodyMap& map = *bodyMap.bodyMap;
    float before[3];
    KaBodyRotationValues(before, previous, bodyMap);
    bool takes[3];
    for (int axis = 0; axis < 3; ++axis) takes[axis] = TakesAnyAngle(map, bodyMap.lockedIds, axis);
    if (takes[0] && takes[1] && takes[2]) {
        float ref[3], cur[3], out[3];
        for (int p = 0; p < 3; ++p) {
            ref[p] = before[order[p] - 1];
            cur[p] = a[order[p] - 1];
        }
        KtEulerNearestByDistance(out, ref, cur);
        for (int p = 0; p < 3; ++p) a[order[p] - 1] = out[p];
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
        if (takes[axis]) a[axis] = KtWrapAngleNear(before[axis], a[axis]);
}

bool Solve(const float rot[9], const float trans[3], KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap,
           const KaFrame* reference, const KaFrame* previous, KaFitOptions options);

}  // namespace

bool KaSolveBodyFromMatrix(const float desired[16], KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap,
                           const KaFrame* reference, KaFitOptions options) {
    float rot[9];
    KtMat4GetRotation(desired, rot);
    const float trans[3] = {desired[12], desired[13], desired[14]};
    return KaSolveBodyVariables(rot, trans, frame, bodyMap, reference, options);
}

bool KaSolveBodyFromMatrixNear(const float desired[16], KaFrame& frame,
                               const KaWritableBodyMapWrapper& bodyMap, const KaFrame& previous,
                               KaFitOptions options) {
    float rot[9];
    KtMat4GetRotation(desired, rot);
    const float trans[3] = {desired[12], desired[13], desired[14]};
    return Solve(rot, trans, frame, bodyMap, nullptr, &previous, options);
}

bool KaSolveBodyVariables(const float rot[9], const float trans[3], KaFrame& frame,
                          const KaWritableBodyMapWrapper& bodyMap, const KaFrame* reference,
                          KaFitOptions options) {
    return Solve(rot, trans, frame, bodyMap, reference, nullptr, options);
}

namespace {

bool Solve(const float rot[9], const float trans[3], KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap,
           const KaFrame* reference, const KaFrame* previous, KaFitOptions options) {
    if (!bodyMap.bodyMap) {
        KtAddError(kNoBodyMap);
        return false;
    }
    const KaUnlockedBodyMap& map = *bodyMap.bodyMap;
    int order[3];
    if (!KaOneRotationPerAxis(map, order)) {
        KtAddError(kNotOnePerAxis, map.bodyId);
        return false;
    }

    float a[3] = {0.0f, 0.0f, 0.0f};
    KtMat3ToEuler(a, order, rot);
    float ref[3] = {0.0f, 0.0f, 0.0f};
    if (reference) KaBodyRotationValues(ref, *reference, bodyMap);
    KtEulerNearest(a, ref, a, order);

    // An angle about an axis the body cannot turn about is dropped; beyond
    // pi/2 the equivalent triple leaves less of the rotation in it.
    const bool mapped[3] = {map.hasXRotation(), map.hasYRotation(), map.hasZRotation()};
    for (int axis = 0; axis < 3; ++axis) {
        if (!mapped[axis] && std::fabs(a[axis]) > kHalfPi) {
            TakeEquivalentTriple(a, order);
            break;
        }
    }
    if (previous) KeepNear(a, *previous, bodyMap, order);
    float m[3];
    for (int axis = 0; axis < 3; ++axis) m[axis] = mapped[axis] ? a[axis] : 0.0f;
    KaSetBodyRotationValues(frame, bodyMap, m);

    float t[3];
    TranslationValues(t, map, trans, m);
    KaSetBodyTranslationValues(frame, bodyMap, t);

    if (!options.check) return true;
    bool ok = true;
    float stored[3];
    KaBodyRotationValues(stored, frame, bodyMap);
    const float rotationError = RotationResidual(rot, stored, order);
    // A residual that is not a number is not within any tolerance.
    if (!(rotationError <= options.rotationTolerance)) {
        KtAddError(
            KtStr(("Desired angles = " + Triple(a) + "\nModified angles = " + Triple(m) + "\n").c_str()));
        KtAddError(KtStr(("Rotation would be off by " + Number(rotationError) + " radians.\n").c_str()));
        ok = false;
    }
    float actual[3];
    KaBodyTranslationValues(frame, bodyMap, actual);
    const float d[3] = {actual[0] - t[0], actual[1] - t[1], actual[2] - t[2]};
    const float translationError = KtVec3Length(d);
    if (!(translationError <= options.translationTolerance)) {
        KtAddError(KtStr(("Translation would be off by " + Number(translationError) + " inches.").c_str()));
        KtAddError(
            KtStr(("Desired translation: " + Triple(t) + "\nActual translation: " + Triple(actual)).c_str()));
        ok = false;
    }
    return ok;
}

}  // namespace
