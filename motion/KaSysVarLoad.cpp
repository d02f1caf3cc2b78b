#include "motion/KaSysVarLoad.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <set>

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtTaggedText.h"

namespace {

const char kNoVersion[] = "Unable to read datafile version number.";
const char kUnsupportedVersion[] = "Unsupported datafile version %.2f.  Application uses version %.2f.";
const char kFrameReadFailed[] = "Unable to read frame.  Last successfully read frame was %d.";
const char kFirstFrameFailed[] = "Unable to read first frame.";
const char kDuplicateFrame[] = "Duplicate frame #%d in file.";

// The first frames' slots; the list grows from there as frames arrive.
const int kInitialFrameSlots = 4096;

bool FramesAscending(const KaMotion& motion) {
    for (int i = 1; i < motion.frames.count(); ++i) {
        if (motion.frames[i - 1]->number >= motion.frames[i]->number) return false;
    }
    return true;
}

// Whether the frame's number is new to the load. Files list their frames in
// ascending order, and while they do, a number above the previous frame's is
// new without a look at the set: the set is only filled, with every number
// stored so far, when the first frame arrives out of order, and holds every
// number from then on.
bool TakeLoadedNumber(KaMotion& motion, int index, int number) {
    std::set<int>& numbers = *motion.loadSet;
    if (numbers.empty()) {
        if (index == 0) return true;
        const KaFrame* previous = index <= motion.frames.count() ? motion.frames[index - 1] : nullptr;
        if (previous && previous->number < number) return true;
        for (int i = 0; i < index && i < motion.frames.count(); ++i) {
            if (motion.frames[i]) numbers.insert(motion.frames[i]->number);
        }
    }
    return numbers.insert(number).second;
}

}  // namespace

bool KaReadDataFileVersion(std::istream& in, float supported, bool lineEndToo, float* version) {
    in.ignore(1);
    double read = 0.0;
    in >> read;
    // A number that ends the input leaves no line end to read: that fails
    // the stream, and so the version line.
    if (lineEndToo) in.ignore(1);
    if (in.fail()) {
        KtAddError(kNoVersion);
        return false;
    }
    if (std::floor(read) != std::floor(static_cast<double>(supported))) {
        KtAddError(kUnsupportedVersion, read, static_cast<double>(supported));
        return false;
    }
    if (version) *version = static_cast<float>(read);
    return true;
}

void KaReadHeaderTags(KaHeaderTags& headerTags, std::istream& in) {
    headerTags.clear();
    for (;;) {
        KtStr tag;
        KtStr value;
        if (!KtReadTaggedEntry(in, tag, value)) {
            headerTags.clear();
            return;
        }
        if (tag.isNull()) return;
        headerTags[tag] = value;
    }
}

bool KaStoreLoadedFrame(KaMotion& motion, int index, KaFrame* frame) {
    if (KtIsError()) {
        if (index > 0 && index - 1 < motion.frames.count() && motion.frames[index - 1])
            KtAddError(kFrameReadFailed, motion.frames[index - 1]->number);
        else
            KtAddError(kFirstFrameFailed);
        delete frame;
        return false;
    }
    if (!motion.loadSet) motion.loadSet = new std::set<int>;
    if (!TakeLoadedNumber(motion, index, frame->number)) {
        KtAddError(kDuplicateFrame, frame->number);
        delete frame;
        return false;
    }
    if (index >= motion.frames.count()) KaReserveFrameSlot(motion, index, index + 1);
    delete motion.frames[index];
    motion.frames[index] = frame;
    return true;
}

void KaBeginFrameLoad(KaMotion& motion, int frameCount) {
    motion.frames.setSize(0);
    int slots = std::min(std::max(frameCount, 0), kInitialFrameSlots);
    motion.frames.setSize(slots, nullptr);
    delete motion.loadSet;
    motion.loadSet = new std::set<int>;
}

void KaReserveFrameSlot(KaMotion& motion, int index, int frameCount) {
    if (index < motion.frames.count()) return;
    long long wanted = std::max<long long>(2LL * motion.frames.count(), index + 1LL);
    wanted = std::min<long long>(wanted, std::max(frameCount, index + 1));
    motion.frames.setSize(static_cast<int>(wanted), nullptr);
}

void KaFinishFrameLoad(KaMotion& motion) {
    delete motion.loadSet;
    motion.loadSet = nullptr;
    // Every lookup of a motion is a binary search, so frames that the file
    // listed out of order are sorted; the load set ruled out equal numbers.
    if (!FramesAscending(motion)) {
        KaFrame** first = motion.frames.data();
        std::sort(first, first + motion.frames.count(),
                  [](const KaFrame* a, const KaFrame* b) { return a->number < b->number; });
    }
    KaAssignAllSubframeFractions(motion);
}

// The motion's own reader of one frame lives with the loading steps it feeds,
// as the readers of the file forms do.
void KaMotion::readFrame(std::istream& in, int index, bool withTimecode, int frameSize) {
    KaFrame* frame = new KaFrame;
    if (fileType == TextFile)
        frame->readText(in, numSysVars);
    else if (fileType == BinaryFile)
        frame->readBinary(in, numSysVars, withTimecode, frameSize);
    KaStoreLoadedFrame(*this, index, frame);
}
