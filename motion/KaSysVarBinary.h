// motion/KaSysVarBinary.h
//
// The binary form of the system-variable file after its two header lines.
// All numbers are big-endian. Block 1: u32 length 8, u32 frame count, u32
// variable count. Block 2: u32 length 6 + T, u8 has-timecode flag (1 when
// any frame has a master timecode), u32 frame size F, T bytes of header tags
// ("key:value\n" each, in key order) and a zero byte. Then one record of
// exactly F bytes per frame: u32 number; when the flag is set a u8 that says
// whether the frame has a master timecode and, if so, five u8 fields (hours,
// minutes, seconds, frames, rate); the values as IEEE-754 single bits; u16 L
// and L bytes of tags (u8 pair count, then tag and value, each ended by a
// zero byte); zero filler. F = 4 * variables + (11 with the flag, else 5) +
// (Tmax + 3 when some frame has tags, else 2), Tmax being the largest sum
// over one frame's tags of (tag length + 1 + value length + 1).
// The frame records themselves are KaFrame::readBinary/writeBinary.
//
// Reading reports to KtGlobalStatus and leaves an empty motion on any
// failure. Counts and lengths from the file never make it allocate more than
// the bytes that actually arrive, so a corrupt or cut file ends with a read
// error. A master timecode field beyond 23 hours, 59 minutes or seconds, 156
// frames or rate 157 is refused as unreadable ("Unable to read timecode
// (hour)." and so on): it could not be saved again as the same timecode.
// Writing reports to the status it is given; a frame whose tags do not fit
// a record (more than 255 pairs, or a tag block of more than 65535 bytes),
// or a header tag that would not read back, is refused, naming the frame or
// the tag, before any block is written.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "motion/KaMotion.h"
#include "toolkit/core/KtByteBuffer.h"

// Blocks 1 and 2 and the frame records, which go to the stream in pieces of
// about 1 MiB. "Unable to write frame %d." when the stream has failed (the
// first frame of the piece it did not take), or (after the cause) when the
// frame's tags do not fit a record.
bool KaWriteSysVarBinary(const KaMotion& motion, std::ostream& out, KtStatus* status);
// The buffer's size as a u32.
void KaWriteBlockLength(std::ostream& out, const KtByteBuffer& block);

// Blocks 1 and 2 and the frames into the motion, which is cleared first.
// Frames listed out of order are put in ascending order; a repeated frame
// number fails the load.
void KaReadSysVarBinary(KaMotion& motion, std::istream& in);
// Block 1. "Unexpected end of file.", "Unable to read number of frames."
// (also for a count beyond 2147483647) or "Unable to read number of system
// variables." (also for a count above KaMaxSysVars), then "Unable to read
// stats.".
bool KaReadSysVarCounts(std::istream& in, int* frames, int* sysVars);
// Block 2: the timecode flag, the frame size and the header tags (which
// replace the given ones when the text is ended by a zero byte). "Unexpected
// end of file.", "Unable to read existence of timecode." or "Unable to read
// frame size.", then "Unable to read extra stats.".
bool KaReadSysVarBinaryExtra(std::istream& in, uint8_t* hasTimecode, int* frameSize,
                             KaHeaderTags& headerTags);
// Parses the text from `cursor` up to the first zero byte before `end` into a
// fresh map that replaces the header tags; false, changing nothing, when no
// zero byte is found.
bool KaReadHeaderTagsFromBlock(const char* end, const char* cursor, KaHeaderTags& headerTags);
// Reads a u32 count and that many bytes into `block` (new[]; the caller
// frees block.begin). False without a message when the count cannot be
// read; "Error reading %d bytes." when the bytes cannot.
bool KaReadBlock(std::istream& in, KtByteBuffer& block);
// Reads n bytes into `block` (new[]; the caller frees block.begin). "Error
// reading %d bytes." when fewer arrive; the block then holds those.
bool KaReadBytes(std::istream& in, KtByteBuffer& block, int64_t n);
// Reads one record of frameSize bytes and returns its frame number; 0 after
// "Unable to read frame id." when fewer than 4 bytes arrive.
int KaReadBinaryFrameNumber(std::istream& in, int frameSize);
