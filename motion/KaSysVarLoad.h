// motion/KaSysVarLoad.h
//
// The steps that the text and the binary system-variable readers share while
// they fill a motion: the frame list and load set at the start, a slot for
// each frame as it arrives, and the order and sub-frame fractions at the end.
// A frame count from a file is only a claim: the list grows towards it as
// frames actually arrive instead of being sized to it, so a corrupt count
// cannot make the reader ask for more memory than the file's frames take.
// Only KaStoreLoadedFrame reports; the readers do the rest.
#pragma once

#include "motion/KaMotion.h"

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
