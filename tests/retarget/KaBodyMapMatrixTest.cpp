// A body map applied to a matrix for a frame, from the identity, and through
// a mapping with locked variables for a body of a given id.
#include "retarget/KaBodyMapMatrix.h"

#include <gtest/gtest.h>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::BodyMapOf;
using kttest::FrameOf;
using kttest::kHalfPi;

// tx on variable 1, then rz on 2: the rotation acts first on a point.
KaUnlockedBodyMap Map() { return BodyMapOf(1, {{1, 1}, {6, 2}}); }

TEST(KaApplyBodyMap, MultipliesInFrontOfWhatIsThere) {
    const KaUnlockedBodyMap bodyMap = Map();
    const KaFrame frame = FrameOf({2, kHalfPi});
    float m[16];
    kttest::ZPlacement(m, 0, 1, 0, 0);
    KaApplyBodyMap(m, frame, KaReadOnlyBodyMapWrapper(&bodyMap));
    // Rz(π/2)·T(2, 0, 0)·T(1, 0, 0)
    kttest::ExpectZPlacement(m, kHalfPi, 3, 0, 0);
    KaApplyBodyMap(m, frame, KaReadOnlyBodyMapWrapper());
    kttest::ExpectZPlacement(m, kHalfPi, 3, 0, 0);
}

TEST(KaBodyMapMatrix, FromTheIdentity) {
    const KaUnlockedBodyMap bodyMap = Map();
    const KaFrame frame = FrameOf({2, kHalfPi});
    float m[16];
    KaBodyMapMatrix(m, frame, KaWritableBodyMapWrapper(&bodyMap, nullptr));
    kttest::ExpectZPlacement(m, kHalfPi, 2, 0, 0);
    KaBodyMapMatrix(m, frame, KaWritableBodyMapWrapper());
    kttest::ExpectZPlacement(m, 0, 0, 0, 0);
}

TEST(KaBodyLocalMatrixLocked, TheBodyMapOfTheBodysId) {
    KaLockedMapping mapping;
    mapping.addBodyMap(Map());
    mapping.addBodyMap(BodyMapOf(3, {{2, 1}}));
    // Locks decide what may be written, not what a frame gives.
    mapping.locked = true;
    mapping.ids.insert(1);
    const KaFrame frame = FrameOf({2, kHalfPi});
    kttest::BodyTree bodies;
    struct Case {
        const char* name;
        int id;
        float angle, x, y;
    };
    const Case cases[] = {
        {"a body map with a locked variable", 1, kHalfPi, 2, 0},
        {"another body map", 3, 0, 0, 2},
        {"an empty slot", 2, 0, 0, 0},
        {"an id beyond the mapping", 9, 0, 0, 0},
        {"a negative id", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaBodyObj* body = bodies.add(c.id, c.name, nullptr);
        float m[16];
        KaBodyLocalMatrixLocked(m, frame, mapping, *body);
        kttest::ExpectZPlacement(m, c.angle, c.x, c.y, 0);
    }
}

}  // namespace
