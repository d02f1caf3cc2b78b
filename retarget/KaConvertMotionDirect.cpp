#include "retarget/KaConvertMotionDirect.h"

#include "bodymap/KaUnlockedBodyMap.h"
#include "retarget/KaFrameStamp.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"

// The check pass builds one feed list per target variable (the source ids
// whose values it takes, in order); the frame pass only reads them.

namespace {

const char* const kNoSourceBodyMap = "Could not find mapping for body id %d.";
const char* const kMismatch = "The body maps for body %d do not match.";
const char* const kBeyondTarget =
    "Body %d maps system variable %d, beyond the %d system variables of the target mapping.";
const char* const kIncompatible = "Body mappings are incompatible.";
const char* const kUnableToConvert = "Unable to convert motion.";

typedef KtDArray<KtDArray<int>> FeedLists;

const KaUnlockedBodyMap* BodyMapAt(const KaMapping& mapping, int bodyId) {
    return bodyId >= 0 && bodyId < mapping.bodyMapsById.count() ? mapping.bodyMapsById[bodyId] : nullptr;
}

// Appends the feeds of one target body map; false after a reported problem.
bool FeedBody(FeedLists& feeds, const KaUnlockedBodyMap& target, const KaLockedMapping& targetMapping,
              const KaUnlockedBodyMap& source, const KaLockedMapping& sourceMapping) {
    const int body = target.bodyId;
    for (int k = 0; k < source.count() && k < target.count(); ++k) {
        const KaUnlockedTransform& t = *target[k];
        // A combination or an unmapped target has an id of 0 here.
        const int targetId = KaSimpleSysVarId(t);
        if (targetId <= 0 || targetMapping.isLocked(targetId)) continue;
        if (targetId > feeds.count()) {
            KtAddError(kBeyondTarget, body, targetId, feeds.count());
            return false;
        }
        const KaUnlockedTransform& s = *source[k];
        const int sourceId = KaSimpleSysVarId(s);
        if (!s.isSimple() || sourceId <= 0 || sourceMapping.isLocked(sourceId) || s.kind != t.kind) {
            KtAddError(kMismatch, body);
            return false;
        }
        feeds[targetId - 1].append(sourceId);
    }
    return true;
}

bool BuildFeeds(FeedLists& feeds, const KaLockedMapping& sourceMapping,
                const KaLockedMapping& targetMapping) {
    for (KtListIterator<KaUnlockedBodyMap*> it(targetMapping.bodyMaps); !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap& target = **it.data();
        const KaUnlockedBodyMap* source = BodyMapAt(sourceMapping, target.bodyId);
        if (!source) {
            KtAddError(kNoSourceBodyMap, target.bodyId);
            return false;
        }
        if (!FeedBody(feeds, target, targetMapping, *source, sourceMapping)) return false;
    }
    return true;
}

// A source variable the frame does not hold reads 0.0.
float SourceValue(const KaFrame& frame, int id) {
    return id <= frame.values.count() ? frame.values[id - 1].value : 0.0f;
}

}  // namespace

void KaConvertMotionDirect(KaMotion& targetMotion, const KaMotion& sourceMotion,
                           const KaLockedMapping& sourceMapping, const KaLockedMapping& targetMapping) {
    FeedLists feeds;
    feeds.setSize(targetMapping.numSysVars > 0 ? targetMapping.numSysVars : 0);
    // An error already in the status stops the conversion as one of the
    // check pass does.
    const bool earlierError = KtIsError();
    if (!BuildFeeds(feeds, sourceMapping, targetMapping) || earlierError || KtIsError()) {
        KtAddError(kIncompatible);
        KtAddError(kUnableToConvert);
        return;
    }

    KaFrame converted(0, feeds.count());
    for (int f = 0; f < sourceMotion.frames.count(); ++f) {
        const KaFrame& source = *sourceMotion.frames[f];
        for (int i = 0; i < feeds.count(); ++i) {
            const KtDArray<int>& feed = feeds[i];
            if (feed.count() == 0) continue;
            // One feed is copied as it stands (a sum would turn -0.0 into 0.0).
            if (feed.count() == 1) {
                converted.values[i].value = SourceValue(source, feed[0]);
                continue;
            }
            float sum = 0.0f;
            for (int k = 0; k < feed.count(); ++k) sum += SourceValue(source, feed[k]);
            converted.values[i].value = sum / static_cast<float>(feed.count());
        }
        converted.number = source.number;
        KaCopyFrameStamp(converted, source);
        targetMotion.insertFrame(converted);
    }
}
