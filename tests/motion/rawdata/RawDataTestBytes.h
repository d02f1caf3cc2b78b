// tests/motion/rawdata/RawDataTestBytes.h
//
// Hand-made bytes of the binary raw data form for the raw data tests: a
// record is a length byte and its little-endian fields, so a test can write
// a file that is broken exactly where it means to. Header-only: only these
// tests use it.
#pragma once

#include <initializer_list>
#include <string>

namespace rdtest {

// One byte for each value (its low eight bits).
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

const std::string kBinaryHead = "Kel Raw Data File Binary\nv1.00\n";

// Binary file head with the given camera and frame counts.
inline std::string BinaryHead(int cameras, unsigned frames) {
    return kBinaryHead + Bytes({6, cameras & 0xFF, cameras >> 8, int(frames & 0xFF),
                                int((frames >> 8) & 0xFF), int((frames >> 16) & 0xFF), int(frames >> 24)});
}

}  // namespace rdtest
