/*
 * Manages the lifetime of the nodes and skin entries, answers lookups by name, id and parent, and
 * compares skin files with their recorded times. A name lookup goes through findIndexed, which
 * takes an array position from the cached tables of nameIndex and checks it against the live node;
 * lookups by id or parent scan the arrays instead. The cache is mutable, so even const lookups may
 * replace it. Assignment first clears, then clones the nodes, then relinks the clones by name,
 * which needs the source alive throughout. Skin checks get their paths from SkinPaths, which
 * chooses the list by header version.
 */
#include "skeleton/KaASFSkeleton.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/core/KtProgrammingError.h"

namespace {

// A null text and an unset name match nothing, not even each other. An unset name is also distinct
// from a name that is set but empty.
bool NameIs(const KaOptionalString& name, const char* text) {
    return text && !name.unset && name.value == text;
}

bool NameIs(const KaOptionalString& name, const KtStr& text) { return NameIs(name, text.c_str()); }

[[noreturn]] void InvalidCase() { KtProgrammingError("Invalid case."); }

// The skin paths a skeleton of this version keeps: plain files in 1.1,
// entry paths in 2.x.
std::vector<KtPath*> SkinPaths(const KaASFSkeleton& skel) {
    // The pointers lead into the skeleton's own storage, so a caller can write modification times
    // through them. They hold only as long as the skin lists are not changed.
    std::vector<KtPath*> paths;
    switch (skel.header.version) {
        case KaASFVersion11:
            for (int i = 0; i < skel.skinFiles.count(); ++i)
                paths.push_back(const_cast<KtPath*>(&skel.skinFiles[i]));
            break;
        case KaASFVersion21:
        case KaASFVersion22:
            // The list may hold null entries, which contribute no path.
            for (KtListIterator<KaASFSkinEntry*> it(skel.skinEntries); !it.atEnd(); it.next())
                if (*it.data()) paths.push_back(&(*it.data())->path);
            break;
        default:
            InvalidCase();
    }
    return paths;
}

// The name with its ASCII letters in upper case, as compareNoCase sees it.
std::string UpperCase(const std::string& name) {
    // Only the bytes a to z change, whatever the locale: "lHip_2" becomes "LHIP_2", and bytes of
    // accented letters stay as they are. Lookup keys and table keys both come from here, so they
    // fold alike.
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

// The last position of each name wins, as in a walk from the front.
template <class Node>
void IndexNames(const KtDArray<Node*>& nodes, std::unordered_map<std::string, int>& byName,
                std::unordered_map<std::string, int>& byUpper) {
    // Later assignments overwrite earlier ones. With "Hip" at 0 and "hip" at 3, byName keeps both
    // positions, while byUpper holds only "HIP" with position 3.
    for (int i = 0; i < nodes.count(); ++i) {
        if (nodes[i]->name.unset) continue;
        byName[nodes[i]->name.value] = i;
        byUpper[UpperCase(nodes[i]->name.value)] = i;
    }
}

// Ids below 1 count as not assigned, so asking for 0 gives null instead of the first node without
// an id. With duplicates the first node wins, the opposite of the name lookups.
template <class Node>
Node* FindFirstById(const KtDArray<Node*>& nodes, int id) {
    if (id < 1) return nullptr;
    for (int i = 0; i < nodes.count(); ++i)
        if (nodes[i]->id == id) return nodes[i];
    return nullptr;
}

// Starting from 0 means negative ids never show in the result, and an empty array gives 0.
template <class Node>
int MaxId(const KtDArray<Node*>& nodes) {
    int most = 0;
    for (int i = 0; i < nodes.count(); ++i)
        if (nodes[i]->id > most) most = nodes[i]->id;
    return most;
}

// With ownOnly a node counts when hasOwnDofs says so, otherwise when its dof list is not empty.
template <class Node>
int CountWith(const KtDArray<Node*>& nodes, bool ownOnly) {
    int n = 0;
    for (int i = 0; i < nodes.count(); ++i)
        if (ownOnly ? nodes[i]->dofs.hasOwnDofs() : nodes[i]->dofs.count() > 0) ++n;
    return n;
}

}  // namespace

KaASFHeader::KaASFHeader()
    : mass(1.0f, 1, KaASFKilogram), length(1.0f, 1, KaASFInch), angle(1.0f, 1, KaASFDegree) {}

KaASFSkeleton::KaASFSkeleton() = default;

KaASFSkeleton::KaASFSkeleton(const KaASFSkeleton& other) { *this = other; }

KaASFSkeleton& KaASFSkeleton::operator=(const KaASFSkeleton& other) {
    // Without this check, clear would delete the very nodes that are about to be copied.
    if (this == &other) return *this;
    // Has to come before the cloning, since it deletes the nodes held so far. It leaves version,
    // units and reverseBoneDofOrder alone, so these are assigned one by one below.
    clear();
    header.version = other.header.version;
    header.name = other.header.name;
    header.documentation = other.header.documentation;
    header.reverseBoneDofOrder = other.header.reverseBoneDofOrder;
    header.mass = other.header.mass;
    header.length = other.header.length;
    header.angle = other.header.angle;

    for (int i = 0; i < other.roots.count(); ++i) roots.append(new KaASFRoot(*other.roots[i]));
    for (int i = 0; i < other.bones.count(); ++i) bones.append(new KaASFBone(*other.bones[i]));

    // The copied links still point into the source; find their
    // counterparts here by name.
    std::map<std::string, KaASFBone*> byName;
    // When several bones share a name the last one stays in the map, so in the copy every link to
    // that name leads to the last bone, even if the source linked to an earlier one.
    for (int i = 0; i < bones.count(); ++i)
        if (!bones[i]->name.unset) byName[bones[i]->name.value] = bones[i];
    // Reads the name from the source bone that the copied link still points to. A link to a bone
    // without a name, or to one whose name is not in this skeleton, becomes null, so the copy
    // never keeps a pointer into the source.
    auto counterpart = [&byName](const KaASFBone* old) -> KaASFBone* {
        if (old->name.unset) return nullptr;
        auto it = byName.find(old->name.value);
        return it == byName.end() ? nullptr : it->second;
    };
    // findRoot by name, the last root of a name winning as there.
    std::map<std::string, KaASFRoot*> rootsByName;
    for (int i = 0; i < roots.count(); ++i)
        if (!roots[i]->name.unset) rootsByName[roots[i]->name.value] = roots[i];
    for (int i = 0; i < bones.count(); ++i) {
        KaASFBone* b = bones[i];
        if (b->parent) b->parent = counterpart(b->parent);
        if (b->firstChild) b->firstChild = counterpart(b->firstChild);
        if (b->root) {
            auto it = b->root->name.unset ? rootsByName.end() : rootsByName.find(b->root->name.value);
            b->root = it == rootsByName.end() ? nullptr : it->second;
        }
    }

    skinFiles = other.skinFiles;
    for (KtListIterator<KaASFSkinEntry*> it(other.skinEntries); !it.atEnd(); it.next()) {
        const KaASFSkinEntry* e = *it.data();
        // Null entries are carried over as null, so the copied list keeps the length and positions
        // of the source.
        skinEntries.append(e ? new KaASFSkinEntry(*e) : nullptr);
    }
    return *this;
}

KaASFSkeleton::~KaASFSkeleton() { clear(); }

void KaASFSkeleton::clear() {
    skinFiles.setSize(0);
    skinEntries.deleteAll();
    // Last to first, as the nodes were appended; the arrays are emptied at
    // once rather than shrunk node by node.
    for (int i = bones.count() - 1; i >= 0; --i) delete bones[i];
    bones.setSize(0);
    for (int i = roots.count() - 1; i >= 0; --i) delete roots[i];
    roots.setSize(0);
    header.name.release();
    header.documentation.release();
    // The index checks itself only by array sizes. If two bones were cleared and two others added,
    // the counts would match again and the new names would be missed, so the index is dropped
    // here.
    reindexNames();
}

// Positions of the last node of each name, exact and in upper case, for
// the arrays as they stood at the given sizes.
struct KaASFSkeleton::NameIndex {
    // The array sizes at the time of building; nameIndex compares them with the current sizes to
    // decide whether the tables can still be used.
    int rootCount = 0;
    int boneCount = 0;
    // The tables hold positions, not pointers, so a node replaced in its slot is read as the new
    // node and no deleted one is touched.
    std::unordered_map<std::string, int> rootsByName, bonesByName, rootsByUpper, bonesByUpper;
};

const KaASFSkeleton::NameIndex& KaASFSkeleton::nameIndex() const {
    if (m_names && m_names->rootCount == roots.count() && m_names->boneCount == bones.count())
        return *m_names;
    // The new index is filled completely before it replaces the old one, so an exception during
    // building leaves the previous index in place.
    auto index = std::make_unique<NameIndex>();
    index->rootCount = roots.count();
    index->boneCount = bones.count();
    IndexNames(roots, index->rootsByName, index->rootsByUpper);
    IndexNames(bones, index->bonesByName, index->bonesByUpper);
    m_names = std::move(index);
    return *m_names;
}

template <class Node>
Node* KaASFSkeleton::findIndexed(const KtDArray<Node*>& nodes, bool ofBones, bool noCase,
                                 const char* name) const {
    // A null name finds nothing, and must be caught before a std::string is made from it.
    if (!name) return nullptr;
    const std::string key = noCase ? UpperCase(name) : std::string(name);
    // A found node that no longer carries the name was renamed or replaced
    // since the index was built: build it again and look once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Fetched anew in each pass, because reindexNames at the end of a pass destroys the tables
        // that this reference and the iterator belong to.
        const NameIndex& index = nameIndex();
        const std::unordered_map<std::string, int>& names =
            ofBones ? (noCase ? index.bonesByUpper : index.bonesByName)
                    : (noCase ? index.rootsByUpper : index.rootsByName);
        auto it = names.find(key);
        // A miss is final and causes no rebuild, so asking repeatedly for an unknown name costs no
        // more than a table lookup.
        if (it == names.end()) return nullptr;
        // The position is in range, since nameIndex has just made sure that the array has the size
        // it was indexed with.
        Node* node = nodes[it->second];
        if (!node->name.unset && (noCase ? UpperCase(node->name.value) : node->name.value) == key)
            return node;
        // Suppose "hip" stands at 1 and 4 and the bone at 4 is renamed. The lookup of "hip" hits
        // 4, sees the wrong name and drops the index; the second pass then finds 1. A fresh index
        // agrees with the nodes, so two passes are enough.
        reindexNames();
    }
    return nullptr;
}

void KaASFSkeleton::reindexNames() const { m_names.reset(); }

KaASFRoot* KaASFSkeleton::findRoot(const char* name) const { return findIndexed(roots, false, false, name); }

KaASFBone* KaASFSkeleton::findBone(const char* name) const { return findIndexed(bones, true, false, name); }

KaASFRoot* KaASFSkeleton::findRootNoCase(const char* name) const {
    return findIndexed(roots, false, true, name);
}

KaASFBone* KaASFSkeleton::findBoneNoCase(const char* name) const {
    return findIndexed(bones, true, true, name);
}

// Roots come first, so a root hides a bone of the same name.
KaASFNode* KaASFSkeleton::findNode(const char* name) const {
    if (KaASFRoot* r = findRoot(name)) return r;
    return findBone(name);
}

KaASFRoot* KaASFSkeleton::findRootById(int id) const { return FindFirstById(roots, id); }

KaASFBone* KaASFSkeleton::findBoneById(int id) const { return FindFirstById(bones, id); }

KaASFNode* KaASFSkeleton::findNodeById(int id) const {
    if (KaASFRoot* r = findRootById(id)) return r;
    return findBoneById(id);
}

int KaASFSkeleton::maxRootId() const { return MaxId(roots); }

int KaASFSkeleton::maxBoneId() const { return MaxId(bones); }

int KaASFSkeleton::numRootsWithDofs() const { return CountWith(roots, false); }

int KaASFSkeleton::numBonesWithDofs() const { return CountWith(bones, false); }

int KaASFSkeleton::numRootsWithOwnDofs() const { return CountWith(roots, true); }

int KaASFSkeleton::numBonesWithOwnDofs() const { return CountWith(bones, true); }

void KaASFSkeleton::getNodes(KtList<KaASFNode*>& out) const {
    for (int i = 0; i < roots.count(); ++i) out.append(roots[i]);
    for (int i = 0; i < bones.count(); ++i) out.append(bones[i]);
}

void KaASFSkeleton::getNodesWithAttributes(KtList<KaASFNode*>& out) const {
    for (int i = 0; i < roots.count(); ++i)
        if (roots[i]->attributes.count() > 0) out.append(roots[i]);
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->attributes.count() > 0) out.append(bones[i]);
}

void KaASFSkeleton::getRootChildren(const KtStr& rootName, KtList<KaASFBone*>& out) const {
    for (int i = 0; i < bones.count(); ++i) {
        KaASFBone* b = bones[i];
        // Bones that have a parent are left out even when their root matches, so only the topmost
        // bones under the root are collected.
        if (!b->parent && b->root && NameIs(b->root->name, rootName)) out.append(b);
    }
}

void KaASFSkeleton::getChildren(const char* parentName, KtList<KaASFBone*>& out) const {
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->parent && NameIs(bones[i]->parent->name, parentName)) out.append(bones[i]);
}

void KaASFSkeleton::getChildrenById(int parentId, KtList<KaASFBone*>& out) const {
    // Parents without an id hold 0, and without this check a request for 0 would gather the
    // children of them all.
    if (parentId < 1) return;
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->parent && bones[i]->parent->id == parentId) out.append(bones[i]);
}

// The bone itself is not tested, only what lies above it. For foot under shin under thigh, asking
// for "thigh" compares shin in the first step and thigh in the second, then returns true.
bool KaASFSkeleton::isBoneBelow(const KtStr& boneName, const KtStr& ancestorName) const {
    KaASFBone* b = findBone(boneName.c_str());
    // A path longer than the number of bones runs in a circle: a skeleton
    // built by hand may have one, a read one never.
    for (int steps = 0; b && steps <= bones.count(); ++steps) {
        // The root is looked at only from the topmost bone, so the root links of bones further
        // down have no influence on the answer.
        if (!b->parent) return b->root && NameIs(b->root->name, ancestorName);
        if (NameIs(b->parent->name, ancestorName)) return true;
        // The walk gives up here even if a node higher up carries the wanted name.
        if (b->parent->name.unset) return false;
        b = b->parent;
    }
    return false;
}

// Appending changes the size of the array, so the next name lookup rebuilds the index without a
// call to reindexNames.
void KaASFSkeleton::addBone(const KaASFBone& bone) { bones.append(new KaASFBone(bone)); }

void KaASFSkeleton::addSkinEntry(const KaASFSkinEntry& entry) {
    skinEntries.append(new KaASFSkinEntry(entry));
}

KaASFSkinEntry* KaASFSkeleton::findSkinEntry(const KtStr& name) const {
    for (KtListIterator<KaASFSkinEntry*> it(skinEntries); !it.atEnd(); it.next()) {
        KaASFSkinEntry* e = *it.data();
        if (e && e->name == name) return e;
    }
    return nullptr;
}

void KaASFSkeleton::setSkinFiles(const KtArray<KtStr>& paths) {
    // The new list replaces the old one. It is filled whatever the header version is, but the skin
    // checks read it only for 1.1.
    skinFiles.setSize(0);
    for (int i = 0; i < paths.count(); ++i) {
        KtPath p;
        p.path = paths[i];
        p.updateModTime(true);
        skinFiles.append(p);
    }
}

bool KaASFSkeleton::skinFilesModified() const {
    for (KtPath* stored : SkinPaths(*this)) {
        // The refresh works on a copy, so the recorded time stays and a changed file is reported
        // again on each call until updateSkinModTimes records the new time.
        KtPath now = *stored;
        now.updateModTime(true);
        if (now.path != stored->path || now.modTime != stored->modTime) return true;
    }
    return false;
}

void KaASFSkeleton::updateSkinModTimes() {
    for (KtPath* stored : SkinPaths(*this)) stored->updateModTime(true);
}

void KaASFSkeleton::printBoneList(std::ostream& out) const {
    out << "*** bone list ***\n";
    for (int i = 0; i < bones.count(); ++i) {
        const KaASFBone* b = bones[i];
        // Bones without a name do not appear in the dump at all.
        if (b->name.unset) continue;
        out << "  Bone: " << b->name.value << "\n";
        out << "    id: ";
        if (b->id)
            out << b->id;
        else
            out << "none";
        out << "\n";
        out << "    parent: ptr = " << static_cast<const void*>(b->parent);
        // Pushes the pointer value out before the parent is read, so it is visible even if a
        // dangling link makes the next access crash.
        out.flush();
        if (b->parent) {
            out << " name = " << (b->parent->name.unset ? "" : b->parent->name.value.c_str()) << " id = ";
            if (b->parent->id)
                out << b->parent->id;
            else
                out << "none";
        }
        out << "\n";
    }
    out << "*** end ***\n";
}
