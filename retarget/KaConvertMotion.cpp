#include "retarget/KaConvertMotion.h"

#include <sstream>
#include <string>

#include "model/KaBody.h"
#include "model/KaBodyCycle.h"
#include "model/KaBodyNameIndex.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaBodyPoseTable.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "retarget/KaFrameStamp.h"
#include "retarget/KaModelView.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "retarget/KaRotationOrder.h"
#include "retarget/KaSolveBodyTree.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtPoint.h"

// The checks run first, over the source mapping and then over the target
// mapping, and stop at the first error; the frames are converted only when
// the status does not end in one afterwards.

namespace {

const char* const kSourceId =
    "The source dof specifies a body id (%d) that doesn't exist in the source model.";
const char* const kTargetId =
    "The target dof specifies a body id (%d) that doesn't exist in the target model.";
const char* const kNotOnePerAxis =
    "The body map of body %s does not hold exactly one rotation about each axis.";
const char* const kFrameFailed = "Could not convert frame %d";
// A body whose parents come round has no placement to convert.
const char* const kOnCycle = "Body %s is its own ancestor in the %s model.";

struct Conversion {
    const KaGraphicModel& sourceModel;
    const KaLockedMapping& sourceMapping;
    const KaMotion& sourceMotion;
    const KaGraphicModel& targetModel;
    const KaLockedMapping& targetMapping;
    float scale;
    bool relativeToRest;
    bool onlyMovingBodies;
    KaFitOptions options;
    bool missingIsWarning;
    // The target bodies by name, made once for all source bodies.
    KaBodyNameIndex targetBodies;
    // Each model's parent rings, found once for all its bodies as the
    // checks ask.
    mutable KaParentCycleFinder sourceCycles;
    mutable KaParentCycleFinder targetCycles;
};

std::string Name(const KaGenericBody& body) {
    const char* text = body.name().c_str();
    return text ? text : "";
}

const KaBody* RootOf(const KaGraphicModel& model) {
    return model.bodies.count() > 0 ? model.bodies[0] : nullptr;
}

bool HasBodyMap(const KaMapping& mapping, int id) {
    return id >= 0 && id < mapping.bodyMapsById.count() && mapping.bodyMapsById[id];
}

std::string PointText(const KtPoint& p) {
    std::ostringstream text;
    text << p;
    return text.str();
}

// Whether the rest origins of the pair agree, the source's scaled; reports
// when they do not.
bool SameOrigin(const Conversion& c, const KaBody& source, const KaBody& target) {
    float sourceChain[16], targetChain[16];
    KaBodyChainMatrix(sourceChain, &source);
    KaBodyChainMatrix(targetChain, &target);
    const KtPoint p(sourceChain[12] * c.scale, sourceChain[13] * c.scale, sourceChain[14] * c.scale);
    const KtPoint q(targetChain[12], targetChain[13], targetChain[14]);
    const float d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    // Origins that are not numbers do not agree.
    if (KtVec3Length(d) <= c.options.translationTolerance) return true;
    KtAddError(KtStr(("The source body has a global position of " + PointText(p) +
                      ", but the target body has a global position of " + PointText(q) + "\n")
                         .c_str()));
    KtAddError(KtStr(("The origin of body " + Name(source) +
                      " is not in the same position in the source and target models.")
                         .c_str()));
    return false;
}

// The checks of one source body map; false when they stop.
bool CheckSourceBody(const Conversion& c, const KaUnlockedBodyMap& bodyMap) {
    const int id = bodyMap.bodyId;
    if (id < 0 || id >= c.sourceModel.bodies.count()) {
        KtAddError(kSourceId, id);
        return false;
    }
    const KaBody* source = c.sourceModel.bodies[id];
    if (!source) return true;
    if (const KaGenericBody* cycle = c.sourceCycles.cycleBody(source)) {
        KtAddError(kOnCycle, Name(*cycle).c_str(), "source");
        return false;
    }
    const std::string name = Name(*source);
    const KaBody* target = c.targetBodies.find(source->name().c_str());
    if (!target) {
        std::string text;
        if (c.onlyMovingBodies) {
            if (!KaBodyHasMotion(id, c.sourceMapping, c.sourceMotion)) return true;
            text = "Body " + name + " has motion in the source but does not exist in the target.";
        } else {
            text = "Body " + name + " exists in the source but does not exist in the target.";
        }
        if (c.missingIsWarning) {
            KtAddWarning(KtStr(text.c_str()));
            return true;
        }
        KtAddError(KtStr(text.c_str()));
        return false;
    }
    if (const KaGenericBody* cycle = c.targetCycles.cycleBody(target)) {
        KtAddError(kOnCycle, Name(*cycle).c_str(), "target");
        return false;
    }
    if (!HasBodyMap(c.targetMapping, target->id())) {
        if (!c.onlyMovingBodies) {
            KtAddError(KtStr(
                ("Body " + name + " is mapped in the source but is not mapped in the target.").c_str()));
            return false;
        }
        if (KaBodyHasMotion(id, c.sourceMapping, c.sourceMotion)) {
            KtAddError(KtStr(
                ("Body " + name + " has motion in the source but is not mapped in the target.").c_str()));
            return false;
        }
    }
    return !c.relativeToRest || SameOrigin(c, *source, *target);
}

bool CheckMappings(const Conversion& c) {
    for (KtListIterator<KaUnlockedBodyMap*> it(c.sourceMapping.bodyMaps); !it.atEnd(); it.next())
        if (!CheckSourceBody(c, **it.data())) return false;
    // The target view keeps a body map at its body id.
    for (KtListIterator<KaUnlockedBodyMap*> it(c.targetMapping.bodyMaps); !it.atEnd(); it.next()) {
        const int id = (*it.data())->bodyId;
        if (id < 0 || id >= c.targetModel.bodies.count()) {
            KtAddError(kTargetId, id);
            return false;
        }
    }
    return true;
}

// A target leaf whose source counterpart does not move keeps the zero pose.
void LeaveStaticLeaves(const Conversion& c, KaModelView& view) {
    for (int id = 0; id < view.bodyMaps.count(); ++id) {
        const KaBody* target = c.targetModel.bodies[id];
        const KaBody* source = view.bodies[id];
        if (view.bodyMaps[id]->bodyMap && target && target->numChildren() == 0 && source &&
            !KaBodyHasMotion(source->id(), c.sourceMapping, c.sourceMotion))
            view.bodyMaps[id] = KtWrapperPtr<KaWritableBodyMapWrapper>();
    }
}

// Whether the solver can handle every body map it will be given in the
// subtree of `body`; reports the first it cannot. A body met again below
// itself is left to the solver, which refuses it.
bool CheckSolvedBodies(const KaModelView& view, const KaGenericBody& body, KaBodyPath& path) {
    const KaBodyPathStep step(path, body);
    if (!step.entered()) return true;
    const int id = body.id();
    if (id >= 0 && id < view.bodies.count() && view.bodies[id] && view.bodyMaps[id]->bodyMap) {
        int order[3];
        if (!KaOneRotationPerAxis(*view.bodyMaps[id]->bodyMap, order)) {
            KtAddError(kNotOnePerAxis, Name(body).c_str());
            return false;
        }
    }
    for (int i = 0; i < body.numChildren(); ++i)
        if (!CheckSolvedBodies(view, *body.child(i), path)) return false;
    return true;
}

void ConvertFrames(const Conversion& c, const KaModelView& view, KaMotion& targetMotion) {
    const int sourceSize = c.sourceModel.bodies.count();
    const KaBody* sourceRoot = RootOf(c.sourceModel);
    const KaBody* targetRoot = RootOf(c.targetModel);

    KaBodyPoseTable restPoses;
    restPoses.indexById.setSize(sourceSize, -1);
    if (sourceRoot) KaFillRestPoses(restPoses, *sourceRoot);

    KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>> sourceBodyMaps;
    sourceBodyMaps.setSize(sourceSize, KtWrapperPtr<KaReadOnlyBodyMapWrapper>());
    for (KtListIterator<KaUnlockedBodyMap*> it(c.sourceMapping.bodyMaps); !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap* bodyMap = *it.data();
        if (bodyMap->bodyId >= 0 && bodyMap->bodyId < sourceSize)
            sourceBodyMaps[bodyMap->bodyId] =
                KtWrapperPtr<KaReadOnlyBodyMapWrapper>(KaReadOnlyBodyMapWrapper(bodyMap));
    }

    const int numSysVars = c.targetMapping.numSysVars > 0 ? c.targetMapping.numSysVars : 0;
    KaBodyPoseTable framePoses;
    // Each frame after the first takes the angles nearest the frame
    // converted before it, so that values blended between neighbours do
    // not turn a body the long way round.
    KaFrame previous;
    for (int f = 0; f < c.sourceMotion.frames.count(); ++f) {
        const KaFrame& source = *c.sourceMotion.frames[f];
        KaFrame frame(source.number, numSysVars);
        framePoses.poses.setSize(0);
        framePoses.indexById.setSize(0);
        framePoses.indexById.setSize(sourceSize, -1);
        if (sourceRoot) KaFillFramePoses(framePoses, *sourceRoot, sourceBodyMaps, source);
        if (targetRoot)
            KaSolveBodyTree(c.scale, frame, framePoses, restPoses, view, *targetRoot, KtMat4Identity,
                            c.relativeToRest, c.options, f > 0 ? &previous : nullptr);
        if (KtIsError()) {
            KtAddError(kFrameFailed, source.number);
            return;
        }
        KaCopyFrameStamp(frame, source);
        targetMotion.insertFrame(frame);
        previous = frame;
    }
}

}  // namespace

void KaConvertMotion(KaMotion& targetMotion, const KaGraphicModel& sourceModel,
                     const KaLockedMapping& sourceMapping, const KaMotion& sourceMotion,
                     const KaGraphicModel& targetModel, const KaLockedMapping& targetMapping, float scale,
                     bool relativeToRest, bool onlyMovingBodies, KaFitOptions options,
                     bool missingIsWarning) {
    const Conversion c{sourceModel,
                       sourceMapping,
                       sourceMotion,
                       targetModel,
                       targetMapping,
                       scale,
                       relativeToRest,
                       onlyMovingBodies,
                       options,
                       missingIsWarning,
                       KaBodyNameIndex(targetModel),
                       {},
                       {}};
    // An error already in the status stops the conversion as a failed check
    // does, also under a warning the checks add.
    const bool earlierError = KtIsError();
    if (!CheckMappings(c) || earlierError || KtIsError()) return;
    KaModelView view(targetModel, sourceModel, targetMapping);
    if (onlyMovingBodies) LeaveStaticLeaves(c, view);
    const KaBody* targetRoot = RootOf(targetModel);
    KaBodyPath path;
    if (targetRoot && !CheckSolvedBodies(view, *targetRoot, path)) return;
    ConvertFrames(c, view, targetMotion);
}
