#include "toolkit/core/KtByteOrder.h"

#include <cstring>

namespace {

// The host's own order, in the one place that knows it; a number in the
// other order is byte-swapped whole, which the compiler does in one
// instruction (shift-and-mask loops over many numbers it would rather turn
// into byte shuffles and single-byte stores).
const bool kHostIsLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

uint32_t FromOrder(uint32_t v, bool little) { return little == kHostIsLittle ? v : __builtin_bswap32(v); }

uint32_t Get32(const unsigned char* b, bool little) {
    uint32_t v;
    std::memcpy(&v, b, 4);
    return FromOrder(v, little);
}

void Put32(unsigned char* b, uint32_t v, bool little) {
    v = FromOrder(v, little);
    std::memcpy(b, &v, 4);
}

bool IsLittle(KtByteOrder order) { return order == KtByteOrder::LittleEndian; }

}  // namespace

uint16_t KtGetU16(const unsigned char* bytes, KtByteOrder order) {
    if (order == KtByteOrder::BigEndian) return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t KtGetU32(const unsigned char* bytes, KtByteOrder order) { return Get32(bytes, IsLittle(order)); }

void KtPutU16(unsigned char* bytes, uint16_t value, KtByteOrder order) {
    int high = order == KtByteOrder::BigEndian ? 0 : 1;
    bytes[high] = static_cast<unsigned char>(value >> 8);
    bytes[1 - high] = static_cast<unsigned char>(value);
}

void KtPutU32(unsigned char* bytes, uint32_t value, KtByteOrder order) {
    Put32(bytes, value, IsLittle(order));
}

void KtGetU32s(uint32_t* values, const unsigned char* bytes, int count, KtByteOrder order) {
    const bool little = IsLittle(order);
    for (int i = 0; i < count; ++i) values[i] = Get32(bytes + 4 * i, little);
}

void KtPutU32s(unsigned char* bytes, const uint32_t* values, int count, KtByteOrder order) {
    const bool little = IsLittle(order);
    for (int i = 0; i < count; ++i) Put32(bytes + 4 * i, values[i], little);
}
