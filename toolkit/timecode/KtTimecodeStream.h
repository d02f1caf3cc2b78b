// toolkit/timecode/KtTimecodeStream.h
//
// A named timecode track of an AMC motion with its rate and drop-frame
// setting. A live object carries the tag 0x82A72F, cleared on destruction,
// so a stale copy can be recognised. Nothing here reports or fails.
#pragma once

#include <cstdint>

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/timecode/KtTimecode.h"

class KtTimecodeStream {
public:
    static const uint64_t LiveTag = 0x82A72F;

    uint64_t tag;
    KtStr name;             // null until named
    KtDArray<KtStr> names;  // further names listed with the track
    float extraValue;       // kept and compared only
    uint8_t extraFlag;      // kept and compared only
    float rate;             // timecode rate, 0 = not given
    int32_t dropFrame;      // -1 = not given, 0 = no, 1 = drop frame
    uint8_t hasFractions;   // some sample gave the track a fraction above 0

    KtTimecodeStream();
    KtTimecodeStream(const KtTimecodeStream& other);
    KtTimecodeStream& operator=(const KtTimecodeStream& other);
    ~KtTimecodeStream();

    // All fields but the tag equal; a NaN never equals.
    bool operator==(const KtTimecodeStream& other) const;

    // The standard rate of the track: KtTimecodeRateNone when the rate or the
    // drop-frame setting is not given or the rate is not standard.
    KtTimecodeRate rateCode() const;
    // rate and dropFrame from the table.
    void setRate(KtTimecodeRate code);
};
