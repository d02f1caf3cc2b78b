// Body-object tables: copies, links and their refusals, and the copy of a
// graphic model's bodies (KaGraphicModel::copyBodiesTo).
#include "model/KaBodyObjTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/KaBodyObj.h"
#include "model/KaGraphicModel.h"
#include "tests/model/BodyObjTableShape.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::MessagesOldestFirst;
using Texts = std::vector<std::string>;

// Each test asks for the exact messages it expects; where a loop runs several cases, the status is
// cleared per case so that no message carries over.
class KaBodyObjTableTest : public kttest::StatusTest {};

// Four rows of four with the translation in the last row, so element 12 is translation x.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct BodySpec {
    int id;
    int parentId;
    const char* name;
};

// A table of `size` entries holding unlinked bodies at their ids, each
// matrix carrying its id as translation x.
void Fill(KaBodyObjTable& table, int size, const std::vector<BodySpec>& specs) {
    table.clear();
    // Ids that the specs leave out stay null, which is how a test makes a gap. Each id is used as
    // an index below, so it must be less than size.
    table.bodies.setSize(size, nullptr);
    for (const BodySpec& s : specs) {
        KaBodyObj* body = new KaBodyObj;
        body->setId(s.id);
        body->setParentId(s.parentId);
        body->setName(s.name);
        float m[16];
        for (int k = 0; k < 16; ++k) m[k] = kIdentity[k];
        // A matrix left behind or given to the wrong body shows in the shape: body 3 has to appear
        // with "@3".
        m[12] = static_cast<float>(s.id);
        body->setMatrix(m);
        table.bodies[s.id] = body;
    }
    // The entries were stored directly, so numBodies has to be brought up to date; it counts
    // bodies, not entries: 3 for a table of 4 with one gap.
    table.countBodies();
}

// The tree with each body's translation x, which carries its id.
std::string Shape(const KaBodyObjTable& table) { return kttest::Shape(table, true); }

// A copy either succeeds whole or leaves the target empty. One bad parent id drops the valid
// bodies too: in "a parent beyond the table" root and arm could be linked, yet the shape is "".
TEST_F(KaBodyObjTableTest, AssignCopiesAndLinksInIdOrder) {
    struct Case {
        const char* name;
        int size;
        std::vector<BodySpec> bodies;
        bool ok;
        std::string shape;
        int numBodies;
        Texts messages;
    };
    const Case cases[] = {
        {"a gap at 2",
         4,
         {{0, -1, "root"}, {1, 0, "arm"}, {3, 1, "hand"}},
         true,
         "0:root<none>[1]@0 1:arm<0>[3]@1 - 3:hand<1>[]@3 ",
         3,
         {}},
        {"children in id order",
         4,
         {{0, -1, "root"}, {3, 0, "c"}, {1, 0, "a"}, {2, 0, "b"}},
         true,
         "0:root<none>[1,2,3]@0 1:a<0>[]@1 2:b<0>[]@2 3:c<0>[]@3 ",
         4,
         {}},
        // The root is never linked, whatever its parent id says.
        {"the root alone", 1, {{0, 7, "root"}}, true, "0:root<none>[]@0 ", 1, {}},
        {"an empty table", 0, {}, true, "", 0, {}},
        {"a parent beyond the table",
         4,
         {{0, -1, "root"}, {1, 0, "arm"}, {2, 5, "leg"}},
         false,
         "",
         0,
         {"Could not find parent body 5 for child body 2."}},
        {"a parent at an empty entry",
         4,
         {{0, -1, "root"}, {3, 2, "hand"}},
         false,
         "",
         0,
         {"Could not find parent body 2 for child body 3."}},
        {"no parent below the root",
         3,
         {{0, -1, "root"}, {2, -1, "loose"}},
         false,
         "",
         0,
         {"Body 2 has an invalid parent id."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaBodyObjTable source;
        Fill(source, c.size, c.bodies);
        KaBodyObjTable copy;
        // The target starts with a body of its own, so a refusal that merely left it untouched
        // would show as "old" and a count of 2 instead of 0.
        Fill(copy, 2, {{0, -1, "old"}});
        EXPECT_EQ(copy.assign(source), c.ok);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(Shape(copy), c.shape);
        EXPECT_EQ(copy.bodies.count(), c.ok ? c.size : 0);
        EXPECT_EQ(copy.numBodies, c.numBodies);
        // The source keeps its own bodies, unlinked.
        EXPECT_EQ(source.numBodies, static_cast<int>(c.bodies.size()));
        for (int i = 0; i < source.bodies.count(); ++i) {
            if (!source.bodies[i]) continue;
            EXPECT_EQ(source.bodies[i]->parent(), nullptr);
            // After a refusal the copy has no entries, so there is nothing to compare with.
            if (i < copy.bodies.count()) {
                EXPECT_NE(source.bodies[i], copy.bodies[i]);
            }
        }

        KtGlobalStatus.clear();
        // A constructor returns no result; a refusal shows only in the message and in the empty
        // table.
        const KaBodyObjTable constructed(source);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(Shape(constructed), c.shape);
    }
}

TEST_F(KaBodyObjTableTest, AssigningATableToItselfChangesNothing) {
    KaBodyObjTable table;
    Fill(table, 4, {{0, -1, "root"}, {1, 0, "arm"}, {3, 1, "hand"}});
    // Fill leaves bodies unlinked. Assigning from a temporary copy gives this table linked bodies,
    // so the shape compared below includes children and would reveal a lost link.
    ASSERT_TRUE(table.assign(KaBodyObjTable(table)));
    const std::string before = Shape(table);
    // The pointer is kept because an equal shape alone would not tell untouched bodies from bodies
    // deleted and made anew.
    const KaBodyObj* arm = table.bodies[1];
    EXPECT_TRUE(table.assign(table));
    EXPECT_EQ(Shape(table), before);
    EXPECT_EQ(table.bodies[1], arm);
    EXPECT_EQ(table.numBodies, 3);
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(KaBodyObjTableTest, PrintListsTheBodiesInIdOrder) {
    KaBodyObjTable table;
    Fill(table, 3, {{0, -1, "root"}, {2, 0, "leg"}});
    // Copying links the bodies; printed straight from Fill, the root would have no children to
    // list.
    KaBodyObjTable linked(table);
    std::ostringstream out, expected;
    linked.print(out);
    // The expected text is built from the bodies' own print, with the null entry 1 adding nothing.
    linked.bodies[0]->print(expected);
    linked.bodies[2]->print(expected);
    EXPECT_EQ(out.str(), expected.str());
    // The root's child count is followed by the names of its children, here the single "leg".
    EXPECT_NE(out.str().find("Num Children:\t1\nleg\n"), std::string::npos);

    linked.clear();
    EXPECT_EQ(linked.bodies.count(), 0);
    // Clearing also gives up the array itself, not just its entries.
    EXPECT_EQ(linked.bodies.data(), nullptr);
    EXPECT_EQ(linked.numBodies, 0);
}

TEST_F(KaBodyObjTableTest, AModelCopiesItsBodiesWithoutGeometry) {
    KaGraphicModel model;
    model.addRootBody();
    float m[16];
    for (int k = 0; k < 16; ++k) m[k] = kIdentity[k];
    // As in Fill, translation x carries the id, which the expected shape reads back as "@1" and
    // "@3".
    m[12] = 1;
    ASSERT_NE(model.addNewBody(1, 0, "arm", m), nullptr);
    m[12] = 3;
    ASSERT_NE(model.addNewBody(3, 1, "hand", m), nullptr);

    KaBodyObjTable table;
    // The earlier content must be gone after the copy, so the table does not start empty.
    Fill(table, 2, {{0, -1, "old"}});
    ASSERT_TRUE(model.copyBodiesTo(table));
    EXPECT_EQ(Shape(table), "0:ReferenceSystemZero<none>[1]@0 1:arm<0>[3]@1 - 3:hand<1>[]@3 ");
    EXPECT_EQ(table.numBodies, 3);
    // Plain bodies of their own, not the model's.
    EXPECT_NE(table.bodies[1], static_cast<KaBodyObj*>(model.bodies[1]));

    // A body whose parent the model does not hold.
    ASSERT_NE(model.addNewBody(2, 6, "stray", m), nullptr);
    // The model accepts a body whose parent 6 it does not hold, but the copy has to link and so
    // fails. The three bodies copied before are dropped as well.
    EXPECT_FALSE(model.copyBodiesTo(table));
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Could not find parent body 6 for child body 2."});
    EXPECT_EQ(table.bodies.count(), 0);
}

}  // namespace
