// tests/support/TestStreamBufs.h
//
// Stream buffers for testing readers and writers at the edges of a buffer:
// one that hands out its text a few characters at a time, one without a
// get area at all, and one that takes only so many characters before it
// fails, as a full disk does. Header-only; nothing here reports.
#pragma once

#include <algorithm>
#include <streambuf>
#include <string>

namespace kttest {

// A read-only buffer over a text that refills its get area with at most
// `piece` characters at a time, so that numbers cross the end of the area.
class PieceBuf : public std::streambuf {
public:
    PieceBuf(const std::string& text, size_t piece) : m_text(text), m_piece(piece) {}

protected:
    int_type underflow() override {
        if (m_pos >= m_text.size()) return traits_type::eof();
        size_t n = std::min(m_piece, m_text.size() - m_pos);
        char* p = &m_text[m_pos];
        setg(p, p, p + n);
        m_pos += n;
        return traits_type::to_int_type(*p);
    }

private:
    std::string m_text;
    size_t m_piece;
    size_t m_pos = 0;
};

// A read-only buffer without a get area at all: every character comes
// through underflow (to look) and uflow (to take).
class UnbufferedBuf : public std::streambuf {
public:
    explicit UnbufferedBuf(const std::string& text) : m_text(text) {}

protected:
    int_type underflow() override {
        return m_pos < m_text.size() ? traits_type::to_int_type(m_text[m_pos]) : traits_type::eof();
    }
    int_type uflow() override {
        return m_pos < m_text.size() ? traits_type::to_int_type(m_text[m_pos++]) : traits_type::eof();
    }
    int_type pbackfail(int_type c) override {
        if (m_pos == 0) return traits_type::eof();
        --m_pos;
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : c;
    }

private:
    std::string m_text;
    size_t m_pos = 0;
};

// An output buffer that takes the first `limit` characters and refuses the
// rest, as a full disk does.
class LimitedBuf : public std::streambuf {
public:
    explicit LimitedBuf(size_t limit) : m_limit(limit) {}
    const std::string& text() const { return m_text; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (m_text.size() >= m_limit) return traits_type::eof();
        m_text.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize taken = 0;
        while (taken < n && m_text.size() < m_limit) m_text.push_back(s[taken++]);
        return taken;
    }

private:
    size_t m_limit;
    std::string m_text;
};

}  // namespace kttest
