// Loading the body tree of a graphic model file of either form into a
// body-object table, from a stream and by name.
#include "modelfile/KaLoadBodyObjTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/KaBodyObj.h"
#include "model/KaBodyObjTable.h"
#include "tests/model/BodyObjTableShape.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"

namespace {

using kttest::MessagesOldestFirst;
using kttest::Shape;
using Texts = std::vector<std::string>;

// These tests fill a body-object table from model files through two loaders, one taking a file
// name and one taking a stream. Each result is turned into one line of text by Shape and compared
// with the expected tree, and the global status is checked for messages. The two kinds of failure
// end differently: input that does not read leaves the table as it was, while input that reads but
// names a missing parent leaves it empty.
class LoadBodyObjTable : public kttest::DirTest {};

std::string Fixture(const char* name) { return std::string(KT_TEST_DATA_DIR) + "/modelfile/" + name; }

TEST_F(LoadBodyObjTable, BothFileFormsGiveTheirBodyTree) {
    struct Case {
        const char* file;
        std::string shape;
        float translationY;  // of body 1
    };
    // In the shape text the brackets hold the child's index and the angle brackets the parent's.
    // In the second file body 2 has child 4, and index 3 is an empty slot shown as "-".
    const Case cases[] = {
        {"roundtrip.mdl", "0:ReferenceSystemZero<none>[1] 1:left_arm<0>[2] 2:hand<1>[] ", 2.0f},
        {"sectioned.mdl", "0:ReferenceSystemZero<none>[1] 1:torso<0>[2] 2:upper_arm<1>[4] - 4:hand<2>[] ",
         1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        KaBodyObjTable byName;
        ASSERT_TRUE(KaLoadBodyObjTableFile(byName, Fixture(c.file).c_str()));
        EXPECT_EQ(Shape(byName), c.shape);
        // Elements 12 to 14 of the matrix hold the translation, so 13 is its y part.
        EXPECT_FLOAT_EQ(byName.bodies[1]->matrix()[13], c.translationY);

        KaBodyObjTable fromStream;
        std::istringstream in(kttest::ReadFile(Fixture(c.file)));
        ASSERT_TRUE(KaLoadBodyObjTable(fromStream, in));
        EXPECT_EQ(Shape(fromStream), c.shape);
        EXPECT_EQ(fromStream.numBodies, byName.numBodies);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
    }
}

TEST_F(LoadBodyObjTable, AFileThatDoesNotReadLeavesTheTable) {
    KaBodyObjTable table;
    ASSERT_TRUE(KaLoadBodyObjTableFile(table, Fixture("roundtrip.mdl").c_str()));
    const std::string before = Shape(table);
    const std::string bad = dir / "bad.mdl";
    ASSERT_TRUE(kttest::WriteFile(bad, "Kel Graphic Model File\nv2.00\nLIMBS: 1\n"));
    struct Case {
        const char* name;
        bool byName;
        Texts messages;
    };
    const Case cases[] = {
        {"by name", true, {"Unrecognized key word \"LIMBS\".", "Unable to read '" + bad + "'."}},
        {"from a stream", false, {"Unrecognized key word \"LIMBS\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here keeps the messages of the previous case out of this one's exact
        // comparison.
        KtGlobalStatus.clear();
        std::istringstream in(kttest::ReadFile(bad));
        // Only the loader by name can add the second message, since a stream carries no file name.
        EXPECT_FALSE(c.byName ? KaLoadBodyObjTableFile(table, bad.c_str()) : KaLoadBodyObjTable(table, in));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(Shape(table), before);
        EXPECT_EQ(table.numBodies, 3);
    }
}

TEST_F(LoadBodyObjTable, ABodyWithoutItsParentEmptiesTheTable) {
    // The record reader keeps a body whose parent it never read, unlinked.
    std::istringstream in(
        "Kel Graphic Model File\nv1.30\n   X\n stray\n 1\n parent\n 7\n"
        "1 0 0\n0 1 0\n0 0 1\n0 0 0\n");
    KaBodyObjTable table;
    // The table starts with three bodies, so an empty result proves that the failed load removed
    // them.
    ASSERT_TRUE(KaLoadBodyObjTableFile(table, Fixture("roundtrip.mdl").c_str()));
    EXPECT_FALSE(KaLoadBodyObjTable(table, in));
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Could not find parent body 7 for child body 1."});
    EXPECT_EQ(Shape(table), "");
    EXPECT_EQ(table.numBodies, 0);
}

}  // namespace
