// Flexible polygons: the "f" record read and written, no duplicate
// removal, copies and the normal.
#include "model/KaFlexiblePolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/model/ModelTestSupport.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

class FlexiblePolygon : public kttest::StatusTest {};

// The head holds body 1, material 2, two vertices and other body 3. Each vertex has its mode on a
// line of its own, then its coordinates and effects, closed by -1. Reading starts behind the
// letter f, which is why the tests pass substr(1), while writing puts the letter out again.
const char kTwoVertices[] =
    "f   1   2   2   3\n 4\n0.000000   0.000000   0.000000   -1\n"
    " 5\n1.000000   1.000000   1.000000   2 0.500000 -1\n";

}  // namespace

TEST_F(FlexiblePolygon, ReadsAndWrites) {
    KaFlexiblePolygon p;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kTwoVertices).substr(1), p));
    EXPECT_EQ(p.bodyId, 1);
    EXPECT_EQ(p.materialId, 2);
    EXPECT_EQ(p.otherBodyId, 3);
    ASSERT_EQ(p.vertices.count(), 2);
    EXPECT_EQ(p.vertices[0].mode, 4);
    EXPECT_EQ(p.vertices[1].mode, 5);
    EXPECT_EQ(p.vertices[1].effects.count(), 1);
    EXPECT_EQ(kttest::Written(p), kTwoVertices);

    // Repeated vertices stay; the stream's precision is used.
    KaFlexiblePolygon same;
    // Three equal vertices in mode 1 at (1, 1, 1), each closed by -1; all three have to survive
    // the read.
    ASSERT_TRUE(kttest::ReadFrom("0 0 3 0 1 1 1 1 -1 1 1 1 1 -1 1 1 1 1 -1", same));
    EXPECT_EQ(same.vertices.count(), 3);
    std::ostringstream out;
    out.precision(1);
    same.write(out);
    EXPECT_EQ(
        out.str(),
        "f   0   0   3   0\n 1\n1.0   1.0   1.0   -1\n 1\n1.0   1.0   1.0   -1\n 1\n1.0   1.0   1.0   -1\n");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});

    KaFlexiblePolygon copy;
    copy = p;
    EXPECT_EQ(kttest::Written(copy), kTwoVertices);
    // The copy needs effect objects of its own, or a change to one polygon's effects would show in
    // the other.
    EXPECT_NE(copy.vertices[1].effects[0], p.vertices[1].effects[0]);
    // Source and target are the same object here, so an assignment that emptied the target first
    // would lose the vertices.
    KaFlexiblePolygon& self = copy;
    copy = self;
    EXPECT_EQ(kttest::Written(copy), kTwoVertices);
}

TEST_F(FlexiblePolygon, ReadFailures) {
    struct Case {
        const char* text;
        Texts messages;
        // Vertices the polygon holds after the failed read; the one that failed is counted,
        // because it is already in the list when its reading stops.
        int kept;
    };
    // A negative count is refused like a missing one. The last row claims 1000000000 vertices but
    // has text for one: that one is read, the second fails at its mode, and 2 are kept.
    const Case cases[] = {
        {"", {"Unable to read body id."}, 0},
        {"1 a", {"Unable to read material id."}, 0},
        {"1 2", {"Unable to read number of vertices."}, 0},
        {"1 2 -4 3", {"Unable to read number of vertices."}, 0},
        {"1 2 2", {"Unable to read other body id."}, 0},
        {"1 2 2 3 x", {"Unable to read mode.", "Unable to read flexible vertex."}, 1},
        {"1 2 2 3 0 1 1", {"Unable to read x,y and z.", "Unable to read flexible vertex."}, 1},
        {"1 2 1000000000 3 0 1 1 1 -1", {"Unable to read mode.", "Unable to read flexible vertex."}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaFlexiblePolygon p;
        EXPECT_FALSE(kttest::ReadFrom(c.text, p));
        // The inner failure comes first, followed by the message of the vertex that contains it.
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(p.vertices.count(), c.kept);
    }
}

TEST_F(FlexiblePolygon, WriteFailures) {
    KaFlexiblePolygon p;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kTwoVertices).substr(1), p));
    // The head line is 18 characters, the first mode line 3.
    EXPECT_EQ(kttest::WriteFailure(p, 10),
              Texts{"Unable to write body id, material id, numberof vertices, and other body id."});
    // Position 19 lies in the mode line, which covers characters 19 to 21; 25 lies in the
    // coordinates behind it.
    EXPECT_EQ(kttest::WriteFailure(p, 19),
              (Texts{"Unable to write mode.", "Unable to write flexible vertex."}));
    EXPECT_EQ(kttest::WriteFailure(p, 25),
              (Texts{"Unable to write x,y and z.", "Unable to write flexible vertex."}));
}

TEST_F(FlexiblePolygon, Normal) { kttest::ExpectNormals(KaFlexiblePolygonNormal); }
