// tests/support/LimitedSink.h
//
// A stream buffer that takes a given number of bytes and then refuses more,
// for the write-failure paths of record writers. It is unbuffered, so a
// refused byte shows at once in the stream's state. Header-only.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace kttest {

class LimitedSink : public std::streambuf {
public:
    explicit LimitedSink(std::size_t limit) : m_limit(limit) {}
    const std::string& written() const { return m_written; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (m_written.size() >= m_limit) return traits_type::eof();
        m_written.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize taken = 0;
        while (taken < n && m_written.size() < m_limit) m_written.push_back(s[taken++]);
        return taken;
    }

private:
    std::size_t m_limit;
    std::string m_written;
};

}  // namespace kttest
