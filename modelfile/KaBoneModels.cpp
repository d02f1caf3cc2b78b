#include "modelfile/KaBoneModels.h"

#include <cmath>
#include <vector>

#include "model/KaBone.h"
#include "model/KaGraphicModel.h"

namespace {

// The children of every slot, each list in slot order, in one block: the
// children of slot s are child[first[s]] .. child[first[s + 1] - 1].
struct ChildIndex {
    std::vector<int> first;
    std::vector<int> child;
};

ChildIndex IndexChildren(const KaGraphicModel& model) {
    const int n = model.bodies.count();
    ChildIndex index;
    index.first.assign(static_cast<size_t>(n) + 1, 0);
    auto parentSlot = [&model, n](int slot) {
        const KaBody* body = model.bodies[slot];
        if (!body) return -1;
        const int parent = body->parentId();
        return parent >= 0 && parent < n && parent != body->id() ? parent : -1;
    };
    for (int s = 0; s < n; ++s) {
        const int p = parentSlot(s);
        if (p >= 0) ++index.first[p + 1];
    }
    for (int s = 0; s < n; ++s) index.first[s + 1] += index.first[s];
    index.child.resize(index.first[n]);
    std::vector<int> fill(index.first.begin(), index.first.end() - 1);
    for (int s = 0; s < n; ++s) {
        const int p = parentSlot(s);
        if (p >= 0) index.child[fill[p]++] = s;
    }
    return index;
}

void AddBone(KaGraphicModel& model, int bodyId, int materialId, const float from[3], const float to[3]) {
    KaBone bone;
    bone.bodyId = bodyId;
    bone.materialId = materialId;
    for (int i = 0; i < 3; ++i) {
        bone.first[i] = from[i];
        bone.second[i] = to[i];
    }
    model.addBone(bone);
}

// Removing scans the model-wide bone list; a body that lists no bone of
// its own has none there either, so the scan is spared for it.
void RemoveBones(KaGraphicModel& model, const KaBody& body) {
    if (body.bones().count() > 0) model.removeBodyBones(body.id());
}

void BuildBodyBones(KaGraphicModel& model, const KaBody& body, const int* children, int k, int materialId,
                    bool leafBones, bool zeroLengthLeafBones) {
    const float origin[3] = {0, 0, 0};
    const int id = body.id();
    if (k == 0) {
        if (!leafBones) return;
        RemoveBones(model, body);
        AddBone(model, id, materialId, origin, zeroLengthLeafBones ? origin : body.matrix() + 12);
        return;
    }
    float mean[3] = {0, 0, 0};
    for (int c = 0; c < k; ++c) {
        const float* t = model.bodies[children[c]]->matrix() + 12;
        for (int i = 0; i < 3; ++i) mean[i] += t[i];
    }
    for (int i = 0; i < 3; ++i) mean[i] /= static_cast<float>(k);
    RemoveBones(model, body);
    AddBone(model, id, materialId, origin, mean);
    if (k < 2) return;
    for (int c = 0; c < k; ++c) {
        const float* t = model.bodies[children[c]]->matrix() + 12;
        const float dx = t[0] - mean[0], dy = t[1] - mean[1], dz = t[2] - mean[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0) AddBone(model, id, materialId, mean, t);
    }
}

}  // namespace

void KaBuildBones(KaGraphicModel& model, int parentId, int materialId, bool leafBones,
                  bool zeroLengthLeafBones) {
    const int n = model.bodies.count();
    const ChildIndex index = IndexChildren(model);
    // Depth first in pre-order, as a recursion over the children in slot
    // order would go: a body's bones, then its subtree, then its next
    // sibling. The stack holds slots still to visit, the next on top.
    std::vector<int> stack;
    for (int s = n - 1; s >= 0; --s)
        if (model.bodies[s] && model.bodies[s]->parentId() == parentId) stack.push_back(s);
    std::vector<char> visited(static_cast<size_t>(n), 0);
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (visited[s]) continue;
        visited[s] = 1;
        const KaBody& body = *model.bodies[s];
        const int id = body.id();
        const bool indexed = id >= 0 && id < n;
        const int* children = indexed ? index.child.data() + index.first[id] : nullptr;
        const int k = indexed ? index.first[id + 1] - index.first[id] : 0;
        BuildBodyBones(model, body, children, k, materialId, leafBones, zeroLengthLeafBones);
        for (int c = k - 1; c >= 0; --c) stack.push_back(children[c]);
    }
}

void KaBuildBoneModel(KaGraphicModel& model, int materialId, bool leafBones, bool zeroLengthLeafBones) {
    KaBuildBones(model, 0, materialId, leafBones, zeroLengthLeafBones);
}
