// Body maps: construction from an order, copies and assignment, equality,
// attributes, printing and the body record reader with its messages.
#include "bodymap/KaUnlockedBodyMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtSStream.h"

namespace {

using kttest::Dofs;
using kttest::Floats;
using kttest::Ints;
using kttest::Join;

// Checks body maps through construction, copying, comparison, printing and reading from text.
// Sample gives several tests one map with a simple transform, a combination, scale ids and an
// attribute, which they copy and alter to see what the copies share and what the comparisons look
// at. The reader test runs a table of record texts through KaNewBodyMapFromStream and compares the
// messages first, then either a null result or the dofs and variable ids. Messages gather in the
// global status, so each of those cases clears it before reading.
class KaUnlockedBodyMapTest : public kttest::StatusTest {};

// Appends to the caller's list and hands the same list back, so that it can be filled inside a
// constructor call. Values already in the list stay in front, which is why a second order needs a
// second list.
KtList<int>& ListOf(KtList<int>& list, std::initializer_list<int> values) {
    for (int v : values) list.append(v);
    return list;
}

// Tests rely on the positions here: index 0 is a simple x translation on variable 3, index 1 a y
// rotation that combines variables 1 and 2 with coefficients 0.5 and 2 and constant 1.
KaUnlockedBodyMap Sample() {
    KaUnlockedBodyMap b;
    b.bodyId = 4;
    b.append(1, 3);
    b.append(5, Ints({1, 2}), Floats({0.5f, 2}), 1);
    b.scaleSysVarIds[0] = 4;
    b.scaleSysVarIds[1] = 5;
    b.scaleSysVarIds[2] = 6;
    b.attributes.append(KaBodyMapAttribute(KtStr("Visible"), 7, KaBodyMapAttribute::Boolean));
    return b;
}

TEST_F(KaUnlockedBodyMapTest, BuiltFromAnOrderAndPerDofIds) {
    KtList<int> order, ids;
    // The ids go by dof code, not by place in the order: rz is fourth in the order but has code 6,
    // so it takes the sixth id, 16. The third id is 0, which leaves tz unmapped and out of the
    // collected ids.
    KaUnlockedBodyMap b(9, ListOf(order, {1, 2, 3, 6, 5, 4}), ListOf(ids, {11, 12, 0, 14, 15, 16}));
    EXPECT_EQ(b.bodyId, 9);
    EXPECT_EQ(Dofs(b), "tx ty tz0 rz ry rx");
    KtDArray<int> all;
    b.appendSysVarIds(all);
    EXPECT_EQ(Join(all), "11 12 16 15 14");
    KtList<int> order2;
    // The new order replaces the six transforms instead of adding to them. The ids still go by
    // code, so tz is again the unmapped one though it now comes last.
    b.setTransforms(ListOf(order2, {4, 5, 6, 1, 2, 3}), ids);
    EXPECT_EQ(Dofs(b), "rx ry rz tx ty tz0");
}

TEST_F(KaUnlockedBodyMapTest, CopiesAreDeepAndAssignmentKeepsScaleIds) {
    const KaUnlockedBodyMap source = Sample();
    KaUnlockedBodyMap copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.scaleSysVarIds[2], 6);
    copy[0]->setSysVarId(8);
    // The combination holds its ids in an array of its own, so a copy that cloned the transform
    // but shared the array would change the source here.
    KaSysVarCombOf(copy[1])->sysVarIds[0] = 9;
    copy.attributes[0].name = "Hidden";
    EXPECT_EQ(source.txSysVarId(), 3);
    EXPECT_EQ(Join(KaSysVarCombOf(source[1])->sysVarIds), "1 2");
    EXPECT_EQ(std::string(source.attributes[0].name.c_str()), "Visible");

    KaUnlockedBodyMap target;
    // The target starts with more transforms than the source has; one left over after the
    // assignment would break the equality below.
    target.append(2, 1);
    target.append(3, 1);
    target.append(4, 1);
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.bodyId, 4);
    // The source's 4, 5 and 6 do not come across by assignment, unlike in the copy constructor
    // above. The maps still compare equal because operator== leaves the scale ids out.
    EXPECT_EQ(target.scaleSysVarIds[0], 0);
    EXPECT_EQ(target.scaleSysVarIds[1], 0);
    EXPECT_EQ(target.scaleSysVarIds[2], 0);
    EXPECT_NE(target[0], source[0]);
    // An assignment that deleted the target's transforms before cloning the source's would have
    // nothing left to clone here.
    const KaUnlockedBodyMap& itself = target;
    target = itself;
    EXPECT_TRUE(target == source);

    KaExtBodyMap* ext = new KaExtBodyMap(source);
    KaUnlockedBodyMap* asBase = ext;
    EXPECT_TRUE(*asBase == source);
    // Deleting the derived map through a base pointer is defined only while the base destructor is
    // virtual.
    delete asBase;
}

TEST_F(KaUnlockedBodyMapTest, EqualityAndAttributes) {
    const KaUnlockedBodyMap a = Sample();
    // The two results part only on the body id: with 5 against 4 the transforms and attributes are
    // the same, but the maps are not equal.
    struct Case {
        const char* name;
        void (*change)(KaUnlockedBodyMap&);
        bool same;   // sameTransformsAndAttributes
        bool equal;  // operator==
    };
    const Case cases[] = {
        {"unchanged", [](KaUnlockedBodyMap&) {}, true, true},
        {"other body id", [](KaUnlockedBodyMap& b) { b.bodyId = 5; }, true, false},
        {"attribute name in other case", [](KaUnlockedBodyMap& b) { b.attributes[0].name = "visible"; },
         false, false},
        {"attribute type", [](KaUnlockedBodyMap& b) { b.attributes[0].type = 1; }, false, false},
        {"one transform more", [](KaUnlockedBodyMap& b) { b.append(2, 0); }, false, false},
        {"scale ids are not compared", [](KaUnlockedBodyMap& b) { b.scaleSysVarIds[0] = 0; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each change works on a fresh copy, so the cases do not build on one another.
        KaUnlockedBodyMap b(a);
        c.change(b);
        EXPECT_EQ(a.sameTransformsAndAttributes(b), c.same);
        EXPECT_EQ(a == b, c.equal);
    }

    KaUnlockedBodyMap b = Sample();
    b.attributes.append(KaBodyMapAttribute(KtStr("label"), 0, KaBodyMapAttribute::String));
    // The odd start value shows that the lookup writes the index itself, both on a hit and, as -1,
    // on a miss. Lookup ignores case, while the comparison above tells "visible" from "Visible".
    int index = 7;
    EXPECT_EQ(b.findAttribute(KtStr("VISIBLE"), &index), &b.attributes[0]);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(b.findAttribute(KtStr("Label"), &index), &b.attributes[1]);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(b.findAttribute(KtStr("size"), &index), nullptr);
    EXPECT_EQ(index, -1);
    const KaUnlockedBodyMap& cb = b;
    EXPECT_EQ(cb.findAttribute(KtStr("visible")), &b.attributes[0]);
    EXPECT_TRUE(b.hasNumericAttributes());
    // With the Boolean attribute gone only a String is left, so it was the Boolean that counted as
    // numeric.
    b.attributes.setSize(0);
    b.attributes.append(KaBodyMapAttribute(KtStr("label"), 0, KaBodyMapAttribute::String));
    EXPECT_FALSE(b.hasNumericAttributes());

    // Deleting the transforms also sets the scale ids back to 0, but keeps the body id and the
    // attributes.
    b.deleteTransforms();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.scaleSysVarIds[1], 0);
    EXPECT_EQ(b.bodyId, 4);
    EXPECT_EQ(b.attributes.count(), 1);
}

TEST_F(KaUnlockedBodyMapTest, PrintsBodyIdAndTransforms) {
    KaUnlockedBodyMap b;
    b.bodyId = 2;
    b.append(1, 5);
    b.append(4, 0);
    std::ostringstream out;
    out << b;
    // A line break stands between transforms and not after the last one.
    EXPECT_EQ(out.str(), "2  Translation  XAxis  5\nRotation  XAxis  0");
}

TEST_F(KaUnlockedBodyMapTest, ReadsBodyRecords) {
    // In the dofs text a leading c marks a combination and a trailing 0 a simple transform without
    // a variable.
    struct Case {
        const char* name;
        const char* text;
        const char* dofs;  // null: the read fails
        const char* ids;
        std::vector<std::string> messages;  // newest first
    };
    // A record is the body id, six dof codes in order, then six values that go by code and not by
    // that order. In the second case rx comes first and takes the fourth value, 1. A negative
    // value -n opens a combination: a constant, then n-1 pairs of id and coefficient, so -3 brings
    // two pairs and -1 none. The count -2147483648 announces 2147483647 pairs, and reading must
    // stop at the first one not there. Numbers in messages such as "#4" are dof codes too.
    const Case cases[] = {
        {"the example record",
         "3\n1 2 3 6 5 4\n1\n2\n0\n-3 0.5 4 1 5 -1 \n0\n6\n",
         "tx ty tz0 rz ry0 crx",
         "1 2 6 4 5",
         {}},
        {"mapped rotations first", "5\n4 5 6 1 2 3\n4 5 6 1 2 3\n", "rx ry rz tx ty tz", "1 2 3 4 5 6", {}},
        {"combination without pairs",
         "1\n1 2 3 4 5 6\n-1 0.25\n0 0 0 0 0\n",
         "ctx ty0 tz0 rz0 ry0 rx0",
         "",
         {}},
        {"no body id", "x", nullptr, "", {"Error reading body id\n"}},
        {"negative body id",
         "-2 1 2 3 4 5 6 0 0 0 0 0 0",
         nullptr,
         "",
         {"Invalid body id -2: body ids lie between 0 and 1000000."}},
        {"the largest body id", "1000000 1 2 3 4 5 6 1 0 0 0 0 0", "tx ty0 tz0 rz0 ry0 rx0", "1", {}},
        {"one above the largest body id",
         "1000001 1 2 3 4 5 6 1 0 0 0 0 0",
         nullptr,
         "",
         {"Invalid body id 1000001: body ids lie between 0 and 1000000."}},
        {"short order", "7\n1 2 3\n", nullptr, "", {"Cannot read transformation type for body id 7."}},
        {"bad type", "7\n1 2 9 4 5 6\n", nullptr, "", {"Invalid transformation type (9) for body id 7."}},
        {"repeated type",
         "7\n1 1 3 4 5 6\n",
         nullptr,
         "",
         {"Transformation type 1 is given twice for body id 7."}},
        {"missing value",
         "7\n1 2 3 4 5 6\n1 2 3\n",
         nullptr,
         "",
         {"Unable to read system variable id for transform #4, body 7."}},
        {"missing constant",
         "7\n1 2 3 4 5 6\n1 -2 x\n",
         nullptr,
         "",
         {"Unable to read constant for linear combination for transform #2, body 7."}},
        {"constant beyond a float",
         "7\n1 2 3 4 5 6\n1 -2 1e39 3 1\n",
         nullptr,
         "",
         {"Unable to read constant for linear combination for transform #2, body 7."}},
        {"short pair",
         "7\n1 2 3 4 5 6\n1 2 3 -2 0 5\n",
         nullptr,
         "",
         {"Cannot read sysvar/coefficent pair for transform #4, body id 7."}},
        {"pair id 0",
         "7\n1 2 3 4 5 6\n1 2 3 4 -2 0 0 1\n",
         nullptr,
         "",
         {"Invalid system variable id in linear combination for transform #5, body id 7."}},
        {"a huge pair count reads what is there",
         "7\n1 2 3 4 5 6\n-2147483648 0 1 1\n",
         nullptr,
         "",
         {"Cannot read sysvar/coefficent pair for transform #1, body id 7."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KtISStream in(c.text);
        std::unique_ptr<KaUnlockedBodyMap> b(KaNewBodyMapFromStream(in));
        EXPECT_EQ(kttest::Messages(), c.messages);
        if (!c.dofs) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        // The assertion leaves the test on null, since the lines below dereference the map.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Dofs(*b), c.dofs);
        KtDArray<int> ids;
        b->appendSysVarIds(ids);
        EXPECT_EQ(Join(ids), c.ids);
    }

    // A failed record leaves none of its transforms behind.
    KaUnlockedBodyMap b;
    // The sixth value is missing, so the read fails after the body id has been stored, and the id
    // stays 2.
    KtISStream in("2\n1 2 3 4 5 6\n1 2 3 4 5");
    EXPECT_FALSE(b.readBodyRecord(in));
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.bodyId, 2);
}

}  // namespace
