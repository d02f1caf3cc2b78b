#include "skeleton/KaASFNodeIndex.h"

void KaASFNodeIndex::update(const KtDArray<KaASFRoot*>& roots, const KtDArray<KaASFBone*>& bones) {
    for (; m_roots < roots.count(); ++m_roots) {
        KaASFRoot* r = roots[m_roots];
        if (!r->name.unset) m_rootsByName[r->name.value] = r;
        if (r->id >= 1) m_rootIds.insert(r->id);
    }
    for (; m_bones < bones.count(); ++m_bones) {
        KaASFBone* b = bones[m_bones];
        if (!b->name.unset) m_bonesByName[b->name.value] = b;
        if (b->id >= 1) m_boneIds.insert(b->id);
        m_bonePositions[b] = m_bones;
        m_states.push_back(Unknown);
    }
}

KaASFRoot* KaASFNodeIndex::root(const char* name) const {
    if (!name) return nullptr;
    auto it = m_rootsByName.find(name);
    return it == m_rootsByName.end() ? nullptr : it->second;
}

KaASFBone* KaASFNodeIndex::bone(const char* name) const {
    if (!name) return nullptr;
    auto it = m_bonesByName.find(name);
    return it == m_bonesByName.end() ? nullptr : it->second;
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
                auto it = m_bonePositions.find(bone->parent);
                if (it == m_bonePositions.end()) break;
                b = it->second;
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
