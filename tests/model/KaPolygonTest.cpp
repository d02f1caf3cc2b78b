// Polygons and textured polygons: the "F", "SF", "P" and "SP" records read
// and written, duplicate removal with its warnings, body-id edits, reversal,
// copies, polygons made with room for their vertices and effects, and the
// polygon normal.
#include "model/KaPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "model/KaTexturedPolygon.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Record text behind the tag is read into plain or textured polygons, which are then checked
// through compact strings: Letters shows the vertices by the body ids of their effects, Weights by
// position and effect weights. The tests hold the vertex array, numVertices and the texture
// coordinates in step through reading, duplicate removal and reversal. Those on polygons made with
// room first take the slots from makeWithRoom, then let FillRoom place the effect lists there, and
// then change, copy and delete the polygon like any other. Messages gather in the shared
// KtGlobalStatus, so tables clear it before each case.
class Polygon : public kttest::StatusTest {};

const char* const kDuplicate = "Duplicate vertex removed in polygon.";
const char* const kDegenerate = "Degnerate polygon in model.";

// Vertex texts by letter: A at (0,0,0), B at (1,0,0), C at (1,1,0), D at
// (0,1,0); each written with a flex2 effect naming its letter's position.
std::string VertexText(char letter) {
    // 'C' gives i = 2, hence x = 1 and y = 1 and the text "1 1 0 3 0.5 2 -1": the position, effect
    // type 3 with its weight and body id, and the -1 that ends the effects.
    const int i = letter - 'A';
    const int x = (i == 1 || i == 2) ? 1 : 0;
    const int y = (i >= 2) ? 1 : 0;
    return std::to_string(x) + " " + std::to_string(y) + " 0 3 0.5 " + std::to_string(i) + " -1\n";
}

// Turns the body id of the first effect back into a letter, 2 into 'C'. The cast is unchecked, so
// the vertices passed in must have a flex2 effect in first place.
std::string Letters(const KaPolygon& p) {
    std::string s;
    for (int i = 0; i < p.vertices.count(); ++i) {
        const KaVertex& v = p.vertices[i];
        const int body = static_cast<const KaVertexFlex2Effect*>(v.effects[0])->bodyId;
        s += static_cast<char>('A' + body);
    }
    return s;
}

// The header holds body id 1, material id 2 and the number of letters, so "AB" starts with "1 2
// 2". The letters must lie between 'A' and 'D' to get the positions described above.
std::string PolygonText(const char* letters) {
    std::string text = "1 2 " + std::to_string(std::string(letters).size()) + "\n";
    for (const char* p = letters; *p; ++p) text += VertexText(*p);
    return text;
}

}  // namespace

TEST_F(Polygon, DuplicateVerticesAreRemovedWithWarnings) {
    struct Case {
        const char* letters;
        const char* kept;
        Texts warnings;
    };
    // A vertex is compared with its neighbour, and the last one with the first: in "ABBCCA" the
    // second B, the second C and the closing A go, which makes three warnings. A single vertex is
    // its own neighbour and is dropped as well. Fewer than three vertices left adds the degenerate
    // warning, after those for the duplicates.
    const Case cases[] = {
        {"ABCD", "ABCD", {}},
        {"AABC", "ABC", {kDuplicate}},
        {"ABCA", "ABC", {kDuplicate}},
        {"AAAB", "AB", {kDuplicate, kDuplicate, kDegenerate}},
        {"ABA", "AB", {kDuplicate, kDegenerate}},
        {"ABBCCA", "ABC", {kDuplicate, kDuplicate, kDuplicate}},
        {"A", "", {kDuplicate, kDegenerate}},
        {"", "", {kDegenerate}},
        {"AB", "AB", {kDegenerate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        KtGlobalStatus.clear();
        KaPolygon p;
        EXPECT_TRUE(kttest::ReadFrom(PolygonText(c.letters), p));
        EXPECT_EQ(Letters(p), c.kept);
        EXPECT_EQ(p.numVertices, p.vertices.count());
        EXPECT_EQ(MessagesOldestFirst(), c.warnings);
        // Duplicates and degenerate polygons are warnings: the read succeeds and the error state
        // stays unset, although messages are present.
        EXPECT_FALSE(KtIsError());
        EXPECT_EQ(p.bodyId, 1);
        EXPECT_EQ(p.materialId, 2);
    }
}

TEST_F(Polygon, TexturedDuplicatesKeepTheirCoordinates) {
    KaTexturedPolygon p;
    // In a textured record u and v stand before their vertex. The second A is dropped together
    // with its pair 0.3 0.4; if just the vertex went, B would get the coordinates of the dropped
    // one.
    const std::string text = "4 5 4\n0.1 0.2 " + VertexText('A') + "0.3 0.4 " + VertexText('A') + "0.5 0.6 " +
                             VertexText('B') + "0.7 0.8 " + VertexText('C');
    ASSERT_TRUE(kttest::ReadFrom(text, p));
    EXPECT_EQ(Letters(p), "ABC");
    ASSERT_EQ(p.textureCoords.count(), 3);
    const float expected[3][2] = {{0.1f, 0.2f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.textureCoords[i].u, expected[i][0]) << i;
        EXPECT_EQ(p.textureCoords[i].v, expected[i][1]) << i;
    }
    EXPECT_EQ(MessagesOldestFirst(), Texts{kDuplicate});
}

TEST_F(Polygon, ReadFailures) {
    struct Case {
        const char* name;
        const char* text;
        bool textured;
        Texts messages;
        int kept;
    };
    // The vertex that fails is counted too: the huge count has two whole vertices and a failed
    // third, so 3 are kept. That count also shows that the array ends up sized by what was read,
    // not by the announced 1000000000. A bad count fails before any vertex is made, and 3000000000
    // is bad because it exceeds an int. Where two messages appear, the inner cause comes before
    // the vertex that failed.
    const Case cases[] = {
        {"no body id", "x", false, {"Unable to read body id."}, 0},
        {"no material id", "1", false, {"Unable to read material id."}, 0},
        {"no count", "1 2 ?", false, {"Unable to read the number of vertices."}, 0},
        {"negative count", "1 2 -1 0 0 0 -1", false, {"Unable to read the number of vertices."}, 0},
        {"count beyond int", "1 2 3000000000", false, {"Unable to read the number of vertices."}, 0},
        {"huge count, short text",
         "1 2 1000000000 0 0 0 -1 1 0 0 -1",
         false,
         {"Unable to read x,y and z.", "Unable to read vertex."},
         3},
        {"short vertex",
         "1 2 2 0 0 0 -1 1 0",
         false,
         {"Unable to read x,y and z.", "Unable to read vertex."},
         2},
        {"unknown effect",
         "1 2 3 0 0 0 7 1 0 0 -1 1 1 0 -1",
         false,
         {"Unknown vertex effect type - 7.", "Unable to read vertex."},
         1},
        {"textured, no coordinates",
         "1 2 3 0.5",
         true,
         {"Unable to read x,y and z.", "Unable to read vertex."},
         1},
        {"textured, negative count", "1 2 -3", true, {"Unable to read the number of vertices."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaTexturedPolygon textured;
        KaPolygon plain;
        // The conditional gives a reference to one of the two objects, not a copy, so the read
        // through KaPolygon fills the textured polygon itself and has to reach its own way of
        // reading.
        KaPolygon& p = c.textured ? textured : plain;
        EXPECT_FALSE(kttest::ReadFrom(c.text, p));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(p.vertices.count(), c.kept);
        // The stored count and the arrays must agree even after a failed read, as code that walks
        // the polygon by one of them would otherwise run past another.
        EXPECT_EQ(p.numVertices, c.kept);
        if (c.textured) {
            EXPECT_EQ(textured.textureCoords.count(), c.kept);
        }
    }
}

TEST_F(Polygon, WritesTheRecords) {
    KaPolygon p;
    p.bodyId = 1;
    p.materialId = 2;
    KtDArray<KaVertex> vertices;
    vertices.append(KaVertex(0, 0, 0));
    vertices.append(KaVertex(1, 0.5f, 0));
    vertices.append(KaVertex(1, 1, -2));
    vertices[1].addEffect(new KaVertexFlex2Effect(0.25f, 3));
    p.setVertices(vertices);
    // The effect of the middle vertex is written as type 3, weight 0.250000 and body id 3. The -1
    // closes the effects and is written for vertices without effects too, since the reader relies
    // on it to find the next vertex.
    const std::string body =
        "   1   2   3\n0.000000   0.000000   0.000000   -1\n1.000000   0.500000   0.000000   3 0.250000 3 "
        "-1\n"
        "1.000000   1.000000   -2.000000   -1\n";
    EXPECT_EQ(kttest::Written(p), "F" + body);
    // The flag puts an "S" before the tag and changes nothing else in the record.
    p.sFlag = 1;
    EXPECT_EQ(kttest::Written(p), "SF" + body);

    // "F" uses the stream's precision, and leaves fixed notation on.
    std::ostringstream out;
    out.precision(2);
    p.sFlag = 0;
    p.write(out);
    EXPECT_EQ(out.str(),
              "F   1   2   3\n0.00   0.00   0.00   -1\n1.00   0.50   0.00   3 0.25 3 -1\n1.00   1.00   -2.00 "
              "  -1\n");
    EXPECT_TRUE(out.flags() & std::ios_base::fixed);

    // "P" puts u and v before each vertex, always with six decimals.
    KtDArray<KaTextureCoords> coords;
    coords.append(KaTextureCoords(0.5f, 1));
    coords.append(KaTextureCoords(0, 0.25f));
    coords.append(KaTextureCoords(1, 1));
    // Coordinates and vertices are paired by index, so both arrays hold three entries.
    KaTexturedPolygon t(p, coords);
    std::ostringstream tout;
    tout.precision(2);
    t.write(tout);
    EXPECT_EQ(tout.str(),
              "P   1   2   3\n0.500000   1.000000   0.000000   0.000000   0.000000   -1\n"
              "0.000000   0.250000   1.000000   0.500000   0.000000   3 0.250000 3 -1\n"
              "1.000000   1.000000   1.000000   1.000000   -2.000000   -1\n");
    t.sFlag = 1;
    EXPECT_EQ(kttest::Written(t).substr(0, 3), "SP ");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(Polygon, WriteFailures) {
    KaPolygon p;
    KtDArray<KaVertex> vertices;
    vertices.append(KaVertex(1, 2, 3));
    vertices.append(KaVertex(4, 5, 6));
    p.setVertices(vertices);
    // "F   0   0   2\n" is 14 characters, each vertex 40.
    EXPECT_EQ(kttest::WriteFailure(p, 5),
              Texts{"Unable to write body id material id and number of vertices."});
    // The header just fits into 14 characters, so the first vertex fails; 60 gets past that vertex
    // and stops within the second. The vertex reports its own failure before the polygon adds its
    // message.
    EXPECT_EQ(kttest::WriteFailure(p, 14), (Texts{"Unable to write x,y and z.", "Unable to write vertex."}));
    EXPECT_EQ(kttest::WriteFailure(p, 60), (Texts{"Unable to write x,y and z.", "Unable to write vertex."}));
}

TEST_F(Polygon, WriteReadWriteIsIdentical) {
    const std::string text = kttest::ReadFile(std::string(KT_TEST_DATA_DIR) + "/model/polygons.txt");
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    std::string tag;
    int records = 0;
    while (in >> tag) {
        SCOPED_TRACE(tag);
        const bool textured = tag == "P" || tag == "SP";
        KaTexturedPolygon t;
        KaPolygon f;
        KaPolygon& p = textured ? t : f;
        // The tag is consumed by this loop and not by read, so the flag has to be set here for the
        // record to be written under the same tag again.
        p.sFlag = tag[0] == 'S';
        ASSERT_TRUE(p.read(in)) << kttest::Messages().front();
        const std::string first = kttest::Written(p);
        EXPECT_EQ(first.substr(0, tag.size() + 1), tag + " ");
        KaTexturedPolygon t2;
        KaPolygon f2;
        KaPolygon& again = textured ? t2 : f2;
        again.sFlag = p.sFlag;
        std::istringstream back(first.substr(tag.size()));
        ASSERT_TRUE(again.read(back));
        // The second text is compared with the first one written, not with the fixture, whose
        // spacing and number format may differ from the writer's.
        EXPECT_EQ(kttest::Written(again), first);
        ++records;
    }
    // Without this count the test would also pass if the loop ended early or never ran.
    EXPECT_EQ(records, 4);
}

TEST_F(Polygon, BodyIdsReverseAndCopies) {
    KaPolygon p;
    EXPECT_TRUE(kttest::ReadFrom(PolygonText("ABCD") + "", p));
    p.bodyId = 3;
    // All four effects get the same body id as the polygon, so the calls below show which of the
    // two they change.
    for (int i = 0; i < 4; ++i) static_cast<KaVertexFlex2Effect*>(p.vertices[i].effects[0])->bodyId = 3;
    // setBodyId leaves the flex2 effects alone.
    p.setBodyId(5);
    EXPECT_EQ(p.bodyId, 5);
    EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(p.vertices[0].effects[0])->bodyId, 3);
    // replaceBodyId moves flex2 effects even when bodyId is another.
    p.replaceBodyId(3, 7);
    EXPECT_EQ(p.bodyId, 5);
    EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(p.vertices[0].effects[0])->bodyId, 7);
    // Here the polygon's own id matches and changes to 6. The effects stay at 7, which the next
    // call needs in order to find them and move them to 8.
    p.replaceBodyId(5, 6);
    EXPECT_EQ(p.bodyId, 6);
    p.replaceEffectBodyId(7, 8);
    EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(p.vertices[3].effects[0])->bodyId, 8);

    // An odd count has a middle vertex that must stay in place, here the 3 of 12345. Position,
    // effect weight and u all carry the same number, so a vertex that moved without its effects or
    // coordinates shows at once.
    for (int n : {4, 5}) {
        KtDArray<KaVertex> vertices;
        KtDArray<KaTextureCoords> coords;
        for (int i = 1; i <= n; ++i) {
            vertices.append(KaVertex(static_cast<float>(i), 0, 0));
            vertices[i - 1].addEffect(new KaVertexFlexEffect(static_cast<float>(i)));
            coords.append(KaTextureCoords(static_cast<float>(i), 0));
        }
        KaPolygon base;
        base.setVertices(vertices);
        KaTexturedPolygon t(base, coords);
        KaPolygon& asPolygon = t;
        // The call goes through the base type and must still reverse the texture coordinates, so
        // it depends on virtual dispatch.
        asPolygon.reverse();
        std::string order;
        for (int i = 0; i < n; ++i) {
            order += std::to_string(static_cast<int>(t.vertices[i].x));
            EXPECT_EQ(static_cast<KaVertexFlexEffect*>(t.vertices[i].effects[0])->weight, t.vertices[i].x);
            EXPECT_EQ(t.textureCoords[i].u, t.vertices[i].x);
        }
        EXPECT_EQ(order, n == 4 ? "4321" : "54321");
    }

    KaTexturedPolygon t;
    t.bodyId = 9;
    t.sFlag = 1;
    t.setVertices(p.vertices);
    KaTextureCoords plain[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    t.setTextureCoords(plain);
    KaTexturedPolygon copy(t);
    EXPECT_EQ(copy.bodyId, 9);
    EXPECT_EQ(copy.sFlag, 1);
    EXPECT_EQ(copy.numVertices, 4);
    EXPECT_EQ(copy.textureCoords[3].v, 8);
    // The effects are cloned, not shared: each polygon deletes its own, and a shared pointer would
    // be deleted twice.
    EXPECT_NE(copy.vertices[0].effects[0], t.vertices[0].effects[0]);
    KaTexturedPolygon& self = t;
    t = self;
    EXPECT_EQ(t.vertices.count(), 4);
    EXPECT_EQ(t.textureCoords.count(), 4);
    KaPolygon assigned;
    assigned = p;
    // The effects of p all have body id 8 by now, so both sides read "IIII". The comparison shows
    // that the effects were copied with the vertices; it says nothing about the positions.
    EXPECT_EQ(Letters(assigned), Letters(p));
    EXPECT_NE(assigned.vertices[0].effects[0], p.vertices[0].effects[0]);
    assigned.clear();
    EXPECT_EQ(assigned.numVertices, 0);
    EXPECT_EQ(assigned.bodyId, 0);
    EXPECT_EQ(assigned.vertices.count(), 0);
}

TEST_F(Polygon, Normal) { kttest::ExpectNormals(KaPolygonNormal); }

namespace {

// A vertex at (i, 0, 0) whose effects are flex effects of weights i + 0.25
// and, for odd i, i + 0.5.
KaVertexEffects EffectsOf(int i) {
    // Even vertices get one effect and odd ones two, so lists of different length lie side by
    // side. Quarters and halves are exact in a float, which lets the expected texts be compared
    // digit by digit.
    KaVertexEffects effects;
    effects.append(new KaVertexFlexEffect(static_cast<float>(i) + 0.25f));
    if (i % 2) effects.append(new KaVertexFlexEffect(static_cast<float>(i) + 0.5f));
    return effects;
}

// For vertex 1 this gives "1: 1.250000 1.500000;". The cast is unchecked, so the effects of the
// polygon must all be flex effects.
std::string Weights(const KaPolygon& p) {
    std::string s;
    for (int i = 0; i < p.vertices.count(); ++i) {
        s += std::to_string(static_cast<int>(p.vertices[i].x)) + ":";
        for (int k = 0; k < p.vertices[i].effects.count(); ++k)
            s += " " + std::to_string(static_cast<KaVertexFlexEffect*>(p.vertices[i].effects[k])->weight);
        s += ";";
    }
    return s;
}

// The polygon's vertices 0 .. n - 1, their effects cloned into the room.
void FillRoom(KaPolygon& p, int n, Ka_VertexEffect** room) {
    // The vertices must exist before their lists can be placed. The room needs a slot for every
    // effect: four vertices take 1 + 2 + 1 + 2 = 6.
    p.vertices.setSize(n);
    for (int i = 0; i < n; ++i) {
        p.vertices[i].x = static_cast<float>(i);
        const KaVertexEffects source = EffectsOf(i);
        // The source list ends with this pass of the loop, so the polygon needs clones of its
        // effects. Moving on by the source's count lets the next list start right behind this one,
        // without a gap or an overlap.
        p.vertices[i].effects.cloneInto(source, room);
        room += source.count();
    }
    // Sizing the array directly does not touch the polygon's own count, so it is set by hand.
    p.numVertices = n;
}

const char* const kFourWeights = "0: 0.250000;1: 1.250000 1.500000;2: 2.250000;3: 3.250000 3.500000;";

}  // namespace

// A polygon made with room holds its vertices and their effect lists in its
// own block; whatever is done to it after, it behaves as a polygon made by
// new, and delete frees it.
TEST_F(Polygon, MadeWithRoomBehavesAsAnyPolygon) {
    Ka_VertexEffect** room = nullptr;
    std::unique_ptr<KaPolygon> p(KaPolygon::makeWithRoom(4, 6, &room));
    ASSERT_NE(p, nullptr);
    // Room is capacity alone: the polygon starts without vertices until FillRoom sets the size.
    EXPECT_EQ(p->vertices.count(), 0);
    EXPECT_EQ(p->objectTag, KaPolygon::kObjectTag);
    FillRoom(*p, 4, room);
    EXPECT_EQ(Weights(*p), kFourWeights);
    // The lists sit in the room, one after another, behind the vertices.
    EXPECT_EQ(p->vertices[0].effects.data(), room);
    EXPECT_EQ(p->vertices[1].effects.data(), room + 1);
    EXPECT_EQ(p->vertices[3].effects.data(), room + 4);
    EXPECT_LT(static_cast<void*>(p->vertices.data()), static_cast<void*>(room));
    EXPECT_GT(static_cast<void*>(p->vertices.data()), static_cast<void*>(p.get()));

    // Copies are deep and own their storage.
    KaPolygon copy(*p);
    EXPECT_EQ(Weights(copy), kFourWeights);
    EXPECT_NE(copy.vertices[1].effects[0], p->vertices[1].effects[0]);
    EXPECT_NE(copy.vertices[1].effects.data(), p->vertices[1].effects.data());

    // Growing past the room moves the vertices out; effects follow them,
    // also where a list grows past its slots.
    p->vertices[2].addEffect(new KaVertexFlexEffect(9.0f));
    for (int i = 4; i < 40; ++i) {
        KaVertex v(static_cast<float>(i), 0, 0);
        v.effects = EffectsOf(i);
        p->vertices.append(v);
    }
    p->numVertices = p->vertices.count();
    // Reversing twice brings back the order while moving the vertices both times, with some lists
    // still in the room and others outside it.
    p->reverse();
    p->reverse();
    std::string expected = "0: 0.250000;1: 1.250000 1.500000;2: 2.250000 9.000000;3: 3.250000 3.500000;";
    for (int i = 4; i < 40; ++i) {
        expected += std::to_string(i) + ": " + std::to_string(static_cast<float>(i) + 0.25f);
        if (i % 2) expected += " " + std::to_string(static_cast<float>(i) + 0.5f);
        expected += ";";
    }
    EXPECT_EQ(Weights(*p), expected);
    KaDropDuplicateVertices(p->vertices, nullptr);
    // Assigning over it and clearing it leave room to nobody.
    *p = copy;
    EXPECT_EQ(Weights(*p), kFourWeights);
    p->vertices[0].effects.clear();
    p->vertices[0].addEffect(new KaVertexFlexEffect(7.0f));
    EXPECT_EQ(static_cast<KaVertexFlexEffect*>(p->vertices[0].effects[0])->weight, 7.0f);
    p->clear();
    EXPECT_EQ(p->vertices.count(), 0);
    // The room belongs to the polygon's block and lives as long as the polygon, so it can be
    // filled again after clear, even though the vertices had outgrown it. Two vertices use three
    // of its six slots.
    FillRoom(*p, 2, room);
    EXPECT_EQ(Weights(*p), "0: 0.250000;1: 1.250000 1.500000;");
}

TEST_F(Polygon, TexturedMadeWithRoomKeepsCoordinatesBesideItsVertices) {
    Ka_VertexEffect** room = nullptr;
    std::unique_ptr<KaTexturedPolygon> t(KaTexturedPolygon::makeWithRoom(4, 6, &room));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texturedObjectTag, KaTexturedPolygon::kTexturedObjectTag);
    FillRoom(*t, 4, room);
    t->textureCoords.setSize(4);
    for (int i = 0; i < 4; ++i) t->textureCoords[i] = KaTextureCoords(static_cast<float>(i), 0.5f);
    // In a textured polygon's block the coordinates lie between the vertices and the effect slots.
    EXPECT_GT(static_cast<void*>(t->textureCoords.data()), static_cast<void*>(t->vertices.data()));
    EXPECT_LT(static_cast<void*>(t->textureCoords.data()), static_cast<void*>(room));
    t->reverse();
    for (int i = 0; i < 4; ++i) {
        // The vertices 0 1 2 3 become 3 2 1 0, and u has to follow x, so the coordinates are
        // reversed inside the block too.
        EXPECT_EQ(t->vertices[i].x, static_cast<float>(3 - i));
        EXPECT_EQ(t->textureCoords[i].u, t->vertices[i].x);
    }
    KaTexturedPolygon copy(*t);
    EXPECT_EQ(copy.textureCoords[0].u, 3.0f);
    EXPECT_NE(copy.textureCoords.data(), t->textureCoords.data());
    // Deleted as a plain polygon, as the model deletes its elements.
    std::unique_ptr<KaPolygon> asPolygon(t.release());
    asPolygon.reset();
    // A room of nothing is a polygon made empty.
    std::unique_ptr<KaPolygon> empty(KaPolygon::makeWithRoom(0, 0, &room));
    ASSERT_NE(empty, nullptr);
    empty->vertices.append(KaVertex(1, 2, 3));
    EXPECT_EQ(empty->vertices[0].y, 2.0f);
    Ka_VertexEffect** untouched = nullptr;
    // A negative number of vertices gives null and leaves the caller's room pointer as it was, so
    // the result must be tested before the room is used.
    EXPECT_EQ(KaPolygon::makeWithRoom(-1, 0, &untouched), nullptr);
    EXPECT_EQ(untouched, nullptr);
}

// A polygon made by new and one made with room are freed alike, whichever
// way each was made.
TEST_F(Polygon, NewAndDeleteServeEveryPolygon) {
    std::vector<std::unique_ptr<KaPolygon>> made;
    for (int i = 0; i < 200; ++i) {
        Ka_VertexEffect** room = nullptr;
        if (i % 3 == 0)
            made.emplace_back(new KaPolygon);
        else if (i % 3 == 1)
            made.emplace_back(new (std::nothrow) KaTexturedPolygon);
        else
            made.emplace_back(KaPolygon::makeWithRoom(3, 4, &room));
        ASSERT_NE(made.back(), nullptr);
        // The room pointer is set by makeWithRoom alone, so it tells the third way of making from
        // the other two.
        if (room)
            FillRoom(*made.back(), 3, room);
        else
            made.back()->setVertices(made.size() > 2 ? made[2]->vertices : KtDArray<KaVertex>());
    }
    // made[5] was made with room (5 % 3 is 2) and made[6] by plain new (6 % 3 is 0), so the second
    // text shows that vertices copied out of a room keep their effects.
    EXPECT_EQ(Weights(*made[5]), "0: 0.250000;1: 1.250000 1.500000;2: 2.250000;");
    EXPECT_EQ(Weights(*made[6]), "0: 0.250000;1: 1.250000 1.500000;2: 2.250000;");
    // The source made[2] goes together with its copies; this works because the copies own their
    // effects and keep nothing in the source's block.
    made.clear();
}
