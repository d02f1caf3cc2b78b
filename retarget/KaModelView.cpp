/*
 * Fills the tables one after another in the constructor: bodies by looking each name up in an
 * index of the other model, body maps from the mapping's list, and rest poses from body 0 down.
 */
#include "retarget/KaModelView.h"

#include "model/KaBodyNameIndex.h"
#include "toolkit/core/KtList.h"

KaModelView::KaModelView(const KaGraphicModel& model, const KaGraphicModel& otherModel,
                         const KaLockedMapping& mapping) {
    const int size = model.bodies.count();
    restPoses.indexById.setSize(size, -1);
    bodies.setSize(size, nullptr);
    const KaBodyNameIndex others(otherModel);
    for (int id = 0; id < size; ++id) {
        const KaBody* body = model.bodies[id];
        if (body) bodies[id] = others.find(body->name().c_str());
    }
    bodyMaps.setSize(size, KtWrapperPtr<KaWritableBodyMapWrapper>());
    // The wrappers built below keep pointers to the body maps and to this locked set, so the
    // mapping must outlive the view.
    const KaSysVarIdSet& locked = mapping;
    for (KtListIterator<KaUnlockedBodyMap*> it(mapping.bodyMaps); !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap* bodyMap = *it.data();
        if (bodyMap && bodyMap->bodyId >= 0 && bodyMap->bodyId < size)
            bodyMaps[bodyMap->bodyId] =
                KtWrapperPtr<KaWritableBodyMapWrapper>(KaWritableBodyMapWrapper(bodyMap, &locked));
    }
    if (size > 0 && model.bodies[0]) KaFillRestPoses(restPoses, *model.bodies[0]);
}
