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

// One body of the walk: its slot and its children in the child index.
struct Visit {
    int slot;
    const int* children;
    int k;
};

// Whether building the body's bones takes its old ones out first: a body
// with children always does, a leaf only when leaves get bones. A body that
// lists no bone of its own has none in the model-wide list either, so it is
// left out.
bool TakesOldBones(const KaBody& body, int k, bool leafBones) {
    return (k > 0 || leafBones) && body.bones().count() > 0;
}

void BuildBodyBones(KaGraphicModel& model, const KaBody& body, const int* children, int k, int materialId,
                    bool leafBones, bool zeroLengthLeafBones) {
    const float origin[3] = {0, 0, 0};
    const int id = body.id();
    if (k == 0) {
        if (!leafBones) return;
        AddBone(model, id, materialId, origin, zeroLengthLeafBones ? origin : body.matrix() + 12);
        return;
    }
    float mean[3] = {0, 0, 0};
    for (int c = 0; c < k; ++c) {
        const float* t = model.bodies[children[c]]->matrix() + 12;
        for (int i = 0; i < 3; ++i) mean[i] += t[i];
    }
    for (int i = 0; i < 3; ++i) mean[i] /= static_cast<float>(k);
    AddBone(model, id, materialId, origin, mean);
    if (k < 2) return;
    for (int c = 0; c < k; ++c) {
        const float* t = model.bodies[children[c]]->matrix() + 12;
        const float dx = t[0] - mean[0], dy = t[1] - mean[1], dz = t[2] - mean[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0) AddBone(model, id, materialId, mean, t);
    }
}

// The bodies below `parentId`, depth first in pre-order, as a recursion over
// the children in slot order would go: a body, then its subtree, then its
// next sibling. A body is visited once, so parent ids that come round in a
// cycle end the walk.
std::vector<Visit> WalkOrder(const KaGraphicModel& model, const ChildIndex& index, int parentId) {
    const int n = model.bodies.count();
    std::vector<Visit> order;
    // The slots still to visit, the next on top.
    std::vector<int> stack;
    for (int s = n - 1; s >= 0; --s)
        if (model.bodies[s] && model.bodies[s]->parentId() == parentId) stack.push_back(s);
    std::vector<char> visited(static_cast<size_t>(n), 0);
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (visited[s]) continue;
        visited[s] = 1;
        const int id = model.bodies[s]->id();
        const bool indexed = id >= 0 && id < n;
        const int* children = indexed ? index.child.data() + index.first[id] : nullptr;
        const int k = indexed ? index.first[id + 1] - index.first[id] : 0;
        order.push_back({s, children, k});
        for (int c = k - 1; c >= 0; --c) stack.push_back(children[c]);
    }
    return order;
}

}  // namespace

void KaBuildBones(KaGraphicModel& model, int parentId, int materialId, bool leafBones,
                  bool zeroLengthLeafBones) {
    const ChildIndex index = IndexChildren(model);
    const std::vector<Visit> order = WalkOrder(model, index, parentId);
    // Taking a body's old bones out touches no other body's, and a body's
    // new bones go to the end of the list, so the old ones of every body
    // built come out in one pass before any is added: the list ends as
    // taking them out body by body would leave it.
    std::vector<int> taken;
    for (const Visit& v : order) {
        const KaBody& body = *model.bodies[v.slot];
        if (TakesOldBones(body, v.k, leafBones)) taken.push_back(body.id());
    }
    if (!taken.empty()) model.removeBodiesBones(taken);
    for (const Visit& v : order)
        BuildBodyBones(model, *model.bodies[v.slot], v.children, v.k, materialId, leafBones,
                       zeroLengthLeafBones);
}

void KaBuildBoneModel(KaGraphicModel& model, int materialId, bool leafBones, bool zeroLengthLeafBones) {
    KaBuildBones(model, 0, materialId, leafBones, zeroLengthLeafBones);
}
