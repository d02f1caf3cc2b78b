#include "retarget/KaBlendFrames.h"

#include <algorithm>
#include <set>

#include "bodymap/KaBodyMapAttribute.h"
#include "bodymap/KaTransformWrapper.h"
#include "motion/KaTagValueList.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaMappedTransform.h"
#include "retarget/KaSetBodyValues.h"
#include "toolkit/core/KtList.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/numerics/KtInterpolate.h"

namespace {

// The rotations of a body as the linear pass records them: the blended
// angle per axis, the transform that gave it, and the axes in list order.
struct RecordedRotations {
    float angles[3] = {0.0f, 0.0f, 0.0f};
    const KaUnlockedTransform* byAxis[3] = {nullptr, nullptr, nullptr};
    int order[3] = {0, 0, 0};
    int count = 0;
};

// The angles of the orientation a fraction w of the way from a's to b's,
// taken as the triple nearest to a's angles.
void InterpolatedAngles(float e[3], const RecordedRotations& rotations, const KaFrame& a, const KaFrame& b,
                        const KaReadOnlyBodyMapWrapper& bodyMap, float w) {
    float ra[9];
    float rb[9];
    float r[9];
    KaBodyRotationMatrix(ra, a, bodyMap);
    KaBodyRotationMatrix(rb, b, bodyMap);
    KtInterpolateRotation(r, ra, rb, w);
    // An axis that the order does not name (two rotations about one axis)
    // keeps its linear blend.
    std::copy(rotations.angles, rotations.angles + 3, e);
    KtMat3ToEuler(e, rotations.order, r);
    float ref[3];
    for (int axis = 0; axis < 3; ++axis) {
        const KaUnlockedTransform* t = rotations.byAxis[axis];
        ref[axis] = t ? t->value(a) : 0.0f;
    }
    KtEulerNearest(e, ref, e, rotations.order);
}

void BlendAttributes(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaUnlockedBodyMap& bodyMap,
                     float w) {
    for (int i = 0; i < bodyMap.attributes.count(); ++i) {
        const KaBodyMapAttribute& attribute = bodyMap.attributes[i];
        if (!attribute.isNumeric()) continue;
        double va = 0.0;
        double vb = 0.0;
        const bool okA = attribute.getValue(va, bodyMap.bodyId, a);
        const bool okB = attribute.getValue(vb, bodyMap.bodyId, b);
        if (!okA && !okB) continue;
        const double v = okA && okB ? va + static_cast<double>(w) * (vb - va) : okA ? va : vb;
        attribute.setValue(out, bodyMap.bodyId, v);
    }
}

// The names of the tags in which the mapping's numeric attributes live.
void AttributeTagNames(std::set<KtStr>& names, const KaUnlockedBodyMap& bodyMap) {
    for (int i = 0; i < bodyMap.attributes.count(); ++i) {
        const KaBodyMapAttribute& attribute = bodyMap.attributes[i];
        if (attribute.isNumeric()) names.insert(KaBodyVariableName(attribute.name, bodyMap.bodyId));
    }
}

// The timecode tracks of a frame's tags, so that merging can leave them out.
void AddTimecodeTags(std::set<KtStr>& names, const KaFrame& frame) {
    if (!frame.tags) return;
    for (KtListIterator<KaTagValue> it(*frame.tags); !it.atEnd(); it.next())
        if (KaIsTimecodeTag(it.data()->tag)) names.insert(it.data()->tag);
}

void BlendFrames(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaMapping& mapping, bool mergeTags,
                 float w) {
    const int n = std::min(out.values.count(), std::min(a.values.count(), b.values.count()));
    const float rest = 1.0f - w;
    for (int k = 0; k < n; ++k) out.values[k].value = a.values[k].value * rest + w * b.values[k].value;

    const bool nearIsA = w < 0.5f;
    const KaFrame& nearFrame = nearIsA ? a : b;
    if (nearFrame.noMasterTimecode) {
        out.noMasterTimecode = true;
    } else {
        out.masterTimecode = nearFrame.masterTimecode;
        out.noMasterTimecode = false;
    }
    out.masterFraction = nearFrame.masterFraction;
    if (mergeTags) {
        // out is normally a copy of a or b: merging into the tags it
        // already holds would store each of them a second time.
        delete out.tags;
        out.tags = nullptr;
    } else {
        KaTagValueList::assign(out.tags, nearFrame.tags, true);
    }

    std::set<KtStr> names;
    for (KtListIterator<KaUnlockedBodyMap*> it(mapping.bodyMaps); !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap* bodyMap = *it.data();
        if (!bodyMap) continue;
        KaBlendBodyVariables(out, a, b, KaWritableBodyMapWrapper(bodyMap, nullptr), w);
        AttributeTagNames(names, *bodyMap);
    }

    if (a.hasTimecode(KtStr(KaMasterTrack)) && b.hasTimecode(KtStr(KaMasterTrack))) {
        unsigned timecode = 0;
        float fraction = 0.0f;
        KaFrame::interpolateMasterTimecode(timecode, fraction, a, b, w);
        out.setTimecode(KtStr(KaMasterTrack), timecode, fraction);
    }

    if (!mergeTags) return;
    // Timecode tracks are not merged: two timecodes of one track cannot
    // both hold, and a renamed copy would be a track of its own.
    std::set<KtStr> excludeA = names;
    std::set<KtStr> excludeB = names;
    AddTimecodeTags(nearIsA ? excludeB : excludeA, nearIsA ? b : a);
    out.mergeTags(a, &excludeA);
    out.mergeTags(b, &excludeB);
}

}  // namespace

void KaBlendFrames(KaFrame& out, const KaFrame& a, const KaFrame& b, const KaMapping& mapping, bool mergeTags,
                   float w) {
    // The blend writes out while it still reads a and b, so a frame that is
    // also the output is read from a copy taken before.
    if (&out == &a || &out == &b) {
        const KaFrame copy(out);
        BlendFrames(out, &out == &a ? copy : a, &out == &b ? copy : b, mapping, mergeTags, w);
        return;
    }
    BlendFrames(out, a, b, mapping, mergeTags, w);
}

void KaBlendBodyVariables(KaFrame& out, const KaFrame& a, const KaFrame& b,
                          const KaWritableBodyMapWrapper& bodyMap, float w) {
    if (!bodyMap.bodyMap) return;
    const KaUnlockedBodyMap& map = *bodyMap.bodyMap;
    RecordedRotations rotations;
    for (int i = 0; i < map.count(); ++i) {
        const KaUnlockedTransform* t = map[i];
        if (!KaIsMappedTransform(*t) || t->axis < 0 || t->axis > 2) continue;
        const float va = t->value(a);
        const float vb = t->value(b);
        const float v = va + (vb - va) * w;
        if (t->isTranslation()) {
            KaSetTransformValue(v, KaTransformWrapper(t, bodyMap.lockedIds), out);
            continue;
        }
        rotations.angles[t->axis] = v;
        rotations.byAxis[t->axis] = t;
        if (rotations.count < 3) rotations.order[rotations.count] = t->axis + 1;
        ++rotations.count;
    }

    if (rotations.count == 3) {
        float e[3];
        InterpolatedAngles(e, rotations, a, b, bodyMap, w);
        KaSetBodyRotationValues(out, bodyMap, e);
    } else if (rotations.count > 0) {
        KaSetBodyRotationValues(out, bodyMap, rotations.angles);
    }

    float sa[3];
    float sb[3];
    KaGetBodyScale(a, bodyMap, sa);
    KaGetBodyScale(b, bodyMap, sb);
    float s[3];
    for (int i = 0; i < 3; ++i) s[i] = sa[i] + (sb[i] - sa[i]) * w;
    KaSetBodyScale(out, bodyMap, s);

    BlendAttributes(out, a, b, map, w);
}
