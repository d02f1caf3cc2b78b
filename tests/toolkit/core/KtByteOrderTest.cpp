/*
 * Checks that 16-bit and 32-bit numbers are read from and written to bytes in either byte order,
 * singly and in runs. Each test reads a fixed byte sequence in both orders, writes the numbers
 * back and compares the bytes, with a spare element or byte behind the output to catch overruns.
 */
#include "toolkit/core/KtByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(KtByteOrder, BothOrdersOfTheSameBytes) {
    struct Case {
        KtByteOrder order;
        uint16_t u16;
        uint32_t u32;
    };
    // The last byte has its top bit set, so a conversion through a signed type would spoil the
    // upper bits of a wider result.
    const unsigned char bytes[] = {0x12, 0x34, 0x56, 0xF8};
    const Case cases[] = {
        {KtByteOrder::BigEndian, 0x1234, 0x123456F8u},
        {KtByteOrder::LittleEndian, 0x3412, 0xF8563412u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order == KtByteOrder::BigEndian ? "big-endian" : "little-endian");
        EXPECT_EQ(KtGetU16(bytes, c.order), c.u16);
        EXPECT_EQ(KtGetU32(bytes, c.order), c.u32);
        unsigned char out[4] = {0, 0, 0, 0};
        // Writing back the number just read in the same order must restore the original bytes.
        KtPutU32(out, c.u32, c.order);
        EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
        unsigned char two[3] = {0xAA, 0xAA, 0xAA};
        KtPutU16(two, c.u16, c.order);
        EXPECT_EQ(std::memcmp(two, bytes, 2), 0);
        EXPECT_EQ(two[2], 0xAA) << "a 16-bit put writes two bytes only";
    }
}

TEST(KtByteOrder, RunsOfNumbers) {
    const unsigned char bytes[] = {0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
    struct Case {
        KtByteOrder order;
        uint32_t values[3];
    };
    const Case cases[] = {
        {KtByteOrder::BigEndian, {0x00000001u, 0x80000000u, 0x01020304u}},
        {KtByteOrder::LittleEndian, {0x01000000u, 0x00000080u, 0x04030201u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order == KtByteOrder::BigEndian ? "big-endian" : "little-endian");
        // The fourth element isn't part of the run and must keep its 7.
        uint32_t values[4] = {7, 7, 7, 7};
        KtGetU32s(values, bytes, 3, c.order);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.values[i]) << "number " << i;
        EXPECT_EQ(values[3], 7u) << "three numbers read three";
        unsigned char out[13];
        std::memset(out, 0xAA, sizeof out);
        KtPutU32s(out, c.values, 3, c.order);
        EXPECT_EQ(std::memcmp(out, bytes, 12), 0);
        EXPECT_EQ(out[12], 0xAA) << "three numbers write twelve bytes";
    }
}

}  // namespace
