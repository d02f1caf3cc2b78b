// Finding bodies by name through an index made once, on a model where a
// wrong index would find another body: two bodies of one name, added out
// of id order; an empty name, a null name and a name with a zero byte
// inside. Each answer is also findBody's. Covers model/KaBodyNameIndex.
#include "model/KaBodyNameIndex.h"

#include <gtest/gtest.h>

#include "toolkit/geometry/KtMatrix.h"

namespace {

TEST(KaBodyNameIndex, FindsWhatFindBodyFinds) {
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "hips", KtMat4Identity);
    model.addNewBody(7, 1, "twin", KtMat4Identity);
    model.addNewBody(4, 1, "twin", KtMat4Identity);
    model.addNewBody(5, 4, "", KtMat4Identity);
    model.addNewBody(6, 4, nullptr, KtMat4Identity);
    model.addNewBody(8, 4, nullptr, KtMat4Identity);
    model.addNewBody(9, 1, "tail", KtMat4Identity)->setName(KtStr("tail\0end", 8));
    ASSERT_EQ(model.bodies.count(), 10);

    struct Case {
        const char* name;
        const char* text;
        int id;  // -1: none
    };
    const Case cases[] = {
        {"the root", "ReferenceSystemZero", 0},
        {"a single body", "hips", 1},
        {"two of one name: the first by id", "twin", 4},
        {"the empty name", "", 5},
        {"no name: the first null-named body", nullptr, 6},
        {"a name up to its zero byte", "tail", 9},
        {"the text after a zero byte is no name", "tail\0end", 9},
        {"a name no body has", "arm", -1},
        {"a prefix of a name", "hip", -1},
    };
    const KaBodyNameIndex index(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KaBody* expected = c.id < 0 ? nullptr : model.bodies[c.id];
        EXPECT_EQ(index.find(c.text), expected);
        EXPECT_EQ(model.findBody(c.text), expected);
    }
}

TEST(KaBodyNameIndex, AModelWithoutBodiesFindsNone) {
    KaGraphicModel model;
    const KaBodyNameIndex index(model);
    EXPECT_EQ(index.find("ReferenceSystemZero"), nullptr);
    EXPECT_EQ(index.find(nullptr), nullptr);
}

}  // namespace
