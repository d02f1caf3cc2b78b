// motion/KaSysVarLoad.h
//
// The steps that the system-variable readers share: the version line that
// the motion and the prediction headers read alike, the header-tag text
// that ends the text form and fills the binary form's second block, the
// largest variable count either form may declare, and, while the text and
// the binary readers fill a motion, the frame list and load set at the
// start, a slot for each frame as it arrives, and the order and sub-frame
// fractions at the end. A frame count from a file is only a claim: the list
// grows towards it as frames actually arrive instead of being sized to it,
// so a corrupt count cannot make the reader ask for more memory than the
// file's frames take. Used only inside motion/. KaReadDataFileVersion and
// KaStoreLoadedFrame report to KtGlobalStatus, KaReadHeaderTags through the
// tagged-text reader; the readers do the rest.
#pragma once

#include <iosfwd>

#include "motion/KaMotion.h"

// The rest of a header's version line from its "v" on: skips the "v", reads
// the number and, with `lineEndToo`, the one character after it (where
// binary data follows the line directly). "Unable to read datafile version
// number." when the stream failed on the way, "Unsupported datafile version
// %.2f.  Application uses version %.2f." when the integer part differs from
// that of `supported`; otherwise stores the number in `version` (when not
// null) and returns true.
bool KaReadDataFileVersion(std::istream& in, float supported, bool lineEndToo, float* version);

// The most system variables a file may declare. A count is a promise of work
// for every frame (and of a report line for every variable, even without
// frames), so a larger one is refused as unreadable before anything is done
// with it.
const int KaMaxSysVars = 10000000;

// Tagged-text entries up to the end of the stream; a later equal key
// replaces the earlier value. A syntax error (reported by the tagged-text
// reader) leaves the map empty.
void KaReadHeaderTags(KaHeaderTags& headerTags, std::istream& in);

// An empty frame list with room for the first frames of `frameCount`, and a
// fresh load set.
void KaBeginFrameLoad(KaMotion& motion, int frameCount);
// Makes slot `index` exist (null until a frame is stored there), growing
// the list by doubling but never beyond `frameCount` slots.
void KaReserveFrameSlot(KaMotion& motion, int index, int frameCount);
// Takes a frame just read into slot `index` (growing the list when needed),
// or, when KtGlobalStatus holds an error, adds the context of the failed
// frame ("Unable to read frame.  Last successfully read frame was %d." or
// "Unable to read first frame.") and deletes it; a number read before adds
// "Duplicate frame #%d in file." and deletes it. False when not taken.
// Frames arrive in slot order, 0 first, each slot once.
bool KaStoreLoadedFrame(KaMotion& motion, int index, KaFrame* frame);
// Destroys the load set, puts frames that the file listed out of order in
// ascending order, and assigns the sub-frame fractions of every track.
void KaFinishFrameLoad(KaMotion& motion);
