// Where the parent links of a body come round, asked of each body on its
// own and through a finder that keeps the answers of earlier walks, in
// both orders of asking, so that an answer kept from one walk must be
// right for the next. Covers model/KaBodyCycle (the walk up).
#include "model/KaBodyCycle.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/BodyCycles.h"

namespace {

// The name of the answer, "-" for none.
std::string NameOf(const KaGenericBody* body) { return body ? body->name().c_str() : "-"; }

// Bodies a, b, c (1 to 3) in a ring of parent ids; d (4) below a, e (5)
// below d; f (6) below the root with g (7) below it; h (8) whose parent id
// names no body.
void RingWithTails(KaGraphicModel& model) {
    kttest::AddParentCycle(model, 3, true);
    float m[16];
    const struct { int id, parent; } more[] = {{5, 4}, {6, 0}, {7, 6}, {8, 20}};
    for (const auto& b : more) {
        kttest::PlaceAtId(m, b.id);
        ASSERT_TRUE(model.addNewBody(b.id, b.parent, kttest::CycleBodyName(b.id).c_str(), m));
    }
}

TEST(KaParentCycleFinder, AnswersAsEachWalkUpAlone) {
    KaGraphicModel model;
    RingWithTails(model);
    ASSERT_EQ(model.bodies.count(), 9);
    // By body id: the first body the walk up meets twice.
    const char* const expected[] = {"-", "a", "b", "c", "a", "a", "-", "-", "-"};
    for (int id = 0; id < 9; ++id) EXPECT_EQ(NameOf(KaParentCycleBody(model.bodies[id])), expected[id]) << id;
    for (bool upwards : {true, false}) {
        SCOPED_TRACE(upwards ? "ascending ids" : "descending ids");
        KaParentCycleFinder finder;
        for (int i = 0; i < 9; ++i) {
            const int id = upwards ? i : 8 - i;
            EXPECT_EQ(NameOf(finder.cycleBody(model.bodies[id])), expected[id]) << id;
        }
        // Asked again, the kept answers.
        for (int id = 0; id < 9; ++id)
            EXPECT_EQ(NameOf(finder.cycleBody(model.bodies[id])), expected[id]) << id;
        EXPECT_EQ(finder.cycleBody(nullptr), nullptr);
    }
}

}  // namespace
