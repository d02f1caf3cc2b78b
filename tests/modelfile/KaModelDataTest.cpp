/*
 * Checks KaModelData by building small models with the kttest helpers, running an operation and
 * comparing the result with written-out text, counts or pointers. Lines turns a model into a
 * settings line followed by its records, bodies first and includes last, and shows an empty slot
 * as null, so order and gaps are checked as well as content. Fill and kFilled belong together: the
 * first builds a model with every kind of record, the second is the text it must give, and the
 * copy tests compare against it. Each test makes its own data, so the tests can run in any order.
 */
#include "modelfile/KaModelData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::Body;
using kttest::Geometry;
using kttest::Lines;
using kttest::Material;
using kttest::Show;
using kttest::Vertices;
using Texts = std::vector<std::string>;

// The settings of data nobody has touched. Clearing does not bring them back, so this text holds
// for a fresh object and not for a cleared one.
const char kDefaultSettings[] = "settings bodies 0 materials 0 combine 1 length INCHES 1 angle RADIANS 1";

// The record lines of `data`, without its settings line.
Texts Records(const KaModelData& data) {
    // Lines gives the settings line even for empty data, so there is always a first entry to skip
    // and begin() + 1 stays in range.
    Texts all = Lines(data);
    return Texts(all.begin() + 1, all.end());
}

// The list holds pointers, so data() leads to a pointer that is followed once more to reach the
// name. There is no null check: use it only for lists without null entries, such as the result of
// a lookup.
template <class T>
Texts Names(const KtList<T*>& list) {
    Texts out;
    for (KtListIterator<T*> it(list); !it.atEnd(); it.next()) out.push_back(Show((*it.data())->name));
    return out;
}

// The overload for lists that hold the texts themselves. Show keeps a null text apart from an
// empty one, which matters to many expectations here.
Texts Names(const KtList<KtStr>& list) {
    Texts out;
    for (KtListIterator<KtStr> it(list); !it.atEnd(); it.next()) out.push_back(Show(*it.data()));
    return out;
}

// One record of each kind, a null slot in every array, and settings that
// differ from the defaults.
void Fill(KaModelData& d) {
    // materialsExternal is the one setting left at its default, false. The copyFrom test relies on
    // that: it sets the flag in the target and expects the copy to put it back.
    d.bodiesExternal = true;
    d.combineVertexNormals = false;
    d.lengthUnits = "METERS";
    d.lengthScale = 0.5f;
    d.angleUnits = "DEGREES";
    d.angleScale = 2;
    d.addBody(Body("arm", "GLOBAL", 1));
    d.bodies.append(nullptr);
    KaMDSliderGroup face;
    face.name = "face";
    // Setting an empty list of sliders gives a group with a name and an empty index, which shows
    // as a line that ends in the word index.
    face.setSliders(KtDArray<KtStr>());
    d.addSliderGroup(face);
    d.sliderGroups.append(nullptr);
    d.addMaterial(Material("skin", {{"skin.jpeg", 0}}));
    d.materials.append(nullptr);
    KaMDVertices set = Vertices("arm_vertices", 1);
    set.effects.addFlex(kttest::Flex("arm", {{1, 1}}));
    d.addVertices(set);
    d.vertices.append(nullptr);
    d.addGeometry(Geometry("arm", "arm_vertices", {"skin"}));
    d.geometry.append(nullptr);
    KaMDInclude inc;
    inc.fileName = "hand.mdl";
    d.addInclude(inc);
    d.includes.append(nullptr);
}

// The text of what Fill builds, in the order Lines writes it. Each null line is the slot Fill
// appends after the record of that kind. A change to Fill needs the same change here.
const Texts kFilled{
    "settings bodies 1 materials 0 combine 0 length METERS 0.5 angle DEGREES 2",
    "body arm id 1 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1",
    "null",
    "sliders face index",
    "null",
    "material skin emission unset 0 0 0 ambient unset 0 0 0 diffuse unset 0 0 0 specular unset 0 0 0 "
    "shininess "
    "unset 0 alpha unset 0 texture skin.jpeg <null> type 0 unit -1",
    "null",
    "vertices arm_vertices (0 0 0)",
    "  flex arm 1@1",
    "null",
    "geometry arm set arm_vertices tc 0",
    "  group skin width 1 bones 0 poly [1 2 3] strip - tpoly - tstrip - line -",
    "null",
    "include hand.mdl offset 0 suffix ",
    "null",
};

// --- Construction, copies, clearing.

TEST(KaModelData, DefaultIsEmptyAndIncludesCountOnlyForIsEmpty) {
    KaModelData fresh;
    EXPECT_EQ(Lines(fresh), Texts{kDefaultSettings});
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_TRUE(fresh.isEmptyExceptIncludes());

    // Each case adds one thing to fresh data. isEmpty must turn false for all of them, while
    // isEmptyExceptIncludes stays true for the include alone.
    struct Case {
        const char* name;
        std::function<void(KaModelData&)> add;
        bool emptyExceptIncludes;
    };
    // The records are default ones without names, so emptiness cannot depend on content. The last
    // case shows that it goes by slots: an array holding only a null pointer still counts as not
    // empty.
    const Case cases[] = {
        {"include", [](KaModelData& d) { d.addInclude(KaMDInclude()); }, true},
        {"body", [](KaModelData& d) { d.addBody(KaMDBody()); }, false},
        {"slider group", [](KaModelData& d) { d.addSliderGroup(KaMDSliderGroup()); }, false},
        {"material", [](KaModelData& d) { d.addMaterial(KaMDMaterial()); }, false},
        {"vertices", [](KaModelData& d) { d.addVertices(KaMDVertices()); }, false},
        {"geometry", [](KaModelData& d) { d.addGeometry(KaMDGeometry()); }, false},
        {"null body slot", [](KaModelData& d) { d.bodies.append(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaModelData d;
        c.add(d);
        EXPECT_FALSE(d.isEmpty());
        EXPECT_EQ(d.isEmptyExceptIncludes(), c.emptyExceptIncludes);
    }
}

TEST(KaModelData, ClearDeletesRecordsAndUnitWordsOnly) {
    KaModelData d;
    Fill(d);
    // The flags and scales that Fill set survive: bodies 1, combine 0, 0.5 and 2. Only the unit
    // words become null, so a cleared object differs from a fresh one and must be given its units
    // again.
    d.clear();
    EXPECT_EQ(Lines(d), Texts{"settings bodies 1 materials 0 combine 0 length <null> 0.5 angle <null> 2"});
    EXPECT_TRUE(d.isEmpty());
}

TEST(KaModelData, CopyConstructorIsDeepAndKeepsNullSlots) {
    KaModelData source;
    Fill(source);
    KaModelData copy(source);
    EXPECT_EQ(Lines(copy), kFilled);
    // Changes a name at the top level and one inside a nested group, then deletes all the records
    // of the source. If the copy shared a pointer at either depth, its text would change or it
    // would read freed memory. Index 0 is the real record; the null slot follows it.
    source.bodies[0]->name = "changed";
    (**static_cast<KaMDMaterialGroup**>(source.geometry[0]->materialGroups[0])).materialName = "changed";
    source.clear();
    EXPECT_EQ(Lines(copy), kFilled);
}

TEST(KaModelData, CopyFromReplacesEverythingAndSelfCopyChangesNothing) {
    KaModelData source;
    Fill(source);
    KaModelData target;
    // These records and the flag below have no counterpart in the source, so any of them left in
    // the text would show that copyFrom adds to the target instead of replacing it.
    target.addBody(Body("old", "GLOBAL", 7));
    target.addMaterial(Material("old"));
    target.addGeometry(Geometry("old", "old_vertices", {"old"}));
    target.materialsExternal = true;
    target.copyFrom(source);
    Texts expected = kFilled;
    expected[0] = "settings bodies 1 materials 0 combine 0 length METERS 0.5 angle DEGREES 2";
    EXPECT_EQ(Lines(target), expected);

    // Source and target are the same object here. A copy that cleared its target first would have
    // nothing left to read, so the expected text must come out unchanged.
    KaModelData& same = target;
    target.copyFrom(same);
    EXPECT_EQ(Lines(target), expected);

    // Copying cleared data brings its null unit words along.
    KaModelData cleared;
    // Clearing fresh data leaves the default flags and scales of 1 but no unit words. The target
    // held METERS and DEGREES, so the copy must also overwrite a text with null.
    cleared.clear();
    target.copyFrom(cleared);
    EXPECT_EQ(Lines(target), Texts{"settings bodies 0 materials 0 combine 1 length <null> 1 angle <null> 1"});
}

// --- Lookups.

TEST(KaModelData, HighestBodyIdStartsFromZero) {
    // An id of nullopt makes a body without an id. The search starts at 0, so ids of -3 and -1
    // give 0, and 0 can mean either no id or none above it.
    struct Case {
        const char* name;
        std::vector<std::optional<int>> ids;
        int highest;
    };
    const Case cases[] = {
        {"no bodies", {}, 0},
        {"no ids", {std::nullopt, std::nullopt}, 0},
        {"negative ids", {-3, -1}, 0},
        {"mixed", {-3, 4, std::nullopt, 9, 2}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaModelData d;
        // The null slot comes first in every case, so a loop that follows pointers unchecked fails
        // at once, even where no bodies are added.
        d.bodies.append(nullptr);
        for (const std::optional<int>& id : c.ids) d.addBody(Body("b", "GLOBAL", id));
        EXPECT_EQ(d.highestBodyId(), c.highest);
    }
}

TEST(KaModelData, FindBodyByIdNeverMatchesAnUnsetId) {
    KaModelData d;
    d.bodies.append(nullptr);
    // A body without an id still stores the number 0, shown elsewhere as unset 0. Comparing
    // numbers alone would return it for findBody(0), so the lookup must also ask whether the id is
    // set.
    d.addBody(Body("noid", "GLOBAL"));
    EXPECT_EQ(d.findBody(0), nullptr);
    KaMDBody* zero = d.addBody(Body("zero", "GLOBAL", 0));
    KaMDBody* five = d.addBody(Body("five", "GLOBAL", 5));
    // Ids need not be unique. The first body in array order wins, so this one is not found by its
    // id.
    d.addBody(Body("five again", "GLOBAL", 5));
    EXPECT_EQ(d.findBody(0), zero);
    EXPECT_EQ(d.findBody(5), five);
    EXPECT_EQ(d.findBody(6), nullptr);
    const KaModelData& read = d;
    EXPECT_EQ(read.findBody(5), five);
}

// A null name, an empty name and an unknown name are three different cases. Each array begins with
// a null slot, and a second body arm is added last to show that the first match is returned.
TEST(KaModelData, NameLookups) {
    KaModelData d;
    d.bodies.append(nullptr);
    d.materials.append(nullptr);
    d.vertices.append(nullptr);
    d.geometry.append(nullptr);
    KaMDBody* arm = d.addBody(Body("arm", "GLOBAL"));
    KaMDBody* unnamed = d.addBody(Body(nullptr, "GLOBAL"));
    d.addBody(Body("hand", "arm"));
    d.addBody(Body("finger", "arm"));
    d.addBody(Body("arm", "GLOBAL"));
    KaMDVertices* unnamedSet = d.addVertices(Vertices(nullptr));
    KaMDVertices* armSet = d.addVertices(Vertices("arm_vertices"));
    d.addGeometry(Geometry(nullptr, "arm_vertices"));
    KaMDGeometry* armGeometry = d.addGeometry(Geometry("arm", "arm_vertices"));
    KaMDMaterial* skin = d.addMaterial(Material("skin"));

    EXPECT_EQ(d.findBody(KtStr("arm")), arm);
    // A null name finds the body without a name, yet the empty name finds nothing. Sets and
    // geometry differ from bodies: a null name matches none of them, although unnamed ones are
    // present.
    EXPECT_EQ(d.findBody(KtStr()), unnamed);
    EXPECT_EQ(d.findBody(KtStr("")), nullptr);
    EXPECT_EQ(d.findBody(KtStr("foot")), nullptr);
    EXPECT_EQ(d.findMaterial(KtStr("skin")), skin);
    EXPECT_EQ(d.findMaterial(KtStr("bone")), nullptr);
    EXPECT_EQ(d.findVertices(KtStr("arm_vertices")), armSet);
    EXPECT_EQ(d.findVertices(KtStr()), nullptr);
    // Makes sure the unnamed set really was added, so that the null result above comes from the
    // lookup rule and not from a lack of such a set.
    EXPECT_NE(unnamedSet, nullptr);

    KtList<KaMDGeometry*> found;
    d.findGeometry(found, KtStr());
    EXPECT_EQ(found.count(), 0);
    d.findGeometry(found, KtStr("arm"));
    ASSERT_EQ(found.count(), 1);
    // Indexing the list gives an untyped pointer to the entry, and the entry is itself a pointer
    // to geometry. That is why the cast has two stars and the result is followed once.
    EXPECT_EQ(*static_cast<KaMDGeometry**>(found[0]), armGeometry);

    KtList<KaMDBody*> children;
    // Children are found by the parent name they carry, not by a link to a record. Two bodies are
    // called arm, yet hand and finger are each listed once.
    d.findChildBodies(children, KtStr("arm"));
    EXPECT_EQ(Names(children), (Texts{"hand", "finger"}));
}

TEST(KaModelData, UsedMaterialNamesInOrderOfFirstUse) {
    KaModelData d;
    d.geometry.append(nullptr);
    d.addGeometry(Geometry("arm", nullptr, {"skin", "nail", "skin"}));
    KaMDGeometry* hand = d.addGeometry(Geometry("hand", nullptr, {"bone", "nail"}));
    hand->materialGroups.append(nullptr);
    // The caller's list is added to, not replaced. After given come skin and nail from arm,
    // without the second skin, then bone from hand, whose nail is already listed. The null group
    // is passed over.
    KtList<KtStr> names;
    names.append(KtStr("given"));
    d.usedMaterialNames(names);
    EXPECT_EQ(Names(names), (Texts{"given", "skin", "nail", "bone"}));
}

TEST(KaModelData, TextureImageNamesListTypesZeroToTwoWithDuplicates) {
    KaModelData d;
    d.materials.append(nullptr);
    d.addMaterial(Material("a", {{"decal.jpeg", 0}, {"env.jpeg", 1}, {"cube.jpeg", 2}, {"odd.jpeg", 3}}));
    d.addMaterial(Material("b", {{"decal.jpeg", 0}, {"negative.jpeg", -1}}));
    KtArray<KtStr> names;
    // This array also keeps what it held. Types 0, 1 and 2 are listed and 3 and -1 are not. Unlike
    // the material names, repeats stay: decal.jpeg appears once for each material that uses it.
    names.setSize(1, KtStr("given"));
    d.textureImageNames(names);
    Texts shown;
    for (int i = 0; i < names.count(); ++i) shown.push_back(Show(names[i]));
    EXPECT_EQ(shown, (Texts{"given", "decal.jpeg", "env.jpeg", "cube.jpeg", "decal.jpeg"}));
}

// --- Walks.

class Recorder : public KaMDGeometryVisitor, public KaMDVerticesVisitor, public KaMDMaterialGroupVisitor {
public:
    // The three visit overloads differ only in their second parameter, so one class can serve all
    // three walks. Each notes the body's name and what was reached, and the order of the entries
    // is the order of the walk.
    void visit(KaMDBody& body, KaMDGeometry& g) override {
        seen.push_back(Show(body.name) + ":" + Show(g.verticesName));
    }
    void visit(KaMDBody& body, KaMDVertices& v) override {
        seen.push_back(Show(body.name) + ":" + Show(v.name));
    }
    void visit(KaMDBody& body, KaMDMaterialGroup& g) override {
        seen.push_back(Show(body.name) + ":" + Show(g.materialName));
    }
    Texts seen;
};

// The order comes from the bodies: hand is first although the geometry of arm was added first. The
// unnamed body is not paired with the unnamed geometry, so ghost never appears, and leg has no
// geometry to visit.
TEST(KaModelData, WalksGoBodyByBodyAndSkipMissingSetsAndNullSlots) {
    KaModelData d;
    d.bodies.append(nullptr);
    d.geometry.append(nullptr);
    d.vertices.append(nullptr);
    d.addBody(Body("hand", "GLOBAL"));
    d.addBody(Body("arm", "GLOBAL"));
    d.addBody(Body("leg", "GLOBAL"));
    d.addBody(Body(nullptr, "GLOBAL"));
    d.addGeometry(Geometry("arm", "arm_vertices", {"skin", "nail"}));
    d.addGeometry(Geometry("hand", "missing", {"skin"}));
    d.addGeometry(Geometry("arm", nullptr));
    d.addGeometry(Geometry(nullptr, nullptr, {"ghost"}));
    d.addVertices(Vertices("arm_vertices"));
    d.addVertices(Vertices(nullptr));
    // Index 1 is the first geometry of arm, since index 0 holds the null slot. The null group goes
    // after skin and nail, and the walk over groups must pass over it.
    d.geometry[1]->materialGroups.append(nullptr);

    Recorder geometry;
    d.visitGeometry(geometry);
    EXPECT_EQ(geometry.seen, (Texts{"hand:missing", "arm:arm_vertices", "arm:<null>"}));
    // Only arm_vertices is reached. The set called missing does not exist, and geometry without a
    // set name does not lead to the unnamed set.
    Recorder sets;
    d.visitVertices(sets);
    EXPECT_EQ(sets.seen, (Texts{"arm:arm_vertices"}));
    Recorder groups;
    d.visitMaterialGroups(groups);
    EXPECT_EQ(groups.seen, (Texts{"hand:skin", "arm:skin", "arm:nail"}));
}

// --- Adding and removing.

TEST(KaModelData, AddsCopyTheirArgument) {
    KaModelData d;
    KaMDBody arm = Body("arm", "GLOBAL", 1);
    KaMDBody* added = d.addBody(arm);
    // Changing the original afterwards must not reach the stored record, so the caller may reuse
    // or drop its own record once the call returns.
    arm.name = "changed";
    EXPECT_NE(added, &arm);
    EXPECT_EQ(Show(added->name), "arm");
    // Adding a record of the data itself.
    d.addBody(*added);
    EXPECT_EQ(Records(d), (Texts{"body arm id 1 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1",
                                 "body arm id 1 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1"}));
}

TEST(KaModelData, SliderGroupsAreCopiedAsTheyAre) {
    KaModelData d;
    KaMDSliderGroup unsorted;
    unsorted.name = "face";
    unsorted.sliderNames.append(KtStr("b"));
    unsorted.sliderNames.append(KtStr("a"));
    // The index is deliberately out of step with the names: b, a would sort as 1, 0. Adding the
    // group must keep 0, 1 as given and not work it out again.
    unsorted.sortedIndex.append(0);
    unsorted.sortedIndex.append(1);
    d.addSliderGroup(unsorted);
    d.sliderGroups.append(nullptr);
    EXPECT_EQ(Records(d), (Texts{"sliders face b a index 0 1", "null"}));

    KtDArray<KaMDSliderGroup> replacement;
    replacement.setSize(2);
    replacement[0].name = "eyes";
    // setSliders does work out the index: a stands at position 1 and b at 0, which gives 1 0. The
    // call below replaces the whole array, the old null slot included.
    replacement[1].setSliders(unsorted.sliderNames);
    d.setSliderGroups(replacement);
    EXPECT_EQ(Records(d), (Texts{"sliders eyes index", "sliders <null> b a index 1 0"}));
}

TEST(KaModelData, IncludesAreAddedAndCleared) {
    KaModelData d;
    KaMDInclude inc;
    inc.fileName = "hand.mdl";
    inc.bodyIdOffset = 100;
    inc.bodyNameSuffix = "_L";
    d.addInclude(inc);
    // A default include has a null file name but an empty suffix, so its line shows <null> for the
    // one and nothing after the word suffix.
    d.addInclude(KaMDInclude());
    EXPECT_EQ(Records(d),
              (Texts{"include hand.mdl offset 100 suffix _L", "include <null> offset 0 suffix "}));
    d.addBody(Body("arm", "GLOBAL"));
    d.clearIncludes();
    EXPECT_EQ(d.includes.count(), 0);
    EXPECT_EQ(d.bodies.count(), 1);
}

TEST(KaModelData, RemovalsByNameCloseTheGapsInOrder) {
    KaModelData d;
    d.addVertices(Vertices("a_vertices"));
    d.addVertices(Vertices("shared"));
    d.vertices.append(nullptr);
    d.addVertices(Vertices("b_vertices"));
    // The second set of this name lies behind the first. The name passed below belongs to the
    // first record, so it is still needed for comparing after that record has been removed.
    d.addVertices(Vertices("shared"));
    d.addVertices(Vertices("c_vertices"));
    d.addGeometry(Geometry("arm", nullptr));
    d.addGeometry(Geometry("hand", nullptr));
    d.addGeometry(Geometry("arm", nullptr));
    d.geometry.append(nullptr);
    // The name given is the record's own; it must outlive the record.
    d.removeVertices(d.vertices[1]->name);
    // Both arm records go, while hand and the null slot move up and keep their order. Removal by
    // name leaves null slots alone.
    d.removeGeometry(KtStr("arm"));
    EXPECT_EQ(Records(d), (Texts{"vertices a_vertices", "null", "vertices b_vertices", "vertices c_vertices",
                                 "geometry hand set <null> tc 0", "null"}));
    // An unknown name removes nothing: a_vertices, the null slot, b_vertices and c_vertices make
    // 4. The clearing call after it does drop null slots, so the sum of both counts reaches 0.
    d.removeVertices(KtStr("nothing"));
    EXPECT_EQ(d.vertices.count(), 4);
    d.clearVerticesAndGeometry();
    EXPECT_EQ(d.vertices.count() + d.geometry.count(), 0);
}

TEST(KaModelData, RemoveUnusedMaterialsKeepsTheUsedInOrder) {
    KaModelData d;
    d.addMaterial(Material("nail"));
    d.addMaterial(Material("unused"));
    d.materials.append(nullptr);
    d.addMaterial(Material("skin"));
    d.addMaterial(Material("other"));
    d.addGeometry(Geometry("arm", nullptr, {"skin"}));
    d.addGeometry(Geometry("hand", nullptr, {"nail", "skin"}));
    // The order kept is that of the material array, not of first use: nail stays ahead of skin
    // although the geometry uses skin first. The null slot is neither used nor unused and stays.
    d.removeUnusedMaterials();
    Texts names;
    for (int i = 0; i < d.materials.count(); ++i)
        names.push_back(d.materials[i] ? Show(d.materials[i]->name) : "null");
    EXPECT_EQ(names, (Texts{"nail", "null", "skin"}));

    // Without geometry no material is in use, so the second call removes nail and skin as well.
    d.clearVerticesAndGeometry();
    d.removeUnusedMaterials();
    EXPECT_EQ(d.materials.count(), 1);  // the null slot
    EXPECT_EQ(d.materials[0], nullptr);
}

// --- Renaming.

TEST(KaModelData, RenameMaterialRenamesTheMaterialAndItsUses) {
    KaModelData d;
    d.addMaterial(Material("skin"));
    d.materials.append(nullptr);
    d.addMaterial(Material("bone"));
    d.addGeometry(Geometry("arm", nullptr, {"skin", "bone"}));
    d.geometry.append(nullptr);
    d.addGeometry(Geometry("hand", nullptr, {"skin"}));
    // The old name is the material's own text, freed when it is renamed.
    d.renameMaterial(d.materials[0]->name.c_str(), "skin_2");
    // The new name may be null. The material and the groups that used it then both have no name,
    // and so they still agree.
    d.renameMaterial("bone", nullptr);
    Texts shown;
    // Cuts group lines after the material name. Lines without the word width stay whole, because
    // find gives npos and substr then takes everything.
    for (const std::string& line : Records(d)) shown.push_back(line.substr(0, line.find(" width")));
    EXPECT_EQ(shown,
              (Texts{"material skin_2 emission unset 0 0 0 ambient unset 0 0 0 diffuse unset 0 0 0 specular "
                     "unset 0 0 0 shininess unset 0 alpha unset 0",
                     "null",
                     "material <null> emission unset 0 0 0 ambient unset 0 0 0 diffuse unset 0 0 0 specular "
                     "unset 0 0 0 shininess unset 0 alpha unset 0",
                     "geometry arm set <null> tc 0", "  group skin_2", "  group <null>", "null",
                     "geometry hand set <null> tc 0", "  group skin_2"}));
}

// Which geometry records find a vertex set, by position.
std::vector<bool> GeometryFindsSet(KaModelData& d) {
    // One entry for each slot, false for a null slot and for geometry whose set is not found, so
    // the answers before and after a renaming can be compared by position.
    std::vector<bool> out;
    for (int i = 0; i < d.geometry.count(); ++i)
        out.push_back(d.geometry[i] && d.findVertices(d.geometry[i]->verticesName) != nullptr);
    return out;
}

TEST(KaModelData, RenameBodies) {
    // build fills fresh data, names maps old body names to new ones, and expected is the text of
    // all records afterwards, without the settings line.
    struct Case {
        const char* name;
        std::function<void(KaModelData&)> build;
        std::map<KtStr, KtStr> names;
        Texts expected;
    };
    const std::map<KtStr, KtStr> armToArmL{{"arm", "armL"}};
    const Case cases[] = {
        {"body, child, geometry, set and flex follow; blend stays",
         [](KaModelData& d) {
             // One name appears in six places. The body, the parent of hand, the geometry, the set
             // name in both set and geometry, and the flex effect follow the map; the blend effect
             // keeps arm. The name hand is not in the map and stays.
             d.addBody(Body("arm", "GLOBAL", 1));
             d.addBody(Body("hand", "arm", 2));
             KaMDVertices set = Vertices("arm_vertices");
             set.effects.addFlex(kttest::Flex("arm"));
             set.effects.addFlex(kttest::Flex("hand"));
             set.effects.addBlend(kttest::Blend("arm", "arm"));
             d.addVertices(set);
             d.addGeometry(Geometry("arm", "arm_vertices"));
         },
         armToArmL,
         {"body armL id 1 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1",
          "body hand id 2 parent armL at 0 0 0 turn 0 0 0 order 3 2 1", "vertices armL_vertices",
          "  blend arm/arm (0.5 0 0)@1", "  flex armL", "  flex hand",
          "geometry armL set armL_vertices tc 0"}},
        {"a set named shorter than the suffix stays",
         [](KaModelData& d) {
             // The name has 3 characters and the suffix _vertices has 9, so the length must be
             // checked before the suffix is taken off. The geometry is renamed but keeps its link
             // to the set arm.
             d.addVertices(Vertices("arm"));
             d.addGeometry(Geometry("arm", "arm"));
         },
         armToArmL,
         {"vertices arm", "geometry armL set arm tc 0"}},
        {"a set without a name stays without",
         [](KaModelData& d) {
             d.addVertices(Vertices(nullptr));
             d.addGeometry(Geometry("arm", nullptr));
         },
         armToArmL,
         {"vertices <null>", "geometry armL set <null> tc 0"}},
        {"a set named against the convention stays, in the set and the geometry",
         [](KaModelData& d) {
             // Starting with the body name is not enough; the set name has to be the body name
             // followed by _vertices. The geometry must leave the set name alone too, or it would
             // no longer find the set.
             d.addVertices(Vertices("armpoints_set"));
             d.addGeometry(Geometry("arm", "armpoints_set"));
         },
         armToArmL,
         {"vertices armpoints_set", "geometry armL set armpoints_set tc 0"}},
        {"another body's geometry follows the set it names",
         [](KaModelData& d) {
             // The set name in the geometry is judged by itself and not by the geometry's own
             // name. So hand keeps its name but now refers to armL_vertices.
             d.addVertices(Vertices("arm_vertices"));
             d.addVertices(Vertices("hand_vertices"));
             d.addGeometry(Geometry("hand", "arm_vertices"));
             d.addGeometry(Geometry("hand", "hand_vertices"));
         },
         armToArmL,
         {"vertices armL_vertices", "vertices hand_vertices", "geometry hand set armL_vertices tc 0",
          "geometry hand set hand_vertices tc 0"}},
        {"the suffix alone is a body named empty",
         [](KaModelData& d) {
             // Taking the suffix off leaves an empty text, which is a valid key in the map:
             // _vertices becomes root_vertices.
             d.addVertices(Vertices("_vertices"));
             d.addGeometry(Geometry("", "_vertices"));
         },
         {{"", "root"}},
         {"vertices root_vertices", "geometry root set root_vertices tc 0"}},
        {"null names are not looked up, not even under the empty name",
         [](KaModelData& d) {
             // The map has an entry for the empty name, and body, parent, flex and geometry names
             // are null. A lookup that took null for empty would turn them all into empty.
             d.addBody(Body(nullptr, nullptr));
             KaMDVertices set = Vertices("leg_vertices");
             set.effects.addFlex(kttest::Flex(nullptr));
             d.addVertices(set);
             d.addGeometry(Geometry(nullptr, "leg_vertices"));
         },
         {{"", "empty"}},
         {"body <null> id unset 0 parent <null> at 0 0 0 turn 0 0 0 order 3 2 1", "vertices leg_vertices",
          "  flex <null>", "geometry <null> set leg_vertices tc 0"}},
        {"null slots and null effect entries are skipped",
         [](KaModelData& d) {
             d.bodies.append(nullptr);
             d.vertices.append(nullptr);
             d.geometry.append(nullptr);
             KaMDVertices set = Vertices("arm_vertices");
             // The entry inside the effects is null as well, so the loop over effects needs the
             // same check as the loops over records. The set itself is still renamed.
             set.effects.flexEffects.append(nullptr);
             d.addVertices(set);
         },
         armToArmL,
         {"null", "null", "vertices armL_vertices", "  null", "null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaModelData d;
        c.build(d);
        // Geometry finds its set by name alone, so renaming one side without the other would cut
        // the link. Every case checks that geometry which found a set still does, and that
        // geometry without one has not gained one.
        const std::vector<bool> before = GeometryFindsSet(d);
        d.renameBodies(c.names);
        EXPECT_EQ(Records(d), c.expected);
        EXPECT_EQ(GeometryFindsSet(d), before);
    }
}

}  // namespace
