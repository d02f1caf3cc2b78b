// Matching the body trees of two models: whole models, placement
// tolerances, ties broken by name, the choice between two candidates, and
// the mapped-body queries.
#include "modelops/KaMatchModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modelops/TwoModelTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::BodyRow;
using kttest::BuildModel;
using kttest::DofPairs;
using kttest::MapBody;

typedef std::map<std::string, std::string> Names;
typedef std::vector<std::string> Texts;

Names Plain(const std::map<KtStr, KtStr>& names) {
    Names out;
    for (const auto& p : names) out[p.first.c_str()] = p.second.c_str();
    return out;
}

const DofPairs kRotations = {{6, 1}, {5, 2}, {4, 3}};
const DofPairs kTranslationAndRotation = {{1, 1}, {2, 2}, {3, 3}, {6, 4}};

// root -> arm (mapped) -> hand (mapped); root -> leg -> foot -> toe, none
// mapped. The names can be changed per test.
std::vector<BodyRow> Figure(const char* arm = "arm", const char* hand = "hand", const char* leg = "leg") {
    return {{1, 0, arm, 0.3f, 1, 0, 0},
            {2, 1, hand, 0.0f, 0, 2, 0},
            {3, 0, leg, 0.0f, -1, 0, 0},
            {4, 3, "foot", 0.0f, 0, -2, 0},
            {5, 4, "toe", 0.0f, 0, 0, 1}};
}

void MapFigure(KaMapping& mapping) {
    MapBody(mapping, 1, kRotations);
    MapBody(mapping, 2, kRotations);
}

TEST(KaMatchModels, IdenticalModelsPairEveryComparedNameWithItself) {
    KaGraphicModel a, b;
    BuildModel(a, Figure());
    BuildModel(b, Figure());
    KaLockedMapping ma, mb;
    MapFigure(ma);
    MapFigure(mb);
    std::map<KtStr, KtStr> names;
    names[KtStr("stale")] = KtStr("entry");
    ASSERT_EQ(KaMatchModels(a, ma, b, mb, &names, false), 1);
    // foot and toe lie below leg, which has no mapped descendant.
    const Names expected = {
        {"ReferenceSystemZero", "ReferenceSystemZero"}, {"arm", "arm"}, {"hand", "hand"}, {"leg", "leg"}};
    EXPECT_EQ(Plain(names), expected);
    EXPECT_EQ(KaMatchModels(a, ma, b, mb, nullptr, false), 1);
}

TEST(KaMatchModels, ModelsDifferingInNamesOnlyPairTheNames) {
    KaGraphicModel a, b;
    BuildModel(a, Figure());
    BuildModel(b, Figure("Arm", "Hand", "Leg"));
    KaLockedMapping ma, mb;
    MapFigure(ma);
    MapFigure(mb);
    std::map<KtStr, KtStr> names;
    ASSERT_EQ(KaMatchModels(a, ma, b, mb, &names, false), 1);
    const Names expected = {
        {"ReferenceSystemZero", "ReferenceSystemZero"}, {"arm", "Arm"}, {"hand", "Hand"}, {"leg", "Leg"}};
    EXPECT_EQ(Plain(names), expected);
}

TEST(KaMatchModels, MismatchesGiveZeroAndLeaveTheNamesAlone) {
    struct Case {
        const char* name;
        std::vector<BodyRow> rowsB;
        DofPairs armMapB;  // empty: no body map for arm in B
        bool lockB;
    };
    std::vector<BodyRow> moreChildren = Figure();
    moreChildren.push_back({6, 0, "extra", 0.0f, 0, 0, 5});
    std::vector<BodyRow> turnedHand = Figure();
    turnedHand[1].angle = 0.01f;
    const Case cases[] = {
        {"a child more under the root", moreChildren, kRotations, false},
        {"hand turned", turnedHand, kRotations, false},
        {"arm without body map in B", Figure(), {}, false},
        {"arm mapped otherwise in B", Figure(), {{6, 1}, {4, 2}, {5, 3}}, false},
        {"locked variables differ", Figure(), kRotations, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel a, b;
        BuildModel(a, Figure());
        BuildModel(b, c.rowsB);
        KaLockedMapping ma, mb;
        MapFigure(ma);
        if (!c.armMapB.empty()) MapBody(mb, 1, c.armMapB);
        MapBody(mb, 2, kRotations);
        if (c.lockB) {
            mb.locked = true;
            mb.ids.insert(1);
        }
        std::map<KtStr, KtStr> names;
        names[KtStr("kept")] = KtStr("as is");
        EXPECT_EQ(KaMatchModels(a, ma, b, mb, &names, false), 0);
        EXPECT_EQ(Plain(names), (Names{{"kept", "as is"}}));
    }
}

TEST(KaMatchModels, ModelsWithoutRootOrWithRootsApartDoNotMatch) {
    KaGraphicModel empty, figure, moved;
    BuildModel(figure, Figure());
    moved.addNewBody(0, -1, "ReferenceSystemZero", KtMat4Identity);
    moved.bodies[0]->matrix()[13] = 0.5f;
    KaLockedMapping m;
    MapFigure(m);
    EXPECT_EQ(KaMatchModels(empty, m, figure, m, nullptr, false), 0);
    EXPECT_EQ(KaMatchModels(figure, m, empty, m, nullptr, false), 0);
    EXPECT_EQ(KaMatchModels(empty, m, empty, m, nullptr, false), 0);
    EXPECT_EQ(KaMatchModels(figure, m, moved, m, nullptr, false), 0);
}

TEST(KaMatchModels, PlacementTolerance) {
    struct Case {
        const char* name;
        float dx, dy, dz;
        float dAngle;
        const DofPairs& armMap;
        bool ignoreMappedPositions;
        int expected;
    };
    const Case cases[] = {
        {"x off by 0.0009", 0.0009f, 0, 0, 0, kRotations, false, 1},
        {"z off by -0.0009", 0, 0, -0.0009f, 0, kRotations, false, 1},
        {"x off by 0.0011", 0.0011f, 0, 0, 0, kRotations, false, 0},
        {"y off by -0.0011", 0, -0.0011f, 0, 0, kRotations, false, 0},
        {"off, ignored, translation mapped", 0.0011f, 0.5f, 0, 0, kTranslationAndRotation, true, 1},
        {"off, ignored, no translation mapped", 0.0011f, 0, 0, 0, kRotations, true, 0},
        {"off, translation mapped, not ignored", 0.0011f, 0, 0, 0, kTranslationAndRotation, false, 0},
        {"turned by 0.0009", 0, 0, 0, 0.0009f, kRotations, false, 1},
        {"turned by 0.0015, translation ignored", 0, 0, 0, 0.0015f, kTranslationAndRotation, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BodyRow> rows = Figure();
        KaGraphicModel a, b;
        BuildModel(a, rows);
        rows[0].x += c.dx;
        rows[0].y += c.dy;
        rows[0].z += c.dz;
        rows[0].angle += c.dAngle;
        BuildModel(b, rows);
        KaLockedMapping ma, mb;
        for (KaLockedMapping* m : {&ma, &mb}) {
            MapBody(*m, 1, c.armMap);
            MapBody(*m, 2, kRotations);
        }
        EXPECT_EQ(KaMatchModels(a, ma, b, mb, nullptr, c.ignoreMappedPositions), c.expected);
    }
}

// Two siblings alike in placement, mapping and subtree.
TEST(KaMatchModels, IdenticalSiblingsAreToldApartByName) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        int expected;
        Names names;
    };
    const Case cases[] = {
        {"same names, other order",
         "right",
         "left",
         1,
         {{"ReferenceSystemZero", "ReferenceSystemZero"}, {"left", "left"}, {"right", "right"}}},
        {"one name shared", "left", "other", 0, {}},
        {"no name shared", "one", "two", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel a, b;
        BuildModel(a, {{1, 0, "left", 0, 1, 1, 0}, {2, 0, "right", 0, 1, 1, 0}});
        BuildModel(b, {{1, 0, c.first, 0, 1, 1, 0}, {2, 0, c.second, 0, 1, 1, 0}});
        KaLockedMapping m;
        MapBody(m, 1, kRotations);
        MapBody(m, 2, kRotations);
        std::map<KtStr, KtStr> names;
        EXPECT_EQ(KaMatchModels(a, m, b, m, &names, false), c.expected);
        EXPECT_EQ(Plain(names), c.names);
    }
}

// B's root has two children that both fit A's "arm", the equally named one
// first. The pairs found below the rejected one must not stay: every body
// below "arm" maps into B's "arm".
TEST(KaMatchModels, DescendantsMapIntoTheChosenCandidate) {
    KaGraphicModel a, b;
    // other2's hand lies 0.0016 off arm's: it fits only B's handB, which
    // lies 0.0008 off.
    BuildModel(a, {{1, 0, "arm", 0, 1, 0, 0},
                   {2, 1, "hand", 0, 0, 0.5f, 0},
                   {3, 0, "other2", 0, 1, 0, 0},
                   {4, 3, "hand2", 0, 0, 0.5016f, 0}});
    BuildModel(b, {{1, 0, "arm", 0, 1, 0, 0},
                   {2, 1, "handA", 0, 0, 0.5f, 0},
                   {3, 0, "other", 0, 1, 0, 0},
                   {4, 3, "handB", 0, 0, 0.5008f, 0}});
    KaLockedMapping m;
    for (int id = 1; id <= 4; ++id) MapBody(m, id, kRotations);
    std::map<KtStr, KtStr> names;
    ASSERT_EQ(KaMatchModels(a, m, b, m, &names, false), 1);
    const Names expected = {{"ReferenceSystemZero", "ReferenceSystemZero"},
                            {"arm", "arm"},
                            {"hand", "handA"},
                            {"other2", "other"},
                            {"hand2", "handB"}};
    EXPECT_EQ(Plain(names), expected);
}

// Children told apart by placement alone: A names them "a0", "a1", ... and
// B "b0", "b1", ..., all with the same body map, so a child's partner is
// the one child of B standing within 0.001 of it, wherever it is listed.
TEST(KaMatchModels, PartnersFoundByPlacementAlone) {
    struct Point {
        float x, y, z;
    };
    struct Case {
        const char* name;
        std::vector<Point> a, b;
        int expected;
        Names names;  // without the roots
    };
    const float kFar = 3e38f;
    const Case cases[] = {
        {"the only partner is the last sibling, 0.0002 away across a cell edge",
         {{0.0019f, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {{1, 0, 0}, {2, 0, 0}, {0.0021f, 0, 0}},
         1,
         {{"a0", "b2"}, {"a1", "b0"}, {"a2", "b1"}}},
        {"on both sides of zero",
         {{-0.0004f, 0.0003f, -0.0006f}, {3, 3, 3}},
         {{3, 3, 3}, {0.0004f, -0.0005f, 0.0002f}},
         1,
         {{"a0", "b1"}, {"a1", "b0"}}},
        {"0.0009 off in every coordinate",
         {{5, 5, 5}, {5, 6, 5}},
         {{5, 6, 5}, {5.0009f, 4.9991f, 5.0009f}},
         1,
         {{"a0", "b1"}, {"a1", "b0"}}},
        {"too far to be a cell number",
         {{kFar, 0, 0}, {1, 0, 0}},
         {{1, 0, 0}, {kFar, 0, 0}},
         1,
         {{"a0", "b1"}, {"a1", "b0"}}},
        {"the last sibling stands 0.0015 off", {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0.0015f, 0, 0}}, 0, {}},
        {"two stand near, neither named alike",
         {{0, 0, 0}, {1, 0, 0}},
         {{0.0005f, 0, 0}, {-0.0005f, 0, 0}},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel a, b;
        KaLockedMapping m;
        for (int side = 0; side < 2; ++side) {
            const std::vector<Point>& points = side == 0 ? c.a : c.b;
            std::vector<BodyRow> rows;
            std::vector<std::string> names;
            for (size_t i = 0; i < points.size(); ++i)
                names.push_back((side == 0 ? "a" : "b") + std::to_string(i));
            for (size_t i = 0; i < points.size(); ++i)
                rows.push_back(
                    {static_cast<int>(i) + 1, 0, names[i].c_str(), 0, points[i].x, points[i].y, points[i].z});
            BuildModel(side == 0 ? a : b, rows);
        }
        for (size_t id = 1; id <= c.a.size(); ++id) MapBody(m, static_cast<int>(id), kRotations);
        std::map<KtStr, KtStr> names;
        EXPECT_EQ(KaMatchModels(a, m, b, m, &names, false), c.expected);
        Names expected = c.names;
        if (c.expected) expected["ReferenceSystemZero"] = "ReferenceSystemZero";
        EXPECT_EQ(Plain(names), expected);
    }
}

// Child links that come round, two or three bodies under the root. Mapped,
// the match goes down into them and fails at the body met again, naming
// it, and leaves the names alone; unmapped, nothing below the root is
// compared and the models match. The queries end as well.
TEST(KaMatchModels, BodyCyclesEndTheWalks) {
    for (int size : {2, 3}) {
        for (bool mapped : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (mapped ? " mapped" : " unmapped"));
            KtGlobalStatus.clear();
            KaGraphicModel a, b;
            kttest::AddChildCycle(a, size);
            kttest::AddChildCycle(b, size);
            KaLockedMapping m;
            if (mapped)
                for (int id = 1; id <= size; ++id) MapBody(m, id, kRotations);
            std::map<KtStr, KtStr> names;
            names[KtStr("kept")] = KtStr("as it was");
            EXPECT_EQ(KaMatchModels(a, m, b, m, &names, false), mapped ? 0 : 1);
            EXPECT_EQ(kttest::MessagesOldestFirst(), mapped ? Texts{"Body a is its own ancestor."} : Texts{});
            const Names kept = {{"kept", "as it was"}};
            const Names roots = {{"ReferenceSystemZero", "ReferenceSystemZero"}};
            EXPECT_EQ(Plain(names), mapped ? kept : roots);

            KtGlobalStatus.clear();
            EXPECT_EQ(KaHasMappedDescendant(*a.bodies[0], m), mapped);
            KtList<KaGenericBody*> top;
            KaCollectTopMappedBodies(top, a, m);
            EXPECT_EQ(top.count(), mapped ? 1 : 0);
            EXPECT_EQ(kttest::MessagesOldestFirst(), Texts{});
        }
    }
}

// root -> a -> b -> a ..., and "c" below "a" after "b", mapped by one
// side's mapping only. Whether "b" has a mapped descendant is first asked
// by the walk that starts at the root and is cut at "a", below which "c"
// is not yet seen; an answer kept from that walk would say no and end the
// match at ("b", "b") as alike, and it would then fail at "c" without
// naming the cycle.
TEST(KaMatchModels, CycleReportedWhenOneSideMapsABodyBelowIt) {
    for (bool mappedInA : {true, false}) {
        SCOPED_TRACE(mappedInA ? "mapped in A" : "mapped in B");
        KtGlobalStatus.clear();
        KaGraphicModel a, b;
        for (KaGraphicModel* model : {&a, &b}) {
            kttest::AddChildCycle(*model, 2);
            float m[16];
            kttest::PlaceAtId(m, 3);
            model->addNewBody(3, 1, "c", m);
        }
        KaLockedMapping ma, mb;
        MapBody(mappedInA ? ma : mb, 3, kRotations);
        std::map<KtStr, KtStr> names;
        names[KtStr("kept")] = KtStr("as it was");
        EXPECT_EQ(KaMatchModels(a, ma, b, mb, &names, false), 0);
        EXPECT_EQ(kttest::MessagesOldestFirst(), Texts{"Body a is its own ancestor."});
        EXPECT_EQ(Plain(names), (Names{{"kept", "as it was"}}));
        KtGlobalStatus.clear();
    }
}

TEST(KaMatchBodyTrees, UnmappedChildrenOnBothSidesMatchWhateverTheyAre) {
    KaGraphicModel a, b;
    BuildModel(a, {{1, 0, "x", 0, 1, 0, 0}, {2, 0, "y", 0, 2, 0, 0}});
    BuildModel(b, {{1, 0, "z", 1.0f, 9, 0, 0}});
    KaLockedMapping m;
    std::map<KtStr, KtStr> names;
    EXPECT_EQ(KaMatchBodyTrees(*a.bodies[0], *b.bodies[0], m, m, names, false), 1);
    EXPECT_TRUE(names.empty());
    // Mapped below one side only: the children are compared, and differ.
    MapBody(m, 2, kRotations);
    EXPECT_EQ(KaMatchBodyTrees(*a.bodies[0], *b.bodies[0], m, m, names, false), 0);
}

TEST(KaMappedBodyQueries, DescendantsAndTopMappedBodies) {
    // root -> a (unmapped) -> b (mapped) -> c (mapped); root -> d (a body
    // map that moves nothing) -> e (mapped); root -> f (unmapped leaf).
    KaGraphicModel model;
    BuildModel(model, {{1, 0, "a", 0, 0, 0, 0},
                       {2, 1, "b", 0, 0, 0, 0},
                       {3, 2, "c", 0, 0, 0, 0},
                       {4, 0, "d", 0, 0, 0, 0},
                       {5, 4, "e", 0, 0, 0, 0},
                       {6, 0, "f", 0, 0, 0, 0}});
    KaMapping mapping;
    MapBody(mapping, 2, kRotations);
    MapBody(mapping, 3, {{1, 4}});
    MapBody(mapping, 4, {{1, 0}, {6, 0}});
    MapBody(mapping, 5, kRotations);

    struct Case {
        int bodyId;
        bool hasMappedDescendant;
        std::vector<std::string> top;
    };
    const Case cases[] = {
        {0, true, {"b", "e"}}, {1, true, {"b"}}, {2, true, {"c"}}, {3, false, {}},
        {4, true, {"e"}},      {5, false, {}},   {6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodyId);
        const KaGenericBody& body = *model.bodies[c.bodyId];
        EXPECT_EQ(KaHasMappedDescendant(body, mapping), c.hasMappedDescendant);
        KtList<KaGenericBody*> top;
        KaCollectTopMappedBodies(top, body, mapping);
        std::vector<std::string> names;
        for (KtListIterator<KaGenericBody*> it(top); !it.atEnd(); it.next())
            names.push_back((*it.data())->name().c_str());
        EXPECT_EQ(names, c.top);
    }

    KtList<KaGenericBody*> fromModel;
    KaCollectTopMappedBodies(fromModel, model, mapping);
    EXPECT_EQ(fromModel.count(), 2);
    KaGraphicModel empty;
    KtList<KaGenericBody*> none;
    KaCollectTopMappedBodies(none, empty, mapping);
    EXPECT_EQ(none.count(), 0);
}

}  // namespace
