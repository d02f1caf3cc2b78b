// Lines: vertices, body-id edits, reversal and deep copies.
#include "model/KaLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Assumes that effect 0 exists and is a flex2 effect; the cast checks neither.
int Flex2Body(const KaVertex& v) { return static_cast<const KaVertexFlex2Effect*>(v.effects[0])->bodyId; }

}  // namespace

TEST(Line, EditsAndCopies) {
    KtDArray<KaVertex> vertices;
    for (int i = 1; i <= 5; ++i) {
        vertices.append(KaVertex(static_cast<float>(i), 0, 0));
        vertices[i - 1].addEffect(new KaVertexFlex2Effect(0.5f, 3));
    }
    KaLine line;
    EXPECT_EQ(line.objectTag, KaLine::kObjectTag);
    line.bodyId = 3;
    line.materialId = 4;
    line.setVertices(vertices);
    EXPECT_EQ(line.numVertices, 5);
    // The line holds clones of the effects, so edits to it leave the source array alone.
    EXPECT_NE(line.vertices[0].effects[0], vertices[0].effects[0]);

    line.setBodyId(6);
    // setBodyId changes the line's own id and not those in the effects.
    EXPECT_EQ(Flex2Body(line.vertices[0]), 3);
    // replaceBodyId touches what matches the old id: the effects go from 3 to 7, while the line's
    // id, now 6, stays.
    line.replaceBodyId(3, 7);
    EXPECT_EQ(line.bodyId, 6);
    EXPECT_EQ(Flex2Body(line.vertices[4]), 7);
    line.replaceBodyId(6, 2);
    EXPECT_EQ(line.bodyId, 2);
    line.replaceEffectBodyId(7, 1);
    EXPECT_EQ(Flex2Body(line.vertices[2]), 1);

    line.reverse();
    std::string order;
    for (int i = 0; i < 5; ++i) order += std::to_string(static_cast<int>(line.vertices[i].x));
    EXPECT_EQ(order, "54321");

    KaLine copy(line);
    EXPECT_EQ(copy.bodyId, 2);
    EXPECT_EQ(copy.materialId, 4);
    EXPECT_EQ(copy.numVertices, 5);
    EXPECT_NE(copy.vertices[0].effects[0], line.vertices[0].effects[0]);
    KaLine assigned;
    assigned = line;
    KaLine& self = assigned;
    // Self-assignment must not free the vertices before copying them; five have to remain.
    assigned = self;
    EXPECT_EQ(assigned.vertices.count(), 5);
    // Vertex 0 has x 5 because the line was reversed before it was assigned.
    EXPECT_EQ(assigned.vertices[0].x, 5);
    assigned.clear();
    EXPECT_EQ(assigned.bodyId, 0);
    EXPECT_EQ(assigned.materialId, 0);
    EXPECT_EQ(assigned.numVertices, 0);
    EXPECT_EQ(assigned.vertices.count(), 0);
}
