// toolkit/core/KtByteOrder.h
//
// Unsigned 16- and 32-bit numbers in a byte buffer, in the byte order that a
// file form fixes: big-endian (high byte first) for the binary motion form,
// little-endian (low byte first) for the binary raw camera data. The host's
// own order never shows. The caller supplies two or four valid bytes; the
// functions neither check nor fail.
#pragma once

#include <cstdint>

enum class KtByteOrder { BigEndian, LittleEndian };

uint16_t KtGetU16(const unsigned char* bytes, KtByteOrder order);
uint32_t KtGetU32(const unsigned char* bytes, KtByteOrder order);
void KtPutU16(unsigned char* bytes, uint16_t value, KtByteOrder order);
void KtPutU32(unsigned char* bytes, uint32_t value, KtByteOrder order);

// `count` 32-bit numbers in a row, for the long runs of values in a record:
// one call instead of one for each number.
void KtGetU32s(uint32_t* values, const unsigned char* bytes, int count, KtByteOrder order);
void KtPutU32s(unsigned char* bytes, const uint32_t* values, int count, KtByteOrder order);
