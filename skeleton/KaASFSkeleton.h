// skeleton/KaASFSkeleton.h
//
// The in-memory ASF skeleton: a header (format version, name, documentation,
// units), the roots and bones of the skeleton tree in file order, and the
// skin references (plain files in 1.1, entries in 2.x). Lengths are held in
// inches and angles in radians; the header's unit records say what the file
// used. The skeleton owns its roots, bones and skin entries; copies are deep
// and relink the bones by name.
//
// After a successful read every node has a unique id of 1 or more, names are
// unique among roots and among bones, and every bone has a root. The
// lookups stay safe on a skeleton built by hand that breaks these rules.
// Nothing reports through a status; a skin check on a skeleton of version
// code 0 is a programming error and aborts with "Invalid case.".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFUnit.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtPath.h"

// Header version codes.
enum { KaASFNoVersion = 0, KaASFVersion11 = 1, KaASFVersion21 = 2, KaASFVersion22 = 3 };

struct KaASFHeader {
    KaASFHeader();

    int version = KaASFNoVersion;
    KtStr name;
    KtStr documentation;
    // Passed to the bones' body maps; nothing in the system sets it.
    uint8_t reverseBoneDofOrder = 0;
    KaASFUnit mass;
    KaASFUnit length;
    KaASFUnit angle;
};

// One entry of a 2.x :skin section.
struct KaASFSkinEntry {
    KtStr name;
    KtStr link;
    // A length unit.
    KaASFUnit units;
    // Prefix and suffix renaming rules (source, target).
    KtStr prefixFrom;
    KtStr prefixTo;
    KtStr suffixFrom;
    KtStr suffixTo;
    // Absolute path with its modification time.
    KtPath path;
};

class KaASFSkeleton {
public:
    KaASFSkeleton();
    KaASFSkeleton(const KaASFSkeleton& other);
    KaASFSkeleton& operator=(const KaASFSkeleton& other);
    ~KaASFSkeleton();

    // Deletes every skin entry, bone and root, empties the skin files, and
    // sets name and documentation to null; version, units and
    // reverseBoneDofOrder stay.
    void clear();

    // Exact name comparison; the last match when several. The name lookups
    // share one index of the node names, built at the first lookup and
    // rebuilt when a node array changed size or a found node no longer
    // carries the name; a node renamed in place to a name not looked up
    // since is found after reindexNames(). Not for lookups from two threads
    // at once.
    KaASFRoot* findRoot(const char* name) const;
    KaASFBone* findBone(const char* name) const;
    // findRoot, else findBone.
    KaASFNode* findNode(const char* name) const;
    // The same with the ASCII letters of the names compared without case.
    KaASFRoot* findRootNoCase(const char* name) const;
    KaASFBone* findBoneNoCase(const char* name) const;
    // Drops the name index; the next lookup builds it again.
    void reindexNames() const;
    // The first node of that kind with that id (ids of 1 or more only).
    KaASFRoot* findRootById(int id) const;
    KaASFBone* findBoneById(int id) const;
    KaASFNode* findNodeById(int id) const;
    // The largest id above 0, 0 when none.
    int maxRootId() const;
    int maxBoneId() const;
    int numRootsWithDofs() const;
    int numBonesWithDofs() const;
    int numRootsWithOwnDofs() const;
    int numBonesWithOwnDofs() const;

    // Appends every root, then every bone.
    void getNodes(KtList<KaASFNode*>& out) const;
    // The same for the nodes that have at least one attribute.
    void getNodesWithAttributes(KtList<KaASFNode*>& out) const;
    // Appends, in bone order, every bone without a parent bone whose root
    // is named rootName; a bone without a root is passed over.
    void getRootChildren(const KtStr& rootName, KtList<KaASFBone*>& out) const;
    // Appends every bone whose parent bone has that name.
    void getChildren(const char* parentName, KtList<KaASFBone*>& out) const;
    // Appends every bone whose parent bone has that id (1 or more).
    void getChildrenById(int parentId, KtList<KaASFBone*>& out) const;
    // Whether ancestorName names a node on the bone's path to its root,
    // walked by the parent links. False for a name that names no bone, and
    // on a path that ends without a root, reaches a parent without a name
    // or runs in a circle.
    bool isBoneBelow(const KtStr& boneName, const KtStr& ancestorName) const;

    // Appends a deep copy; its links are copied as they stand.
    void addBone(const KaASFBone& bone);
    void addSkinEntry(const KaASFSkinEntry& entry);
    // The first entry of that name, else null.
    KaASFSkinEntry* findSkinEntry(const KtStr& name) const;
    // One path per text, each with its modification time taken now.
    void setSkinFiles(const KtArray<KtStr>& paths);
    // Whether a skin file (1.1) or skin entry path (2.x) now differs on
    // disk from what was recorded.
    bool skinFilesModified() const;
    // Records the current modification time of every skin path.
    void updateSkinModTimes();

    // A debugging dump of the bones with their ids and parents.
    void printBoneList(std::ostream& out) const;

    KaASFHeader header;
    // Owned, in file order.
    KtDArray<KaASFRoot*> roots;
    KtDArray<KaASFBone*> bones;
    // The skin files of a 1.1 file.
    KtDArray<KtPath> skinFiles;
    // Owned; the skin entries of a 2.x file.
    KtList<KaASFSkinEntry*> skinEntries;

private:
    struct NameIndex;
    const NameIndex& nameIndex() const;
    template <class Node>
    Node* findIndexed(const KtDArray<Node*>& nodes, bool bones, bool noCase, const char* name) const;

    mutable std::unique_ptr<NameIndex> m_names;
};
