// tests/support/TestBytes.h
//
// The bytes of a hand-made binary file, built piece by piece: text, bytes,
// and unsigned numbers in the byte order of the file form under test
// (big-endian for the binary motion form, little-endian for binary raw
// data), so that a test can write a file that is broken exactly where it
// means to. The numbers are laid out here by shifts of their own, not by the
// codec under test. Header-only; nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kttest {

enum class TestByteOrder { BigEndian, LittleEndian };

template <TestByteOrder Order>
class BytesIn {
public:
    BytesIn& text(const std::string& s) {
        m_bytes += s;
        return *this;
    }
    // One byte for each value (its low eight bits).
    BytesIn& u8(unsigned v) {
        m_bytes += static_cast<char>(v & 0xff);
        return *this;
    }
    BytesIn& bytes(std::initializer_list<int> values) {
        for (int v : values) u8(static_cast<unsigned>(v));
        return *this;
    }
    BytesIn& u16(unsigned v) { return number(v, 2); }
    BytesIn& u32(uint32_t v) { return number(v, 4); }
    // The IEEE-754 single-precision bits of f as a u32.
    BytesIn& f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    BytesIn& zeros(size_t n) {
        m_bytes.append(n, '\0');
        return *this;
    }
    const std::string& str() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    BytesIn& number(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            int shift = Order == TestByteOrder::BigEndian ? 8 * (width - 1 - i) : 8 * i;
            u8(v >> shift);
        }
        return *this;
    }

    std::string m_bytes;
};

typedef BytesIn<TestByteOrder::BigEndian> BigEndianBytes;
typedef BytesIn<TestByteOrder::LittleEndian> LittleEndianBytes;

}  // namespace kttest
