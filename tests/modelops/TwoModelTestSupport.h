// tests/modelops/TwoModelTestSupport.h
//
// Builders for the tests that set two models side by side: runtime models
// made of bodies given as (id, parent id, name, rotation about z,
// translation) rows, and locked mappings of simple body maps given as
// (dof code, variable id) pairs per body. Header-only; used only by the
// tests of modelops/.
#pragma once

#include <utility>
#include <vector>

#include "bodymap/KaLockedMapping.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaGraphicModel.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixTransform.h"

namespace kttest {

struct BodyRow {
    int id;
    int parentId;
    const char* name;
    float angle;  // about z
    float x, y, z;
};

// The root "ReferenceSystemZero" at the identity, then the rows in order
// (each parent listed before its children).
inline void BuildModel(KaGraphicModel& model, const std::vector<BodyRow>& rows) {
    model.addRootBody();
    for (const BodyRow& r : rows) {
        float m[16];
        KtMat4Copy(m, KtMat4Identity);
        KtMat4PreRotateZ(m, r.angle);
        m[12] = r.x;
        m[13] = r.y;
        m[14] = r.z;
        model.addNewBody(r.id, r.parentId, r.name, m);
    }
}

typedef std::vector<std::pair<int, int>> DofPairs;

// Adds to the mapping a body map of the body id with one simple transform
// per (dof code, id) pair.
inline void MapBody(KaMapping& mapping, int bodyId, const DofPairs& dofs) {
    KaUnlockedBodyMap bodyMap;
    bodyMap.bodyId = bodyId;
    for (const auto& d : dofs) bodyMap.append(d.first, d.second);
    mapping.addBodyMapAndUpdate(bodyMap);
}

}  // namespace kttest
