// tests/retarget/RetargetTestSupport.h
//
// Builders shared by the retargeting tests: motions of numbered frames that
// show where each copy came from, body maps written as a list of
// (dof code, variable id) pairs, mappings holding such body maps under body
// ids, small body trees of plain bodies linked as a model links them (with
// scales where a test sets them), and placements of one rotation about z and
// a translation, compared with a stated tolerance. Header-only; used only by the tests of retarget/.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bodymap/KaMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBodyObj.h"
#include "motion/KaMotion.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "toolkit/geometry/KtMatrix.h"

namespace kttest {

typedef std::vector<std::pair<int, int>> DofList;

// Frames with the given numbers; value 1 is the frame's number, value 2 ten
// times it, and the tag "n" names it.
inline KaMotion NumberedMotion(const std::vector<int>& numbers) {
    KaMotion motion;
    for (int n : numbers) {
        KaFrame frame(n, 2);
        frame.values[0].value = static_cast<float>(n);
        frame.values[1].value = 10.0f * static_cast<float>(n);
        frame.tags = new KaTagValueList;
        frame.tags->setTag(KtStr("n"), KtStr(std::to_string(n).c_str()));
        motion.appendFrame(frame);
    }
    return motion;
}

// first, first + 1, ..., last.
inline std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n) v.push_back(n);
    return v;
}

inline std::vector<int> FrameNumbers(const KaMotion& motion) {
    std::vector<int> v;
    for (int i = 0; i < motion.frames.count(); ++i) v.push_back(motion.frames[i]->number);
    return v;
}

// A body map of the given body id with one simple transform per (dof code,
// id) pair, in order.
inline KaUnlockedBodyMap BodyMapOf(int bodyId, const DofList& dofs) {
    KaUnlockedBodyMap bodyMap;
    bodyMap.bodyId = bodyId;
    for (const auto& d : dofs) bodyMap.append(d.first, d.second);
    return bodyMap;
}

// Adds a copy of the body map under its id.
inline void AddBodyMap(KaMapping& mapping, const KaUnlockedBodyMap& bodyMap) { mapping.addBodyMap(bodyMap); }

// The 4x4 of a rotation by `angle` about z (row vectors) and a translation.
inline void ZPlacement(float* m, float angle, float x, float y, float z) {
    KtMat4Copy(m, KtMat4Identity);
    KtMat4PreRotateZ(m, angle);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

const float kHalfPi = 1.57079632679f;

// Expects the placement of a rotation about z by `angle` and a translation.
// The products checked are of a few quarter turns and small translations:
// 1e-6 is a few ulps of their entries.
inline void ExpectZPlacement(const float* actual, float angle, float x, float y, float z) {
    float expected[16];
    ZPlacement(expected, angle, x, y, z);
    ExpectNear(expected, actual, 16, 1e-6f, "placement");
}

// A plain body with a scale of its own, which no model operation sets.
class ScaledBody : public KaBodyObj {
public:
    explicit ScaledBody(float scale) : m_scale(scale) {}
    float scale() const override { return m_scale; }

private:
    float m_scale;
};

// Plain bodies owned by the test and linked by pointer as a model links
// them; the tree is whatever the calls make, cycles included.
class BodyTree {
public:
    KaBodyObj* add(int id, const char* name, KaBodyObj* parent, const float* matrix = nullptr) {
        bodies.push_back(std::make_unique<KaBodyObj>());
        KaBodyObj* b = bodies.back().get();
        b->setId(id);
        b->setName(name);
        if (matrix) b->setMatrix(matrix);
        if (parent) link(b, parent);
        return b;
    }
    // Links child under parent (also when that makes a cycle).
    static void link(KaBodyObj* child, KaBodyObj* parent) {
        child->setParentId(parent->id());
        child->setParent(parent);
        parent->addChild(child);
    }
    // A translation-only placement.
    KaBodyObj* addAt(int id, const char* name, KaBodyObj* parent, float x, float y, float z) {
        float m[16];
        ZPlacement(m, 0.0f, x, y, z);
        return add(id, name, parent, m);
    }
    // A body with a scale, placed by `matrix`.
    KaBodyObj* addScaled(int id, const char* name, KaBodyObj* parent, float scale, const float* matrix) {
        bodies.push_back(std::make_unique<ScaledBody>(scale));
        KaBodyObj* b = bodies.back().get();
        b->setId(id);
        b->setName(name);
        b->setMatrix(matrix);
        if (parent) link(b, parent);
        return b;
    }

    std::vector<std::unique_ptr<KaBodyObj>> bodies;
};

}  // namespace kttest
