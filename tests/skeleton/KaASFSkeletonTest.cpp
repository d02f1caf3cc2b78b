/*
 * Builds small skeletons by hand and checks what KaASFSkeleton answers about them: lookups,
 * ancestry, degree-of-freedom counts, copying, clearing, skin file times and printing. AddRoot and
 * AddBone write the nodes' fields directly and append them to the skeleton's lists, so a test can
 * also create states such as duplicate names or circular parents. Leg bundles the skeleton that
 * many tests start from and keeps pointers to its nodes for identity checks. Order matters in
 * several tests: a lookup before a change, or a recorded file time before a later one, is what
 * gives the next check its meaning.
 */
#include "skeleton/KaASFSkeleton.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

namespace {

// Neither name nor id is checked against the roots already present, which lets tests add
// duplicates on purpose.
KaASFRoot* AddRoot(KaASFSkeleton& s, const char* name, int id) {
    KaASFRoot* r = new KaASFRoot;
    r->name.set(std::string(name));
    r->id = id;
    s.roots.append(r);
    return r;
}

// The root is not derived from the parent, so callers pass both. A bone directly under a root has
// a root and a null parent. The parent must already exist, because its firstChild may be written
// here.
KaASFBone* AddBone(KaASFSkeleton& s, const char* name, int id, KaASFRoot* root, KaASFBone* parent) {
    KaASFBone* b = new KaASFBone;
    b->name.set(std::string(name));
    b->id = id;
    b->root = root;
    b->parent = parent;
    // Only the first child added is recorded. A later sibling leaves firstChild alone and is tied
    // to the parent through its own parent link.
    if (parent && !parent->firstChild) parent->firstChild = b;
    s.bones.append(b);
    return b;
}

// Keeps the list's order, so comparing the result also checks the order in which bones were
// collected. The iterator yields the address of a stored pointer, hence the double dereference.
std::vector<std::string> Names(const KtList<KaASFBone*>& list) {
    std::vector<std::string> names;
    for (KtListIterator<KaASFBone*> it(list); !it.atEnd(); it.next())
        names.push_back((*it.data())->name.value);
    return names;
}

// root r with hip -> femur -> tibia, and hip2 under r as well.
struct Leg {
    KaASFSkeleton skel;
    KaASFRoot* r;
    KaASFBone* hip;
    KaASFBone* femur;
    KaASFBone* tibia;
    KaASFBone* hip2;
    Leg() {
        // Parents come before children, as AddBone needs. Ids run from 1 to 5 across root and
        // bones, so an id lookup over both kinds of node is unambiguous until a test adds
        // duplicates.
        r = AddRoot(skel, "r", 1);
        hip = AddBone(skel, "hip", 2, r, nullptr);
        femur = AddBone(skel, "femur", 3, r, hip);
        tibia = AddBone(skel, "tibia", 4, r, femur);
        hip2 = AddBone(skel, "hip2", 5, r, nullptr);
    }
};

TEST(KaASFSkeleton, FreshSkeleton) {
    KaASFSkeleton s;
    EXPECT_EQ(s.header.version, 0);
    EXPECT_TRUE(s.header.name.isNull());
    EXPECT_TRUE(s.header.documentation.isNull());
    EXPECT_EQ(s.header.reverseBoneDofOrder, 0);
    EXPECT_EQ(s.header.mass, KaASFUnit(1.0f, 1, KaASFKilogram));
    EXPECT_EQ(s.header.length, KaASFUnit(1.0f, 1, KaASFInch));
    EXPECT_EQ(s.header.angle, KaASFUnit(1.0f, 1, KaASFDegree));
    EXPECT_EQ(s.roots.count(), 0);
    EXPECT_EQ(s.bones.count(), 0);
    EXPECT_EQ(s.skinFiles.count(), 0);
    EXPECT_EQ(s.skinEntries.count(), 0);
}

TEST(KaASFSkeleton, Lookups) {
    Leg leg;
    KaASFSkeleton& s = leg.skel;
    KaASFRoot* second = AddRoot(s, "r", 7);
    // Shares both name and id with leg.tibia, so one pair of bones shows that name lookups prefer
    // the later node and id lookups the earlier one.
    KaASFBone* twin = AddBone(s, "tibia", 4, second, nullptr);

    EXPECT_EQ(s.findRoot("r"), second);  // the last of that name
    EXPECT_EQ(s.findBone("tibia"), twin);
    EXPECT_EQ(s.findBone("Tibia"), nullptr);
    EXPECT_EQ(s.findRoot("R"), nullptr);
    EXPECT_EQ(s.findNode("r"), second);
    EXPECT_EQ(s.findNode("femur"), leg.femur);
    EXPECT_EQ(s.findNode(nullptr), nullptr);
    EXPECT_EQ(s.findRootById(1), leg.r);
    EXPECT_EQ(s.findBoneById(4), leg.tibia);  // the first of that id
    EXPECT_EQ(s.findBoneById(0), nullptr);
    EXPECT_EQ(s.findNodeById(7), second);
    EXPECT_EQ(s.findNodeById(5), leg.hip2);
    // The highest id is not the last one added: the bones' ids are 2, 3, 4, 5 and then 4 again.
    EXPECT_EQ(s.maxRootId(), 7);
    EXPECT_EQ(s.maxBoneId(), 5);

    KtList<KaASFBone*> list;
    s.getRootChildren("r", list);
    // Roots are matched by name, not by identity: hip and hip2 hang under the first "r", the twin
    // tibia under the second. The original tibia is left out because its parent is femur.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"hip", "hip2", "tibia"}));
    // Emptied between queries so that each expectation sees only its own results.
    list.removeAll();
    s.getChildren("hip", list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"femur"}));
    list.removeAll();
    s.getChildrenById(3, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"tibia"}));

    KtList<KaASFNode*> nodes;
    s.getNodes(nodes);
    // Two roots and five bones.
    EXPECT_EQ(nodes.count(), 7);
    KtList<KaASFNode*> withAttributes;
    leg.femur->addAttribute(KaASFAttr("a"));
    second->addAttribute(KaASFAttr("b"));
    s.getNodesWithAttributes(withAttributes);
    ASSERT_EQ(withAttributes.count(), 2);
    // Roots are listed before bones, although femur received its attribute first. Indexing this
    // list gives the address of the stored pointer, hence the cast and dereference.
    EXPECT_EQ(*static_cast<KaASFNode**>(withAttributes[0]), second);
    EXPECT_EQ(*static_cast<KaASFNode**>(withAttributes[1]), leg.femur);
}

// The lookups answer from an index of the names: it must follow a skeleton
// that grows, is cleared and read anew, or has a node renamed.
TEST(KaASFSkeleton, LookupsFollowTheSkeletonsChanges) {
    Leg leg;
    KaASFSkeleton& s = leg.skel;
    // This lookup before the first change matters: it gives the index a chance to exist, so that
    // the bone added next could be missed by a stale one.
    EXPECT_EQ(s.findBone("femur"), leg.femur);
    KaASFBone* late = AddBone(s, "late", 6, leg.r, leg.tibia);
    EXPECT_EQ(s.findBone("late"), late);
    EXPECT_EQ(s.findNode("late"), late);

    // A found bone that lost its name is not given for it.
    leg.femur->name.set(std::string("thigh"));
    // No reindexNames call comes between the rename and these two lookups, so they have to cope
    // with the outdated entry themselves.
    EXPECT_EQ(s.findBone("femur"), nullptr);
    EXPECT_EQ(s.findBone("thigh"), leg.femur);
    // A name given in place is found once the index is dropped.
    leg.hip2->name.set(std::string("spine"));
    s.reindexNames();
    EXPECT_EQ(s.findBone("spine"), leg.hip2);
    EXPECT_EQ(s.findBone("hip2"), nullptr);

    // As many nodes as before, but other ones.
    s.clear();
    KaASFRoot* r = AddRoot(s, "pelvis", 1);
    const char* names[] = {"a", "b", "c", "d", "e"};
    // One root and five bones, the same counts as before clear(), so comparing counts alone would
    // not reveal that the index is out of date.
    for (int i = 0; i < 5; ++i) AddBone(s, names[i], i + 2, r, nullptr);
    EXPECT_EQ(s.findRoot("r"), nullptr);
    EXPECT_EQ(s.findRoot("pelvis"), r);
    EXPECT_EQ(s.findBone("femur"), nullptr);
    EXPECT_EQ(s.findBone("c"), s.bones[2]);
}

TEST(KaASFSkeleton, LookupsWithoutCase) {
    Leg leg;
    KaASFSkeleton& s = leg.skel;
    KaASFBone* shout = AddBone(s, "FEMUR", 6, leg.r, nullptr);
    struct Case {
        const char* name;
        const KaASFNode* bone;
        const KaASFNode* root;
    };
    // "femu" and "femurs" are one letter short of and one letter beyond a real name: the whole
    // name has to match, not a prefix. Bones and roots are searched separately, so "R" finds only
    // the root.
    const Case cases[] = {
        {"Femur", shout, nullptr},  // the last of the names that match
        {"TIBIA", leg.tibia, nullptr}, {"R", nullptr, leg.r},       {"femu", nullptr, nullptr},
        {"femurs", nullptr, nullptr},  {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(s.findBoneNoCase(c.name), c.bone);
        EXPECT_EQ(s.findRootNoCase(c.name), c.root);
    }
}

TEST(KaASFSkeleton, DofCounts) {
    Leg leg;
    KaASFDofList group;
    // An entry without a group counts as a node's own. Hip's entry refers to a group, so hip
    // counts among the bones with dofs but not among those with their own: two against one.
    leg.r->dofs.append(new KaASFDofEntry(nullptr, KaASFDofTx, -FLT_MAX, FLT_MAX));
    leg.hip->dofs.append(new KaASFDofEntry(&group, KaASFDofRx, 0, 0));
    leg.femur->dofs.append(new KaASFDofEntry(nullptr, KaASFDofRx, 0, 0));
    EXPECT_EQ(leg.skel.numRootsWithDofs(), 1);
    EXPECT_EQ(leg.skel.numRootsWithOwnDofs(), 1);
    EXPECT_EQ(leg.skel.numBonesWithDofs(), 2);
    EXPECT_EQ(leg.skel.numBonesWithOwnDofs(), 1);
}

TEST(KaASFSkeleton, IsBoneBelow) {
    Leg leg;
    struct Case {
        const char* bone;
        const char* ancestor;
        bool below;
    };
    // The relation is strict, so a bone is not below itself. A root counts as an ancestor, and an
    // unknown bone name gives false.
    const Case cases[] = {
        {"tibia", "femur", true},  {"tibia", "hip", true},    {"tibia", "r", true},
        {"hip", "r", true},        {"femur", "tibia", false}, {"tibia", "hip2", false},
        {"tibia", "tibia", false}, {"nobody", "r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bone) + " below " + c.ancestor);
        EXPECT_EQ(leg.skel.isBoneBelow(c.bone, c.ancestor), c.below);
    }
}

TEST(KaASFSkeleton, RootlessBonesAreSafe) {
    KaASFSkeleton s;
    AddRoot(s, "r", 1);
    KaASFBone* a = AddBone(s, "a", 2, nullptr, nullptr);
    KaASFBone* b = AddBone(s, "b", 3, nullptr, a);
    // A circle of parents, as a hand-built skeleton may have.
    a->parent = b;
    AddBone(s, "lone", 4, nullptr, nullptr);

    // The parent walk goes from a to b and back to a without meeting a root, so it has to notice
    // the circle and end with false.
    EXPECT_FALSE(s.isBoneBelow("a", "r"));
    EXPECT_TRUE(s.isBoneBelow("a", "b"));
    EXPECT_FALSE(s.isBoneBelow("a", "nowhere"));
    EXPECT_FALSE(s.isBoneBelow("lone", "r"));
    KtList<KaASFBone*> children;
    s.getRootChildren("r", children);
    // A null parent alone does not make a bone a root's child: "lone" has no parent but no root
    // either.
    EXPECT_EQ(children.count(), 0);
}

// The walk follows the parent links: two bones of one name do not send a
// bone's path to its namesake's parents.
TEST(KaASFSkeleton, IsBoneBelowFollowsTheParentLinks) {
    Leg leg;
    KaASFSkeleton& s = leg.skel;
    KaASFRoot* other = AddRoot(s, "other", 9);
    // Added last, so findBone("hip") now returns this one. A walk that looked up each parent by
    // name would go foot, tibia, femur, then this hip, and wrongly arrive at "other".
    KaASFBone* namesake = AddBone(s, "hip", 6, other, nullptr);
    (void)namesake;
    AddBone(s, "foot", 7, leg.r, leg.tibia);
    EXPECT_TRUE(s.isBoneBelow("foot", "r"));
    EXPECT_TRUE(s.isBoneBelow("foot", "hip"));
    EXPECT_FALSE(s.isBoneBelow("foot", "other"));
}

TEST(KaASFSkeleton, CopyRelinksIntoTheCopy) {
    Leg leg;
    leg.skel.header.version = KaASFVersion21;
    leg.skel.header.name = "leg";
    leg.skel.header.documentation = "doc";
    leg.skel.header.length = KaASFUnit(2.0f, 0, KaASFCentimeter);
    leg.femur->bodyMass = 3.5f;
    leg.femur->cofMass = 0.25f;
    KaASFSkinEntry entry;
    entry.name = "skin";
    leg.skel.addSkinEntry(entry);
    KtPath file;
    file.path = "/data/skin.obj";
    leg.skel.skinFiles.append(file);

    KaASFSkeleton copy(leg.skel);
    ASSERT_EQ(copy.bones.count(), 4);
    KaASFBone* femur = copy.findBone("femur");
    ASSERT_NE(femur, nullptr);
    EXPECT_NE(femur, leg.femur);
    // Links are compared with nodes looked up in the copy. A pointer copied unchanged would still
    // lead to a bone of the right name, but in the source skeleton.
    EXPECT_EQ(femur->parent, copy.findBone("hip"));
    EXPECT_EQ(femur->root, copy.findRoot("r"));
    EXPECT_EQ(femur->firstChild, copy.findBone("tibia"));
    EXPECT_EQ(copy.findBone("hip")->firstChild, femur);
    EXPECT_EQ(femur->bodyMass, 3.5f);
    EXPECT_EQ(femur->cofMass, 0.25f);
    EXPECT_STREQ(copy.header.name.c_str(), "leg");
    EXPECT_STREQ(copy.header.documentation.c_str(), "doc");
    EXPECT_EQ(copy.header.version, KaASFVersion21);
    EXPECT_EQ(copy.header.length, KaASFUnit(2.0f, 0, KaASFCentimeter));
    ASSERT_NE(copy.findSkinEntry("skin"), nullptr);
    EXPECT_NE(copy.findSkinEntry("skin"), leg.skel.findSkinEntry("skin"));
    ASSERT_EQ(copy.skinFiles.count(), 1);
    EXPECT_STREQ(copy.skinFiles[0].path.c_str(), "/data/skin.obj");

    // The source may go; the copy stands on its own.
    KaASFSkeleton* source = new KaASFSkeleton(copy);
    copy = *source;
    // With the source gone, a link left pointing into it would dangle, so the parent check below
    // relies on the assignment having relinked too.
    delete source;
    EXPECT_EQ(copy.findBone("tibia")->parent, copy.findBone("femur"));
    // Assignment must not empty the target before reading from it, or the four bones would be
    // lost. Going through the address avoids the self-assignment warning of some compilers.
    copy = *&copy;  // self-assignment, on purpose
    EXPECT_EQ(copy.bones.count(), 4);
}

TEST(KaASFSkeleton, ClearKeepsVersionAndUnits) {
    Leg leg;
    leg.skel.header.version = KaASFVersion22;
    leg.skel.header.name = "n";
    // Differs from the degree a fresh skeleton starts with, so a reset to defaults would show.
    leg.skel.header.angle = KaASFUnit(1.0f, 1, KaASFRadian);
    leg.skel.clear();
    EXPECT_EQ(leg.skel.bones.count(), 0);
    EXPECT_EQ(leg.skel.roots.count(), 0);
    EXPECT_TRUE(leg.skel.header.name.isNull());
    EXPECT_EQ(leg.skel.header.version, KaASFVersion22);
    EXPECT_EQ(leg.skel.header.angle.unit, KaASFRadian);
}

TEST(KaASFSkeleton, SkinFilesNoticeChanges) {
    kttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir / "skin.obj";
    ASSERT_TRUE(kttest::WriteFile(path, "v 0 0 0\n"));
    // Access and modification time are set explicitly, so the test depends neither on the clock
    // nor on the file system's time resolution.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &old), 0);

    KaASFSkeleton s;
    // A version must be set before skinFilesModified is called, and it decides which list is
    // watched: here skinFiles.
    s.header.version = KaASFVersion11;
    KtArray<KtStr> paths;
    paths.setSize(1);
    paths[0] = path.c_str();
    s.setSkinFiles(paths);
    ASSERT_EQ(s.skinFiles.count(), 1);
    EXPECT_EQ(s.skinFiles[0].modTime, 1000000000);
    EXPECT_FALSE(s.skinFilesModified());

    struct utimbuf later = {1000000500, 1000000500};
    // Only the time moves, by 500 seconds. The content stays the same, yet the file counts as
    // modified until the stored time is refreshed.
    ASSERT_EQ(utime(path.c_str(), &later), 0);
    EXPECT_TRUE(s.skinFilesModified());
    s.updateSkinModTimes();
    EXPECT_FALSE(s.skinFilesModified());

    // 2.x skeletons watch their entries' paths instead.
    s.header.version = KaASFVersion21;
    EXPECT_FALSE(s.skinFilesModified());
    KaASFSkinEntry entry;
    entry.path.path = path.c_str();
    s.addSkinEntry(entry);
    // A newly added entry reports as modified until updateSkinModTimes has recorded its file's
    // time.
    EXPECT_TRUE(s.skinFilesModified());
    s.updateSkinModTimes();
    EXPECT_FALSE(s.skinFilesModified());
}

TEST(KaASFSkeleton, SkinCheckWithoutVersionIsAProgrammingError) {
    KaASFSkeleton s;
    // A fresh skeleton has version 0, which selects neither list. The death test runs the call in
    // a child process and matches its error output against the pattern, where the dot is escaped
    // to be literal.
    EXPECT_DEATH(s.skinFilesModified(), "Invalid case\\.");
}

TEST(KaASFSkeleton, PrintBoneList) {
    KaASFSkeleton s;
    KaASFRoot* r = AddRoot(s, "r", 1);
    // Id 0 is printed as "none", both in the bone's own entry and where it is named as femur's
    // parent.
    KaASFBone* hip = AddBone(s, "hip", 0, r, nullptr);
    AddBone(s, "femur", 3, r, hip);
    std::ostringstream out;
    s.printBoneList(out);
    std::ostringstream hipPointer;
    // Pointer text differs between runs and standard libraries, so the expected text is produced
    // by the same stream operator. The null pointer below is handled likewise, and a null parent
    // is printed without name or id.
    hipPointer << static_cast<const void*>(hip);
    std::ostringstream none;
    none << static_cast<const void*>(nullptr);
    EXPECT_EQ(out.str(),
              "*** bone list ***\n"
              "  Bone: hip\n"
              "    id: none\n"
              "    parent: ptr = " +
                  none.str() +
                  "\n"
                  "  Bone: femur\n"
                  "    id: 3\n"
                  "    parent: ptr = " +
                  hipPointer.str() +
                  " name = hip id = none\n"
                  "*** end ***\n");
}

}  // namespace
