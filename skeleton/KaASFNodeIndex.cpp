/*
 * Finds roots and bones by name while a skeleton is read, and works out which bones hang from a
 * root. update() has to run before the look-ups: it extends the hash lists, name tables, id sets
 * and bone states to the arrays' present length. A look-up tries the positions around the last
 * hit, then the name table, which stores positions and so reads names back through the node array.
 * unattachedBones() walks parent links over the same positions and keeps its verdicts in m_states.
 */
#include "skeleton/KaASFNodeIndex.h"

#include <functional>

// Both tables probe linearly from the slot the hash picks and are at most
// half full, so that a miss ends at an empty slot after a step or two.
namespace {

// Cut to 32 bits, so equal hashes only suggest equal names; the look-ups still compare the text.
uint32_t HashName(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(name));
}

}  // namespace

template <class Node>
void KaASFNodeIndex::NameTable<Node>::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    // The size stays a power of two (16, 32, 64), which lets `hash & mask` stand for the
    // remainder.
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, -1});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.position < 0) continue;
        // The stored hash is enough to place a slot again, and names in the old table already
        // differ, so no node is read.
        size_t i = s.hash & mask;
        while (m_slots[i].position >= 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

KaASFNodeIndex::Key::Key(std::string_view text) : name(text), hash(HashName(text)) {}

template <class Node>
void KaASFNodeIndex::NameTable<Node>::put(const KtDArray<Node*>& nodes, int position, uint32_t hash) {
    // Growth comes before the mask is taken, since it changes the size. The first name gives 2 > 0
    // and makes 16 slots; the ninth gives 18 > 16 and makes 32.
    if ((m_count + 1) * 2 > m_slots.size()) grow();
    const std::string& name = nodes[position]->name.value;
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].position >= 0; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && nodes[m_slots[i].position]->name.value == name) {
            m_slots[i].position = position;
            return;
        }
    }
    m_slots[i] = Slot{hash, position};
    ++m_count;
}

template <class Node>
Node* KaASFNodeIndex::NameTable<Node>::find(const KtDArray<Node*>& nodes, const Key& key,
                                            int* position) const {
    // Without slots the mask would wrap to the largest size_t and the probe would read outside the
    // vector.
    if (!m_slots.empty()) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = key.hash & mask; m_slots[i].position >= 0; i = (i + 1) & mask) {
            if (m_slots[i].hash != key.hash) continue;
            Node* node = nodes[m_slots[i].position];
            if (node->name.value == key.name) {
                if (position) *position = m_slots[i].position;
                return node;
            }
        }
    }
    if (position) *position = -1;
    return nullptr;
}

// m_roots and m_bones mark where the last call stopped. A node's name and id must be final by
// then, because its hash and id are stored once.
void KaASFNodeIndex::update(const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones) {
    m_rootArray = &roots;
    m_boneArray = &bones;
    for (; m_roots < roots.count(); ++m_roots) {
        KaASFRoot* r = roots[m_roots];
        const uint32_t hash = r->name.unset ? 0 : HashName(r->name.value);
        // Pushed for unnamed nodes too, to keep hashes and nodes at equal positions.
        m_rootHashes.push_back(hash);
        if (!r->name.unset) m_rootsByName.put(roots, m_roots, hash);
        if (r->id >= 1) m_rootIds.insert(r->id);
    }
    for (; m_bones < bones.count(); ++m_bones) {
        KaASFBone* b = bones[m_bones];
        const uint32_t hash = b->name.unset ? 0 : HashName(b->name.value);
        m_boneHashes.push_back(hash);
        if (!b->name.unset) m_bonesByName.put(bones, m_bones, hash);
        if (b->id >= 1) m_boneIds.insert(b->id);
        m_states.push_back(Unknown);
    }
}

template <class Node>
Node* KaASFNodeIndex::findNear(const Key& key, const KtDArray<Node*>& nodes, int count,
                               const std::vector<uint32_t>& hashes, const NameTable<Node>& table,
                               int& last) const {
    // Names are unique among roots and among bones (the reader refuses a
    // second one), so a node of that name at a guessed place is the one
    // the table would give.
    if (last >= 0) {
        for (int guess = last + 1; guess >= last; --guess) {
            // With last = 4 the guesses are 5, then 4; the count test covers a last hit on the
            // final node.
            if (guess >= count || hashes[guess] != key.hash) continue;
            Node* n = nodes[guess];
            if (!n->name.unset && n->name.value == key.name) {
                last = guess;
                return n;
            }
        }
    }
    int position = -1;
    Node* found = table.find(nodes, key, &position);
    if (found) last = position;
    return found;
}

// A null name is answered here because a string_view cannot be built from one.
KaASFRoot* KaASFNodeIndex::root(const char* name) const { return name ? root(Key(name)) : nullptr; }

KaASFBone* KaASFNodeIndex::bone(const char* name) const { return name ? bone(Key(name)) : nullptr; }

KaASFRoot* KaASFNodeIndex::root(const Key& key) const {
    if (!m_rootArray) return nullptr;
    return findNear(key, *m_rootArray, m_roots, m_rootHashes, m_rootsByName, m_lastRoot);
}

KaASFBone* KaASFNodeIndex::bone(const Key& key) const {
    if (!m_boneArray) return nullptr;
    return findNear(key, *m_boneArray, m_bones, m_boneHashes, m_bonesByName, m_lastBone);
}

int KaASFNodeIndex::positionOf(const KaASFBone* bone) const {
    if (bone->name.unset) return -1;
    int position = -1;
    // The pointer comparison rejects a bone outside the array that merely shares a name with one
    // inside.
    return m_bonesByName.find(*m_boneArray, Key(std::string_view(bone->name.value)), &position) == bone
               ? position
               : -1;
}

std::string KaASFNodeIndex::unattachedBones(const KtDArray<KaASFBone*>& bones) {
    std::string list;
    std::vector<int> path;
    for (int i = m_allAttached; i < bones.count() && i < m_bones; ++i) {
        if (m_states[i] == Unknown) {
            // A walk up the parents stops at the first bone already judged,
            // so every bone is walked over once.
            path.clear();
            // Stands unless the walk meets an attached bone or a bone with a root and no parent.
            State result = Detached;
            for (int b = i;;) {
                if (m_states[b] == Attached || m_states[b] == Detached) {
                    result = m_states[b];
                    break;
                }
                // Finished walks overwrite their Visiting marks, so one met here belongs to this
                // walk. If bones 3 and 5 are each other's parent, the path is 3, 5, then 3 again,
                // and both become Detached.
                if (m_states[b] == Visiting) break;  // a circle
                m_states[b] = Visiting;
                path.push_back(b);
                const KaASFBone* bone = bones[b];
                if (!bone->root) break;
                if (!bone->parent) {
                    result = Attached;
                    break;
                }
                // Mostly the bone before; else its place by its name.
                const int parent = b > 0 && bones[b - 1] == bone->parent ? b - 1 : positionOf(bone->parent);
                if (parent < 0) break;
                b = parent;
            }
            // Everything on the path shares the fate of the bone where the walk ended.
            for (int k : path) m_states[k] = result;
        }
        if (m_states[i] == Attached) continue;
        if (!list.empty()) list += ", ";
        if (!bones[i]->name.unset) list += bones[i]->name.value;
    }
    if (list.empty()) m_allAttached = m_bones;
    return list;
}
