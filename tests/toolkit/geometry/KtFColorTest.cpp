// The float colour: construction, copies and destruction through the base.
#include "toolkit/geometry/KtFColor.h"

#include <gtest/gtest.h>

namespace {

void ExpectColor(const KtFColor& c, float r, float g, float b) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
}

// A derived colour that records its own destruction, as the material and
// light attributes rely on.
struct Tracked : KtFColor {
    explicit Tracked(bool* flag) : KtFColor(0.1f, 0.2f, 0.3f), destroyed(flag) {}
    ~Tracked() override { *destroyed = true; }
    bool* destroyed;
};

}  // namespace

TEST(FColor, ConstructionAndCopies) {
    ExpectColor(KtFColor(), 0, 0, 0);
    const KtFColor c(0.25f, -1.5f, 2.0f);
    ExpectColor(c, 0.25f, -1.5f, 2.0f);
    KtFColor copy(c);
    ExpectColor(copy, 0.25f, -1.5f, 2.0f);

    KtFColor assigned;
    assigned = c;
    ExpectColor(assigned, 0.25f, -1.5f, 2.0f);
    KtFColor& self = assigned;
    assigned = self;
    ExpectColor(assigned, 0.25f, -1.5f, 2.0f);

    assigned.set(1, 2, 3);
    ExpectColor(assigned, 1, 2, 3);
    ExpectColor(c, 0.25f, -1.5f, 2.0f);
}

TEST(FColor, DerivedColourDestroyedThroughBase) {
    bool destroyed = false;
    KtFColor* c = new Tracked(&destroyed);
    ExpectColor(*c, 0.1f, 0.2f, 0.3f);
    delete c;
    EXPECT_TRUE(destroyed);
}
