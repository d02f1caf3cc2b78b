/*
 * Walks the bodies below a parent id, building each world matrix from its parent's, and passes
 * each body's vertices through the inverse of that matrix.
 */
#include "modelops/KaLocalizeModel.h"

#include <vector>

#include "modelops/KaBodyWalk.h"
#include "modelops/KaVertexVisitor.h"
#include "toolkit/geometry/KtCoordSystem.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

void KaLocalizeModel(KaGraphicModel& model) { KaLocalizeBodies(model, 0, KtMat4Identity); }

void KaLocalizeBodies(KaGraphicModel& model, int parentId, const float* parentWorld) {
    std::vector<KtCoordSystem> world(model.bodies.count());
    const KaBodyElementIndex vertices(model);
    KaWalkByParentId(model, parentId, [&](int slot, int parentSlot) {
        KaBody& body = *model.bodies[slot];
        // A negative parent slot marks a body directly under the starting id; otherwise the
        // parent's entry must already be filled.
        const float* w = parentSlot < 0 ? parentWorld : world[parentSlot].matrix;
        KtMat4Mult(world[slot], body.matrix(), w);
        float inverse[16];
        KtMat4InvertOrthogonal(inverse, world[slot]);
        LocalizeVisitor localize(inverse);
        vertices.visit(model, body, localize);
    });
}
