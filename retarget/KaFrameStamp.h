// retarget/KaFrameStamp.h
//
// What a converted frame keeps of the frame it was made from besides its
// number: the master timecode (or its absence), the sub-frame fraction and
// a full copy of the tags, timecode tags included. Used only inside
// retarget/. Nothing fails.
#pragma once

#include "motion/KaFrame.h"
#include "motion/KaTagValueList.h"

inline void KaCopyFrameStamp(KaFrame& to, const KaFrame& from) {
    to.noMasterTimecode = from.noMasterTimecode;
    to.masterTimecode = from.noMasterTimecode ? 0 : from.masterTimecode;
    to.masterFraction = from.masterFraction;
    KaTagValueList::assign(to.tags, from.tags, true);
}
