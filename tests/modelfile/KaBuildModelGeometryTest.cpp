/*
 * Builds small model data sets in memory, runs KaBuildModelGeometry on them and checks what it
 * leaves in a KaGraphicModel. The helpers at the top make the input (bodies and materials, vertex
 * sets, a geometry of the arm), and Elements and EffectTypes flatten the finished model to short
 * texts that are compared with literals. Warnings and errors arrive through the global
 * KtGlobalStatus, which outlives a single build, so the table tests clear it before each row. A
 * row also gets a new model and new data, so what one row builds cannot reach the next.
 */
#include "modelfile/KaBuildModelGeometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelData.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/StatusTest.h"

namespace {

using kttest::AddPrimitive;
using kttest::MessagesOldestFirst;
using Texts = std::vector<std::string>;

// Expected once for an element however it was shortened. Messages are compared as whole texts, so
// case and final punctuation count.
const char kDuplicates[] = "Duplicate vertex coordinates in polygon removed.";

// The %g form drops trailing zeros and rounds to six digits, so 1.0f shows as "1" and 0.1f * 3 as
// "0.3" although neither factor of the latter is exact in binary. Expected texts can then be typed
// by hand.
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Works for any element type with a `vertices` list whose entries have an x. An element without
// vertices gives "[]", which the empty strip row relies on.
template <class T>
std::string Xs(const T& element) {
    std::string out = "[";
    for (int i = 0; i < element.vertices.count(); ++i) out += (i ? " " : "") + Num(element.vertices[i].x);
    return out + "]";
}

// The body id comes before the material id and a blank follows, so Head("poly", 2, 1) gives "poly
// 2/1 ".
std::string Head(const char* kind, int bodyId, int materialId) {
    return std::string(kind) + " " + std::to_string(bodyId) + "/" + std::to_string(materialId) + " ";
}

// Every element of the model, kind by kind in list order; a vertex shows as
// its x, a textured one as x@u.
Texts Elements(const KaGraphicModel& model) {
    Texts out;
    // A bone holds its two ends as plain arrays and not as a vertex list, so Xs does not fit and
    // the ends are printed here.
    for (const KaBone* b : model.bones)
        out.push_back(Head("bone", b->bodyId, b->materialId) + "(" + Num(b->first[0]) + ")-(" +
                      Num(b->second[0]) + ")");
    for (const KaPolygon* p : model.polygons) out.push_back(Head("poly", p->bodyId, p->materialId) + Xs(*p));
    for (const KaTexturedPolygon* p : model.texturedPolygons) {
        std::string uv;
        // Bounded by the coordinate list's own count and not by the vertices, so a coordinate left
        // behind when its vertex was removed would show up in the text.
        for (int i = 0; i < p->textureCoords.count(); ++i) uv += " " + Num(p->textureCoords[i].u);
        out.push_back(Head("tpoly", p->bodyId, p->materialId) + Xs(*p) + " uv" + uv);
    }
    for (const KaTriangleMesh* m : model.triangleMeshes) {
        std::string swaps;
        // The flags are likewise counted on their own, so the text also proves that a mesh has one
        // flag for each vertex: [1 1 2] goes with "swaps 0 0 0".
        for (int i = 0; i < m->swapFlags.count(); ++i) swaps += " " + std::to_string(m->swapFlags[i]);
        out.push_back(Head("mesh", m->bodyId, m->materialId) + Xs(*m) + " swaps" + swaps);
    }
    for (const KaTexturedTriangleMesh* m : model.texturedTriangleMeshes) {
        std::string uv;
        // Here the vertex count bounds the loop, so the mesh must hold at least as many texture
        // coordinates as vertices.
        for (int i = 0; i < m->vertices.count(); ++i) uv += " " + Num(m->textureCoords[i].u);
        out.push_back(Head("tmesh", m->bodyId, m->materialId) + Xs(*m) + " uv" + uv);
    }
    for (const KaLine* l : model.lines) out.push_back(Head("line", l->bodyId, l->materialId) + Xs(*l));
    return out;
}

// Root, "torso" (1) below it, "arm" (2) below torso, "hand" (3) below arm;
// materials skin (1), bone (2) and skin_2 (5).
void MakeModel(KaGraphicModel& model) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Parents are named by id, and the root takes id 0, so the bodies are added from the root
    // downwards.
    model.addRootBody();
    model.addNewBody(1, 0, "torso", identity);
    model.addNewBody(2, 1, "arm", identity);
    model.addNewBody(3, 2, "hand", identity);
    // The id 5 lies apart from the material's place in the list, so a polygon shown as "2/5"
    // proves that the id was looked up by name.
    const std::pair<const char*, int> materials[] = {{"skin", 1}, {"bone", 2}, {"skin_2", 5}};
    for (const auto& m : materials) {
        KaMaterial material;
        material.name = m.first;
        material.id = m.second;
        model.addMaterial(material);
    }
}

// Vertex set "arm_vertices": vertex k at x = k (k = 1 .. n); `equal` makes
// vertex `equal` lie where vertex equal - 1 does.
KaMDVertices ArmVertices(int n, int equal = 0) {
    KaMDVertices v;
    v.name = "arm_vertices";
    // With n = 5 and equal = 4 the x values are 1 2 3 3 5. The default 0 matches no k, as k starts
    // at 1, and leaves all points distinct.
    for (int k = 1; k <= n; ++k) v.coordinates.append(KtPoint(float(k == equal ? k - 1 : k), 0, 0));
    return v;
}

// An entry is a vertex number followed by a texture coordinate number. Both count from one, as the
// tables they point into do in the model data.
void AddTextured(KaMDPrimitiveList<KaMDTVertexIndex>& list, std::vector<std::pair<int, int>> entries) {
    std::vector<KaMDTVertexIndex> indices;
    for (const auto& e : entries) {
        KaMDTVertexIndex index;
        index.vertex = e.first;
        index.textureCoordinate = e.second;
        indices.push_back(index);
    }
    list.append(indices.data(), static_cast<int>(indices.size()));
}

// A geometry of "arm" on "arm_vertices" with the group, and texture
// coordinates u = 0.1, 0.2, ... for `textures` entries.
KaMDGeometry ArmGeometry(const KaMDMaterialGroup& group, int textures = 0) {
    KaMDGeometry g;
    g.bodyName = "arm";
    g.verticesName = "arm_vertices";
    // Coordinate number t has u = t / 10, so an index can be read off the result: u 0.4 came from
    // index 4. With textures = 0 the table stays empty.
    for (int t = 1; t <= textures; ++t) g.textureCoordinates.append(KaTextureCoords(0.1f * t, 0));
    g.addMaterialGroup(group);
    return g;
}

class KaBuildModelGeometryTest : public kttest::StatusTest {};

TEST_F(KaBuildModelGeometryTest, PrimitivesAreCleanedOrKeptAsTheirKindWants) {
    // `fill` is a plain function pointer, so the lambdas in the table must not capture anything.
    // `equal` is handed to ArmVertices, and 0 means no two points coincide.
    struct Case {
        const char* name;
        void (*fill)(KaMDMaterialGroup&);
        int equal;
        Texts elements;
        Texts warnings;
    };
    const Case cases[] = {
        {"polygon with a repeated vertex",
         [](KaMDMaterialGroup& g) {
             // The second 2 lies where its predecessor does and is dropped, which leaves 1 2 3.
             AddPrimitive(g.polygons, {1, 2, 2, 3});
         },
         0,
         {"poly 2/1 [1 2 3]"},
         {kDuplicates}},
        {"polygon closing on its first vertex",
         [](KaMDMaterialGroup& g) {
             // A polygon is closed, so its last vertex is a neighbour of its first: the final 1
             // goes and 1 2 3 stay.
             AddPrimitive(g.polygons, {1, 2, 3, 1});
         },
         0,
         {"poly 2/1 [1 2 3]"},
         {kDuplicates}},
        {"polygon 1 2 1",
         [](KaMDMaterialGroup& g) {
             // The closing 1 is dropped first, which leaves two vertices. That is too few for a
             // polygon, so the element goes as well and both messages appear, the duplicate one
             // first.
             AddPrimitive(g.polygons, {1, 2, 1});
         },
         0,
         {},
         {kDuplicates, "Degenerate polygon removed"}},
        {"neighbours of equal coordinates",
         [](KaMDMaterialGroup& g) {
             // Vertices 3 and 4 have different numbers but both lie at x = 3 here, so the points
             // read 1 3 3 2 and become 1 3 2. Neighbours are compared by coordinates, not by
             // index.
             AddPrimitive(g.polygons, {1, 3, 4, 2});
         },
         4,
         {"poly 2/1 [1 3 2]"},
         {kDuplicates}},
        {"textured polygon keeps coordinates in step",
         [](KaMDMaterialGroup& g) {
             // The third entry repeats vertex 2 with another texture coordinate. It is removed
             // together with its u of 0.3, so the rest keep their own values 0.1 0.2 0.4.
             AddTextured(g.texturedPolygons, {{1, 1}, {2, 2}, {2, 3}, {3, 4}});
         },
         0,
         {"tpoly 2/1 [1 2 3] uv 0.1 0.2 0.4"},
         {kDuplicates}},
        {"textured polygon 1 2 1",
         [](KaMDMaterialGroup& g) {
             AddTextured(g.texturedPolygons, {{1, 1}, {2, 2}, {1, 3}});
         },
         0,
         {},
         {kDuplicates, "Degenerate polygon removed."}},
        {"line 4 4",
         [](KaMDMaterialGroup& g) {
             // Two equal ends leave a single point, which is no line.
             AddPrimitive(g.lines, {4, 4});
         },
         0,
         {},
         {kDuplicates, "Degenerate line removed."}},
        {"line 4 5",
         [](KaMDMaterialGroup& g) {
             // The ends differ, so the line stays as it is and no message is given.
             AddPrimitive(g.lines, {4, 5});
         },
         0,
         {"line 2/1 [4 5]"},
         {}},
        {"line of one vertex",
         [](KaMDMaterialGroup& g) { AddPrimitive(g.lines, {4}); },
         0,
         {},
         {kDuplicates, "Degenerate line removed."}},
        {"strips as they stand, also short and repeating",
         [](KaMDMaterialGroup& g) {
             // Strips are not cleaned: two vertices, one vertex and a repeated vertex all become
             // meshes, without a warning. Dropping a vertex from a strip would change how the
             // triangles after it are formed.
             AddPrimitive(g.triangleStrips, {1, 2});
             AddPrimitive(g.triangleStrips, {3});
             AddPrimitive(g.triangleStrips, {1, 1, 2});
             // Repeating the last start adds a strip that begins and ends at the same place. It
             // becomes a mesh without vertices and is not skipped.
             g.triangleStrips.starts.append(g.triangleStrips.starts[g.triangleStrips.starts.count() - 1]);
         },
         0,
         {"mesh 2/1 [1 2] swaps 0 0", "mesh 2/1 [3] swaps 0", "mesh 2/1 [1 1 2] swaps 0 0 0",
          "mesh 2/1 [] swaps"},
         {}},
        {"textured strip with its coordinates",
         [](KaMDMaterialGroup& g) {
             // Vertices and coordinates are given in falling order, so sorting either list, or
             // pairing them by position in the tables, would show in the result.
             AddTextured(g.texturedTriangleStrips, {{5, 2}, {4, 1}});
         },
         0,
         {"tmesh 2/1 [5 4] uv 0.2 0.1"},
         {}},
        {"kinds in order",
         [](KaMDMaterialGroup& g) {
             // The kinds are filled in the reverse of the order Elements prints them in. The
             // polygon 3 2 1 also shows that the vertex order within an element is kept.
             AddPrimitive(g.lines, {1, 2});
             AddPrimitive(g.triangleStrips, {1, 2, 3});
             AddPrimitive(g.polygons, {3, 2, 1});
         },
         0,
         {"poly 2/1 [3 2 1]", "mesh 2/1 [1 2 3] swaps 0 0 0", "line 2/1 [1 2]"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel model;
        MakeModel(model);
        KaModelData data;
        // Five points cover the highest vertex number any row uses.
        data.addVertices(ArmVertices(5, c.equal));
        KaMDMaterialGroup group;
        group.materialName = "skin";
        c.fill(group);
        // All rows get four texture coordinates, also those without textured elements, since an
        // unused table does no harm to the build.
        data.addGeometry(ArmGeometry(group, 4));
        // The third argument asks for bones, the last would be a map of material renames.
        KaBuildModelGeometry(data, model, true, nullptr);
        EXPECT_EQ(Elements(model), c.elements);
        EXPECT_EQ(MessagesOldestFirst(), c.warnings);
        // Removing duplicates and degenerate elements is reported as a warning, so the status must
        // not count as an error even in the rows that expect messages.
        EXPECT_FALSE(KtGlobalStatus.isError());
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

// The effect types of each vertex of each polygon: "2", "3@id", "4".
Texts EffectTypes(const KaGraphicModel& model) {
    Texts out;
    for (const KaPolygon* p : model.polygons) {
        for (int i = 0; i < p->vertices.count(); ++i) {
            // The text starts with the vertex's x and a colon, so a vertex without effects still
            // gives an entry, such as "4:".
            std::string text = Num(p->vertices[i].x) + ":";
            const KaVertexEffects& effects = p->vertices[i].effects;
            for (int e = 0; e < effects.count(); ++e) {
                text += " " + std::to_string(effects[e]->type);
                // The three casts are tried one after another without an else. An effect matches
                // one of them here: flex2 adds its body and weight, flex its weight alone, blend
                // its first vector component and its slider.
                if (const auto* f2 = dynamic_cast<const KaVertexFlex2Effect*>(effects[e]))
                    text += "@" + std::to_string(f2->bodyId) + "w" + Num(f2->weight);
                if (const auto* f = dynamic_cast<const KaVertexFlexEffect*>(effects[e]))
                    text += "w" + Num(f->weight);
                if (const auto* b = dynamic_cast<const KaVertexBlendEffect*>(effects[e]))
                    text += "(" + Num(b->vector[0]) + " " + kttest::Show(b->sliderGroupName) + "/" +
                            kttest::Show(b->sliderName) + ")";
            }
            out.push_back(text);
        }
    }
    return out;
}

TEST_F(KaBuildModelGeometryTest, EffectsGoToEachVertexFlexBeforeBlend) {
    KaGraphicModel model;
    MakeModel(model);
    KaModelData data;
    KaMDVertices set = ArmVertices(4);
    // Blend added first, still placed after the flex effects.
    set.effects.addBlend(kttest::Blend("face", "smile", 1));
    // A pair is a weight and a one-based vertex number, so vertex 1 gets 0.5 and vertex 2 gets
    // 0.25.
    set.effects.addFlex(kttest::Flex("torso", {{0.5f, 1}, {0.25f, 2}}));
    set.effects.addFlex(kttest::Flex("hand", {{0.75f, 1}}));
    // The arm flexes to itself, which is no parent relation, so the effect has to carry the body
    // id 2.
    set.effects.addFlex(kttest::Flex("arm", {{0.125f, 3}}));
    data.addVertices(set);
    KaMDMaterialGroup group;
    group.materialName = "skin";
    // The three polygons share vertices on purpose: vertex 1 is used by all of them, and vertex 4,
    // which has no effects, by two.
    AddPrimitive(group.polygons, {1, 2, 3});
    AddPrimitive(group.polygons, {1, 3, 4});
    AddPrimitive(group.polygons, {4, 1, 2});
    data.addGeometry(ArmGeometry(group));
    KaBuildModelGeometry(data, model, true, nullptr);
    EXPECT_FALSE(KtGlobalStatus.isSet());
    // torso is arm's parent: flex; hand and arm itself: flex2 with the id.
    const std::string v1 = "1: 2w0.5 3@3w0.75 4(0.5 face/smile)";
    // Nine entries, three for each polygon in turn: vertices 1 2 3, then 1 3 4, then 4 1 2. The
    // text v1 therefore stands at places 1, 4 and 8.
    EXPECT_EQ(EffectTypes(model),
              (Texts{v1, "2: 2w0.25", "3: 3@2w0.125", v1, "3: 3@2w0.125", "4:", "4:", v1, "2: 2w0.25"}));
    // Vertex 1 of three polygons: three vertices, each with its own effects.
    ASSERT_EQ(model.polygons.size(), 3u);
    // The third polygon starts with vertex 4, so its copy of vertex 1 is at index 1.
    const Ka_VertexEffect* first[3] = {model.polygons[0]->vertices[0].effects[0],
                                       model.polygons[1]->vertices[0].effects[0],
                                       model.polygons[2]->vertices[1].effects[0]};
    // Inequality does not carry over from two pairs to the third, so all three pairs are compared.
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[0], first[2]);
}

TEST_F(KaBuildModelGeometryTest, StopsAtTheFirstMissingName) {
    struct Case {
        const char* name;
        std::map<KtStr, KtStr> renames;
        // A null map and an empty map are different arguments to the build. The flag makes the
        // rows without renames pass null.
        bool useRenames;
        void (*fill)(KaModelData&);
        Texts elements;
        Texts messages;
    };
    const Case cases[] = {
        {"missing body after an earlier geometry",
         {},
         false,
         [](KaModelData& d) {
             // Three geometries with the unknown body in the middle: the first stays in the model,
             // and the third is not built although its names are all good.
             KaMDMaterialGroup g = kttest::Group("skin");
             d.addGeometry(ArmGeometry(g));
             KaMDGeometry other = ArmGeometry(g);
             other.bodyName = "leg";
             d.addGeometry(other);
             d.addGeometry(ArmGeometry(g));
         },
         {"poly 2/1 [1 2 3]"},
         {"GEOMETRY section specifies a body, \"leg\", that does not exist."}},
        {"flex to a missing body",
         {},
         false,
         [](KaModelData& d) {
             // The effect is put on the set already in the data. Its body is looked up before any
             // polygon is made, so the geometry leaves nothing behind.
             d.vertices[0]->effects.addFlex(kttest::Flex("x", {{0.5f, 1}}));
             d.addGeometry(ArmGeometry(kttest::Group("skin")));
         },
         {},
         {"A flexible vertex effect on body \"arm\" flexes to a non-existing body \"x\"."}},
        {"missing material after the earlier groups",
         {},
         false,
         [](KaModelData& d) {
             // The same pattern one level down, with three groups in one geometry: the first
             // group's polygon stays, "glass" stops the build, and the last group is not reached.
             KaMDGeometry g = ArmGeometry(kttest::Group("skin"));
             g.addMaterialGroup(kttest::Group("glass", {2, 3, 4}));
             g.addMaterialGroup(kttest::Group("skin", {3, 4, 5}));
             d.addGeometry(g);
         },
         {"poly 2/1 [1 2 3]"},
         {"MATERIAL_GROUP specifies a material, \"glass\", that does not exist."}},
        {"renamed material binds to its new name",
         {{"skin", "skin_2"}},
         true,
         [](KaModelData& d) { d.addGeometry(ArmGeometry(kttest::Group("skin"))); },
         {"poly 2/5 [1 2 3]"},
         {}},
        {"renamed material that the model lacks",
         {{"skin", "skin_3"}},
         true,
         [](KaModelData& d) { d.addGeometry(ArmGeometry(kttest::Group("skin"))); },
         {},
         {"MATERIAL_GROUP specifies a material, \"skin_3\" (renamed from \"skin\"), that does not exist."}},
        {"geometry without groups adds nothing",
         {},
         false,
         [](KaModelData& d) {
             // Body and vertex set exist, and without a group there is nothing to build and
             // nothing to complain about.
             KaMDGeometry g;
             g.bodyName = "hand";
             g.verticesName = "arm_vertices";
             d.addGeometry(g);
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel model;
        MakeModel(model);
        KaModelData data;
        // The set must be in the data before `fill` runs, because the flex row reaches for
        // d.vertices[0].
        data.addVertices(ArmVertices(5));
        c.fill(data);
        KaBuildModelGeometry(data, model, true, c.useRenames ? &c.renames : nullptr);
        EXPECT_EQ(Elements(model), c.elements);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        // A build that stops half way must leave a consistent model too, so this is checked for
        // the failing rows as well.
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

TEST_F(KaBuildModelGeometryTest, RenameMapNamingSkin2WithoutIt) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    KaGraphicModel model;
    model.addRootBody();
    // This model is smaller than MakeModel's: body 2 hangs directly below the root, id 1 is
    // unused, and "skin" is the sole material.
    model.addNewBody(2, 0, "arm", identity);
    KaMaterial skin;
    skin.name = "skin";
    skin.id = 1;
    model.addMaterial(skin);
    KaModelData data;
    data.addVertices(ArmVertices(3));
    data.addGeometry(ArmGeometry(kttest::Group("skin")));
    // The model has "skin" but not "skin_2". The build must look for the new name alone and not
    // fall back to the old one, which would bind without a word.
    const std::map<KtStr, KtStr> renames = {{"skin", "skin_2"}};
    KaBuildModelGeometry(data, model, true, &renames);
    EXPECT_EQ(MessagesOldestFirst(), (Texts{"MATERIAL_GROUP specifies a material, \"skin_2\" (renamed from "
                                            "\"skin\"), that does not exist."}));
}

TEST_F(KaBuildModelGeometryTest, BonesOnlyWhenAsked) {
    for (bool addBones : {false, true}) {
        SCOPED_TRACE(addBones ? "with bones" : "without bones");
        KtGlobalStatus.clear();
        KaGraphicModel model;
        MakeModel(model);
        KaModelData data;
        data.addVertices(ArmVertices(3));
        // The group brings a polygon 1 2 3 of its own, which must appear whether or not bones are
        // asked for.
        KaMDMaterialGroup group = kttest::Group("bone");
        KaMDBone bone;
        bone.firstPoint = KtPoint(1, 0, 0);
        bone.secondPoint = KtPoint(2, 0, 0);
        group.bones.append(bone);
        // The same variable is changed and appended again. The first bone still ends at x = 2 in
        // the result, so the list holds its own copy.
        bone.secondPoint = KtPoint(3, 0, 0);
        group.bones.append(bone);
        data.addGeometry(ArmGeometry(group));
        KaBuildModelGeometry(data, model, addBones, nullptr);
        const Texts expected = addBones ? Texts{"bone 2/2 (1)-(2)", "bone 2/2 (1)-(3)", "poly 2/2 [1 2 3]"}
                                        : Texts{"poly 2/2 [1 2 3]"};
        EXPECT_EQ(Elements(model), expected);
        EXPECT_FALSE(KtGlobalStatus.isSet());
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

TEST_F(KaBuildModelGeometryTest, UnnamedGeometryTakesTheUnnamedSet) {
    KaGraphicModel model;
    MakeModel(model);
    KaModelData data;
    data.addVertices(ArmVertices(3));
    KaMDVertices unnamed = ArmVertices(3);
    // A null name, not an empty text, marks the set as unnamed, and the geometry below gets the
    // same.
    unnamed.name = KtStr();
    // Both sets would give the same polygon otherwise. With the first point moved to x = 7 the
    // result tells which set was used.
    unnamed.coordinates[0].x = 7;
    data.addVertices(unnamed);
    KaMDGeometry g = ArmGeometry(kttest::Group("skin"));
    g.verticesName = KtStr();
    data.addGeometry(g);
    KaBuildModelGeometry(data, model, true, nullptr);
    EXPECT_EQ(Elements(model), (Texts{"poly 2/1 [7 2 3]"}));
}

// Model data that never passed the reader's checks: every number out of
// range stops the build before anything of its record is made.
TEST_F(KaBuildModelGeometryTest, NumbersOutOfRangeStopTheRecord) {
    // Follows the specific message in all rows, so a failed build reports two texts: what was
    // wrong, then the body it happened on.
    const char kBad[] = "Invlalid vertex in GEOMETRY for body arm.";
    struct Case {
        const char* name;
        // Both the set and the group are open to change, and `fill` runs before either is added to
        // the data.
        void (*fill)(KaMDVertices&, KaMDMaterialGroup&);
        const char* message;
    };
    const Case cases[] = {
        {"polygon vertex 0",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // Vertex numbers count from one, so 0 is below the range.
             AddPrimitive(g.polygons, {1, 0, 2});
         },
         "A POLYGON references a vertex (0) that does not exist."},
        {"polygon vertex past the set",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // The set has three points, so 4 is the first number past it.
             AddPrimitive(g.polygons, {1, 2, 4});
         },
         "A POLYGON references a vertex (4) that does not exist."},
        {"textured polygon vertex",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             AddTextured(g.texturedPolygons, {{1, 1}, {9, 1}, {2, 1}});
         },
         "A TEXTURED_POLYGON references a vertex (9) that does not exist."},
        {"negative strip vertex",
         [](KaMDVertices&, KaMDMaterialGroup& g) { AddPrimitive(g.triangleStrips, {-1}); },
         "A TRIANGLE_STRIP references a vertex (-1) that does not exist."},
        {"textured strip vertex",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // The texture index 1 is good here, so the vertex number alone is at fault.
             AddTextured(g.texturedTriangleStrips, {{5, 1}});
         },
         "A TEXTURED_TRIANGLE_STRIP references a vertex (5) that does not exist."},
        {"line vertex",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // This is the largest 32-bit int. The range check must hold without first adding to
             // the number, which would overflow.
             AddPrimitive(g.lines, {3, 2147483647});
         },
         "A LINE references a vertex (2147483647) that does not exist."},
        {"texture index 0",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // Texture indices count from one as well. The vertices of this row are all in range.
             AddTextured(g.texturedPolygons, {{1, 1}, {2, 0}, {3, 1}});
         },
         "Invalid texture coordinate index."},
        {"texture index past the table",
         [](KaMDVertices&, KaMDMaterialGroup& g) {
             // Two texture coordinates are in the table, so 3 is the first index past it.
             AddTextured(g.texturedTriangleStrips, {{1, 3}});
         },
         "Invalid texture coordinate index."},
        {"flex vertex past the set",
         [](KaMDVertices& v, KaMDMaterialGroup&) {
             // The weight comes first, so the number out of range is the 4. The group's polygon is
             // sound but must not be made when the effects of its set are not.
             v.effects.addFlex(kttest::Flex("torso", {{0.5f, 4}}));
         },
         "A FLEX effect references a vertex (4) that does not exist."},
        {"blend vertex 0",
         [](KaMDVertices& v, KaMDMaterialGroup&) { v.effects.addBlend(kttest::Blend("face", "smile", 0)); },
         "A BLEND effect references a vertex (0) that does not exist."},
        {"no vertex set at all", [](KaMDVertices& v, KaMDMaterialGroup&) { v.name = "other_vertices"; },
         "A POLYGON references a vertex (1) that does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaGraphicModel model;
        MakeModel(model);
        KaModelData data;
        // A good geometry first, which stays.
        KaMDVertices handSet = ArmVertices(3);
        handSet.name = "hand_vertices";
        data.addVertices(handSet);
        KaMDGeometry hand = ArmGeometry(kttest::Group("skin"));
        hand.bodyName = "hand";
        hand.verticesName = "hand_vertices";
        data.addGeometry(hand);
        KaMDVertices set = ArmVertices(3);
        // The group starts with the good polygon 1 2 3, and `fill` adds the bad element behind it.
        KaMDMaterialGroup group = kttest::Group("skin");
        c.fill(set, group);
        data.addVertices(set);
        data.addGeometry(ArmGeometry(group, 2));
        KaBuildModelGeometry(data, model, true, nullptr);
        // The hand's polygon alone is left. The arm's good polygon is missing too, so numbers are
        // checked for the whole geometry before its first element is made.
        EXPECT_EQ(Elements(model), (Texts{"poly 3/1 [1 2 3]"}));
        EXPECT_EQ(MessagesOldestFirst(), (Texts{c.message, kBad}));
    }
}

}  // namespace
