// The mapping container: body maps by list and by id, copies, the variable
// count, renumbering and compaction with every kind of reference, and the
// merge of a sub-mapping under offsets.
#include "bodymap/KaMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::Floats;
using kttest::Ints;
using kttest::Join;

// Builds small mappings by hand, runs one container operation on them and compares what is left as
// id lists or short strings, so a wrong id shows by its position. A mapping is read through two
// views: bodyMaps keeps the order of adding and may repeat an id, bodyMapsById has one slot per
// id. The stored variable count is a third piece of state, which the tests set by hand or have
// recomputed. Failed operations leave messages in KtGlobalStatus, which outlives a single case, so
// the loops that check messages clear it first.
class KaMappingTest : public kttest::StatusTest {};

// Walks the list and not the id table, so duplicates and ids without a slot show up too, in the
// order of adding.
std::vector<int> ListedIds(const KaMapping& m) {
    std::vector<int> ids;
    for (KtListIterator<KaUnlockedBodyMap*> it(m.bodyMaps); !it.atEnd(); it.next())
        ids.push_back((*it.data())->bodyId);
    return ids;
}

// Every reference of a body map as text: transform ids, then "a" and the
// attribute ids, then "s" and the three scale ids.
std::string References(const KaUnlockedBodyMap* b) {
    // An empty slot of bodyMapsById is null; the text makes a comparison fail where a dereference
    // would crash.
    if (!b) return "<none>";
    KtDArray<int> ids;
    // Unmapped transforms leave no trace here: body 1 of FillSpread binds 3, 8, 5 and 0 and yields
    // "3 8 5". Attribute and scale ids below are printed as stored, zeros included.
    b->appendSysVarIds(ids);
    std::string text = Join(ids) + " a";
    for (int i = 0; i < b->attributes.count(); ++i) text += " " + std::to_string(b->attributes[i].sysVarId);
    text += " s";
    for (int id : b->scaleSysVarIds) text += " " + std::to_string(id);
    return text;
}

// Each pair ends in a space, the last one too, so expected strings need the trailing space.
std::string Sliders(const KaMapping& m) {
    std::string text;
    for (const KaMapping::SliderGroup& g : m.sliderGroups)
        for (const KaMapping::Slider& s : g.sliders)
            text += std::string(s.name.c_str()) + "=" + std::to_string(s.sysVarId) + " ";
    return text;
}

KaUnlockedBodyMap BodyMap(int id) {
    KaUnlockedBodyMap b;
    b.bodyId = id;
    return b;
}

// Ids 3, 8 and 5 through every kind of reference, and 9 used by a slider
// only.
void FillSpread(KaMapping& m) {
    KaUnlockedBodyMap one = BodyMap(1);
    one.append(1, 3);
    one.append(4, Ints({8, 5}), Floats({1, -1}), 0);
    // An unmapped transform: renumbering has to leave its 0 alone.
    one.append(2, 0);
    one.scaleSysVarIds[0] = 5;
    one.attributes.append(KaBodyMapAttribute(KtStr("a"), 8, KaBodyMapAttribute::Float));
    m.addBodyMap(one);
    KaUnlockedBodyMap two = BodyMap(2);
    two.append(2, 5);
    two.scaleSysVarIds[1] = 3;
    two.attributes.append(KaBodyMapAttribute(KtStr("flag"), 3, KaBodyMapAttribute::Boolean));
    // A string attribute bound to no variable; its 0 has to come through compaction and
    // renumbering unchanged.
    two.attributes.append(KaBodyMapAttribute(KtStr("label"), 0, KaBodyMapAttribute::String));
    m.addBodyMap(two);
    KaMapping::SliderGroup face;
    face.name = "face";
    // Compaction that collected ids from body maps alone would miss this 9 and leave the slider
    // without a new id.
    face.sliders.push_back({KtStr("jaw"), 9});
    face.sliders.push_back({KtStr("lip"), 3});
    m.sliderGroups.push_back(face);
}

TEST_F(KaMappingTest, BodyMapsByListAndById) {
    KaMapping m;
    EXPECT_EQ(m.objectTag, 0x971823Au);
    m.addBodyMap(BodyMap(5));
    m.addBodyMap(BodyMap(2));
    EXPECT_EQ(ListedIds(m), (std::vector<int>{5, 2}));
    // The table is as long as the highest id plus one: id 5 needs slots 0 to 5, and the gaps are
    // null.
    ASSERT_EQ(m.bodyMapsById.count(), 6);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(m.bodyMapsById[i], nullptr) << i;
    EXPECT_EQ(m.bodyMapsById[5]->bodyId, 5);

    // A second body map of id 2 takes the slot; both stay listed.
    KaUnlockedBodyMap* first2 = m.bodyMapsById[2];
    m.addBodyMap(BodyMap(2));
    EXPECT_EQ(ListedIds(m), (std::vector<int>{5, 2, 2}));
    EXPECT_NE(m.bodyMapsById[2], first2);

    // Moving 5 to 9 grows the table to 10 slots and empties slot 5, while the body map keeps its
    // first place in the list.
    m.changeBodyId(5, 9);
    EXPECT_EQ(m.bodyMapsById.count(), 10);
    EXPECT_EQ(m.bodyMapsById[5], nullptr);
    EXPECT_EQ(m.bodyMapsById[9]->bodyId, 9);
    m.changeBodyId(4, 7);  // nothing stored at 4
    EXPECT_EQ(ListedIds(m), (std::vector<int>{9, 2, 2}));

    // Both entries with id 2 must go, although the slot points to just one of them. Deleting only
    // what the slot holds would leave the older one listed.
    m.deleteBodyMap(2);
    EXPECT_EQ(ListedIds(m), (std::vector<int>{9}));
    EXPECT_EQ(m.bodyMapsById[2], nullptr);

    // Ids no table can hold stay in the list only.
    m.addBodyMap(BodyMap(-3));
    // KaMaxBodyId + 1 is the first id above the limit. Growing the table for it would change the
    // count of 10 checked below.
    m.addBodyMap(BodyMap(KaMaxBodyId + 1));
    EXPECT_EQ(ListedIds(m), (std::vector<int>{9, -3, KaMaxBodyId + 1}));
    EXPECT_EQ(m.bodyMapsById.count(), 10);

    m.numSysVars = 4;
    m.addInclude(KtStr("other.map"), 1, 2);
    m.clear();
    EXPECT_EQ(m.bodyMaps.count(), 0);
    // Clearing nulls the slots but keeps the table's length, so a reader has to test a slot for
    // null and can't take the count as a sign of content.
    EXPECT_EQ(m.bodyMapsById.count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.bodyMapsById[i], nullptr) << i;
    EXPECT_EQ(m.numSysVars, 0);
    EXPECT_EQ(m.includes.count(), 0);
}

TEST_F(KaMappingTest, DeleteUnmappedBodyMaps) {
    KaMapping m;
    KaUnlockedBodyMap mapped = BodyMap(1), unmapped = BodyMap(2), combination = BodyMap(3);
    mapped.append(4, 2);
    unmapped.append(1, 0);
    // Two transforms, both with id 0: having transforms is not enough to be kept.
    unmapped.append(4, 0);
    // A combination without variables still sets its transform to the constant 1, so it counts as
    // mapped and body 3 stays.
    combination.append(3, Ints({}), Floats({}), 1);
    m.addBodyMap(mapped);
    m.addBodyMap(unmapped);
    m.addBodyMap(combination);
    // No transforms at all, which is treated like the unmapped case.
    m.addBodyMap(BodyMap(4));
    m.deleteUnmappedBodyMaps();
    EXPECT_EQ(ListedIds(m), (std::vector<int>{1, 3}));
    EXPECT_EQ(m.bodyMapsById[2], nullptr);
    EXPECT_EQ(m.bodyMapsById[4], nullptr);
}

TEST_F(KaMappingTest, VariableCounts) {
    KaMapping m;
    KaUnlockedBodyMap b = BodyMap(1);
    b.append(1, 7);
    b.append(2, Ints({2, 3}), Floats({1, 1}), 0);
    b.attributes.append(KaBodyMapAttribute(KtStr("a"), 9, KaBodyMapAttribute::Float));
    m.addBodyMap(b);
    KaMapping::SliderGroup g;
    g.sliders.push_back({KtStr("s"), 4});
    m.sliderGroups.push_back(g);
    // The ids in use are 7, 2, 3, 9 and 4. The highest belongs to the attribute, so a scan of
    // transforms alone would answer 7.
    EXPECT_EQ(m.maxSysVarId(), 9);
    m.updateNumSysVars();
    EXPECT_EQ(m.numSysVars, 9);
    // Writing an id straight into a slider leaves numSysVars at 9 until updateNumSysVars runs
    // again.
    m.sliderGroups[0].sliders[0].sysVarId = 12;
    m.updateNumSysVars();
    EXPECT_EQ(m.numSysVars, 12);

    // The list constructor counts distinct transform ids: 1, 1, 4 are two.
    KaUnlockedBodyMap x = BodyMap(1), y = BodyMap(2);
    x.append(1, 1);
    x.append(2, 1);
    y.append(3, 4);
    // Variable 20 is bound by an attribute only and is not counted, otherwise the result would be
    // 3. The count of 2 is also below the highest transform id, 4, so here it is no upper bound
    // for ids.
    y.attributes.append(KaBodyMapAttribute(KtStr("big"), 20, KaBodyMapAttribute::Float));
    KtList<KaUnlockedBodyMap*> list;
    list.append(&x);
    list.append(&y);
    KaMapping fromList(list);
    EXPECT_EQ(fromList.numSysVars, 2);
    EXPECT_EQ(ListedIds(fromList), (std::vector<int>{1, 2}));
    // The constructor copies the body maps; x and y are locals that the mapping must not own.
    EXPECT_NE(fromList.bodyMapsById[1], &x);
}

TEST_F(KaMappingTest, CompactionMovesEveryReference) {
    struct Case {
        const char* name;
        bool countFirst;  // updateNumSysVars before compacting
    };
    const Case cases[] = {{"after counting", true}, {"count never set", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMapping m;
        FillSpread(m);
        if (c.countFirst) m.updateNumSysVars();
        // In the second case the count is still 0 while ids up to 9 are in use, so compaction has
        // to find the ids itself and can't size anything by numSysVars.
        EXPECT_EQ(m.numSysVars, c.countFirst ? 9 : 0);
        // The returned array leads from new to old: the old id of new variable n is at index n -
        // 1, so new 2 was 5.
        const KtDArray<int> old = m.compactSysVarIds();
        EXPECT_EQ(Join(old), "3 5 8 9");
        // 3 -> 1, 5 -> 2, 8 -> 3, 9 -> 4, in every kind of reference.
        EXPECT_EQ(References(m.bodyMapsById[1]), "1 3 2 a 3 s 2 0 0");
        EXPECT_EQ(References(m.bodyMapsById[2]), "2 a 1 0 s 0 1 0");
        EXPECT_EQ(Sliders(m), "jaw=4 lip=1 ");
        EXPECT_EQ(m.numSysVars, 4);
    }

    KaMapping empty;
    // A stale count with no variable in use: compaction returns an empty array and resets the
    // count.
    empty.numSysVars = 5;
    EXPECT_EQ(empty.compactSysVarIds().count(), 0);
    EXPECT_EQ(empty.numSysVars, 0);
}

TEST_F(KaMappingTest, RenumberingMovesEveryReference) {
    KaMapping m;
    FillSpread(m);
    // Ids 1..8 gain 10; 9 lies beyond the table and stays.
    m.renumberSysVarIds(Ints({11, 12, 13, 14, 15, 16, 17, 18}));
    // The new id of variable v is at index v - 1: 3 reads index 2 and becomes 13, 8 reads index 7
    // and becomes 18. Id 0 has no entry and stays 0.
    EXPECT_EQ(References(m.bodyMapsById[1]), "13 18 15 a 18 s 15 0 0");
    EXPECT_EQ(References(m.bodyMapsById[2]), "15 a 13 0 s 0 13 0");
    // The table has eight entries, so looking up 9 without a range check would read past its end.
    EXPECT_EQ(Sliders(m), "jaw=9 lip=13 ");
}

// A sub-mapping of four variables: body 1 with references to all of them.
void FillSub(KaMapping& sub) {
    // Transforms use 1, 2 and 4, the attribute 3 and one scale 4, so each kind of reference has to
    // be shifted. numSysVars is left to the caller, because the cases claim different counts.
    KaUnlockedBodyMap b = BodyMap(1);
    b.append(1, 1);
    b.append(4, Ints({2, 4}), Floats({1, 1}), 0);
    b.attributes.append(KaBodyMapAttribute(KtStr("a"), 3, KaBodyMapAttribute::Int));
    b.scaleSysVarIds[0] = 4;
    sub.addBodyMap(b);
    // A second body map lets a merge fail after the first one has already gone in.
    KaUnlockedBodyMap c = BodyMap(2);
    c.append(2, 2);
    sub.addBodyMap(c);
    // The group and the include are here to show that a merge leaves them behind.
    KaMapping::SliderGroup g;
    g.name = "g";
    sub.sliderGroups.push_back(g);
    sub.addInclude(KtStr("x.map"), 0, -1);
}

TEST_F(KaMappingTest, MergingASubMapping) {
    struct Case {
        const char* name;
        int subCount;  // the sub-mapping's claimed number of variables
        int bodyOffset;
        // -1 puts the new variables right after those of the base: with 10 there, sub-variable 1
        // becomes 11. Other values are added as they are.
        int sysVarOffset;
        std::vector<std::string> messages;
        std::vector<int> listed;
        const char* merged;  // references of the first merged body map
        // The base's numSysVars afterwards; a refused merge leaves it at 10.
        int count;
    };
    // The new count follows the ids really moved: with a claimed count of 2 and offset 10, id 4
    // still becomes 14 and the count is 14, not 12. The limit for overlap lies between offsets 9
    // and 10, since sub-variable 1 would land on 10, which the base uses, or on 11. Offset 20
    // leaves 11 to 20 unused and still gives 24.
    const Case cases[] = {
        {"after the mapping's variables", 4, 5, -1, {}, {1, 6, 7}, "11 12 14 a 13 s 14 0 0", 14},
        {"explicit offset", 4, 5, 20, {}, {1, 6, 7}, "21 22 24 a 23 s 24 0 0", 24},
        {"ids beyond the claimed count move too", 2, 5, -1, {}, {1, 6, 7}, "11 12 14 a 13 s 14 0 0", 14},
        {"overlapping ids",
         4,
         5,
         8,
         {"The resulting mapping would have overlapping system variable ids."},
         {1},
         nullptr,
         10},
        {"body id below 1", 4, -1, -1, {"The resulting body id 0 would be invalid."}, {1}, nullptr, 10},
        {"two mappings for one body",
         4,
         0,
         -1,
         {"The resulting mapping would contain two mappings for body id 1."},
         {1},
         nullptr,
         10},
        {"neighbouring ids", 4, 1, -1, {}, {1, 2, 3}, "11 12 14 a 13 s 14 0 0", 14},
        {"offset 9 shares the mapping's last variable",
         4,
         5,
         9,
         {"The resulting mapping would have overlapping system variable ids."},
         {1},
         nullptr,
         10},
        {"offset 10 starts after the mapping's last variable",
         4,
         5,
         10,
         {},
         {1, 6, 7},
         "11 12 14 a 13 s 14 0 0",
         14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMapping base;
        KaUnlockedBodyMap own = BodyMap(1);
        own.append(1, 10);
        base.addBodyMap(own);
        // Set by hand, as adding a body map with variable 10 is not relied on to update it. The
        // merge measures overlap and the -1 offset against this number.
        base.numSysVars = 10;
        KaMapping sub;
        FillSub(sub);
        sub.numSysVars = c.subCount;
        const bool ok = KaMergeSubMapping(base, sub, c.bodyOffset, c.sysVarOffset);
        EXPECT_EQ(ok, c.messages.empty());
        EXPECT_EQ(kttest::Messages(), c.messages);
        EXPECT_EQ(ListedIds(base), c.listed);
        EXPECT_EQ(base.numSysVars, c.count);
        // Refused merges have no merged text, and for body offset -1 the index would be slot 0.
        if (c.merged) {
            EXPECT_EQ(References(base.bodyMapsById[1 + c.bodyOffset]), c.merged);
        }
        // The base's own body map must be untouched whether the merge succeeds or is refused.
        EXPECT_EQ(References(base.bodyMapsById[1]), "10 a s 0 0 0");
        // Only body maps are merged.
        EXPECT_EQ(base.sliderGroups.size(), 0u);
        EXPECT_EQ(base.includes.count(), 0);
    }

    // A collision after the first body map: the first stays merged and the
    // count is not updated.
    KaMapping base;
    // With offset 1 the sub-mapping's body 1 becomes 2, which is free, and its body 2 becomes 3,
    // which is taken. A false result therefore does not mean that the base is unchanged.
    base.addBodyMap(BodyMap(3));
    base.numSysVars = 10;
    KaMapping sub;
    FillSub(sub);
    sub.numSysVars = 4;
    KtGlobalStatus.clear();
    EXPECT_FALSE(KaMergeSubMapping(base, sub, 1, -1));
    EXPECT_EQ(kttest::Messages(),
              (std::vector<std::string>{"The resulting mapping would contain two mappings for body id 3."}));
    EXPECT_EQ(ListedIds(base), (std::vector<int>{3, 2}));
    EXPECT_EQ(base.numSysVars, 10);

    KaMapping merged;
    KtGlobalStatus.clear();
    KaMapping withInclude;
    withInclude.addInclude(KtStr("y.map"), 0, -1);
    withInclude.numSysVars = 3;
    // The first mapping brings three variables and no bodies, so offset -1 shifts by 3: 1, 2, 4
    // become 4, 5, 7 and the count is 3 + 4 = 7. Its include is dropped, as the sub-mapping's is.
    EXPECT_TRUE(merged.setMerged(withInclude, sub, 10, -1));
    EXPECT_EQ(merged.includes.count(), 0);
    EXPECT_EQ(ListedIds(merged), (std::vector<int>{11, 12}));
    EXPECT_EQ(References(merged.bodyMapsById[11]), "4 5 7 a 6 s 7 0 0");
    EXPECT_EQ(merged.numSysVars, 7);
}

TEST_F(KaMappingTest, CopiesAreDeep) {
    KaMapping source;
    FillSpread(source);
    source.updateNumSysVars();
    source.addInclude(KtStr("x.map"), 2, 3);
    source.materialTextureIndexMaps.append({4, 5});
    {
        // The copy is changed and then destroyed at the end of this block before the source is
        // read again, so any shared body map or include would show as altered or freed.
        KaMapping copy(source);
        EXPECT_EQ(copy.numSysVars, 9);
        EXPECT_EQ(ListedIds(copy), (std::vector<int>{1, 2}));
        ASSERT_NE(copy.bodyMapsById[1], nullptr);
        EXPECT_NE(copy.bodyMapsById[1], source.bodyMapsById[1]);
        // Equal content at different addresses: the pointer check above rules out a shared object,
        // this one an incomplete copy.
        EXPECT_TRUE(*copy.bodyMapsById[1] == *source.bodyMapsById[1]);
        EXPECT_EQ(copy.bodyMapsById[1]->scaleSysVarIds[0], 5);
        EXPECT_EQ(copy.includes.count(), 1);
        EXPECT_EQ(copy.materialTextureIndexMaps.count(), 1);
        copy.compactSysVarIds();
        (*static_cast<KaMapping::Include**>(copy.includes[0]))->fileName = "changed";
        copy.deleteBodyMap(2);
    }
    EXPECT_EQ(References(source.bodyMapsById[1]), "3 8 5 a 8 s 5 0 0");
    EXPECT_EQ(ListedIds(source), (std::vector<int>{1, 2}));
    // Indexing the list gives the address of the stored pointer, hence the cast to a pointer to
    // pointer and the extra dereference.
    EXPECT_EQ(std::string((*static_cast<KaMapping::Include**>(source.includes[0]))->fileName.c_str()),
              "x.map");

    KaMapping assigned;
    // Something to be replaced: if assignment only added to the target, body 7 would remain in the
    // list and its slot.
    assigned.addBodyMap(BodyMap(7));
    assigned = source;
    EXPECT_EQ(ListedIds(assigned), (std::vector<int>{1, 2}));
    EXPECT_EQ(assigned.bodyMapsById[7], nullptr);
    // Self-assignment must not clear the target first, as that would empty the source as well.
    assigned.assign(assigned);
    EXPECT_EQ(ListedIds(assigned), (std::vector<int>{1, 2}));
    EXPECT_EQ(assigned.includes.count(), 1);
}

}  // namespace

namespace {

// ------------------------------------------------------------------ queries

KaMapping::SliderGroup Group(const char* name, std::vector<KaMapping::Slider> sliders) {
    KaMapping::SliderGroup g;
    g.name = name;
    g.sliders = std::move(sliders);
    return g;
}

TEST_F(KaMappingTest, SliderLookups) {
    KaMapping m;
    m.sliderGroups.push_back(Group("face", {{KtStr("brow"), 3}}));
    m.sliderGroups.push_back(Group("hands", {{KtStr("jaw"), 5}}));
    // A second group named "face", with "jaw" in it twice. The lookup must go on past the first
    // "face", which has no jaw, skip the 5 in "hands", and take the first match, 12.
    m.sliderGroups.push_back(Group("face", {{KtStr("jaw"), 12}, {KtStr("jaw"), 13}}));
    EXPECT_EQ(m.sliderSysVarId(KtStr("jaw"), "face"), 12);
    // Names are compared with case, for sliders and groups alike, and 0 means that nothing was
    // found.
    EXPECT_EQ(m.sliderSysVarId(KtStr("Jaw"), "face"), 0);
    EXPECT_EQ(m.sliderSysVarId(KtStr("brow"), "Face"), 0);
    EXPECT_EQ(m.sliderSysVarId(KtStr("lip"), "face"), 0);
    // Finding a group stops at the first of that name, unlike the slider lookup, which searches
    // later groups too.
    EXPECT_EQ(m.findSliderGroup(KtStr("face")), &m.sliderGroups[0]);
    EXPECT_EQ(m.findSliderGroup(KtStr("FACE")), nullptr);
    const KaMapping& cm = m;
    EXPECT_EQ(cm.findSliderGroup(KtStr("hands")), &m.sliderGroups[1]);
    // Both "face" groups go and "hands" moves to index 0, so group pointers obtained earlier can't
    // be used after this.
    m.removeSliderGroups(KtStr("face"));
    ASSERT_EQ(m.sliderGroups.size(), 1u);
    EXPECT_EQ(std::string(m.sliderGroups[0].name.c_str()), "hands");
}

TEST_F(KaMappingTest, BodyAndVariableQueries) {
    KaMapping m;
    KaUnlockedBodyMap a = BodyMap(4), b = BodyMap(2), c = BodyMap(9);
    a.append(1, 7);
    a.append(2, 3);
    a.append(3, 0);
    b.append(4, 7);
    b.append(5, Ints({3, 9}), Floats({1, 1}), 0);
    c.append(6, 0);
    c.attributes.append(KaBodyMapAttribute(KtStr("x"), 11, KaBodyMapAttribute::Float));
    m.addBodyMap(a);
    m.addBodyMap(b);
    m.addBodyMap(c);

    KtDArray<int> out;
    m.bodyIds(out);
    EXPECT_EQ(Join(out), "4 2 9");
    // The array still holds 4 2 9 from the previous query; the result shows that its content is
    // replaced and not extended.
    m.bodyIdsUsingSysVar(out, 7);
    EXPECT_EQ(Join(out), "4 2");
    // 0 marks an unmapped transform and is no variable, so bodies 4 and 9 are not reported
    // although they hold such transforms.
    m.bodyIdsUsingSysVar(out, 0);
    EXPECT_EQ(Join(out), "");
    // Variable 11 is bound by an attribute only, and this query looks at transforms.
    m.bodyIdsUsingSysVar(out, 11);
    EXPECT_EQ(Join(out), "");
    // Ids come out ascending and once each, without the 0 of unmapped transforms and without the
    // attribute's 11.
    m.usedSysVarIds(out);
    EXPECT_EQ(Join(out), "3 7 9");

    KtList<const KaUnlockedTransform*> users;
    // This query appends to its list: the null stays in front and the two users of variable 3
    // follow, which makes three.
    users.append(nullptr);
    m.transformsUsingSysVar(users, 3);
    ASSERT_EQ(users.count(), 3);
    EXPECT_EQ(*static_cast<const KaUnlockedTransform* const*>(users[1]), m.bodyMapsById[4]->tyTransform());

    const KaUnlockedTransform* aTy = m.bodyMapsById[4]->tyTransform();
    const KaUnlockedTransform* aTz = m.bodyMapsById[4]->tzTransform();
    const KaUnlockedTransform* cRz = m.bodyMapsById[9]->findTransform(6);
    // Variable 3 also drives the combination in body 2. The other two transforms are unmapped, and
    // a common id 0 is not sharing.
    EXPECT_TRUE(m.sharesSysVar(*aTy));
    EXPECT_FALSE(m.sharesSysVar(*aTz));
    EXPECT_FALSE(m.sharesSysVar(*cRz));
    // A copy of a transform is another object: it shares with the original.
    KaTranslation copy(1, 3);
    // Body 4 is reported for its own transform because the comparison is by object. The ids come
    // as 2 4, not in the list's order 4 2.
    m.bodyIdsSharingSysVars(out, copy);
    EXPECT_EQ(Join(out), "2 4");
    // The transform passed in belongs to body 2 and is left out, so only body 4 remains, through
    // variable 3; nothing else uses 9.
    m.bodyIdsSharingSysVars(out, *m.bodyMapsById[2]->findTransform(5));
    EXPECT_EQ(Join(out), "4");

    int x = 3, y = 5;
    // Takes pointers and returns the sign of the comparison, the form that qsort expects.
    EXPECT_EQ(KaCompareInts(&x, &y), -1);
    EXPECT_EQ(KaCompareInts(&y, &x), 1);
    EXPECT_EQ(KaCompareInts(&x, &x), 0);
}

TEST_F(KaMappingTest, Equality) {
    auto make = [](KaMapping& m) {
        KaUnlockedBodyMap a = BodyMap(1), b = BodyMap(2);
        a.append(1, 1);
        b.append(4, 2);
        m.addBodyMap(a);
        m.addBodyMap(b);
        m.sliderGroups.push_back(Group("g", {{KtStr("s"), 2}}));
        m.materialTextureIndexMaps.append({1, 2});
        m.addInclude(KtStr("x.map"), 0, -1);
        m.numSysVars = 2;
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table may not capture anything.
        void (*change)(KaMapping&);
        bool equal;
    };
    // Equality ignores the variable count and the order of body maps, and compares body maps,
    // sliders, material maps and includes. In the last row the added body map equals the existing
    // one, so just the number of entries can tell the mappings apart.
    const Case cases[] = {
        {"the same", [](KaMapping&) {}, true},
        {"another variable count", [](KaMapping& m) { m.numSysVars = 40; }, true},
        {"body maps in another order",
         [](KaMapping& m) {
             // Copied by value first, because deleting the body map would leave a reference to it
             // dangling.
             KaUnlockedBodyMap a = *m.bodyMapsById[1];
             m.deleteBodyMap(1);
             m.addBodyMap(a);
         },
         true},
        {"a body map differs", [](KaMapping& m) { m.bodyMapsById[2]->setTransform(0, KaRotation(0, 3)); },
         false},
        {"a body map fewer", [](KaMapping& m) { m.deleteBodyMap(2); }, false},
        {"a slider's id", [](KaMapping& m) { m.sliderGroups[0].sliders[0].sysVarId = 3; }, false},
        {"a material map",
         [](KaMapping& m) {
             m.materialTextureIndexMaps.append({2, 2});
         },
         false},
        {"an include's variable offset",
         [](KaMapping& m) { (*static_cast<KaMapping::Include**>(m.includes[0]))->sysVarIdOffset = 4; },
         false},
        {"the same body id twice in one", [](KaMapping& m) { m.addBodyMap(*m.bodyMapsById[1]); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMapping a, b;
        make(a);
        make(b);
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        // Asked both ways, since a comparison that walks one side only would miss an additional
        // body map on the other.
        EXPECT_EQ(b == a, c.equal);
    }
}

// A model stand-in that names bodies 1 to 3 ("body1" ...).
class NamedBodies : public KaBodyNames {
public:
    KtStr bodyName(int bodyId) const override {
        // Ids without a name get a default KtStr; the last row of the table below shows that the
        // message then names the body by id.
        if (bodyId < 1 || bodyId > 3) return KtStr();
        return KtStr(("body" + std::to_string(bodyId)).c_str());
    }
};

TEST_F(KaMappingTest, SameTransformations) {
    // Variable and body id are the same number, so two mappings filled with the same id give that
    // body equal transforms.
    auto fill = [](KaMapping& m, std::vector<int> ids) {
        for (int id : ids) {
            KaUnlockedBodyMap b = BodyMap(id);
            b.append(1, id);
            m.addBodyMap(b);
        }
    };
    const NamedBodies names;
    struct Case {
        const char* name;
        std::vector<int> mine, source;
        int changed;  // a body of the source bound otherwise; 0 for none
        const KaBodyNames* model;
        const char* message;  // null: they match
    };
    // The check is one-sided: bodies that only this mapping has are accepted, those that only the
    // source has are an error. The rows with {1, 2} against {1, 2, 3} fail on body 3, while 4 in
    // the row above them is ignored.
    const Case cases[] = {
        {"equal", {1, 2, 3}, {1, 2, 3}, 0, nullptr, nullptr},
        {"this mapping holds more", {1, 2, 3, 4}, {1, 2, 3}, 0, &names, nullptr},
        {"the source holds more, by id",
         {1, 2},
         {1, 2, 3},
         0,
         nullptr,
         "The source model has extra transformations for body with id of 3."},
        {"the source holds more, by name",
         {1, 2},
         {1, 2, 3},
         0,
         &names,
         "The source model has extra transformations for body \"body3\"."},
        {"the first body that differs, by id",
         {1, 2, 3},
         {1, 2, 3},
         2,
         nullptr,
         "The transformations do not match for body with id of 2."},
        {"the first body that differs, by name",
         {3, 2, 1},
         {1, 2, 3},
         2,
         &names,
         "The transformations do not match for body \"body2\"."},
        {"a model without that body names it by id",
         {1, 7},
         {1, 7},
         7,
         &names,
         "The transformations do not match for body with id of 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaMapping mine, source;
        fill(mine, c.mine);
        fill(source, c.source);
        // Puts a rotation where fill had put a translation, so the body differs whatever its
        // variable is.
        if (c.changed) source.bodyMapsById[c.changed]->setTransform(0, KaRotation(0, 1));
        EXPECT_EQ(mine.sameTransformations(source, c.model), c.message == nullptr);
        EXPECT_EQ(kttest::Messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

}  // namespace
