#include "skeleton/KaASFNodeIndex.h"

#include <functional>

// Both tables probe linearly from the slot the hash picks and are at most
// half full, so that a miss ends at an empty slot after a step or two.
namespace {

size_t HashName(std::string_view name) { return std::hash<std::string_view>()(name); }

size_t HashAddress(const void* p) {
    uint64_t x = reinterpret_cast<uintptr_t>(p);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
}

}  // namespace

template <class Node>
void KaASFNodeIndex::NameTable<Node>::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, nullptr});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.node) continue;
        size_t i = s.hash & mask;
        while (m_slots[i].node) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

template <class Node>
void KaASFNodeIndex::NameTable<Node>::put(Node* node) {
    if ((m_count + 1) * 2 > m_slots.size()) grow();
    const std::string& name = node->name.value;
    const size_t hash = HashName(name);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].node; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && m_slots[i].node->name.value == name) {
            m_slots[i].node = node;
            return;
        }
    }
    m_slots[i] = Slot{hash, node};
    ++m_count;
}

template <class Node>
Node* KaASFNodeIndex::NameTable<Node>::find(std::string_view name) const {
    if (m_slots.empty()) return nullptr;
    const size_t hash = HashName(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].node; i = (i + 1) & mask)
        if (m_slots[i].hash == hash && m_slots[i].node->name.value == name) return m_slots[i].node;
    return nullptr;
}

void KaASFNodeIndex::PositionTable::grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{nullptr, 0});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.bone) continue;
        size_t i = HashAddress(s.bone) & mask;
        while (m_slots[i].bone) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void KaASFNodeIndex::PositionTable::put(const KaASFBone* bone, int position) {
    if ((m_count + 1) * 2 > m_slots.size()) grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = HashAddress(bone) & mask;
    for (; m_slots[i].bone; i = (i + 1) & mask) {
        if (m_slots[i].bone == bone) {
            m_slots[i].position = position;
            return;
        }
    }
    m_slots[i] = Slot{bone, position};
    ++m_count;
}

int KaASFNodeIndex::PositionTable::find(const KaASFBone* bone) const {
    if (m_slots.empty()) return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = HashAddress(bone) & mask; m_slots[i].bone; i = (i + 1) & mask)
        if (m_slots[i].bone == bone) return m_slots[i].position;
    return -1;
}

void KaASFNodeIndex::update(const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones) {
    for (; m_roots < roots.count(); ++m_roots) {
        KaASFRoot* r = roots[m_roots];
        if (!r->name.unset) m_rootsByName.put(r);
        if (r->id >= 1) m_rootIds.insert(r->id);
    }
    for (; m_bones < bones.count(); ++m_bones) {
        KaASFBone* b = bones[m_bones];
        if (!b->name.unset) m_bonesByName.put(b);
        if (b->id >= 1) m_boneIds.insert(b->id);
        m_bonePositions.put(b, m_bones);
        m_states.push_back(Unknown);
    }
}

KaASFRoot* KaASFNodeIndex::root(const char* name) const { return name ? m_rootsByName.find(name) : nullptr; }

KaASFBone* KaASFNodeIndex::bone(const char* name) const { return name ? m_bonesByName.find(name) : nullptr; }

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
                const int parent = m_bonePositions.find(bone->parent);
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
