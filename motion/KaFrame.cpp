/*
 * Stores one frame's values, tags and timecodes, and lets callers treat the track "master" like
 * the other timecode tracks. Each timecode method first asks whether the track is the master: if
 * so it uses the frame's own fields, otherwise it goes through the tag list and converts to or
 * from text. The tag list is made when a first tag is stored and deleted when a removal leaves it
 * empty, so code here tests the pointer before using it. The flag noMasterTimecode, not the number
 * beside it, tells whether the master timecode counts.
 */
#include "motion/KaFrame.h"

#include "motion/KaAnalyzedFrame.h"
#include "toolkit/timecode/KtTimecode.h"

const char* const KaMasterTrack = "master";

namespace {

bool IsMaster(const KtStr& track) { return track == KaMasterTrack; }

KtStr TimecodeTag(const KtStr& track) { return KtStr(KaTimecodeTagPrefix) + track; }

}  // namespace

bool KaParseTrackTimecode(const KtStr& text, uint32_t& packed, float& fraction) {
    if (text.isNull()) return false;
    unsigned parsed = 0;
    bool dropFrame = false;
    if (!KtParseTimecode(text.c_str(), parsed, fraction, dropFrame, false)) return false;
    // Written only after a successful parse, so a caller's starting value survives a failure;
    // timecode() relies on this to return 0.
    packed = parsed;
    return true;
}

KaFrame::KaFrame()
    : number(0), tags(nullptr), masterTimecode(0), noMasterTimecode(true), masterFraction(0.0f), userWord(0) {
}

KaFrame::KaFrame(int number_, int numSysVars)
    : number(number_), tags(nullptr), masterTimecode(0), noMasterTimecode(true), masterFraction(0.0f),
      userWord(0) {
    values.setSize(numSysVars, KaVar(0.0f));
}

KaFrame::KaFrame(int number_, const KtDArray<KaVar>& values_)
    : values(values_), number(number_), tags(nullptr), masterTimecode(0), noMasterTimecode(true),
      masterFraction(0.0f), userWord(0) {}

KaFrame::KaFrame(int number_, const KtArray<float>& floats)
    : number(number_), tags(nullptr), masterTimecode(0), noMasterTimecode(true), masterFraction(0.0f),
      userWord(0) {
    values.setSize(floats.count());
    for (int i = 0; i < floats.count(); ++i) values[i].value = floats[i];
}

KaFrame::KaFrame(const KaFrame& other)
    : values(other.values), number(other.number), tags(nullptr),
      masterTimecode(other.noMasterTimecode ? 0 : other.masterTimecode),
      noMasterTimecode(other.noMasterTimecode), masterFraction(other.masterFraction),
      userWord(other.userWord) {
    // A deep copy, because each frame deletes its own list in the destructor.
    if (other.tags) tags = new KaTagValueList(*other.tags);
}

KaFrame& KaFrame::operator=(const KaFrame& other) {
    if (this == &other) return *this;
    number = other.number;
    values = other.values;
    // The old number may stay in masterTimecode here; the flag makes it meaningless, and
    // operator== does not look at it then.
    if (other.noMasterTimecode) {
        noMasterTimecode = true;
    } else {
        masterTimecode = other.masterTimecode;
        noMasterTimecode = false;
    }
    masterFraction = other.masterFraction;
    KaTagValueList::assign(tags, other.tags, true);
    userWord = other.userWord;
    return *this;
}

KaFrame::~KaFrame() {
    values.setSize(0);
    clearMasterTimecode();
    number = -1;
    delete tags;
    tags = nullptr;
}

void KaFrame::clearMasterTimecode() {
    masterTimecode = 0;
    noMasterTimecode = true;
    masterFraction = 0.0f;
}

void KaFrame::deleteTagsIfEmpty() {
    // Keeps the rule that a frame without tags has a null pointer rather than an empty list.
    if (tags && tags->count() == 0) {
        delete tags;
        tags = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Values

void KaFrame::setValues(const KtArray<KaVar>& source) {
    values.setSize(source.count());
    for (int i = 0; i < source.count(); ++i) values[i] = source[i];
}

void KaFrame::setNumValues(int n) { values.setSize(n, KaVar(0.0f)); }

void KaFrame::setAllValues(float value) {
    for (int i = 0; i < values.count(); ++i) values[i].value = value;
}

void KaFrame::setValues(const KtArray<KaSysVarValue*>& records) {
    // Stops at the shorter of the two, so the frame keeps its number of values, and values beyond
    // the last record stay as they were.
    for (int i = 0; i < records.count() && i < values.count(); ++i) values[i].set(records[i]);
}

void KaFrame::setValues(const KaAnalyzedFrame& record) {
    for (int i = 0; i < record.values.count() && i < values.count(); ++i) values[i].set(&record.values[i]);
}

void KaFrame::reorderValues(const KtArray<int>& ids) {
    // Built in a second array, since an id may name a slot that was already overwritten. The ids
    // count from 1: values 5, 6, 7 with ids 3, 1, 9 become 7, 5, 0. An id given twice copies its
    // value twice, and the frame ends with as many values as there are ids.
    KtDArray<KaVar> reordered;
    reordered.setSize(ids.count(), KaVar(0.0f));
    for (int i = 0; i < ids.count(); ++i) {
        int from = ids[i] - 1;
        if (from >= 0 && from < values.count()) reordered[i] = values[from];
    }
    values = reordered;
}

void KaFrame::clear() {
    values.setSize(0);
    clearMasterTimecode();
}

// Tags are not considered: a frame that holds nothing but tags counts as empty, and clear() leaves
// them in place.
bool KaFrame::isEmpty() const { return noMasterTimecode && values.count() == 0; }

bool KaFrame::operator==(const KaFrame& other) const {
    if (number != other.number) return false;
    if (!KaTagValueList::equal(tags, other.tags)) return false;
    if (noMasterTimecode != other.noMasterTimecode) return false;
    // The numbers are compared only when both frames have master timecode, because clearing the
    // flag can leave an old number behind.
    if (!noMasterTimecode && masterTimecode != other.masterTimecode) return false;
    if (values.count() != other.values.count()) return false;
    for (int i = 0; i < values.count(); ++i) {
        if (!(values[i].value == other.values[i].value)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Timecode tracks

bool KaFrame::hasTimecode(const KtStr& track) const {
    if (IsMaster(track)) return !noMasterTimecode;
    uint32_t packed;
    float fraction;
    // An absent tag gives a null text, which the parser turns down, so it needs no test of its
    // own.
    return tags && KaParseTrackTimecode(tags->value(TimecodeTag(track)), packed, fraction);
}

uint32_t KaFrame::timecode(const KtStr& track) const {
    if (IsMaster(track)) return masterTimecode;
    uint32_t packed = 0;
    float fraction;
    if (tags) KaParseTrackTimecode(tags->value(TimecodeTag(track)), packed, fraction);
    return packed;
}

bool KaFrame::getTimecode(const KtStr& track, uint32_t& packed, float& fraction) const {
    if (IsMaster(track)) {
        if (noMasterTimecode) return false;
        packed = masterTimecode;
        fraction = masterFraction;
        return true;
    }
    return tags && KaParseTrackTimecode(tags->value(TimecodeTag(track)), packed, fraction);
}

float KaFrame::fraction(const KtStr& track) const {
    uint32_t packed;
    float f;
    // A negative fraction marks timecode text without one. The call has to come first, as it is
    // what fills f.
    if (!getTimecode(track, packed, f) || f < 0.0f) return 0.0f;
    return f;
}

void KaFrame::setTimecode(const KtStr& track, const unsigned& packed, float fraction) {
    if (IsMaster(track)) {
        masterTimecode = packed;
        noMasterTimecode = false;
        masterFraction = fraction;
        return;
    }
    if (!tags) tags = new KaTagValueList;
    // Timecode and fraction go into one text, so storing a track again replaces both together.
    tags->setTag(TimecodeTag(track), KtFormatTimecode(packed, false, false, fraction));
}

void KaFrame::clearTimecode(const KtStr& track) {
    if (IsMaster(track)) {
        noMasterTimecode = true;
        return;
    }
    if (!tags) return;
    // A null value removes the pair, which may have been the last one in the list.
    tags->setTag(TimecodeTag(track), KtStr());
    deleteTagsIfEmpty();
}

void KaFrame::interpolateMasterTimecode(unsigned& packed, float& fraction, const KaFrame& a, const KaFrame& b,
                                        float weight) {
    // Neither frame's noMasterTimecode flag is checked, so the caller must make sure that both
    // have master timecode.
    unsigned ta = a.masterTimecode;
    unsigned tb = b.masterTimecode;
    KtInterpolateTimecode(packed, fraction, ta, tb, a.masterFraction, b.masterFraction, weight);
}

void KaFrame::collectTimecodeTracks(std::set<KtStr>& tracks) const {
    // Added even when this frame has no master timecode, so finding "master" in the set proves
    // nothing. For the other tracks the tag's presence is enough, whether or not its text parses.
    tracks.insert(KtStr(KaMasterTrack));
    if (!tags) return;
    int prefixLength = KtStr(KaTimecodeTagPrefix).length();
    for (KtListIterator<KaTagValue> it(*tags); !it.atEnd(); it.next()) {
        const KtStr& tag = it.data()->tag;
        if (KaIsTimecodeTag(tag)) tracks.insert(tag.fromIndex(prefixLength));
    }
}

void KaFrame::mergeTags(const KaFrame& other, const std::set<KtStr>* exclude) {
    if (!other.tags) return;
    // Merging a frame into itself walks a snapshot, or the renamed copies it
    // appends would be merged again without end.
    KaTagValueList snapshot(*other.tags);
    for (KtListIterator<KaTagValue> it(snapshot); !it.atEnd(); it.next()) {
        const KaTagValue& pair = *it.data();
        if (exclude && exclude->count(pair.tag)) continue;
        KtStr name = pair.tag;
        int n = 2;
        // The number is added to the original tag, not to the last name tried: with "note" and
        // "note2" present, an incoming "note" tries "note2" and then lands in "note3". Pairs
        // stored earlier in this loop count as taken too.
        while (tags && !tags->value(name).isNull()) {
            KtStr numbered;
            numbered.sprintf("%s%d", pair.tag.c_str(), n);
            name = numbered;
            ++n;
        }
        if (!tags) tags = new KaTagValueList;
        tags->setTag(name, pair.value);
        // Storing a pair whose value is null can leave a newly made list without entries.
        deleteTagsIfEmpty();
    }
}
