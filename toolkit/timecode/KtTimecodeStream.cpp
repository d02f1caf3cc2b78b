/*
 * Copies, compares and clears a track's state, and converts between its stored rate settings and a
 * KtTimecodeRate code. setRate fills rate and dropFrame together and rateCode reads both, so a
 * newly constructed track gives KtTimecodeRateNone.
 */
#include "toolkit/timecode/KtTimecodeStream.h"

const uint64_t KtTimecodeStream::LiveTag;

KtTimecodeStream::KtTimecodeStream()
    : tag(LiveTag), extraValue(0.0f), extraFlag(0), rate(0.0f), dropFrame(-1), hasFractions(0) {}

KtTimecodeStream::KtTimecodeStream(const KtTimecodeStream& other)
    : tag(LiveTag), name(other.name), names(other.names), extraValue(other.extraValue),
      extraFlag(other.extraFlag), rate(other.rate), dropFrame(other.dropFrame),
      hasFractions(other.hasFractions) {}

// The tag is not copied, since it marks this object's own lifetime rather than its value.
KtTimecodeStream& KtTimecodeStream::operator=(const KtTimecodeStream& other) {
    if (this == &other) return *this;
    name = other.name;
    names = other.names;
    extraValue = other.extraValue;
    extraFlag = other.extraFlag;
    rate = other.rate;
    dropFrame = other.dropFrame;
    hasFractions = other.hasFractions;
    return *this;
}

KtTimecodeStream::~KtTimecodeStream() {
    names.freeElements();
    name.release();
    // A plain store to a dying object may be optimised away; the cleared tag
    // is what lets a stale pointer be recognised.
    *static_cast<volatile uint64_t*>(&tag) = 0;
}

bool KtTimecodeStream::operator==(const KtTimecodeStream& other) const {
    // Equal counts are settled first, so the loop index is in range for both arrays; name order
    // matters.
    if (!(name == other.name) || names.count() != other.names.count()) return false;
    for (int i = 0; i < names.count(); ++i) {
        if (!(names[i] == other.names[i])) return false;
    }
    return rate == other.rate && dropFrame == other.dropFrame && extraValue == other.extraValue &&
           extraFlag == other.extraFlag && hasFractions == other.hasFractions;
}

KtTimecodeRate KtTimecodeStream::rateCode() const {
    // A rate of 30 with dropFrame -1 stops here; with 0 it is looked up as non-drop.
    if (rate == 0.0f || dropFrame == -1) return KtTimecodeRateNone;
    return KtFindTimecodeRate(dropFrame == 1, true, rate);
}

void KtTimecodeStream::setRate(KtTimecodeRate code) {
    bool drop = false;
    KtTimecodeRateInfo(&rate, &drop, code);
    // Stores 0 or 1, so the not-given state -1 never survives this call.
    dropFrame = drop ? 1 : 0;
}
