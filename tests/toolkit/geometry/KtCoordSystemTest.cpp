// Coordinate systems as 4x4 values.
#include "toolkit/geometry/KtCoordSystem.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtPoint.h"

// Builds a quarter turn about Z with a translation, passes it straight to the KtMat4 functions,
// then checks that copying, composing and storing in an array keep all sixteen floats.
TEST(CoordSystem, IsSixteenPlainFloatsUsableAsAMatrix) {
    static_assert(sizeof(KtCoordSystem) == 16 * sizeof(float), "sixteen floats and nothing else");
    static_assert(std::is_trivially_copyable<KtCoordSystem>::value, "moved as plain bytes");

    KtCoordSystem a;
    KtMat4Copy(a, KtMat4Identity);
    KtMat4PostRotateZ(a, 1.5707964f);
    const float t[3] = {1, 2, 3};
    // Set after the rotation, so the translation is exactly 1, 2, 3 whatever the turn did to it;
    // the exact compare of p.y relies on this.
    KtMat4SetTranslation(a, t);
    const KtCoordSystem b = a;
    EXPECT_EQ(KtMat4Equal(a, b), 1);
    const KtPoint p = KtMat4Translation(b);
    EXPECT_EQ(p.y, 2.0f);

    KtCoordSystem both;
    KtMat4MultFn(both, a, b);
    const float origin[3] = {0, 0, 0};
    float out[3];
    // The origin goes to (1, 2, 3) through a; b turns that to (-2, 1, 3) and adds (1, 2, 3),
    // giving (-1, 3, 6).
    KtMat4TransformPoint(out, origin, both);
    // (1, 2, 3) turned by b's rotation (x to y, y to -x), then moved by b.
    EXPECT_NEAR(out[0], -1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 3.0f, 1e-6f);
    EXPECT_NEAR(out[2], 6.0f, 1e-6f);

    KtDArray<KtCoordSystem> keys;
    keys.append(a);
    keys.append(both);
    // Fatal on mismatch, so the indexing below never runs on a short array.
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(KtMat4Equal(keys[0], a), 1);
    EXPECT_EQ(KtMat4Equal(keys[1], both), 1);
}
