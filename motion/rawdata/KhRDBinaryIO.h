// motion/rawdata/KhRDBinaryIO.h
//
// The little-endian primitives of the binary raw camera-data file: unsigned
// 8-, 16- and 32-bit values, low byte first. Reading a 16-bit value reports
// its failure on the global status ("Hit end of file." at the end of the
// stream, "Error reading file." otherwise) and gives 0; the other readers
// report nothing and leave the failure in the stream state. Writers report
// nothing either: a failed write shows in the stream state, which the
// whole-file writers test.
#pragma once

#include <cstdint>
#include <iosfwd>

// Two bytes, low byte first; 0 and a message on the global status when the
// bytes cannot be read.
uint16_t KhReadU16(std::istream& in);

// Value of the four bytes at `bytes`, low byte first.
uint32_t KhDecodeU32(const unsigned char* bytes);
uint16_t KhDecodeU16(const unsigned char* bytes);

void KhWriteU8(std::ostream& out, unsigned value);
void KhWriteU16(std::ostream& out, unsigned value);
void KhWriteU32(std::ostream& out, uint32_t value);
