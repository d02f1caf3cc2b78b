#include "toolkit/core/KtByteOrder.h"

uint16_t KtGetU16(const unsigned char* bytes, KtByteOrder order) {
    if (order == KtByteOrder::BigEndian) return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t KtGetU32(const unsigned char* bytes, KtByteOrder order) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int at = order == KtByteOrder::BigEndian ? i : 3 - i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

void KtPutU16(unsigned char* bytes, uint16_t value, KtByteOrder order) {
    int high = order == KtByteOrder::BigEndian ? 0 : 1;
    bytes[high] = static_cast<unsigned char>(value >> 8);
    bytes[1 - high] = static_cast<unsigned char>(value);
}

void KtPutU32(unsigned char* bytes, uint32_t value, KtByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        int at = order == KtByteOrder::BigEndian ? 3 - i : i;
        bytes[at] = static_cast<unsigned char>(value >> (8 * i));
    }
}
