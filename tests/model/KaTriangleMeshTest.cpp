// Triangle meshes and textured triangle meshes: the "T" and "t" records
// read and written, body-id edits, deep copies and assignment, and meshes
// made with room for their vertices and effects.
#include "model/KaTriangleMesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/KaTexturedTriangleMesh.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Reads both kinds of mesh from text, then compares what they write, the messages they leave and
// the counts they hold. Bodies are followed through the mesh and its flex2 effects, and copies are
// checked for pointers of their own. The last test builds meshes in a single block and puts them
// through the same steps.
class TriangleMesh : public kttest::StatusTest {};

// The header holds the letter, body id, material id and vertex count. Each vertex then has its
// swap flag, x, y and z, and its effects up to -1. The middle vertex carries a flex2 effect: file
// id 3, weight 0.5, body 3.
const char kMesh[] =
    "T  1  2  3\n1  0.000000   0.000000   0.000000   -1\n"
    "0  1.000000   0.000000   0.000000   3 0.500000 3 -1\n0  0.000000   1.000000   0.000000   -1\n";
// Here u and v come before the swap flag of each vertex.
const char kTexturedMesh[] =
    "t  4  5  2\n0.500000  0.250000  1  0.000000   0.000000   0.000000   -1\n"
    "1.000000  0.000000  0  1.000000   2.000000   3.000000   2 1.000000 -1\n";

// The vertex must have a flex2 effect in first place: neither the count nor the type is checked
// before the cast.
int Flex2Body(const KaVertex& v) { return static_cast<const KaVertexFlex2Effect*>(v.effects[0])->bodyId; }

}  // namespace

TEST_F(TriangleMesh, ReadsAndWrites) {
    KaTriangleMesh mesh;
    EXPECT_EQ(mesh.bodyId, -1);
    EXPECT_EQ(mesh.materialId, -1);
    // read starts behind the record letter, which the caller has to consume, so substr(1) drops
    // it.
    ASSERT_TRUE(kttest::ReadFrom(std::string(kMesh).substr(1), mesh));
    ASSERT_EQ(mesh.vertices.count(), 3);
    ASSERT_EQ(mesh.swapFlags.count(), 3);
    EXPECT_EQ(mesh.swapFlags[0], 1);
    // Precision 6 whatever the stream had.
    std::ostringstream out;
    // The stream is also in its default notation, so matching kMesh needs write to set fixed
    // notation too.
    out.precision(2);
    mesh.write(out);
    EXPECT_EQ(out.str(), kMesh);

    KaTexturedTriangleMesh textured;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kTexturedMesh).substr(1), textured));
    // textureCoords is a plain pointer, so the null check has to come before the indexing; the
    // vertex count bounds the index.
    ASSERT_NE(textured.textureCoords, nullptr);
    EXPECT_EQ(textured.textureCoords[0].u, 0.5f);
    EXPECT_EQ(textured.textureCoords[1].u, 1.0f);
    EXPECT_EQ(kttest::Written(textured), kTexturedMesh);

    KaTriangleMesh empty;
    // With no vertices the swap flags get no storage at all, and the written record is the header
    // alone.
    ASSERT_TRUE(kttest::ReadFrom("7 8 0", empty));
    EXPECT_EQ(empty.swapFlags.data(), nullptr);
    EXPECT_EQ(kttest::Written(empty), "T  7  8  0\n");
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

TEST_F(TriangleMesh, ReadFailures) {
    // kept is the number of vertices, and of swap flags, that the mesh holds after the failed
    // read.
    struct Case {
        const char* text;
        bool textured;
        Texts messages;
        int kept;
    };
    // A vertex counts as kept once its reading has begun: "1 2 3 q" fails on the first swap flag
    // and still leaves 1. With 1000000000 announced and one whole vertex given, the second fails
    // and 2 are kept, so the counts follow the data and not the header.
    const Case cases[] = {
        {"", false, {"Unable to read body id."}, 0},
        {"1 -", false, {"Unable to read material id."}, 0},
        {"1 2 x", false, {"Unable to read the number of vertices."}, 0},
        {"1 2 -1", false, {"Unable to read the number of vertices."}, 0},
        {"1 2 3 q", false, {"Unable to read swap flag."}, 1},
        {"1 2 3 0 0 0", false, {"Unable to read x,y and z.", "Unable to read vertex."}, 1},
        {"1 2 1000000000 0 0 0 0 -1", false, {"Unable to read swap flag."}, 2},
        {"1 2 -7", true, {"Unable to read the number of vertices."}, 0},
        {"1 2 2 0.5", true, {"Unable to read texture coordinates."}, 1},
        {"1 2 2 0.5 0.5 z", true, {"Unable to read swap flag."}, 1},
        {"1 2 2 0.5 0.5 0 1 1 1 6", true, {"Unknown vertex effect type - 6.", "Unable to read vertex."}, 1},
        {"1 2 1000000000 0 0 0 0 0 0 -1", true, {"Unable to read texture coordinates."}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KtGlobalStatus.clear();
        KaTexturedTriangleMesh textured;
        KaTriangleMesh plain;
        const bool ok = c.textured ? kttest::ReadFrom(c.text, textured) : kttest::ReadFrom(c.text, plain);
        EXPECT_FALSE(ok);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // Both arms are lvalues and the textured mesh converts to its base, so this refers to the
        // mesh that was read and not to a copy.
        const KaTriangleMesh& mesh = c.textured ? textured : plain;
        EXPECT_EQ(mesh.vertices.count(), c.kept);
        EXPECT_EQ(mesh.swapFlags.count(), c.kept);
        // Even after a failure, a textured mesh that holds vertices must have coordinates to go
        // with them.
        if (c.textured && c.kept > 0) {
            EXPECT_NE(textured.textureCoords, nullptr);
        }
    }
}

TEST_F(TriangleMesh, WriteGoesOnAfterAVertexError) {
    KaTriangleMesh mesh;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kMesh).substr(1), mesh));
    // "T  1" needs 4 characters, so 3 stop the write inside the header.
    EXPECT_EQ(kttest::WriteFailure(mesh, 3),
              Texts{"Unable to write body id material id and number of vertices."});
    // The first vertex fails, and so does every one after it on the full
    // stream; each leaves its message.
    EXPECT_EQ(
        kttest::WriteFailure(mesh, 14),
        (Texts{"Unable to write x,y and z.", "Unable to write x,y and z.", "Unable to write x,y and z."}));
}

TEST_F(TriangleMesh, WriteReadWriteIsIdentical) {
    const std::string text = kttest::ReadFile(std::string(KT_TEST_DATA_DIR) + "/model/meshes.txt");
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    char letter;
    int records = 0;
    // The extraction skips the white space between records and takes the letter, leaving the
    // stream where read expects it.
    while (in >> letter) {
        SCOPED_TRACE(letter);
        std::string first;
        if (letter == 'T') {
            KaTriangleMesh m, again;
            ASSERT_TRUE(m.read(in));
            // The first written text is the reference, not the file, whose spacing and digits may
            // differ from what write produces.
            first = kttest::Written(m);
            ASSERT_TRUE(kttest::ReadFrom(first.substr(1), again));
            EXPECT_EQ(kttest::Written(again), first);
        } else {
            ASSERT_EQ(letter, 't');
            KaTexturedTriangleMesh m, again;
            ASSERT_TRUE(m.read(in));
            first = kttest::Written(m);
            ASSERT_TRUE(kttest::ReadFrom(first.substr(1), again));
            EXPECT_EQ(kttest::Written(again), first);
        }
        ++records;
    }
    // A fixed count catches a data file that has lost or gained records.
    EXPECT_EQ(records, 3);
}

TEST_F(TriangleMesh, BodyIds) {
    KaTriangleMesh mesh;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kMesh).substr(1), mesh));
    // The mesh starts on body 1 and its effect on body 3. This call moves the mesh alone and
    // brings the two ids together for the next one.
    mesh.setBodyId(3);
    EXPECT_EQ(mesh.bodyId, 3);
    // setBodyId 3 to 5 carries the flex2 effect on 3 along.
    mesh.setBodyId(5);
    EXPECT_EQ(mesh.bodyId, 5);
    EXPECT_EQ(Flex2Body(mesh.vertices[1]), 5);
    // The mesh is on 5, not 9, so nothing changes; the call after it names 5 and moves both mesh
    // and effect.
    mesh.replaceBodyId(9, 2);
    EXPECT_EQ(mesh.bodyId, 5);
    mesh.replaceBodyId(5, 2);
    EXPECT_EQ(mesh.bodyId, 2);
    EXPECT_EQ(Flex2Body(mesh.vertices[1]), 2);
    // This one edits effects only: the mesh stays on 2 although its effect leaves for 8.
    mesh.replaceEffectBodyId(2, 8);
    EXPECT_EQ(mesh.bodyId, 2);
    EXPECT_EQ(Flex2Body(mesh.vertices[1]), 8);
}

TEST_F(TriangleMesh, TexturedCopiesAndAssignmentAreDeep) {
    KaTexturedTriangleMesh mesh;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kTexturedMesh).substr(1), mesh));
    KaTexturedTriangleMesh copy(mesh);
    // With shared pointers an edit to one mesh would show in the other.
    EXPECT_NE(copy.textureCoords, mesh.textureCoords);
    EXPECT_NE(copy.vertices[1].effects[0], mesh.vertices[1].effects[0]);
    EXPECT_EQ(kttest::Written(copy), kTexturedMesh);

    KaTexturedTriangleMesh assigned;
    // The target already holds one vertex with coordinates, so the assignment has to replace
    // arrays of another size.
    ASSERT_TRUE(kttest::ReadFrom("1 1 1 9 9 0 0 0 0 -1", assigned));
    assigned = mesh;
    EXPECT_NE(assigned.textureCoords, mesh.textureCoords);
    EXPECT_EQ(kttest::Written(assigned), kTexturedMesh);
    KaTexturedTriangleMesh& self = assigned;
    // Self-assignment must not give up the arrays before they have been copied.
    assigned = self;
    EXPECT_EQ(kttest::Written(assigned), kTexturedMesh);

    KaTexturedTriangleMesh none;
    KaTexturedTriangleMesh fromNone(none);
    EXPECT_EQ(fromNone.textureCoords, nullptr);
    // Assigning a mesh without coordinates must also drop those the target had, leaving a null
    // pointer and no vertices.
    assigned = none;
    EXPECT_EQ(assigned.textureCoords, nullptr);
    EXPECT_EQ(assigned.vertices.count(), 0);

    // Three coordinates for a mesh of two vertices: entry i goes to vertex i, and the checks stay
    // within the two.
    KtDArray<KaTextureCoords> coords;
    coords.append(KaTextureCoords(0.125f, 1));
    coords.append(KaTextureCoords(2, 3));
    coords.append(KaTextureCoords(4, 5));
    mesh.setTextureCoords(coords);
    EXPECT_EQ(mesh.textureCoords[0].u, 0.125f);
    EXPECT_EQ(mesh.textureCoords[1].v, 3);
    EXPECT_EQ(mesh.textureCoords[1].objectTag, KaTextureCoords::kObjectTag);
}

// A mesh made with room keeps its vertices, swap flags and effect lists in
// its own block and behaves as a mesh made by new: the text it writes,
// copies, growth past the room, body moves and delete.
TEST_F(TriangleMesh, MadeWithRoomBehavesAsAnyMesh) {
    KaTriangleMesh plain;
    ASSERT_TRUE(kttest::ReadFrom(std::string(kMesh).substr(1), plain));
    for (int textured = 0; textured < 2; ++textured) {
        // makeWithRoom sets this to the place for effect pointers inside the block; the arguments
        // ask for 3 vertices and 1 effect.
        Ka_VertexEffect** room = nullptr;
        std::unique_ptr<KaTriangleMesh> mesh(textured ? KaTexturedTriangleMesh::makeWithRoom(3, 1, &room)
                                                      : KaTriangleMesh::makeWithRoom(3, 1, &room));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->bodyId, -1);
        mesh->bodyId = plain.bodyId;
        mesh->materialId = plain.materialId;
        // The room is storage only; the sizes still have to be set before the elements can be
        // indexed.
        mesh->vertices.setSize(3);
        mesh->swapFlags.setSize(3, 0);
        for (int i = 0; i < 3; ++i) {
            mesh->vertices[i].x = plain.vertices[i].x;
            mesh->vertices[i].y = plain.vertices[i].y;
            mesh->vertices[i].z = plain.vertices[i].z;
            mesh->swapFlags[i] = plain.swapFlags[i];
        }
        // The clone's pointer goes into the block at room, which is why the loop above copied the
        // coordinates alone and not whole vertices.
        mesh->vertices[1].effects.cloneInto(plain.vertices[1].effects, room);
        EXPECT_EQ(mesh->vertices[1].effects.data(), room);
        // The swap flags lie in front of the effect pointers in the block.
        EXPECT_LT(static_cast<void*>(mesh->swapFlags.data()), static_cast<void*>(room));
        EXPECT_EQ(kttest::Written(*mesh), kttest::Written(plain));
        // A copy is a mesh of its own.
        KaTriangleMesh copy(*mesh);
        EXPECT_NE(copy.vertices[1].effects[0], mesh->vertices[1].effects[0]);
        // The mesh moves from body 1 to 3, where the effect already is, so both effects stay on 3.
        mesh->setBodyId(3);
        EXPECT_EQ(Flex2Body(mesh->vertices[1]), 3);
        EXPECT_EQ(Flex2Body(copy.vertices[1]), 3);
        // Growing past the room moves every array out.
        for (int i = 0; i < 30; ++i) {
            // 3 + 30 gives 33 entries. Index 32 comes from i = 29, so its flag is 29 % 2 = 1;
            // index 4 comes from i = 1, a copy of the vertex with the effect.
            mesh->vertices.append(plain.vertices[i % 3]);
            mesh->swapFlags.append(i % 2);
        }
        EXPECT_EQ(mesh->vertices.count(), 33);
        EXPECT_EQ(mesh->swapFlags[32], 1);
        EXPECT_EQ(Flex2Body(mesh->vertices[1]), 3);
        EXPECT_EQ(Flex2Body(mesh->vertices[4]), 3);
        if (textured) {
            auto* t = static_cast<KaTexturedTriangleMesh*>(mesh.get());
            KtDArray<KaTextureCoords> coords;
            for (int i = 0; i < 33; ++i) coords.append(KaTextureCoords(static_cast<float>(i), 1));
            t->setTextureCoords(coords);
            EXPECT_EQ(t->textureCoords[32].u, 32.0f);
            // Deleted as what it is, as the model deletes it.
            mesh.release();
            // The unique_ptr has let go of the mesh by now, so it is not deleted twice.
            delete t;
        }
    }
    // A negative room is refused with null, and the caller's pointer is left as it was.
    Ka_VertexEffect** untouched = nullptr;
    EXPECT_EQ(KaTriangleMesh::makeWithRoom(2, -1, &untouched), nullptr);
    EXPECT_EQ(untouched, nullptr);
}
