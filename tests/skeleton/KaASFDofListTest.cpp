/*
 * Exercises a list of degrees of freedom: the mapping between names and codes, the queries over
 * entries, and what copying, assigning and clearing do to them. An entry either carries its own
 * limits or links to a named group list, and several queries tell the two kinds apart. Entries
 * come in through append, which takes a heap object, or through appendEntry, which builds one from
 * values and returns it. Groups are declared before the lists that link to them, so they are
 * destroyed later.
 */
#include "skeleton/KaASFDofList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <vector>

namespace {

std::vector<int> Codes(const KtDArray<int>& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

TEST(KaASFDofList, NamesAndCodes) {
    struct NameCase {
        const char* name;
        // The version decides which names exist: sx is unknown at 2.1 and gives 8 at 2.2. Upper
        // and lower case read alike.
        float version;
        int code;
    };
    const NameCase cases[] = {
        {"tx", 1.1f, 1},  {"TY", 1.1f, 2},   {"Tz", 1.1f, 3},  {"rx", 1.1f, 4}, {"ry", 2.1f, 5},
        {"rz", 2.2f, 6},  {"L", 1.1f, 7},    {"sx", 2.1f, -1}, {"sx", 2.2f, 8}, {"SX", 2.2f, 8},
        {"sz", 2.2f, 10}, {"rxx", 2.2f, -1}, {"", 1.1f, -1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KaASFDofCode(c.name, c.version), c.code);
    }
    EXPECT_EQ(KaASFDofCode(nullptr, 2.2f), -1);
    EXPECT_STREQ(KaASFDofName(7).c_str(), "l");
    EXPECT_STREQ(KaASFDofName(9).c_str(), "sy");
    // Codes run from 1 to 10, so 0 and 11 on either side give a null name.
    EXPECT_TRUE(KaASFDofName(0).isNull());
    EXPECT_TRUE(KaASFDofName(11).isNull());
}

TEST(KaASFDofList, QueriesOverOwnAndGroupEntries) {
    KaASFDofList group;
    group.name = "spine";
    group.append(new KaASFDofEntry(nullptr, KaASFDofRx, -1.0f, 1.0f));
    group.append(new KaASFDofEntry(nullptr, KaASFDofRy, -2.0f, 2.0f));

    KaASFDofList list;
    list.append(new KaASFDofEntry(nullptr, KaASFDofTx, -FLT_MAX, FLT_MAX));
    list.append(new KaASFDofEntry(&group, KaASFDofRy, 0.0f, 0.0f));
    list.append(new KaASFDofEntry(nullptr, KaASFDofRz, -3.0f, 3.0f));
    list.append(new KaASFDofEntry(nullptr, KaASFDofSx, 0.5f, 2.0f));

    EXPECT_TRUE(list.hasDof(KaASFDofRy));
    // The group has rx, but the list links only to the group's ry, so rx is not a dof of this
    // list.
    EXPECT_FALSE(list.hasDof(KaASFDofRx));
    EXPECT_EQ(list.indexOf(KaASFDofRz), 2);
    EXPECT_EQ(list.indexOf(KaASFDofTy), -1);
    EXPECT_TRUE(list.hasTranslation());
    EXPECT_TRUE(list.hasRotation());
    // The own entries are tx, rz and sx; the linked ry is left out.
    EXPECT_EQ(list.numOwnDofs(), 3);
    EXPECT_EQ(list.numScaleDofs(), 1);
    EXPECT_TRUE(list.hasOwnDofs());
    EXPECT_TRUE(list.hasGroupDofs());
    EXPECT_TRUE(list.usesGroup("spine"));
    EXPECT_FALSE(list.usesGroup("Spine"));
    EXPECT_TRUE(list.hasGroupDof("spine", KaASFDofRy));
    EXPECT_FALSE(list.hasGroupDof("spine", KaASFDofRz));
    // These are axis numbers, not dof codes: ry and rz give 2 and 3. The linked ry counts here as
    // well as the own rz.
    EXPECT_EQ(Codes(list.rotationAxes()), (std::vector<int>{2, 3}));

    // A group entry's limits are the group's, not its own.
    const float* ry = list.limitsOf(KaASFDofRy);
    ASSERT_NE(ry, nullptr);
    EXPECT_EQ(ry[0], -2.0f);
    EXPECT_EQ(ry[1], 2.0f);
    const float* rz = list.limitsOf(KaASFDofRz);
    ASSERT_NE(rz, nullptr);
    EXPECT_EQ(rz[0], -3.0f);
    EXPECT_EQ(rz[1], 3.0f);
    EXPECT_EQ(list.limitsOf(KaASFDofTz), nullptr);

    std::ostringstream names;
    for (int i = 0; i < list.count(); ++i) {
        // A linked entry prints the name of its group in place of its dof, hence spine where ry
        // stands.
        list.entries[i]->printName(names);
        names << ' ';
    }
    EXPECT_EQ(names.str(), "tx spine rz sx ");
}

// The first entries live in the list itself, later ones and those appended
// by address on the heap; copies, assignments, clearing and destruction
// must treat both alike (the sanitizer build catches a lost or twice freed
// entry).
TEST(KaASFDofList, EntriesInTheListAndOnTheHeapBehaveAlike) {
    const int codes[] = {KaASFDofTx, KaASFDofTy, KaASFDofTz,    KaASFDofRx,
                         KaASFDofRy, KaASFDofRz, KaASFDofLength};
    KaASFDofList list;
    for (int i = 0; i < 7; ++i) {
        // The limits follow the index, so entry 3 gets -3 and 3, and an entry that ends up in the
        // wrong slot shows in the checks below.
        KaASFDofEntry* e = list.appendEntry(nullptr, codes[i], -1.0f * i, 1.0f * i);
        EXPECT_EQ(list.entries[i], e);
    }
    list.append(new KaASFDofEntry(nullptr, KaASFDofSx, -8.0f, 8.0f));
    ASSERT_EQ(list.count(), 8);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries[i]->code, codes[i]);
        EXPECT_EQ(list.entries[i]->lower, -1.0f * i);
        EXPECT_EQ(list.entries[i]->upper, 1.0f * i);
    }
    EXPECT_EQ(list.indexOf(KaASFDofSx), 7);

    KaASFDofList copy(list);
    ASSERT_EQ(copy.count(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Different addresses show that the copy has entries of its own; shared ones would be
        // released by both lists.
        EXPECT_NE(copy.entries[i], list.entries[i]);
        EXPECT_EQ(copy.entries[i]->code, list.entries[i]->code);
        EXPECT_EQ(copy.entries[i]->upper, list.entries[i]->upper);
    }
    // Assigning over a list that holds entries of both kinds, and growing
    // again after clearing, reuses the list's own slots.
    KaASFDofList shorter;
    shorter.appendEntry(nullptr, KaASFDofRz, 0.0f, 0.5f);
    copy = shorter;
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.entries[0]->upper, 0.5f);
    copy.clear();
    EXPECT_EQ(copy.count(), 0);
    for (int i = 0; i < 6; ++i) copy.appendEntry(nullptr, codes[i], 0.0f, 0.0f);
    EXPECT_EQ(copy.count(), 6);
    EXPECT_EQ(copy.entries[5]->code, KaASFDofRz);
    // The target still holds its eight entries, the last one appended by address, when six are
    // assigned over them.
    list = copy;
    EXPECT_EQ(list.count(), 6);
}

TEST(KaASFDofList, CopiesEntriesAndKeepsGroupLinks) {
    KaASFDofList group;
    group.name = "g";
    group.append(new KaASFDofEntry(nullptr, KaASFDofRx, -1.0f, 1.0f));
    KaASFDofList a;
    a.append(new KaASFDofEntry(&group, KaASFDofRx, 0.0f, 0.0f));
    a.append(new KaASFDofEntry(nullptr, KaASFDofTz, -5.0f, 5.0f));

    KaASFDofList b;
    b.name = "old";
    b.append(new KaASFDofEntry(nullptr, KaASFDofTx, 0.0f, 1.0f));
    b = a;
    ASSERT_EQ(b.count(), 2);
    // Assignment takes over the name too, so the null name of a replaces the old one.
    EXPECT_TRUE(b.name.isNull());
    EXPECT_NE(b.entries[0], a.entries[0]);
    // The link is copied as a pointer, not the group behind it, so the group has to live as long
    // as either list uses it.
    EXPECT_EQ(b.entries[0]->group, &group);
    EXPECT_EQ(b.entries[1]->code, KaASFDofTz);
    EXPECT_EQ(b.entries[1]->lower, -5.0f);

    KaASFDofList c(group);
    EXPECT_STREQ(c.name.c_str(), "g");
    c.clear();
    EXPECT_EQ(c.count(), 0);
    EXPECT_TRUE(c.name.isNull());

    KaASFDofEntry fresh;
    // A new entry is unlimited: its range spans all finite floats.
    EXPECT_EQ(fresh.lower, -FLT_MAX);
    EXPECT_EQ(fresh.upper, FLT_MAX);
    EXPECT_EQ(fresh.group, nullptr);
}

}  // namespace
