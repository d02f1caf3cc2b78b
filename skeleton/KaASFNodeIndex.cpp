#include "skeleton/KaASFNodeIndex.h"

#include <functional>

// Both tables probe linearly from the slot the hash picks and are at most
// half full, so that a miss ends at an empty slot after a step or two.
namespace {

uint32_t HashName(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(name));
}

}  // namespace

template <class Node>
void KaASFNodeIndex::NameTable<Node>::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, -1, nullptr});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.node) continue;
        size_t i = s.hash & mask;
        while (m_slots[i].node) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

template <class Node>
void KaASFNodeIndex::NameTable<Node>::put(Node* node, int position) {
    if ((m_count + 1) * 2 > m_slots.size()) grow();
    const std::string& name = node->name.value;
    const uint32_t hash = HashName(name);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].node; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && m_slots[i].node->name.value == name) {
            m_slots[i].node = node;
            m_slots[i].position = position;
            return;
        }
    }
    m_slots[i] = Slot{hash, position, node};
    ++m_count;
}

template <class Node>
Node* KaASFNodeIndex::NameTable<Node>::find(std::string_view name, int* position) const {
    if (!m_slots.empty()) {
        const uint32_t hash = HashName(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask; m_slots[i].node; i = (i + 1) & mask) {
            if (m_slots[i].hash == hash && m_slots[i].node->name.value == name) {
                if (position) *position = m_slots[i].position;
                return m_slots[i].node;
            }
        }
    }
    if (position) *position = -1;
    return nullptr;
}

void KaASFNodeIndex::update(const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones) {
    m_rootArray = &roots;
    m_boneArray = &bones;
    for (; m_roots < roots.count(); ++m_roots) {
        KaASFRoot* r = roots[m_roots];
        if (!r->name.unset) m_rootsByName.put(r, m_roots);
        if (r->id >= 1) m_rootIds.insert(r->id);
    }
    for (; m_bones < bones.count(); ++m_bones) {
        KaASFBone* b = bones[m_bones];
        if (!b->name.unset) m_bonesByName.put(b, m_bones);
        if (b->id >= 1) m_boneIds.insert(b->id);
        m_states.push_back(Unknown);
    }
}

KaASFRoot* KaASFNodeIndex::root(const char* name) const {
    if (!name) return nullptr;
    // Root names are unique too (a second one is refused).
    if (m_lastRoot >= 0) {
        for (int guess = m_lastRoot + 1; guess >= m_lastRoot; --guess) {
            if (guess >= m_roots) continue;
            KaASFRoot* r = (*m_rootArray)[guess];
            if (!r->name.unset && r->name.value == name) {
                m_lastRoot = guess;
                return r;
            }
        }
    }
    int position = -1;
    KaASFRoot* found = m_rootsByName.find(name, &position);
    if (found) m_lastRoot = position;
    return found;
}

KaASFBone* KaASFNodeIndex::bone(const char* name) const {
    if (!name) return nullptr;
    // Bone names are unique (the reader refuses a second one), so a bone
    // of that name at a guessed place is the one the table would give.
    if (m_lastBone >= 0) {
        for (int guess = m_lastBone + 1; guess >= m_lastBone; --guess) {
            if (guess >= m_bones) continue;
            KaASFBone* b = (*m_boneArray)[guess];
            if (!b->name.unset && b->name.value == name) {
                m_lastBone = guess;
                return b;
            }
        }
    }
    int position = -1;
    KaASFBone* found = m_bonesByName.find(name, &position);
    if (found) m_lastBone = position;
    return found;
}

int KaASFNodeIndex::positionOf(const KaASFBone* bone) const {
    if (bone->name.unset) return -1;
    int position = -1;
    return m_bonesByName.find(bone->name.value, &position) == bone ? position : -1;
}

std::string KaASFNodeIndex::unattachedBones(const KtDArray<KaASFBone*>& bones) {
    std::string list;
    std::vector<int> path;
    for (int i = m_allAttached; i < bones.count() && i < m_bones; ++i) {
        if (m_states[i] == Unknown) {
            // A walk up the parents stops at the first bone already judged,
            // so every bone is walked over once.
            path.clear();
            State result = Detached;
            for (int b = i;;) {
                if (m_states[b] == Attached || m_states[b] == Detached) {
                    result = m_states[b];
                    break;
                }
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
            for (int k : path) m_states[k] = result;
        }
        if (m_states[i] == Attached) continue;
        if (!list.empty()) list += ", ";
        if (!bones[i]->name.unset) list += bones[i]->name.value;
    }
    if (list.empty()) m_allAttached = m_bones;
    return list;
}
