/*
 * Turns three angles and an order of axis codes 1 to 3 into a 3x3 matrix, reads angles back from a
 * matrix, and picks the equivalent triple near a reference. The conversions store angles by axis,
 * while the two nearest methods work by place in the rotation order, so KtEulerNearest reorders
 * its input, runs the method selected by the global KtEulerMode and stores the result by axis
 * again. Extraction yields just one of many equivalent triples; the nearest functions can then
 * bring it close to earlier angles.
 */
#include "toolkit/geometry/KtEuler.h"

#include <cmath>

#include "toolkit/geometry/KtMatrix.h"

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kHalfPi = 1.5707964f;
// The branch method rounds to whole turns with the double value.
const double kTwoPiDouble = 6.283185307179586;
// Compared with the cosine or sine of the middle angle, so the extraction changes formula at about
// 45 degrees.
const double kGimbalThreshold = 0.70711;

// Beyond this many turns, stepping one turn at a time is replaced by a single
// reduction (far from ref a float step can exceed a whole turn).
const double kMaxSteppedTurns = 64.0;

float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Repeated codes pass, since the extraction has a branch for orders whose first and last axis
// agree.
bool ValidOrder(const int* order) {
    for (int p = 0; p < 3; ++p)
        if (order[p] < 1 || order[p] > 3) return false;
    return true;
}

void PreRotate(float* m, int code, float angle) {
    switch (code) {
        case 1:
            KtMat3PreRotateX(m, angle);
            break;
        case 2:
            KtMat3PreRotateY(m, angle);
            break;
        default:
            KtMat3PreRotateZ(m, angle);
            break;
    }
}

// With order 3, 1, 2 the angles (10, 20, 30) become (30, 10, 20).
void ToPositional(float* out, const float* axisIndexed, const int* order) {
    for (int p = 0; p < 3; ++p) out[p] = axisIndexed[order[p] - 1];
}

// Returns false for a mode that has no method (out untouched).
bool NearestPositional(float* out, const float* ref, const float* cur) {
    switch (KtEulerMode) {
        case 0:
            KtEulerNearestByDistance(out, ref, cur);
            return true;
        case 1:
            KtEulerNearestByBranch(out, ref, cur);
            return true;
        default:
            return false;
    }
}

// For three different axes this triple describes the same rotation as cur; the result is not
// wrapped.
void Flipped(float* out, const float* cur) {
    const float a = cur[0], b = cur[1], c = cur[2];
    out[0] = a + kPi;
    out[1] = kPi - b;
    out[2] = c + kPi;
}

}  // namespace

// Read on every nearest call: 0 selects distance, 1 selects branch, and with another value those
// calls leave their output untouched.
int KtEulerMode = 1;

float* KtEulerToMat3(float* out, const float* angles, const int* order) {
    // Angles and order are copied first and out is written last, so out may overlap the angles.
    const float a[3] = {angles[0], angles[1], angles[2]};
    const int o[3] = {order[0], order[1], order[2]};
    float m[9];
    KtMat3Copy(m, KtMat3Identity);
    // An axis code outside 1 to 3 contributes no rotation (it names no
    // angle to read).
    for (int p = 0; p < 3; ++p)
        if (o[p] >= 1 && o[p] <= 3) PreRotate(m, o[p], a[o[p] - 1]);
    KtMat3Copy(out, m);
    return out;
}

float* KtEulerToMat3(float* out, const KtArray<float>& angles, const KtArray<int>& order) {
    return KtEulerToMat3(out, angles.data(), order.data());
}

float* KtEulerToMat3(float* out, const KtPoint& angles, const KtArray<int>& order) {
    const float a[3] = {angles.x, angles.y, angles.z};
    return KtEulerToMat3(out, a, order.data());
}

void KtMat3ToEuler(float* angles, const int* order, const float* m) {
    // An order with a code outside 1 to 3 names no angles to store.
    if (!ValidOrder(order)) return;
    const int i = order[0] - 1;
    const int j = order[1] - 1;
    auto M = [m](int r, int c) { return m[3 * r + c]; };
    float first, middle, third;

    if (order[0] == order[2]) {
        // Finds the axis the order does not use, as an index from 0: order 1, 2, 1 gives 1, which
        // equals j, so k becomes 2.
        int k = order[0] % 3;
        if (k == j) k = (order[0] + 1) % 3;
        const float s = std::sqrt(M(i, j) * M(i, j) + M(i, k) * M(i, k));
        middle = Atan2(s, M(i, i));
        const double mii = M(i, i);
        if (mii >= kGimbalThreshold) {
            // Near a zero middle angle, first and third turn about almost the same axis and only
            // their sum is well determined. Taking third as the remainder keeps that sum exact to
            // rounding even if first is poor. At s == 0 the sum is split evenly: 0.8 gives 0.4 and
            // 0.4. The remainder is not wrapped, so third may lie beyond pi.
            const float sum = Atan2(M(j, k) - M(k, j), M(j, j) + M(k, k));
            first = (s == 0.0f) ? sum * 0.5f : Atan2(M(i, j), -M(i, k));
            third = sum - first;
        } else if (mii > -kGimbalThreshold) {
            first = Atan2(M(i, j), -M(i, k));
            third = Atan2(M(j, i), M(k, i));
        } else {
            // Near a half turn the difference is the stable quantity instead: at s == 0, 0.8 gives
            // 0.4 and -0.4.
            const float diff = Atan2(M(j, k) + M(k, j), M(j, j) - M(k, k));
            first = (s == 0.0f) ? diff * 0.5f : Atan2(M(i, j), -M(i, k));
            third = first - diff;
        }
    } else {
        const int k = order[2] - 1;
        // With three different axes, M(k, i) carries the sine of the middle angle and s the size
        // of its cosine, so middle stays within a quarter turn of zero.
        const float s = std::sqrt(M(k, j) * M(k, j) + M(k, k) * M(k, k));
        middle = Atan2(M(k, i), s);
        const double mki = M(k, i);
        if (mki >= kGimbalThreshold) {
            const float sum = Atan2(M(i, j) + M(j, k), M(j, j) - M(i, k));
            first = (s == 0.0f) ? sum * 0.5f : Atan2(-M(k, j), M(k, k));
            third = sum - first;
        } else if (mki > -kGimbalThreshold) {
            first = Atan2(-M(k, j), M(k, k));
            third = Atan2(-M(j, i), M(i, i));
        } else {
            const float diff = Atan2(-(M(i, j) - M(j, k)), M(j, j) + M(i, k));
            first = (s == 0.0f) ? diff * 0.5f : Atan2(-M(k, j), M(k, k));
            third = first - diff;
        }
    }

    // An order against the cycle X, Y, Z turns the other way.
    if (j != order[0] % 3) {
        // Order 3, 2, 1 has j = 1 but 3 % 3 = 0, so the signs change; order 1, 2, 3 has 1 on both
        // sides and keeps them.
        first = -first;
        middle = -middle;
        third = -third;
    }

    angles[order[0] - 1] = first;
    angles[order[1] - 1] = middle;
    angles[order[2] - 1] = third;
}

void KtMat3GetEuler(const float* m, float* angles, const int* order) { KtMat3ToEuler(angles, order, m); }

void KtMat4GetEuler(const float* m4, float* angles, const int* order) {
    float m[9];
    KtMat4GetRotation(m4, m);
    KtMat3ToEuler(angles, order, m);
}

void KtEulerNearest(float* out, const float* ref, const float* cur, const int* order) {
    const int o[3] = {order[0], order[1], order[2]};
    if (!ValidOrder(o)) return;
    float r[3], c[3], result[3];
    ToPositional(r, ref, o);
    ToPositional(c, cur, o);
    if (!NearestPositional(result, r, c)) return;
    for (int p = 0; p < 3; ++p) out[o[p] - 1] = result[p];
}

void KtEulerNearest(KtArray<float>& out, const KtArray<float>& ref, const KtArray<float>& cur,
                    const KtArray<int>& order) {
    KtEulerNearest(out.data(), ref.data(), cur.data(), order.data());
}

// Takes angles already in rotation order, so no axis codes are needed; each array must hold three
// values.
void KtEulerNearestPositional(KtArray<float>& out, const KtArray<float>& ref, const KtArray<float>& cur) {
    const float r[3] = {ref[0], ref[1], ref[2]};
    const float c[3] = {cur[0], cur[1], cur[2]};
    float result[3];
    if (!NearestPositional(result, r, c)) return;
    for (int p = 0; p < 3; ++p) out[p] = result[p];
}

void KtEulerNearestByDistance(float* out, const float* ref, const float* cur) {
    float a[3] = {cur[0], cur[1], cur[2]};
    float b[3];
    Flipped(b, cur);
    float dA = 0.0f;
    float dB = 0.0f;
    for (int p = 0; p < 3; ++p) {
        a[p] = KtWrapAngleNear(ref[p], a[p]);
        b[p] = KtWrapAngleNear(ref[p], b[p]);
        const float da = a[p] - ref[p];
        const float db = b[p] - ref[p];
        dA = static_cast<float>(dA + static_cast<double>(da) * da);
        dB = static_cast<float>(dB + static_cast<double>(db) * db);
    }
    // On a tie, or when a NaN makes the comparison false, the unflipped triple is kept.
    const float* chosen = (dB < dA) ? b : a;
    for (int p = 0; p < 3; ++p) out[p] = chosen[p];
}

int KtAngleHalfClass(float a) {
    const float n = std::floor(static_cast<float>((0.0 - a) / static_cast<double>(kTwoPi) + 0.5));
    const float reduced = static_cast<float>(a + static_cast<double>(n) * kTwoPi);
    if (reduced > -kHalfPi && reduced < kHalfPi) return 1;
    if (reduced == kHalfPi || reduced == -kHalfPi) return 0;
    return -1;
}

void KtEulerNearestByBranch(float* out, const float* ref, const float* cur) {
    float base[3];
    // A zero sum means the middle angles lie in opposite halves, or both exactly on the boundary.
    // With ref (0, 0, 0) and cur (3.1, 3.0, 3.1) the classes are 1 and -1, so the flipped triple
    // (6.24, 0.14, 6.24) is used, and whole turns then bring it to about (-0.04, 0.14, -0.04).
    if (KtAngleHalfClass(ref[1]) + KtAngleHalfClass(cur[1]) != 0) {
        base[0] = cur[0];
        base[1] = cur[1];
        base[2] = cur[2];
    } else {
        Flipped(base, cur);
    }
    float result[3];
    for (int p = 0; p < 3; ++p) {
        const float turns = std::floor(static_cast<float>((ref[p] - base[p]) / kTwoPiDouble + 0.5));
        result[p] = static_cast<float>(base[p] + kTwoPiDouble * turns);
    }
    for (int p = 0; p < 3; ++p) out[p] = result[p];
}

// Moves a by whole turns until it is within half a turn of ref, both limits included: ref 0 and a
// 7 give about 0.717.
float KtWrapAngleNear(float ref, float a) {
    if (!std::isfinite(ref) || !std::isfinite(a)) return NAN;
    const double offset = static_cast<double>(a) - ref;
    // For ref 0 and a 1000, about 159 turns away, fmod leaves about 0.97; the remainder is under
    // one turn, so the loops below have little left to do.
    if (std::fabs(offset / kTwoPi) > kMaxSteppedTurns)
        a = static_cast<float>(ref + std::fmod(offset, static_cast<double>(kTwoPi)));
    // A step that no longer changes a (its float spacing exceeds a turn)
    // ends the walk: nothing nearer can be represented.
    while (a > ref + kPi) {
        const float next = a - kTwoPi;
        if (next == a) break;
        a = next;
    }
    while (a < ref - kPi) {
        const float next = a + kTwoPi;
        if (next == a) break;
        a = next;
    }
    return a;
}

void KtSetEulerMode(int mode) { KtEulerMode = mode; }

int KtGetEulerMode() { return KtEulerMode; }
