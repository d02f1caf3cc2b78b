// skeleton/KaASFNodeIndex.h
//
// What one ASF read knows of the nodes read so far (root and bone names and
// ids, and which bones hang from a root). It takes in the nodes a skeleton
// gained since it last looked, so that each name or id check and each
// hierarchy look-up costs the same however many nodes came before, and a whole
// read stays linear in the size of its text. Nothing here reports or fails.
// Used only inside skeleton/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "skeleton/KaASFNode.h"
#include "toolkit/core/KtArray.h"

class KaASFNodeIndex {
public:
    // Takes in the roots and bones appended since the last call. The arrays
    // must be the same ones each time and only grow.
    void update(const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones);

    // A name with its hash, made once for the look-ups of one name.
    struct Key {
        explicit Key(const char* name) : Key(std::string_view(name)) {}
        explicit Key(std::string_view name);
        std::string_view name;
        uint32_t hash;
    };

    // The last node of that name (exact comparison), else null.
    KaASFRoot* root(const char* name) const;
    KaASFBone* bone(const char* name) const;
    KaASFRoot* root(const Key& key) const;
    KaASFBone* bone(const Key& key) const;
    bool hasRootId(int id) const { return m_rootIds.count(id) != 0; }
    bool hasBoneId(int id) const { return m_boneIds.count(id) != 0; }

    // The names of the bones that do not hang from a root (no root, or a
    // parent chain that ends without one or runs in a circle), in bone
    // order, joined with ", ". A bone judged to hang from a root is not
    // looked at again: the hierarchy never moves an attached bone.
    std::string unattachedBones(const KtDArray<KaASFBone*>& bones);

private:
    enum State : uint8_t { Unknown, Visiting, Attached, Detached };

    // The positions of nodes in their array by name, in one open-addressed
    // block of eight bytes a slot: a look-up costs one hash of the text
    // and, mostly, one slot, with no string made for the key; a name not
    // there (the common case while a text is read) reaches no node.
    template <class Node>
    class NameTable {
    public:
        // Replaces the position of the same name.
        void put(const KtDArray<Node*>& nodes, int position, uint32_t hash);
        // The node of that name and its position; null and -1 when none.
        Node* find(const KtDArray<Node*>& nodes, const Key& key, int* position = nullptr) const;

    private:
        struct Slot {
            uint32_t hash;
            // -1 for an empty slot.
            int position;
        };
        void grow();
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };

    // The position of a bone in the array; -1 when it is not there.
    int positionOf(const KaASFBone* bone) const;
    // The node of that name at the place after the one found last, or at
    // that one, else through the table.
    template <class Node>
    Node* findNear(const Key& key, const KtDArray<Node*>& nodes, int count,
                   const std::vector<uint32_t>& hashes, const NameTable<Node>& table, int& last) const;

    NameTable<KaASFRoot> m_rootsByName;
    NameTable<KaASFBone> m_bonesByName;
    std::unordered_set<int> m_rootIds;
    std::unordered_set<int> m_boneIds;
    // The bones as the last update saw them, and the position of the bone
    // found last: the :hierarchy section names bones mostly in the order
    // they were read, each child the parent of the next line, so that the
    // look-up first tries the bones at and after that one.
    // The same for the roots, which the lines of the section begin with.
    const KtDArray<KaASFBone*>* m_boneArray = nullptr;
    const KtDArray<KaASFRoot*>* m_rootArray = nullptr;
    mutable int m_lastBone = -1;
    mutable int m_lastRoot = -1;
    // The hash of each node's name by its position (0 for a node without
    // one), so that a guess is mostly told wrong without reaching the node.
    std::vector<uint32_t> m_rootHashes;
    std::vector<uint32_t> m_boneHashes;
    std::vector<State> m_states;
    int m_roots = 0;
    int m_bones = 0;
    // The bones before this one all hang from a root.
    int m_allAttached = 0;
};
