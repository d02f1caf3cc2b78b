// tests/motion/rawdata/RawDataTestBytes.h
//
// Hand-made bytes of the binary raw data form for the raw data tests: a
// record is a length byte and its little-endian fields (built with the
// shared byte builder), so a test can write a file that is broken exactly
// where it means to. Header-only: only these tests use it.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/TestBytes.h"

namespace rdtest {

// One byte for each value (its low eight bits).
inline std::string Bytes(std::initializer_list<int> bytes) {
    return kttest::LittleEndianBytes().bytes(bytes).str();
}

const std::string kBinaryHead = "Kel Raw Data File Binary\nv1.00\n";

// Binary file head with the given camera and frame counts.
inline std::string BinaryHead(int cameras, unsigned frames) {
    return kttest::LittleEndianBytes().text(kBinaryHead).u8(6).u16(unsigned(cameras)).u32(frames).str();
}

}  // namespace rdtest
