// toolkit/core/KtSStream.h
//
// In-memory string streams and the writers that fix how numbers appear in the
// system's text files. KtOSStream formats with the standard stream operators
// into a heap block that grows in steps of 1024 bytes; str() then gives the
// whole result as one C string. KtISStream parses a caller's C string in
// place with stream extraction (nothing is copied: the text must outlive the
// stream); reading past its end gives the standard end-of-file state.
//
// Streams built by these constructors cannot fail softly: when memory runs
// out they print a message to standard error and abort the process.
//
// KtWriteFloat and KtWriteDouble write 9 and 16 significant digits (as the C
// formats "%.9g" and "%.16g"), so numbers read back to the value written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>

class KtSStreamBuf : public std::streambuf {
public:
    // A buffer that owns a block of `initialCapacity` bytes (the whole block
    // is the put area), or, with 0, no block at all.
    explicit KtSStreamBuf(int initialCapacity = 0, bool abortOnFailure = true);
    ~KtSStreamBuf() override;
    KtSStreamBuf(const KtSStreamBuf&) = delete;
    KtSStreamBuf& operator=(const KtSStreamBuf&) = delete;

    // Makes `text` (up to its terminator) the get area, read in place.
    void readInPlace(const char* text);

    // Makes the block hold `capacity` bytes. False (or an abort, when
    // abortOnFailure is set) when memory runs out.
    bool grow();
    // Adds 1024 bytes at the end of the put area and, unless c is
    // end-of-file, stores c there. False when the block could not grow.
    bool extend(int_type c);
    // Replaces the put area's contents by `text` (without terminator),
    // growing the block to exactly the text's length when it is longer.
    // Does nothing for a buffer without a block. False when growing failed.
    bool setText(const char* text);
    // Writes "Buffer is '" + the put area's contents + "'\n" to standard error.
    void dump() const;
    // Terminates the put area's contents (growing the block when it is full)
    // and returns them from the block's start; null when growing failed.
    const char* terminatedText();

    char* buffer() const { return m_buffer; }
    int capacity() const { return m_capacity; }
    bool abortOnFailure() const { return m_abortOnFailure != 0; }

protected:
    int sync() override;
    int_type underflow() override;
    int_type overflow(int_type c) override;

private:
    char* m_buffer;
    int m_capacity;
    std::uint8_t m_abortOnFailure;
    // Bytes actually obtained from the allocator; at least m_capacity, and
    // grown geometrically so that 1024-byte steps do not copy quadratically.
    std::size_t m_allocated;
};

// Holds the stream buffer of the string streams.
class KtSStreamBase : virtual public std::basic_ios<char> {
public:
    ~KtSStreamBase() override;
    KtSStreamBuf* streamBuf() { return &m_buf; }
    const KtSStreamBuf* streamBuf() const { return &m_buf; }

protected:
    explicit KtSStreamBase(int initialCapacity);
    KtSStreamBuf m_buf;
};

class KtOSStream : public KtSStreamBase, public std::ostream {
public:
    // An empty stream over a new 1024-byte block.
    KtOSStream();
    ~KtOSStream() override;
    // Everything written so far as one C string, owned by the stream and
    // valid until the next write or the stream's destruction. Writing may go
    // on afterwards.
    const char* str();
};

class KtISStream : public KtSStreamBase, public std::istream {
public:
    // Reads `text` in place; a null pointer reads as an empty text.
    explicit KtISStream(const char* text);
    ~KtISStream() override;
};

// Writes the value in fixed-point notation with `precision` decimals; the
// stream's own precision and flags are restored afterwards.
std::ostream& KtWriteFixed(std::ostream& out, int precision, float value);
std::ostream& KtWriteFixed(std::ostream& out, int precision, double value);
// General notation, 9 significant digits; precision and flags are restored.
std::ostream& KtWriteFloat(std::ostream& out, float value);
// "%.16g", whatever the stream's precision and flags.
std::ostream& KtWriteDouble(std::ostream& out, double value);
