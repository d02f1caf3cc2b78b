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

    // The last node of that name (exact comparison), else null.
    KaASFRoot* root(const char* name) const;
    KaASFBone* bone(const char* name) const;
    bool hasRootId(int id) const { return m_rootIds.count(id) != 0; }
    bool hasBoneId(int id) const { return m_boneIds.count(id) != 0; }

    // The names of the bones that do not hang from a root (no root, or a
    // parent chain that ends without one or runs in a circle), in bone
    // order, joined with ", ". A bone judged to hang from a root is not
    // looked at again: the hierarchy never moves an attached bone.
    std::string unattachedBones(const KtDArray<KaASFBone*>& bones);

private:
    enum State : uint8_t { Unknown, Visiting, Attached, Detached };

    // Nodes by name in one open-addressed block: a look-up costs one hash
    // of the text and, mostly, one slot, with no string made for the key.
    template <class Node>
    class NameTable {
    public:
        // Replaces the node of the same name.
        void put(Node* node);
        Node* find(std::string_view name) const;

    private:
        struct Slot {
            size_t hash;
            Node* node;
        };
        void grow();
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };

    // The position of each bone in the array, by its address, likewise.
    class PositionTable {
    public:
        void put(const KaASFBone* bone, int position);
        // -1 for a bone not in the table.
        int find(const KaASFBone* bone) const;

    private:
        struct Slot {
            const KaASFBone* bone;
            int position;
        };
        void grow();
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };

    NameTable<KaASFRoot> m_rootsByName;
    NameTable<KaASFBone> m_bonesByName;
    std::unordered_set<int> m_rootIds;
    std::unordered_set<int> m_boneIds;
    PositionTable m_bonePositions;
    std::vector<State> m_states;
    int m_roots = 0;
    int m_bones = 0;
    // The bones before this one all hang from a root.
    int m_allAttached = 0;
};
