// Tests of modelfile/KaModelToModelData: body coordinate systems, material
// records, the conversions, and saving model data by path (with the
// model-data cache); and of its steps, modelfile/KaModelToModelDataSteps
// (KaModelToModelDataSteps.*).
#include "modelfile/KaModelToModelData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexture.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaMDFloatKeyTable.h"
#include "modelfile/KaMDSectionsBody.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "modelfile/KaModelToModelDataSteps.h"
#include "tests/modelfile/ModelDataTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

using kttest::MessagesOldestFirst;
using kttest::TempDir;
using Texts = std::vector<std::string>;

// Gives model data with a single body hung directly below GLOBAL, the smallest content the save
// tests need. It adds no geometry or materials, so a save that fails on it fails because of the
// path and not because of the content.
KaModelData DataWithBody(const char* name) {
    KaModelData data;
    KaMDBody body;
    body.name = name;
    // An optional holds its value and a separate unset flag, so both are written here. The flag is
    // what marks the id as given.
    body.id.value = 1;
    body.id.unset = false;
    KaMDDefaultRotationOrder(body.coordinateSystem.rotationOrder);
    body.parentName = "GLOBAL";
    data.addBody(body);
    return data;
}

// Goes from known angles to a matrix, through the conversion, and back from the angles it found to
// a rotation. Comparing matrices rather than angles matters because different angle triples can
// stand for the same rotation, above all near gimbal lock.
TEST(KaMatrixToMDCoordinateSystem, RebuildsTheMatrix) {
    struct Case {
        const char* name;
        float angles[3];  // x, y, z
        float translation[3];
    };
    // The third case turns 1.5 about y, close to a quarter turn (about 1.5708). There the x and z
    // turns almost act about the same axis, so the angles found may differ widely from those put
    // in while the matrix still agrees.
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}},
        {"all axes", {0.3f, -0.7f, 1.2f}, {1.5f, -2.0f, 30.25f}},
        {"near gimbal lock", {0.1f, 1.5f, -0.4f}, {0, 1, 0}},
    };
    // Axes are numbered from 1, so this is z, y, x. The matrix is built in the order the
    // conversion is expected to report, and the same array is used again below to turn the found
    // angles back into a rotation.
    const int order[3] = {3, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rotation[9];
        KtEulerToMat3(rotation, c.angles, order);
        float m[16];
        KtMat4FromRotationTranslation(m, rotation, c.translation);
        const KaMDCoordinateSystem system = KaMatrixToMDCoordinateSystem(m);
        ASSERT_EQ(system.rotationOrder.count(), 3);
        EXPECT_EQ(system.rotationOrder[0], 3);
        EXPECT_EQ(system.rotationOrder[1], 2);
        EXPECT_EQ(system.rotationOrder[2], 1);
        // The translation is compared exactly, unlike the rotation: it goes into the matrix and
        // comes out again without being computed with, so no rounding is allowed for.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(system.translation[i], c.translation[i]);
        // The angles are judged by the matrix they give back: float Euler
        // extraction is good to a few ulps of the entries.
        float back[9];
        KtEulerToMat3(back, system.rotation, order);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], rotation[i], 1e-5) << i;
    }
}

// Angles written for a matrix, read back into a matrix and written again,
// are the same angles: they give the matrix back bit for bit where float
// angles can, so that saving again does not move them a float or two each
// time. A rotation of 0.125 about x alone is found as 0.125 again.
TEST(KaMatrixToMDCoordinateSystem, AnglesReadBackToThemselves) {
    // The angles are applied in the case's own order, while the conversion answers in z, y, x. A
    // case built in another order therefore tests angles that had to be found anew, and its flag
    // says that a bit for bit matrix is not demanded.
    struct Case {
        const char* name;
        float angles[3];
        int order[3];
        bool exact;  // the first matrix is given back bit for bit
    };
    const Case cases[] = {
        {"x alone", {0.125f, 0, 0}, {3, 2, 1}, true},
        {"all axes", {0.2f, 0.4f, -0.6f}, {3, 2, 1}, true},
        {"another order, no Z Y X angles give it", {0.5f, -0.25f, 0.125f}, {1, 3, 2}, false},
        {"near gimbal lock", {0.1f, 1.5f, -0.4f}, {3, 2, 1}, true},
        // Angles found again from the matrix these give would move on.
        {"another order, moving on once", {-0.838336229f, 0.0830856562f, 2.80382419f}, {1, 3, 2}, false},
        {"another order, moving on twice", {1.85032821f, 2.55221367f, -1.87518144f}, {1, 3, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rotation[9];
        KtEulerToMat3(rotation, c.angles, c.order);
        float m[16];
        const float none[3] = {0, 0, 0};
        KtMat4FromRotationTranslation(m, rotation, none);
        KaMDBody body;
        // The system is put into a body because KaMDBodyMatrix works on one; this is the step that
        // turns written angles into a matrix again.
        body.coordinateSystem = KaMatrixToMDCoordinateSystem(m);
        float back[16];
        KaMDBodyMatrix(body, back);
        // The bitwise check is limited to cases where z, y, x float angles are known to reach the
        // first matrix. For the others the test demands just the weaker rule below, that a second
        // conversion finds the same angles.
        if (c.exact) {
            for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], m[i]) << i;
        }
        // Converts the matrix that the written angles gave, not the first one. Exact equality is
        // the point here: a tolerance would let a small drift pass, and such drift would add up
        // over repeated saves.
        const KaMDCoordinateSystem again = KaMatrixToMDCoordinateSystem(back);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(again.rotation[i], body.coordinateSystem.rotation[i]) << i;
    }
    const float x[3] = {0.125f, 0, 0};
    const int zyx[3] = {3, 2, 1};
    float rotation[9], m[16];
    KtEulerToMat3(rotation, x, zyx);
    const float none[3] = {0, 0, 0};
    KtMat4FromRotationTranslation(m, rotation, none);
    const KaMDCoordinateSystem system = KaMatrixToMDCoordinateSystem(m);
    // Stability alone would also accept an angle one float away from 0.125 that maps to itself.
    // These three checks pin the values: 0.125 is a power of two and so exact as a float, and the
    // unused axes must be plain zeros.
    EXPECT_EQ(system.rotation[0], 0.125f);
    EXPECT_EQ(system.rotation[1], 0.0f);
    EXPECT_EQ(system.rotation[2], 0.0f);
}

// Covers how a material's list of attributes becomes a record of optional fields: an attribute
// that was added sets its field, an absent one leaves the field unset, and of two attributes of
// one kind the later counts.
TEST(KaMaterialToMDMaterial, AttributesAndTextures) {
    KaMaterial material;
    material.name = "skin";
    material.id = 4;
    material.addDiffuseAttribute()->set(0.1f, 0.2f, 0.3f);
    material.addAlphaAttribute()->value = 0.5f;
    // A second alpha on the same material. The record has room for one, and the check below
    // expects 0.25, so the last one added wins over 0.5.
    material.addAlphaAttribute()->value = 0.25f;
    material.addShininessAttribute()->value = 12.0f;
    KaTexture texture;
    texture.imageName = "skin.rgb";
    texture.type = 1;
    texture.unit = 3;
    material.textures.append(texture);
    // The same local object is changed and appended again. The checks further down expect the
    // first entry to keep skin.rgb and a null override, so these changes must not reach the
    // texture already in the list.
    texture.imageName = "alpha.rgb";
    texture.alphaOverrideImageName = "mask.rgb";
    texture.type = 0;
    material.textures.append(texture);

    KaModelData data;
    KaAddMDMaterial(data, material);
    KaMaterial bare;
    bare.name = "bare";
    KaAddMDMaterial(data, bare);
    ASSERT_EQ(data.materials.count(), 2);

    const KaMDMaterial& m = *data.materials[0];
    EXPECT_STREQ(m.name.c_str(), "skin");
    EXPECT_EQ(kttest::Show(m.diffuse), "0.1 0.2 0.3");
    EXPECT_EQ(kttest::Show(m.alpha), "0.25");
    EXPECT_EQ(kttest::Show(m.shininess), "12");
    // Emission was not added to the material, so the field stays unset with zeros beneath. The
    // text shows the flag as well as the value, which tells an absent colour from a black one.
    EXPECT_EQ(kttest::Show(m.emission), "unset 0 0 0");
    EXPECT_EQ(kttest::Show(m.ambient), "unset 0 0 0");
    EXPECT_EQ(kttest::Show(m.specular), "unset 0 0 0");
    ASSERT_EQ(m.textures.count(), 2);
    EXPECT_STREQ(m.textures[0].imageName.c_str(), "skin.rgb");
    EXPECT_TRUE(m.textures[0].alphaOverrideImageName.isNull());
    EXPECT_EQ(m.textures[0].type, 1);
    // The runtime texture had unit 3, but the record is expected to hold -1: the conversion does
    // not carry the unit over. The type, checked just above, is carried.
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_STREQ(m.textures[1].alphaOverrideImageName.c_str(), "mask.rgb");

    // A material with nothing but a name gives a record in which the colours, shininess and alpha
    // are all unset, so nothing is made up for it and nothing is left over from the material
    // converted before.
    const KaMDMaterial& b = *data.materials[1];
    EXPECT_STREQ(b.name.c_str(), "bare");
    for (const KaMDOptional<KaMDColor>* c : {&b.emission, &b.ambient, &b.diffuse, &b.specular})
        EXPECT_TRUE(c->unset);
    EXPECT_TRUE(b.shininess.unset);
    EXPECT_TRUE(b.alpha.unset);
}

// Saves, reads and saves again at one path. The second save starts from what the reader
// understood, so equal bytes show that the writer and reader agree on this content, beyond the one
// name compared by hand.
TEST(KaSaveModelDataFile, WritesWholeAndReadsBack) {
    TempDir dir;
    const std::string path = dir / "saved.kel";
    // KtGlobalStatus is shared by the whole process and gathers messages, so it is emptied before
    // a step whose messages are to be checked. Without this, messages of an earlier test would be
    // counted here.
    KtGlobalStatus.clear();
    const KaModelData data = DataWithBody("torso");
    ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str()));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
    const std::string first = kttest::ReadFile(path);

    KaModelData back;
    ASSERT_TRUE(KaReadModelDataFile(back, path.c_str(), false));
    ASSERT_EQ(back.bodies.count(), 1);
    EXPECT_STREQ(back.bodies[0]->name.c_str(), "torso");
    // Saved, read and saved again: the same bytes.
    ASSERT_TRUE(KaSaveModelDataFile(back, path.c_str()));
    // The second save replaced the file at the same path, which is why the first bytes were read
    // into a string beforehand.
    EXPECT_EQ(kttest::ReadFile(path), first);
}

// Makes a save fail at two different stages, on opening and on writing, and checks that both
// report their own message and leave the cache empty. A last save that succeeds shows that the
// empty cache was not simply one that was not in use.
TEST(KaSaveModelDataFile, FailuresAddTheirMessageAndCacheNothing) {
    TempDir dir;
    const std::string locked = dir / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    const std::string inLocked = locked + "/m.kel";
    // Permission bits do not hold root back, so a save into the 0555 folder would succeed for that
    // user. The case is left out then, and the later check that no file exists there still holds
    // because nothing tried to write it.
    const bool root = geteuid() == 0;

    KaDefaultModelDataCache cache;
    // The cache is handed over by address and used by the save function from here on. It is a
    // local of this test, so it has to be taken out again before the test returns.
    KaSetModelDataCache(&cache);
    struct Case {
        std::string path;
        std::string message;
    };
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. It therefore
    // reaches the writing stage and its message, whereas the locked folder already fails at
    // opening.
    std::vector<Case> cases = {{"/dev/full", "Unable to write '/dev/full'."}};
    if (!root) cases.push_back({inLocked, "Unable to open '" + inLocked + "'."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaSaveModelDataFile(DataWithBody("torso"), c.path.c_str()));
        const Texts messages = MessagesOldestFirst();
        ASSERT_FALSE(messages.empty());
        // Only the last message is compared, since lower layers may have added their own before
        // it. The save function's message is the one expected to stand at the end.
        EXPECT_EQ(messages.back(), c.message);
        // A failed save must not leave its data behind under the path: a later lookup would return
        // content that the file does not hold.
        EXPECT_TRUE(cache.entries.empty());
    }
    EXPECT_FALSE(kttest::FileExists(inLocked));

    // A successful save is cached under its path.
    KtGlobalStatus.clear();
    const std::string path = dir / "ok.kel";
    ASSERT_TRUE(KaSaveModelDataFile(DataWithBody("torso"), path.c_str()));
    // Looks the data up with the same path string that was saved under. The temporary passed to
    // the save is gone by now, so the hit has to be something the cache itself keeps alive.
    const KaModelData* hit = cache.find(path.c_str());
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->bodies[0]->name.c_str(), "torso");
    // Takes the local cache out of use before it is destroyed; otherwise later saves and reads in
    // this process would go through a dangling pointer.
    KaSetModelDataCache(nullptr);
    KtGlobalStatus.clear();
}

// The image names of every texture of the data: NAME, then
// ALPHA_OVERRIDE_IMAGE where set.
Texts ImageNames(const KaModelData& data) {
    Texts names;
    for (int m = 0; m < data.materials.count(); ++m) {
        for (int t = 0; t < data.materials[m]->textures.count(); ++t) {
            const KaMDTexture& texture = data.materials[m]->textures[t];
            names.push_back(texture.imageName.c_str());
            // A null override adds nothing, so a texture gives one or two entries. The place of a
            // name in the list therefore depends on the textures before it, and both sides of a
            // comparison must be built by the same rule.
            if (!texture.alphaOverrideImageName.isNull())
                names.push_back(texture.alphaOverrideImageName.c_str());
        }
    }
    return names;
}

TEST(KaSaveModelDataFile, ImageNamesKeepPointingAtTheSameImagesAcrossSaves) {
    // Read, saved beside and read again: the names read, and the file as
    // it was. A relative name is completed against the file's folder when
    // read, so it is written without that folder.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The test uses relative paths such as models/a.mdl, so the process has to stand in the
    // temporary folder while it runs. The guard is checked before use, since otherwise the files
    // would land wherever the tests were started.
    kttest::CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    const std::string dataDir = dir / "data";
    // Texture names in the text may go through environment variables, so both variables are fixed
    // for this test. The same data folder is passed on below to work out the expected names; a
    // value inherited from the user's shell would make them differ.
    const kttest::EnvSetting data("ORVIK_DATA_DIR", dataDir.c_str());
    const kttest::EnvSetting unset("KT_TEXTURE_UNSET", nullptr);
    const std::string text = kttest::TexturedModelText();
    struct Case {
        const char* name;
        std::string folder;  // "" for the current one
    };
    // The three folders differ in what precedes the file name: models/a.mdl, plain a.mdl and a
    // full path. In the second the path has no folder part at all, which is the case where
    // completing and shortening a name most easily disagree.
    const Case cases[] = {
        {"a relative folder", "models"},
        {"the current folder", ""},
        {"an absolute folder", dir / "abs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // For an empty folder the prefix stays empty too. Adding the slash regardless would turn
        // a.mdl into /a.mdl, a file in the root of the file system.
        const std::string in = c.folder.empty() ? "" : c.folder + "/";
        if (!c.folder.empty()) {
            ASSERT_EQ(mkdir(c.folder.c_str(), 0755), 0);
        }
        const std::string first = in + "a.mdl";
        const std::string second = in + "b.mdl";
        ASSERT_TRUE(kttest::WriteFile(first, text));
        KaModelData read;
        ASSERT_TRUE(KaReadModelDataFile(read, first.c_str(), false));
        // The expected names are worked out against "." when the path has no folder, so a relative
        // name is completed even then and does not stay as it was written.
        const Texts names = kttest::TexturedModelImageNames(c.folder.empty() ? "." : c.folder, dataDir);
        EXPECT_EQ(ImageNames(read), names);

        ASSERT_TRUE(KaSaveModelDataFile(read, second.c_str()));
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        // Byte equality with the text that was read shows two things: the folder put in front on
        // reading was taken off again on writing, and names given in other ways were put back as
        // they stood. The first file is checked as well because the second save is beside it.
        EXPECT_EQ(kttest::ReadFile(second), text);
        EXPECT_EQ(kttest::ReadFile(first), text);
        KaModelData back;
        ASSERT_TRUE(KaReadModelDataFile(back, second.c_str(), false));
        EXPECT_EQ(ImageNames(back), names);

        // A stream has no folder: the names as held.
        std::ostringstream out;
        ASSERT_TRUE(KaWriteModelText(read, out));
        // Names 0 and 1 are the first texture's image and its override, which the text lists one
        // directly below the other. Searching for both lines together makes sure they belong to
        // the same texture and are in their completed form.
        EXPECT_NE(out.str().find("    NAME: " + names[0] + "\n    ALPHA_OVERRIDE_IMAGE: " + names[1] + "\n"),
                  std::string::npos)
            << out.str();
    }
}

// ---------------------------------------------------------------- models

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

KaVertex V(float x, float y, float z) { return KaVertex(x, y, z); }

// The body and material ids are stored in the polygon itself, while addPolygon is given the body
// id separately. Callers here pass the same body id in both places. The ids are plain numbers, so
// a test can name a material that does not exist.
KaPolygon Polygon(int body, int material, const std::vector<KaVertex>& vertices) {
    KaPolygon p;
    KtDArray<KaVertex> list;
    for (const KaVertex& v : vertices) list.append(v);
    p.setVertices(list);
    p.bodyId = body;
    p.materialId = material;
    return p;
}

KaMaterial Material(int id, const char* name) {
    KaMaterial m;
    m.id = id;
    m.name = name;
    return m;
}

// Writes the numbers of one primitive with blanks between them and puts ", " between primitives,
// for example "1 2 3, 2 4 3" for two triangles. The numbers appear as the data holds them, which
// for geometry means counting from 1. An empty list gives an empty string.
std::string Indices(const KaMDPrimitiveList<int>& list) {
    std::string out;
    for (int k = 0; k < list.primitiveCount(); ++k) {
        const KaMDIndexSpan<int> span = list.span(k);
        if (!out.empty()) out += ", ";
        for (int64_t i = 0; i < span.count; ++i) out += (i ? " " : "") + std::to_string(span.first[i]);
    }
    return out;
}

// Keeps the order of the list, so tests can check which material was met first as well as which
// groups exist.
std::vector<std::string> GroupNames(const KaMDGeometry& g) {
    std::vector<std::string> names;
    for (KtListIterator<KaMDMaterialGroup*> it(g.materialGroups); !it.atEnd(); it.next())
        names.push_back((*it.data())->materialName.c_str());
    return names;
}

// Needs a geometry with at least one group, as the iterator is followed without a test for its
// end. The reference points into the geometry and is good for as long as the data lives.
const KaMDMaterialGroup& FirstGroup(const KaMDGeometry& g) {
    KtListIterator<KaMDMaterialGroup*> it(g.materialGroups);
    return **it.data();
}

// Two triangles make a square and share the edge from (1,0,0) to (0,1,0). The test shows what
// merging changes, the number of coordinates, and what it does not: the shared corners get the
// same numbers in both ways.
TEST(KaModelToModelData, MergingSharedCorners) {
    struct Case {
        bool merge;
        int coordinates;
        const char* polygons;
    };
    // Merged, the new corner (1,1,0) is entry 4. Not merged, the second triangle adds entries 4, 5
    // and 6, so that corner is 5, while its shared corners still point back to 2 and 3 and leave
    // entries 4 and 6 unused by the geometry.
    const Case cases[] = {{true, 4, "1 2 3, 2 4 3"}, {false, 6, "1 2 3, 2 5 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge);
        KaGraphicModel model;
        model.addRootBody();
        model.addNewBody(1, 0, "torso", kIdentity);
        model.addMaterial(Material(1, "skin"));
        model.addPolygon(1, Polygon(1, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
        model.addPolygon(1, Polygon(1, 1, {V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}));
        KaModelData data;
        // A value that is neither on nor off is put into the global first. Finding 1 afterwards
        // shows that the conversion sets the flag back to 1 itself, rather than restoring what it
        // found or leaving the choice made for this call.
        KaMergeEqualVertices = 7;
        ASSERT_TRUE(KaModelToModelData(data, model, c.merge));
        EXPECT_EQ(KaMergeEqualVertices, 1);
        ASSERT_EQ(data.vertices.count(), 1);
        EXPECT_EQ(data.vertices[0]->coordinates.count(), c.coordinates);
        ASSERT_EQ(data.geometry.count(), 1);
        EXPECT_EQ(Indices(FirstGroup(*data.geometry[0]).polygons), c.polygons);
    }
}

// Positions match when equal as numbers: 0 and -0 are one position, and a
// NaN matches nothing, not even the same NaN.
TEST(KaModelToModelData, EqualPositionsShareANumber) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<std::vector<KaVertex>> polygons;
        int coordinates;
        const char* numbers;
    };
    // In the NaN case the second triangle repeats the first exactly. Its two ordinary corners are
    // found again as 2 and 3, but the NaN corner equals nothing and becomes entry 4, which gives
    // four coordinates for three written positions.
    const Case cases[] = {
        {"zero and minus zero",
         {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(-0.0f, 0, 0), V(1, -0.0f, 0), V(0, 1, -0.0f)}},
         3,
         "1 2 3, 1 2 3"},
        {"NaN",
         {{V(nan, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(nan, 0, 0), V(1, 0, 0), V(0, 1, 0)}},
         4,
         "1 2 3, 4 2 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        model.addNewBody(1, 0, "torso", kIdentity);
        model.addMaterial(Material(1, "skin"));
        for (const auto& vertices : c.polygons) model.addPolygon(1, Polygon(1, 1, vertices));
        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, true));
        ASSERT_EQ(data.vertices.count(), 1);
        EXPECT_EQ(data.vertices[0]->coordinates.count(), c.coordinates);
        EXPECT_EQ(Indices(FirstGroup(*data.geometry[0]).polygons), c.numbers);
    }
}

// Far more positions than a first table holds keep their first numbers.
TEST(KaModelToModelData, ManyPositionsKeepTheirNumbers) {
    // Positions are looked up in a table that has to grow during this test. Growing must keep the
    // numbers already given, since polygons numbered earlier refer to them; a renumbering would
    // show in the polygons picked out at the end.
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addMaterial(Material(1, "skin"));
    // Triangle k: (k, 0, 0), (k + 1, 0, 0), (k, 1, 0); positions are met in
    // the order (0,0,0) (1,0,0) (0,1,0) (2,0,0) (1,1,0) (3,0,0) (2,1,0) ...
    for (int k = 0; k < 3000; ++k) {
        const float x = static_cast<float>(k);
        model.addPolygon(1, Polygon(1, 1, {V(x, 0, 0), V(x + 1, 0, 0), V(x, 1, 0)}));
    }
    KaModelData data;
    ASSERT_TRUE(KaModelToModelData(data, model, true));
    const KtDArray<KtPoint>& coordinates = data.vertices[0]->coordinates;
    // The first triangle brings three new positions. The other 2999 each find one corner already
    // numbered and add two, so the count is 3 + 2 * 2999 = 6001.
    ASSERT_EQ(coordinates.count(), 6001);
    EXPECT_EQ(coordinates[5999].x, 3000.0f);
    EXPECT_EQ(coordinates[6000].y, 1.0f);
    const KaMDPrimitiveList<int>& polygons = FirstGroup(*data.geometry[0]).polygons;
    ASSERT_EQ(polygons.primitiveCount(), 3000);
    // After the first, triangle k has the numbers 2k, 2k + 2 and 2k + 3. For k = 2 this gives 4,
    // 6, 7, and for the last one, k = 2999, it gives 5998, 6000, 6001. Samples from both ends show
    // that early and late numbers agree with one rule.
    const struct {
        int polygon;
        std::vector<int> numbers;
    } expected[] = {{0, {1, 2, 3}}, {1, {2, 4, 5}}, {2, {4, 6, 7}}, {2999, {5998, 6000, 6001}}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.polygon);
        const KaMDIndexSpan<int> span = polygons.span(e.polygon);
        EXPECT_EQ(std::vector<int>(span.first, span.first + span.count), e.numbers);
    }
}

// Neighbouring polygons of one material and size are numbered as a run;
// a change of size or of material starts another, and a material met
// again takes up its group. Every body numbers its own positions, also
// after a body with more positions than its first table held.
TEST(KaModelToModelData, RunsOfPolygonsAndBodiesAfterALargeOne) {
    // Three bodies share one conversion: a small one with changing materials and sizes, one with
    // 6000 positions, and a small one after it. The last shows whether anything of the large
    // body's lookup is left over.
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addNewBody(2, 1, "arm", kIdentity);
    model.addNewBody(3, 1, "leg", kIdentity);
    model.addMaterial(Material(1, "skin"));
    model.addMaterial(Material(2, "bone"));
    // The numbers follow the order of first use in the torso: a, b, c are 1, 2, 3, then d is 4
    // from the second polygon, and e is 5.
    const KaVertex a = V(0, 0, 0), b = V(1, 0, 0), c = V(0, 1, 0), d = V(1, 1, 0), e = V(5, 5, 5);
    model.addPolygon(1, Polygon(1, 1, {a, b, c}));
    model.addPolygon(1, Polygon(1, 1, {b, d, c}));
    model.addPolygon(1, Polygon(1, 1, {a, b, d, c}));
    // This polygon breaks the run of material 1 and is the first to use e. Numbers belong to the
    // body and not to the group, so the next polygon, back in the skin group, finds e as 5 again.
    model.addPolygon(1, Polygon(1, 2, {e, a, d}));
    model.addPolygon(1, Polygon(1, 1, {e, b, c}));
    // No two positions of the arm are equal.
    for (int k = 0; k < 2000; ++k) {
        const float x = static_cast<float>(k);
        model.addPolygon(2, Polygon(2, 1, {V(x, 0, 0), V(x, 1, 0), V(x, 2, 0)}));
    }
    // The arm has these three positions too, with other numbers. If the lookup were not emptied
    // between bodies, the leg would get the arm's numbers instead of 1 2 3.
    model.addPolygon(3, Polygon(3, 1, {V(1, 2, 0), V(0, 0, 0), V(1, 1, 0)}));
    KaModelData data;
    ASSERT_TRUE(KaModelToModelData(data, model, true));
    ASSERT_EQ(data.vertices.count(), 3);
    EXPECT_EQ(data.vertices[0]->coordinates.count(), 5);
    EXPECT_EQ(data.vertices[1]->coordinates.count(), 6000);
    EXPECT_EQ(data.vertices[2]->coordinates.count(), 3);
    ASSERT_EQ(data.geometry.count(), 3);
    const KaMDGeometry& torso = *data.geometry[0];
    ASSERT_EQ(GroupNames(torso), (std::vector<std::string>{"skin", "bone"}));
    EXPECT_EQ(Indices(FirstGroup(torso).polygons), "1 2 3, 2 4 3, 1 2 4 3, 5 2 3");
    // Walks to the end of the list so that the last group remains. The group names were asserted
    // just before, so there are two groups and the pointer is set when the loop ends.
    const KaMDMaterialGroup* bone = nullptr;
    for (KtListIterator<KaMDMaterialGroup*> it(torso.materialGroups); !it.atEnd(); it.next())
        bone = *it.data();
    EXPECT_EQ(Indices(bone->polygons), "5 1 4");
    const KaMDPrimitiveList<int>& arm = FirstGroup(*data.geometry[1]).polygons;
    ASSERT_EQ(arm.primitiveCount(), 2000);
    const KaMDIndexSpan<int> last = arm.span(1999);
    // Triangle 1999 of the arm comes after 1999 * 3 = 5997 positions, so its corners are 5998,
    // 5999 and 6000.
    EXPECT_EQ(std::vector<int>(last.first, last.first + last.count), (std::vector<int>{5998, 5999, 6000}));
    EXPECT_EQ(Indices(FirstGroup(*data.geometry[2]).polygons), "1 2 3");
}

// Builds a chain of three bodies and one apart, then checks how body names are written, which
// bodies get geometry and vertices, in what order material groups stand, and which bodies the flex
// effects name.
TEST(KaModelToModelData, NamesGroupsAndFlexes) {
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "left arm", kIdentity);
    model.addNewBody(2, 1, "hand", kIdentity);
    model.addNewBody(3, 2, "finger", kIdentity);
    model.addNewBody(7, 0, "other", kIdentity);
    model.addMaterial(Material(1, "one"));
    model.addMaterial(Material(3, "three"));
    KaBone bone;
    // This bone uses material 3, while the polygon added first on the same body uses material 1.
    // The groups are expected as three, then one: materials of bones are collected before those of
    // polygons.
    bone.bodyId = 2;
    bone.materialId = 3;
    for (int i = 0; i < 3; ++i) bone.first[i] = bone.second[i] = 0;
    bone.second[0] = 1;
    model.addBone(bone);
    model.addPolygon(2, Polygon(2, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    model.addPolygon(2, Polygon(2, 3, {V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)}));
    // Body 1 has a bone and nothing with vertices. Its geometry is written without the name of a
    // vertices block, shown as "left_arm:-" below. Body 7 has no elements at all and gets no
    // geometry.
    KaBone only = bone;
    only.bodyId = 1;
    model.addBone(only);
    // Flex toward the parent (id 1) and flex2 toward body 7.
    KaPolygon flexed = Polygon(3, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
    // A plain flex effect holds just a weight, so the body it names comes from the tree: body 3
    // hangs below body 2, hence "hand" is expected. The flex2 effect carries a body id of its own,
    // 7, and is expected to name "other".
    flexed.vertices[0].addFlexEffect(new KaVertexFlexEffect(0.5f));
    flexed.vertices[1].addFlex2Effect(new KaVertexFlex2Effect(0.25f, 7));
    model.addPolygon(3, flexed);
    model.buildBodyTree();

    KaModelData data;
    ASSERT_TRUE(KaModelToModelData(data, model, true));
    std::vector<std::string> bodies;
    for (int i = 0; i < data.bodies.count(); ++i)
        bodies.push_back(std::string(data.bodies[i]->name.c_str()) + "<" +
                         data.bodies[i]->parentName.c_str());
    EXPECT_EQ(bodies, (Texts{"left_arm<GLOBAL", "hand<left_arm", "finger<hand", "other<GLOBAL"}));

    std::vector<std::string> geometry;
    for (int i = 0; i < data.geometry.count(); ++i) {
        const KaMDGeometry& g = *data.geometry[i];
        geometry.push_back(std::string(g.bodyName.c_str()) + ":" +
                           (g.verticesName.isNull() ? "-" : g.verticesName.c_str()));
    }
    EXPECT_EQ(geometry, (Texts{"left_arm:-", "hand:hand_vertices", "finger:finger_vertices"}));
    EXPECT_EQ(GroupNames(*data.geometry[1]), (Texts{"three", "one"}));

    const KaMDVertices& finger = *data.findVertices(KtStr("finger_vertices"));
    std::vector<std::string> flexes;
    for (KtListIterator<KaMDFlexVEffects*> it(finger.effects.flexEffects); !it.atEnd(); it.next())
        flexes.push_back(kttest::Show(**it.data()));
    ASSERT_EQ(flexes.size(), 2u);
    EXPECT_NE(flexes[0].find("hand"), std::string::npos) << flexes[0];
    EXPECT_NE(flexes[1].find("other"), std::string::npos) << flexes[1];
}

// Gathers names that cannot be written as they are and elements that cannot be written in their
// own form. The conversion is expected to succeed with them and to report just the body whose
// parent is missing; renaming gives no message.
TEST(KaModelToModelData, WritableNamesAndSafeElements) {
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "left arm", kIdentity);
    model.addNewBody(2, 0, "left_arm", kIdentity);
    model.addNewBody(3, 0, "global", kIdentity);
    // A tab and a backslash each become an underscore, so this name is written tab_here_. The one
    // above it differs from GLOBAL in case alone and so counts as taken, which gives global_2.
    model.addNewBody(4, 0, "tab\there\\", kIdentity);
    model.addNewBody(5, 9, "lost", kIdentity);  // parent 9 does not exist
    model.addMaterial(Material(1, "skin"));
    model.addMaterial(Material(2, "skin"));
    // A 2-vertex mesh, and a mesh with a swap flag.
    KaTriangleMesh small;
    small.bodyId = 1;
    small.materialId = 1;
    small.vertices.append(V(5, 5, 5));
    small.vertices.append(V(6, 5, 5));
    model.addTriangleMesh(1, small);
    KaTriangleMesh swapped;
    swapped.bodyId = 2;
    swapped.materialId = 2;
    for (int i = 0; i < 5; ++i) {
        swapped.vertices.append(V(static_cast<float>(i), static_cast<float>(i % 2), 0));
        swapped.swapFlags.append(i == 3 ? 1 : 0);
    }
    model.addTriangleMesh(2, swapped);
    // On a material id that names no material.
    model.addPolygon(5, Polygon(5, 42, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    model.buildBodyTree();

    KtGlobalStatus.clear();
    KaModelData data;
    ASSERT_TRUE(KaModelToModelData(data, model, true));
    EXPECT_EQ(MessagesOldestFirst(),
              Texts{"Body \"lost\" is not below the root; it is written below GLOBAL."});
    KtGlobalStatus.clear();

    std::vector<std::string> bodies;
    for (int i = 0; i < data.bodies.count(); ++i)
        bodies.push_back(std::string(data.bodies[i]->name.c_str()) + "<" +
                         data.bodies[i]->parentName.c_str());
    // "left arm" turns into left_arm first, so the body that really had that name is the one to
    // get the suffix. The earlier body in the order of writing keeps the plain name.
    EXPECT_EQ(bodies, (Texts{"left_arm<GLOBAL", "left_arm_2<GLOBAL", "global_2<GLOBAL", "tab_here_<GLOBAL",
                             "lost<GLOBAL"}));
    std::vector<std::string> materials;
    for (int i = 0; i < data.materials.count(); ++i) materials.push_back(data.materials[i]->name.c_str());
    // Both materials are called skin, and the second gets a suffix. The third record comes from
    // the polygon with material id 42: an id that names no material leads to a default material
    // after the model's own.
    EXPECT_EQ(materials, (Texts{"skin", "skin_2", "default_material"}));

    // The 2-vertex mesh is not written; its body keeps an empty geometry.
    const KaMDGeometry& first = *data.geometry[0];
    EXPECT_STREQ(first.bodyName.c_str(), "left_arm");
    EXPECT_EQ(data.findVertices(KtStr("left_arm_vertices"))->coordinates.count(), 0);
    EXPECT_TRUE(GroupNames(first).empty());
    // Strip 0..4 with a swap at vertex 3: (0 1 2) (2 1 3) (3 1 4).
    const KaMDGeometry& second = *data.geometry[1];
    EXPECT_EQ(GroupNames(second), Texts{"skin_2"});
    // The five positions differ, so vertex i has the number i + 1 and the triangles in the comment
    // above read as 1 2 3, 3 2 4 and 4 2 5. The strip list must stay empty, or the same triangles
    // would be written twice.
    EXPECT_EQ(Indices(FirstGroup(second).polygons), "1 2 3, 3 2 4, 4 2 5");
    EXPECT_EQ(FirstGroup(second).triangleStrips.primitiveCount(), 0);
    // Bodies 3 and 4 have no elements and no geometry, so the third geometry already belongs to
    // body 5.
    const KaMDGeometry& third = *data.geometry[2];
    EXPECT_STREQ(third.bodyName.c_str(), "lost");
    EXPECT_EQ(GroupNames(third), Texts{"default_material"});
}

// Parent ids that come round (two or three bodies, and a body hanging below
// them), as a record-form file can give them: the climb from the first body
// stops where it comes round, and the ring is written once below GLOBAL from
// the body it stopped at, each body below the one it was reached from.
TEST(KaModelToModelData, ParentCyclesAreWrittenOnceBelowGlobal) {
    struct Case {
        int size;
        bool under;
        Texts bodies;
    };
    // For size 2 the climb from a goes to b, whose parent is a again, so it stops at b. That body
    // is put below GLOBAL and a stays below it. For size 3 the climb is a, c, b. Only the stopping
    // body loses its parent; the extra body of the last two cases stays below a.
    const Case cases[] = {
        {2, false, {"b<GLOBAL", "a<b"}},
        {3, false, {"b<GLOBAL", "c<b", "a<c"}},
        {2, true, {"b<GLOBAL", "a<b", "c<a"}},
        {3, true, {"b<GLOBAL", "c<b", "a<c", "d<a"}},
    };
    for (const Case& c : cases) {
        // The number names the case in a failure message: 2 and 3 for the plain rings, 12 and 13
        // for those with a body below.
        SCOPED_TRACE(c.size + (c.under ? 10 : 0));
        KaGraphicModel model;
        kttest::AddParentCycle(model, c.size, c.under);
        KtGlobalStatus.clear();
        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, true));
        // One message covers the whole ring, naming the body that was moved. The others keep a
        // parent that is written, so nothing is reported for them.
        EXPECT_EQ(MessagesOldestFirst(),
                  Texts{"Body \"b\" is not below the root; it is written below GLOBAL."});
        KtGlobalStatus.clear();
        std::vector<std::string> bodies;
        for (int i = 0; i < data.bodies.count(); ++i)
            bodies.push_back(std::string(data.bodies[i]->name.c_str()) + "<" +
                             data.bodies[i]->parentName.c_str());
        EXPECT_EQ(bodies, c.bodies);
    }
}

// A name taken before gets the first free suffix, however many names are
// alike.
TEST(KaModelToModelData, ManyEqualNamesTakeTheFirstFreeSuffix) {
    KaGraphicModel model;
    model.addRootBody();
    // Traced in order: a is free; the next a becomes a_2; the body really called a_2 finds that
    // taken and becomes a_2_2; the next a gets a_3; the real a_3 becomes a_3_2; the last a gets
    // a_4. Global clashes with GLOBAL, whatever the case of its letters.
    const char* names[] = {"a", "a", "a_2", "a", "a_3", "a", "Global"};
    for (int i = 0; i < 7; ++i) model.addNewBody(i + 1, 0, names[i], kIdentity);
    // Suffixes start at 2, so the material at index i, after the first, gets i + 1, and index 2999
    // ends as skin_3000. With thousands of equal names, a search that began again at 2 for each
    // one would also become slow.
    for (int i = 0; i < 3000; ++i) model.addMaterial(Material(i + 1, "skin"));
    KaModelData data;
    ASSERT_TRUE(KaModelToModelData(data, model, true));
    Texts bodies;
    for (int i = 0; i < data.bodies.count(); ++i) bodies.push_back(data.bodies[i]->name.c_str());
    EXPECT_EQ(bodies, (Texts{"a", "a_2", "a_2_2", "a_3", "a_3_2", "a_4", "Global_2"}));
    ASSERT_EQ(data.materials.count(), 3000);
    EXPECT_STREQ(data.materials[0]->name.c_str(), "skin");
    EXPECT_STREQ(data.materials[1]->name.c_str(), "skin_2");
    EXPECT_STREQ(data.materials[2999]->name.c_str(), "skin_3000");
}

// Ids that name no material are drawn with the default material, in one
// group with a material of that name when the model has one.
TEST(KaModelToModelData, MissingMaterialsShareTheDefaultGroup) {
    struct Case {
        const char* name;
        bool namedDefault;
        Texts groups;
        Texts materials;
    };
    const Case cases[] = {
        {"without a material of that name",
         false,
         {"skin", "default_material"},
         {"skin", "default_material"}},
        {"with one", true, {"default_material", "skin"}, {"default_material", "skin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        model.addNewBody(1, 0, "torso", kIdentity);
        if (c.namedDefault) model.addMaterial(Material(5, "default_material"));
        model.addMaterial(Material(1, "skin"));
        // Ids 42 and 43 name no material and should end in one group, even though they differ from
        // one another and skin stands between them.
        const int ids[] = {c.namedDefault ? 5 : 1, 42, 1, 43, 42};
        float z = 0;
        for (int id : ids) {
            model.addPolygon(1, Polygon(1, id, {V(0, 0, z), V(1, 0, z), V(0, 1, z)}));
            // Moving each triangle to a new z keeps the positions apart, so polygon i has the
            // numbers 3i + 1 to 3i + 3. The numbers in a group then tell which polygons went
            // there.
            z += 1;
        }
        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, true));
        EXPECT_EQ(GroupNames(*data.geometry[0]), c.groups);
        Texts materials;
        for (int i = 0; i < data.materials.count(); ++i) materials.push_back(data.materials[i]->name.c_str());
        EXPECT_EQ(materials, c.materials);
        std::vector<std::string> polygons;
        for (KtListIterator<KaMDMaterialGroup*> it(data.geometry[0]->materialGroups); !it.atEnd(); it.next())
            polygons.push_back(Indices((*it.data())->polygons));
        // Without a named default the polygons 0 and 2 are skin and 1, 3 and 4 share the default
        // group. With one, polygon 0 uses id 5, the material of that name, and shares a group with
        // the three of unknown ids, leaving polygon 2 for skin.
        const Texts expected = c.namedDefault ? Texts{"1 2 3, 4 5 6, 10 11 12, 13 14 15", "7 8 9"}
                                              : Texts{"1 2 3, 7 8 9", "4 5 6, 10 11 12, 13 14 15"};
        EXPECT_EQ(polygons, expected);
    }
}

// The numbering steps: each value once, in order of first use; a NaN never
// matches, and 0 and -0 are one value. Without merging every vertex has
// an entry of its own, numbered as the first of its position.
TEST(KaModelToModelDataSteps, NumbersInOrderOfFirstUse) {
    // Works on the steps directly, where numbers count from 0; the numbers in written geometry
    // count from 1.
    const float nan = std::nanf("");
    KaMDTextureCoordsTable table;
    std::vector<int> uv;
    for (const KaTextureCoords& c : {KaTextureCoords(0, 0), KaTextureCoords(1, 0), KaTextureCoords(-0.0f, 0),
                                     KaTextureCoords(nan, 0), KaTextureCoords(nan, 0), KaTextureCoords(1, 0)})
        uv.push_back(KaAddUniqueTextureCoords(c, table));
    EXPECT_EQ(uv, (std::vector<int>{0, 1, 0, 2, 3, 1}));
    EXPECT_EQ(table.coords.count(), 4);

    KaMDMaterialIdList ids;
    std::vector<int> numbers;
    for (int id : {3, 1, 3, 7, 1}) numbers.push_back(KaAddUniqueMaterialId(id, ids));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 0, 2, 1}));
    EXPECT_EQ(ids.ids, (std::vector<int>{3, 1, 7}));

    // An empty body gives the index nothing to number when it is made, so the entries come from
    // the three addVertex calls below. That lets the flag be set after the index exists.
    KaBody body;
    for (bool merge : {true, false}) {
        SCOPED_TRACE(merge);
        KaMDFloatKeyTable<3> positions;
        KaBodyVertexIndex index(body, positions);
        KaMergeEqualVertices = merge;
        const KaVertex a = V(0, 0, 0), b = V(1, 0, 0), again = V(0, 0, 0);
        const std::vector<int> got = {index.addVertex(a), index.addVertex(b), index.addVertex(again)};
        KaMergeEqualVertices = 1;
        // The third vertex repeats the first position and answers 0 in both modes. The mode shows
        // in the size alone: without merging an entry was added for it, although its number is not
        // the one given back.
        EXPECT_EQ(got, (std::vector<int>{0, 1, 0}));
        EXPECT_EQ(index.vertices.size(), merge ? 2u : 3u);
    }
}

// find answers with the number of a vertex's position, the first given
// it, merged or not, for an index made with a lookup of its own and for
// one whose shared lookup has served another body since; a position the
// body lacks has none, and so has a vertex with a NaN, unless it is that
// very vertex of the body.
TEST(KaModelToModelDataSteps, FindTellsTheNumberOfAPosition) {
    // Builds the body with a repeated position and a NaN, then asks three indexes for numbers: one
    // with its own lookup and two that share a table. The answers depend on the merge setting in
    // force when an index was made, not on the one in force when it is asked.
    const float nan = std::nanf("");
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addNewBody(2, 0, "other", kIdentity);
    model.addPolygon(1, Polygon(1, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    model.addPolygon(1, Polygon(1, 1, {V(1, 0, 0), V(1, 1, 0), V(nan, 1, 0)}));
    model.addPolygon(2, Polygon(2, 1, {V(7, 7, 7), V(8, 7, 7), V(7, 8, 7)}));
    const KaBody& body = *model.bodies[1];
    // A reference to the vertex inside the body, not a copy. A NaN cannot be found by comparing
    // positions, so this vertex can be recognised only as itself; the case "a NaN" has the same
    // values in another object and must give -1.
    const KaVertex& inBody = body.polygons()[1]->vertices[2];
    struct Case {
        const char* name;
        KaVertex vertex;
        int merged;
        int unmerged;
    };
    // Merged, the second polygon adds (1,1,0) as 3 and the NaN corner as 4. Not merged, it adds
    // entries 3, 4 and 5, so (1,1,0) is 4 and the NaN corner 5. The position (1,0,0) stays at 1 in
    // both, the number of its first use.
    const Case cases[] = {
        {"the first position", V(0, 0, 0), 0, 0}, {"a position met twice", V(1, 0, 0), 1, 1},
        {"one met after it", V(1, 1, 0), 3, 4},   {"minus zero", V(-0.0f, 0, -0.0f), 0, 0},
        {"not in the body", V(5, 5, 5), -1, -1},  {"another body's", V(7, 7, 7), -1, -1},
        {"a NaN", V(nan, 1, 0), -1, -1},
    };
    for (bool merge : {true, false}) {
        KaMergeEqualVertices = merge;
        KaBodyVertexIndex own(body);
        KaMDFloatKeyTable<3> positions;
        KaBodyVertexIndex shared(body, positions);
        // Making this index uses the shared table for another body while the index before it is
        // still in use. The checks on that earlier index below show that it can still answer
        // correctly after its table has moved on.
        KaBodyVertexIndex next(*model.bodies[2], positions);
        // The indexes are complete, so the flag goes back to 1 before any check runs. It is a
        // global that other tests rely on.
        KaMergeEqualVertices = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (merge ? ", merged" : ", not merged"));
            EXPECT_EQ(own.find(c.vertex), merge ? c.merged : c.unmerged);
            EXPECT_EQ(shared.find(c.vertex), merge ? c.merged : c.unmerged);
        }
        EXPECT_EQ(own.find(inBody), merge ? 4 : 5);
        EXPECT_EQ(shared.find(inBody), merge ? 4 : 5);
        EXPECT_EQ(next.find(V(8, 7, 7)), 1);
        EXPECT_EQ(next.find(V(1, 0, 0)), -1);
    }
}

// Turns model data into its text, so that two conversions can be compared in one step over
// everything the writer puts out.
std::string Text(const KaModelData& data) {
    std::ostringstream out;
    EXPECT_TRUE(KaWriteModelText(data, out));
    return out.str();
}

// The steps called one by one, each naming what it writes itself, give
// what the whole conversion gives; a body alone, or with its subtree, is
// written under its parent's name, or below GLOBAL under the root.
TEST(KaModelToModelDataSteps, StepsOnTheirOwnWriteWhatTheConversionWrites) {
    // The same model is converted once as a whole and once through the separate steps, and the two
    // texts are compared. The names include a blank and the hand has a flex effect, so the steps
    // must agree on cleaned names and on references between bodies too.
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "left arm", kIdentity);
    model.addNewBody(2, 1, "hand", kIdentity);
    model.addMaterial(Material(1, "skin"));
    model.addMaterial(Material(2, "nail"));
    model.addPolygon(1, Polygon(1, 2, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    KaPolygon palm = Polygon(2, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
    palm.vertices[1].addFlexEffect(new KaVertexFlexEffect(0.5f));
    model.addPolygon(2, palm);
    model.addPolygon(2, Polygon(2, 2, {V(0, 0, 0), V(0, 1, 0), V(0, 0, 1)}));
    model.buildBodyTree();
    KtGlobalStatus.clear();

    KaModelData whole;
    ASSERT_TRUE(KaModelToModelData(whole, model, true));
    KaModelData steps;
    // No step below is given the job of copying these settings, so they are set by hand. They
    // belong to the data that is written, and leaving them out could make the texts differ for a
    // reason that has nothing to do with the steps.
    steps.combineVertexNormals = model.combineVertexNormals;
    steps.lengthUnits = model.lengthUnit;
    steps.lengthScale = model.lengthFactor;
    steps.angleUnits = model.angleUnit;
    steps.angleScale = model.angleFactor;
    KaAddMDBodies(steps, model);
    KaAddMDMaterials(steps, model);
    for (int id : {1, 2}) {
        const KaBody& body = *model.bodies[id];
        // One index serves both calls below. The geometry refers to vertices by number, so it has
        // to use the numbering under which the vertices were written.
        const KaBodyVertexIndex index(body);
        KaAddMDVertices(steps, model, body, index);
        KaAddMDGeometry(steps, model, body, &index);
    }
    EXPECT_EQ(Text(steps), Text(whole));
    EXPECT_EQ(MessagesOldestFirst(), Texts{});

    auto bodies = [](const KaModelData& data) {
        Texts out;
        for (int i = 0; i < data.bodies.count(); ++i)
            out.push_back(std::string(data.bodies[i]->name.c_str()) + " in " +
                          data.bodies[i]->parentName.c_str());
        return out;
    };
    KaModelData subtree;
    KaAddMDBodySubtree(subtree, *model.bodies[1]);
    EXPECT_EQ(bodies(subtree), (Texts{"left_arm in GLOBAL", "hand in left_arm"}));
    KaModelData one;
    // The hand is written alone, and its parent is not in this data. The record still names
    // left_arm, in its cleaned form, so the parent's name is taken from the body tree and not from
    // the records present.
    KaAddMDBody(one, *model.bodies[2]);
    EXPECT_EQ(bodies(one), Texts{"hand in left_arm"});
    KtGlobalStatus.clear();
}

TEST(KaBodyToModelData, OneBodyAndMissingIds) {
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addMaterial(Material(1, "skin"));
    model.addMaterial(Material(2, "unused"));
    model.addPolygon(1, Polygon(1, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    model.buildBodyTree();
    KaModelData data;
    KtGlobalStatus.clear();
    // Both calls go into the same data. Bodies and vertices are added again each time, which gives
    // two of each, while the material is recognised by its name and stays single. The material
    // that the body does not use is not added.
    ASSERT_TRUE(KaBodyToModelData(data, model, 1, false));
    ASSERT_TRUE(KaBodyToModelData(data, model, 1, true));
    EXPECT_EQ(data.bodies.count(), 2);
    EXPECT_EQ(data.materials.count(), 1) << "a material the data holds by name is not added again";
    EXPECT_EQ(data.vertices.count(), 2);
    EXPECT_EQ(KaMergeEqualVertices, 1);

    // An id beyond the bodies, a negative one, and the root. The root does exist in the model, but
    // it is not a body that can be written, so it is refused with the same message.
    for (int id : {7, -1, 0}) {
        KtGlobalStatus.clear();
        EXPECT_FALSE(KaBodyToModelData(data, model, id, true));
        EXPECT_EQ(MessagesOldestFirst(), Texts{"There is no body with id " + std::to_string(id) + "."});
    }
    KtGlobalStatus.clear();
}

// Everything the conversion writes reads back without a message, as the
// same tree and geometry.
TEST(KaModelToModelData, SavedModelsReadBack) {
    struct Case {
        const char* name;
        std::function<void(KaGraphicModel&)> build;
    };
    auto tri = [](int body, int material, float z) {
        return Polygon(body, material, {V(0, 0, z), V(1, 0, z), V(0, 1, z)});
    };
    const Case cases[] = {
        {"plain", [&](KaGraphicModel& m) { m.addPolygon(1, tri(1, 1, 0)); }},
        {"2-vertex mesh",
         [&](KaGraphicModel& m) {
             KaTriangleMesh small;
             small.bodyId = 1;
             small.materialId = 1;
             small.vertices.append(V(5, 5, 5));
             small.vertices.append(V(6, 5, 5));
             m.addTriangleMesh(1, small);
             // The body gets one triangle that can be written beside the mesh that cannot, while
             // body 2 gets nothing but such a mesh. So both a partly filled and an empty geometry
             // go through the reader.
             m.addPolygon(1, tri(1, 1, 0));
             m.addNewBody(2, 1, "only small", kIdentity);
             small.bodyId = 2;
             m.addTriangleMesh(2, small);
         }},
        {"swap flags",
         [&](KaGraphicModel& m) {
             KaTriangleMesh mesh;
             mesh.bodyId = 1;
             mesh.materialId = 1;
             for (int i = 0; i < 5; ++i) {
                 mesh.vertices.append(V(static_cast<float>(i), static_cast<float>(i % 2), 0));
                 mesh.swapFlags.append(i == 3 ? 1 : 0);
             }
             m.addTriangleMesh(1, mesh);
         }},
        {"missing material", [&](KaGraphicModel& m) { m.addPolygon(1, tri(1, 42, 0)); }},
        {"awkward names",
         [&](KaGraphicModel& m) {
             // "a b" is written as a_b, which clashes with the next body, and the two spellings of
             // global clash with GLOBAL and with each other. The written names must be distinct,
             // or the reader could not tell which parent or geometry is meant.
             m.addNewBody(2, 1, "a b", kIdentity);
             m.addNewBody(3, 1, "a_b", kIdentity);
             m.addNewBody(4, 0, "tab\tend\\", kIdentity);
             m.addNewBody(5, 0, "global", kIdentity);
             m.addNewBody(6, 0, "GLOBAL", kIdentity);
             m.addMaterial(Material(2, "skin"));
             m.addMaterial(Material(3, "my skin"));
             m.addPolygon(2, tri(2, 2, 0));
             m.addPolygon(3, tri(3, 3, 0));
         }},
        {"unreachable body",
         [&](KaGraphicModel& m) {
             // Body 5 has a missing parent and is written below GLOBAL, while body 6 keeps body 5
             // as its parent. The polygon is on the lower one, so the whole lost branch has to
             // come through.
             m.addNewBody(5, 9, "lost", kIdentity);
             m.addNewBody(6, 5, "below lost", kIdentity);
             m.addPolygon(6, tri(6, 1, 0));
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        float moved[16];
        std::copy(kIdentity, kIdentity + 16, moved);
        moved[12] = 2.5f;
        // A third has no finite decimal or binary form, so this entry tests the digits written;
        // 2.5 is exact in both.
        moved[13] = 1.0f / 3.0f;
        model.addNewBody(1, 0, "torso", moved);
        model.addMaterial(Material(1, "skin"));
        c.build(model);
        model.buildBodyTree();

        KtGlobalStatus.clear();
        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, true));
        KtGlobalStatus.clear();  // the warnings of unreachable bodies
        const std::string path = dir / "model.kel";
        ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str()));
        KaModelData back;
        // On failure the text of the file is added to the message, since the temporary folder will
        // be gone when the failure is looked into.
        ASSERT_TRUE(KaReadModelDataFile(back, path.c_str(), false)) << kttest::ReadFile(path);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
        // The data has no record for the root, and numBodies does not count it either, so the two
        // numbers can be compared directly.
        EXPECT_EQ(back.bodies.count(), model.numBodies());
        EXPECT_EQ(back.geometry.count(), data.geometry.count());
        KaGraphicModel again;
        KaModelDataToModel(back, again);
        EXPECT_EQ(MessagesOldestFirst(), Texts{}) << kttest::ReadFile(path);
        EXPECT_EQ(again.numBodies(), model.numBodies());
        // Nine digits carry a float to well within 1e-5 of itself.
        for (int id = 1; id < model.bodies.count(); ++id) {
            // Ids may have gaps: the case with the unreachable body uses 1, 5 and 6. A body must
            // come back under the id it had, since the matrices are compared by that id.
            if (!model.bodies[id]) continue;
            ASSERT_LT(id, again.bodies.count());
            ASSERT_NE(again.bodies[id], nullptr) << id;
            float m0[16], m1[16];
            model.bodies[id]->getMatrix(m0);
            again.bodies[id]->getMatrix(m1);
            for (int k = 0; k < 16; ++k) EXPECT_NEAR(m1[k], m0[k], 1e-5) << id << " " << k;
        }
        // Saved, read and saved again: the same bytes.
        const std::string first = kttest::ReadFile(path);
        ASSERT_TRUE(KaSaveModelDataFile(back, path.c_str()));
        EXPECT_EQ(kttest::ReadFile(path), first);
        KtGlobalStatus.clear();
    }
}

// The effects of a runtime vertex, in order.
Texts EffectsOf(const KaVertex& vertex) {
    Texts out;
    for (int e = 0; e < vertex.effects.count(); ++e) {
        const Ka_VertexEffect* effect = vertex.effects[e];
        char text[96];
        // The cast follows the effect's type, because the list holds base class pointers. Flex2
        // and other kinds are shown by their type number, so an unexpected effect still appears in
        // the list and fails the comparison.
        if (effect->type == Ka_VertexEffect::kFlex) {
            std::snprintf(text, sizeof text, "flex %g",
                          static_cast<const KaVertexFlexEffect*>(effect)->weight);
        } else if (effect->type == Ka_VertexEffect::kBlend) {
            const auto* b = static_cast<const KaVertexBlendEffect*>(effect);
            std::snprintf(text, sizeof text, "blend %s %g %g %g", b->sliderName.c_str(), b->vector[0],
                          b->vector[1], b->vector[2]);
        } else {
            std::snprintf(text, sizeof text, "type %d", effect->type);
        }
        out.push_back(text);
    }
    return out;
}

// The root, the torso below it, the arm below that, and the material skin
// (id 1): the arm flexes toward a body that is written.
void AddTorsoAndArm(KaGraphicModel& model) {
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addNewBody(2, 1, "arm", kIdentity);
    model.addMaterial(Material(1, "skin"));
}

// Saves `data`, reads it back into a model and returns it; the messages of
// the read in `messages`.
void SaveAndReadBack(const KaModelData& data, KaGraphicModel& again, Texts& messages) {
    // The function returns nothing because the fatal assertions of GoogleTest leave the function
    // with a plain return. The results therefore go out through the two references, and the model
    // read back owes nothing to the folder, which disappears here.
    TempDir dir;
    const std::string path = dir / "model.kel";
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaSaveModelDataFile(data, path.c_str()));
    KaModelData back;
    ASSERT_TRUE(KaReadModelDataFile(back, path.c_str(), false)) << kttest::ReadFile(path);
    KaModelDataToModel(back, again);
    messages = MessagesOldestFirst();
    KtGlobalStatus.clear();
}

// A vertex at a position met before gives way to the first, merged or not:
// without merging it has an entry of its own, yet the geometry gives it
// the first number of its position, whose effects are the first vertex's
// alone. Its own written there too would read back on every vertex of the
// position, and again on the next save.
TEST(KaModelToModelData, EffectsGoWhereTheGeometryPoints) {
    struct Case {
        bool merge;
        bool blendOnFirst;  // else on the second polygon's first corner
        int coordinates;
        const char* polygons;
        Texts effects;
        Texts readBack;  // of each polygon's first corner
    };
    // Both polygons begin at (0,0,0), the first with weight 0.25 and the second with 0.75. The
    // 0.25 is kept in each case. A blend on the second polygon's corner is dropped with it, and
    // one on the first corner is kept; both polygons read back what vertex 1 holds.
    const Case cases[] = {
        {true, false, 4, "1 2 3, 1 4 3", {"flex torso 0.25@1"}, {"flex 0.25"}},
        {true,
         true,
         4,
         "1 2 3, 1 4 3",
         {"blend faces/smile (1 2 3)@1", "flex torso 0.25@1"},
         {"flex 0.25", "blend smile 1 2 3"}},
        {false, false, 6, "1 2 3, 1 5 3", {"flex torso 0.25@1"}, {"flex 0.25"}},
        {false,
         true,
         6,
         "1 2 3, 1 5 3",
         {"blend faces/smile (1 2 3)@1", "flex torso 0.25@1"},
         {"flex 0.25", "blend smile 1 2 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.merge ? "merged" : "not merged") +
                     (c.blendOnFirst ? ", blend first" : ""));
        KaGraphicModel model;
        AddTorsoAndArm(model);
        KaMDSliderGroup faces;
        faces.name = "faces";
        KtDArray<KtStr> sliders;
        sliders.append(KtStr("smile"));
        faces.setSliders(sliders);
        KtDArray<KaMDSliderGroup*> groups;
        groups.append(&faces);
        model.setSliderGroups(groups);
        // The polygons share (0,0,0) and (0,1,0). Merged, the second adds just (1,1,0) as 4 and
        // reads 1 4 3; not merged, it adds entries 4 to 6 and reads 1 5 3.
        KaPolygon first = Polygon(2, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
        first.vertices[0].addFlexEffect(new KaVertexFlexEffect(0.25f));
        KaPolygon second = Polygon(2, 1, {V(0, 0, 0), V(1, 1, 0), V(0, 1, 0)});
        second.vertices[0].addFlexEffect(new KaVertexFlexEffect(0.75f));
        auto* blend = new KaVertexBlendEffect();
        blend->vector[0] = 1;
        blend->vector[1] = 2;
        blend->vector[2] = 3;
        blend->sliderGroupName = "faces";
        blend->sliderName = "smile";
        (c.blendOnFirst ? first : second).vertices[0].addEffect(blend);
        model.addPolygon(2, first);
        model.addPolygon(2, second);
        model.buildBodyTree();

        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, c.merge));
        const KaMDVertices& arm = *data.findVertices(KtStr("arm_vertices"));
        EXPECT_EQ(arm.coordinates.count(), c.coordinates);
        EXPECT_EQ(Indices(FirstGroup(*data.geometry[0]).polygons), c.polygons);
        EXPECT_EQ(kttest::Lines(arm.effects), c.effects);

        KaGraphicModel again;
        Texts messages;
        SaveAndReadBack(data, again, messages);
        EXPECT_EQ(messages, Texts{});
        // In both modes the two polygons point at number 1, so after reading their first corners
        // carry the same effects, although they had different ones in the model.
        ASSERT_EQ(again.bodies[2]->polygons().count(), 2);
        EXPECT_EQ(EffectsOf(again.bodies[2]->polygons()[0]->vertices[0]), c.readBack);
        EXPECT_EQ(EffectsOf(again.bodies[2]->polygons()[1]->vertices[0]), c.readBack);
    }
}

// Two neighbouring corners of a strip at one position are written with two
// numbers, as the reader takes a number repeated next to itself out and
// would turn every later triangle the other way; the strip reads back as
// it was. A strip with swaps is written as its triangles (polygons).
TEST(KaModelToModelData, StripCornersAtOnePositionKeepTheirTriangles) {
    struct Case {
        const char* name;
        bool merge;
        std::vector<KaVertex> corners;
        int coordinates;
        const char* strip;
    };
    const KaVertex a = V(0, 0, 0), b = V(1, 0, 0), c = V(0, 1, 0), d = V(1, 1, 0);
    // In "first two" the corners use positions 1 to 4 and the repeated one gets the extra entry 5.
    // Three in a row need just one extra, as 1 3 1 has no equal neighbours. In "apart" the equal
    // corners do not touch and may share number 1.
    const Case cases[] = {
        {"first two", true, {a, a, b, c, d}, 5, "1 5 2 3 4"},
        {"first two, not merged", false, {a, a, b, c, d}, 9, "1 2 3 6 9"},
        {"middle two", true, {a, b, b, c}, 4, "1 2 4 3"},
        {"three in a row", true, {a, a, a, b}, 3, "1 3 1 2"},
        {"apart", true, {a, b, a, c}, 3, "1 2 1 3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KaGraphicModel model;
        AddTorsoAndArm(model);
        KaTriangleMesh mesh;
        mesh.bodyId = 2;
        mesh.materialId = 1;
        for (const KaVertex& v : k.corners) {
            mesh.vertices.append(v);
            mesh.swapFlags.append(0);
        }
        // The effect sits on corner 1, which in most cases here is one of the equal neighbours. It
        // has to follow that corner to the number the strip gives it, and not end up on the first
        // corner of the position.
        mesh.vertices[1].addFlexEffect(new KaVertexFlexEffect(0.5f));
        model.addTriangleMesh(2, mesh);
        model.buildBodyTree();

        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, k.merge));
        EXPECT_EQ(data.vertices[0]->coordinates.count(), k.coordinates);
        EXPECT_EQ(Indices(FirstGroup(*data.geometry[0]).triangleStrips), k.strip);

        KaGraphicModel again;
        Texts messages;
        SaveAndReadBack(data, again, messages);
        EXPECT_EQ(messages, Texts{});
        ASSERT_EQ(again.bodies[2]->triangleMeshes().count(), 1);
        const KaTriangleMesh& back = *again.bodies[2]->triangleMeshes()[0];
        ASSERT_EQ(back.vertices.count(), static_cast<int>(k.corners.size()));
        // The corners are compared one by one, so a corner lost by the reader or a changed order
        // shows up. The corners lie in the plane z = 0, which is why x and y are enough.
        for (int i = 0; i < back.vertices.count(); ++i) {
            EXPECT_EQ(back.vertices[i].x, k.corners[i].x) << i;
            EXPECT_EQ(back.vertices[i].y, k.corners[i].y) << i;
            EXPECT_EQ(back.swapFlags[i], 0) << i;
        }
        EXPECT_EQ(EffectsOf(back.vertices[1]), Texts{"flex 0.5"});
    }
}

// The lines of the EFFECTS blocks of a model text, blanks at the ends
// dropped, joined by " | ".
std::string EffectsLines(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        // Skips lines until a block opens. From then on the depth counts open braces, so blocks
        // nested within EFFECTS do not end it early.
        if (depth == 0 && trimmed != "EFFECTS {") continue;
        // The depth is changed before the line is judged. The opening line thus raises it to 1 and
        // the closing brace of the block brings it back to 0; both are then left out by the test
        // that follows.
        if (trimmed.back() == '{') ++depth;
        if (trimmed == "}") --depth;
        if (trimmed == "EFFECTS {" || depth == 0) continue;
        // Braces of inner blocks count for the depth but add nothing to the result, which keeps
        // the keys and the rows of numbers.
        if (trimmed == "}" || trimmed.back() == '{') continue;
        out += (out.empty() ? "" : " | ") + trimmed;
    }
    return out;
}

// A file of every section and key with an include, read, converted to a
// model and back, and saved; that file read, converted and saved again is
// the same file, merged or not: no effect is written twice, and no angle
// moves. The effects are the file's own, each once.
TEST(KaModelToModelData, ASavedFileSavedAgainIsTheSameFile) {
    struct Case {
        bool merge;
        const char* effects;
    };
    // The two texts differ in one vertex number alone, 8 when merged and 21 when not. The numbers
    // start again for each body, which is why 1, 2 and 3 come back further on. Values such as
    // 0.100000001 are floats written with nine digits.
    const Case cases[] = {
        {true,
         "SLIDER_GROUP: face | SLIDER_NAME: smile | 0 0.5 -1 2 | SLIDER_GROUP: face | SLIDER_NAME: smile | "
         "0.100000001 0.200000003 0.300000012 8 | BODY: torso | 0.5 1 | 0.25 2 | 0.125 8 | SLIDER_GROUP: leg "
         "| "
         "SLIDER_NAME: bend | 0 0 1 3 | BODY: thigh_left | 0.5 1 | 0.25 3 | BODY: foot_left | 0.75 2"},
        {false,
         "SLIDER_GROUP: face | SLIDER_NAME: smile | 0 0.5 -1 2 | SLIDER_GROUP: face | SLIDER_NAME: smile | "
         "0.100000001 0.200000003 0.300000012 21 | BODY: torso | 0.5 1 | 0.25 2 | 0.125 21 | SLIDER_GROUP: "
         "leg | SLIDER_NAME: bend | 0 0 1 3 | BODY: thigh_left | 0.5 1 | 0.25 3 | BODY: foot_left | 0.75 2"},
    };
    // The fixture names its include through this variable.
    setenv("KT_TEST_DATA_DIR", KT_TEST_DATA_DIR, 0);
    const std::string fixture = std::string(KT_TEST_DATA_DIR) + "/modelfile/every_key.mdl";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge ? "merged" : "not merged");
        std::string saved[2];
        std::string from = fixture;
        // The first round reads the fixture, the second reads what the first one saved, since the
        // path is replaced at the end of the round. The fixture itself is not compared: the rule
        // is that a file this program saved does not change when saved again.
        for (int round = 0; round < 2; ++round) {
            KtGlobalStatus.clear();
            KaModelData read;
            ASSERT_TRUE(KaReadModelDataFile(read, from.c_str(), true)) << round;
            KaGraphicModel model;
            KaModelDataToModel(read, model);
            KaModelData data;
            ASSERT_TRUE(KaModelToModelData(data, model, c.merge));
            EXPECT_EQ(MessagesOldestFirst(), Texts{}) << round;
            from = dir / ("round" + std::to_string(round) + ".mdl");
            ASSERT_TRUE(KaSaveModelDataFile(data, from.c_str()));
            saved[round] = kttest::ReadFile(from);
        }
        // Checking the first save against a fixed text guards against a mistake that both rounds
        // would make alike, such as dropping an effect, which the comparison of the two files
        // could not show.
        EXPECT_EQ(EffectsLines(saved[0]), c.effects);
        EXPECT_EQ(saved[1], saved[0]);
    }
    KtGlobalStatus.clear();
}

// A strip's corner is met by up to three triangles; without merging each
// visit has an entry, but the corner's effects are written once, on the
// number the strip gives it.
TEST(KaModelToModelData, StripCornersWriteTheirEffectsOnce) {
    struct Case {
        const char* name;
        int corner;
        const char* effects;
    };
    // A strip of five corners has the triangles 0 1 2, 1 2 3 and 2 3 4, so corners 0, 1 and 2
    // belong to one, two and three of them. All three lie in the first triangle and so have the
    // numbers 1, 2 and 3, merged or not.
    const Case cases[] = {
        {"met by one triangle", 0, "flex torso 0.5@1"},
        {"by two", 1, "flex torso 0.5@2"},
        {"by three", 2, "flex torso 0.5@3"},
    };
    for (bool merge : {true, false}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (merge ? ", merged" : ", not merged"));
            KaGraphicModel model;
            AddTorsoAndArm(model);
            KaTriangleMesh mesh;
            mesh.bodyId = 2;
            mesh.materialId = 1;
            for (int i = 0; i < 5; ++i) {
                // Integer division and remainder place the corners at (0,0), (0,1), (1,0), (1,1)
                // and (2,0). The positions are distinct, so merging joins repeated visits to one
                // corner and not different corners.
                mesh.vertices.append(V(static_cast<float>(i / 2), static_cast<float>(i % 2), 0));
                mesh.swapFlags.append(0);
            }
            mesh.vertices[k.corner].addFlexEffect(new KaVertexFlexEffect(0.5f));
            model.addTriangleMesh(2, mesh);
            model.buildBodyTree();

            KaModelData data;
            ASSERT_TRUE(KaModelToModelData(data, model, merge));
            EXPECT_EQ(data.vertices[0]->coordinates.count(), merge ? 5 : 9);
            // Unmerged, the corners met first by the second and third
            // triangles have the entries 6 and 9.
            EXPECT_EQ(Indices(FirstGroup(*data.geometry[0]).triangleStrips),
                      merge ? "1 2 3 4 5" : "1 2 3 6 9");
            EXPECT_EQ(kttest::Lines(data.vertices[0]->effects), Texts{k.effects});

            KaGraphicModel again;
            Texts messages;
            SaveAndReadBack(data, again, messages);
            EXPECT_EQ(messages, Texts{});
            const KaTriangleMesh& back = *again.bodies[2]->triangleMeshes()[0];
            // Looks at the whole strip, not just the chosen corner: an effect written on an entry
            // of another visit would appear on a wrong corner or twice.
            for (int i = 0; i < back.vertices.count(); ++i)
                EXPECT_EQ(EffectsOf(back.vertices[i]), i == k.corner ? Texts{"flex 0.5"} : Texts{}) << i;
        }
    }
}

// Elements are grouped by their material id, whatever the id of the one
// before: an id that names no material (0, which no material has, among
// them) goes to the default group, also right after an element of another
// material, and of every kind.
TEST(KaModelToModelData, EachElementGoesToTheGroupOfItsOwnMaterial) {
    struct Case {
        const char* name;
        std::vector<int> polygons;
        std::vector<int> lines;
        Texts groups;          // name: polygons / lines
        std::vector<int> ids;  // of KaCollectBodyMaterialIds
    };
    // Two orders of results are checked: the groups with their numbers, and the raw ids collected
    // from the body. In the ids 0 stays 0; turning it into the default material happens when the
    // group is written. Lines take 4 5 because the polygon before them used 1 to 3.
    const Case cases[] = {
        {"0 after 1", {1, 0}, {}, {"skin: 1 2 3 / ", "default_material: 4 5 6 / "}, {1, 0}},
        {"0 first, then 1", {0, 1}, {}, {"default_material: 1 2 3 / ", "skin: 4 5 6 / "}, {0, 1}},
        {"1, 0, 1", {1, 0, 1}, {}, {"skin: 1 2 3, 7 8 9 / ", "default_material: 4 5 6 / "}, {1, 0}},
        {"0 then 2 then 0", {0, 2, 0}, {}, {"default_material: 1 2 3, 7 8 9 / ", "nail: 4 5 6 / "}, {0, 2}},
        {"a line of 0 after polygons of 1", {1}, {0}, {"skin: 1 2 3 / ", "default_material:  / 4 5"}, {1, 0}},
        {"a line of 1 after polygons of 0", {0}, {1}, {"default_material: 1 2 3 / ", "skin:  / 4 5"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        model.addNewBody(1, 0, "torso", kIdentity);
        model.addMaterial(Material(1, "skin"));
        model.addMaterial(Material(2, "nail"));
        // The height goes on counting from the polygons to the lines, so no two elements share a
        // position and each number belongs to a single element.
        float z = 0;
        for (int id : c.polygons) {
            model.addPolygon(1, Polygon(1, id, {V(0, 0, z), V(1, 0, z), V(0, 1, z)}));
            z += 1;
        }
        for (int id : c.lines) {
            KaLine line;
            line.bodyId = 1;
            line.materialId = id;
            KtDArray<KaVertex> vertices;
            vertices.append(V(5, 5, z));
            vertices.append(V(6, 5, z));
            line.setVertices(vertices);
            model.addLine(1, line);
            z += 1;
        }
        KaModelData data;
        ASSERT_TRUE(KaModelToModelData(data, model, true));
        ASSERT_EQ(data.geometry.count(), 1);
        Texts groups;
        for (KtListIterator<KaMDMaterialGroup*> it(data.geometry[0]->materialGroups); !it.atEnd();
             it.next()) {
            const KaMDMaterialGroup& g = **it.data();
            groups.push_back(std::string(g.materialName.c_str()) + ": " + Indices(g.polygons) + " / " +
                             Indices(g.lines));
        }
        EXPECT_EQ(groups, c.groups);
        KaMDMaterialIdList ids;
        KaCollectBodyMaterialIds(*model.bodies[1], ids);
        EXPECT_EQ(ids.ids, c.ids);
    }
}

// Body and material names are cleaned and made unique by the conversion, but names of images,
// slider groups and sliders are refused when they hold a blank. Changing them would break the link
// to whatever else uses the same name.
TEST(KaModelToModelData, NamesOtherFilesUseAreNotChanged) {
    struct Case {
        const char* name;
        const char* image;
        const char* group;
        const char* slider;
        const char* message;
    };
    // Each case spoils one name and keeps the other two valid, so the message shows which check
    // refused the model.
    const Case cases[] = {
        {"image with a blank", "my skin.rgb", "face", "smile", "TEXTURE names cannot contain spaces."},
        {"group with a blank", "skin.rgb", "my face", "smile", "Slider group names cannot contain spaces."},
        {"slider with a blank", "skin.rgb", "face", "big smile", "Slider names cannot contain spaces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        model.addNewBody(1, 0, "torso", kIdentity);
        KaMaterial skin = Material(1, "skin");
        KaTexture texture;
        texture.imageName = c.image;
        skin.textures.append(texture);
        model.addMaterial(skin);
        model.addPolygon(1, Polygon(1, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
        KaMDSliderGroup group;
        group.name = c.group;
        group.sliderNames.append(KtStr(c.slider));
        KtList<KaMDSliderGroup*> groups;  // the model takes copies
        groups.append(&group);
        model.appendSliderGroups(groups);
        model.buildBodyTree();

        KtGlobalStatus.clear();
        KaModelData data;
        EXPECT_FALSE(KaModelToModelData(data, model, true));
        EXPECT_EQ(MessagesOldestFirst(), Texts{c.message});
        // A refused model leaves nothing behind in the data, so a caller cannot write half of it
        // by mistake.
        EXPECT_TRUE(data.isEmpty());
        KtGlobalStatus.clear();
    }
}

// A model with every kind of record the streamed writer makes: two bodies
// of geometry, one only of bones, one the root does not reach, flex, flex2
// and blend effects, a texture, a slider group, an element of a material
// id that names none (so the default material is written, after the
// model's own) and positions shared between elements.
KaGraphicModel MixedModel() {
    KaGraphicModel model;
    model.addRootBody();
    model.addNewBody(1, 0, "torso", kIdentity);
    model.addNewBody(2, 1, "arm", kIdentity);
    model.addNewBody(3, 1, "bones only", kIdentity);
    model.addNewBody(4, 9, "lost", kIdentity);
    KaMaterial skin = Material(1, "skin");
    KaTexture texture;
    texture.imageName = "skin.rgb";
    skin.textures.append(texture);
    model.addMaterial(skin);
    model.addMaterial(Material(2, "nails"));
    // This corner has a flex and a flex2 effect at once, and the next one has a blend. They stand
    // beside two plain corners in one polygon, so the effects must be tied to the right numbers.
    KaVertex flexing = V(1, 0, 0);
    flexing.addEffect(new KaVertexFlexEffect(0.25f));
    flexing.addEffect(new KaVertexFlex2Effect(0.5f, 1));
    KaVertex blending = V(0, 1, 0);
    auto* blend = new KaVertexBlendEffect;
    blend->vector[0] = 0.5f;
    blend->sliderGroupName = "face";
    blend->sliderName = "smile";
    blending.addEffect(blend);
    model.addPolygon(1, Polygon(1, 1, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}));
    // Material 7 does not exist. This polygon is the reason a default material is needed, and a
    // writer that goes body by body would meet it only after the model's own materials.
    model.addPolygon(1, Polygon(1, 7, {V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}));
    model.addPolygon(2, Polygon(2, 2, {V(0, 0, 0), flexing, blending, V(0.1f, 0.2f, 0.3f)}));
    model.addPolygon(4, Polygon(4, 1, {V(0, 0, 2), V(1, 0, 2), V(0, 1, 2)}));
    // A strip whose first two corners share a position.
    KaTriangleMesh strip;
    strip.bodyId = 2;
    strip.materialId = 1;
    // The equal first corners need two different numbers in a strip, so an extra coordinate entry
    // is added when the strip is numbered. The writer must know of it when it writes the vertices,
    // which come before the geometry.
    for (const KaVertex& v : {V(0, 0, 0), V(0, 0, 0), V(1, 1, 1), V(2, 1, 1)}) {
        strip.vertices.append(v);
        strip.swapFlags.append(0);
    }
    model.addTriangleMesh(2, strip);
    KaBone bone;
    bone.bodyId = 3;
    bone.materialId = 2;
    bone.second[1] = 1;
    model.addBone(bone);
    KaMDSliderGroup group;
    group.name = "face";
    group.sliderNames.append(KtStr("smile"));
    KtList<KaMDSliderGroup*> groups;
    groups.append(&group);
    model.appendSliderGroups(groups);
    model.buildBodyTree();
    return model;
}

// The text and messages of the whole conversion followed by the writer,
// on a stream that takes `room` bytes.
std::pair<std::string, Texts> WholeWrite(const KaGraphicModel& model, size_t room) {
    // Serves as the reference for the streamed writer. With std::string::npos as the room, the
    // text goes to a string; with a smaller room it goes to a stream that refuses further bytes,
    // the returned text is empty, and the messages are what counts.
    KtGlobalStatus.clear();
    KaModelData data;
    EXPECT_TRUE(KaModelToModelData(data, model, true));
    std::ostringstream text;
    kttest::LimitedBuf refusing(room);
    std::ostream short_(&refusing);
    const bool whole = room == std::string::npos;
    (void)KaWriteModelText(data, whole ? static_cast<std::ostream&>(text) : short_);
    const std::pair<std::string, Texts> result(text.str(), MessagesOldestFirst());
    KtGlobalStatus.clear();
    return result;
}

// Does the same through the streamed writer, so that the two results can be compared as pairs.
// Conversion and writing are reported separately: a stream that refuses bytes makes the result
// false, but the model could still be converted.
std::pair<std::string, Texts> StreamedWrite(const KaGraphicModel& model, size_t room, bool* written) {
    KtGlobalStatus.clear();
    std::ostringstream text;
    kttest::LimitedBuf refusing(room);
    std::ostream short_(&refusing);
    const bool whole = room == std::string::npos;
    // Starts as false so that the check below shows that the call has set it.
    bool converted = false;
    *written = KaWriteModelAsModelText(model, whole ? static_cast<std::ostream&>(text) : short_, converted);
    EXPECT_TRUE(converted);
    const std::pair<std::string, Texts> result(text.str(), MessagesOldestFirst());
    KtGlobalStatus.clear();
    return result;
}

// The streamed writer should not be told apart from the whole conversion by its output. The test
// compares the full text first, then the order of the materials, and then the messages when the
// stream gives out at different places.
TEST(KaWriteModelAsModelText, WritesTheBytesAndMessagesOfTheWholeConversion) {
    const KaGraphicModel model = MixedModel();
    bool written = false;
    const auto whole = WholeWrite(model, std::string::npos);
    const auto streamed = StreamedWrite(model, std::string::npos, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(streamed.first, whole.first);
    EXPECT_EQ(streamed.second, (Texts{"Body \"lost\" is not below the root; it is written below GLOBAL."}));
    EXPECT_EQ(streamed.second, whole.second);
    // The default material stands after the model's own, though it is
    // known only from the geometry written after the materials.
    const std::string& text = streamed.first;
    // A missing text gives npos, the largest value, which would upset the order checks below.
    // Asserting the first find and chaining the others through default_material makes a missing
    // material fail.
    ASSERT_NE(text.find("NAME: nails"), std::string::npos);
    EXPECT_LT(text.find("NAME: nails"), text.find("NAME: default_material"));
    EXPECT_LT(text.find("NAME: default_material"), text.find("VERTICES {"));

    // A stream that stops taking bytes anywhere: the same messages.
    for (size_t room : {size_t(0), size_t(40), size_t(300), text.find("VERTICES {") + 5,
                        text.find("GEOMETRY {") + 30, text.size() - 3}) {
        SCOPED_TRACE(room);
        const auto wholeCut = WholeWrite(model, room);
        const auto streamedCut = StreamedWrite(model, room, &written);
        EXPECT_FALSE(written);
        EXPECT_EQ(streamedCut.second, wholeCut.second);
        // Equal messages would also be found if both writers stayed silent, so at least one
        // message is demanded for a cut stream.
        EXPECT_FALSE(streamedCut.second.empty());
    }
}

TEST(KaWriteModelAsModelText, AModelThatCannotConvertWritesNothing) {
    KaGraphicModel model = MixedModel();
    // Changes the names in the model's own records, after it was built, to one with a blank. This
    // is refused by the conversion, which turns an otherwise convertible model into one that is
    // not.
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next())
        (*it.data())->name = "my face";
    KtGlobalStatus.clear();
    std::ostringstream text;
    // Starts as true, so finding false shows that the writer reported the refusal itself.
    bool converted = true;
    EXPECT_FALSE(KaWriteModelAsModelText(model, text, converted));
    EXPECT_FALSE(converted);
    // The streamed writer sends text out as it goes and cannot take it back, so the names have to
    // be checked before the first byte is written. An empty stream shows that order.
    EXPECT_EQ(text.str(), "");
    EXPECT_EQ(MessagesOldestFirst(), Texts{"Slider group names cannot contain spaces."});
    KtGlobalStatus.clear();
}

}  // namespace
