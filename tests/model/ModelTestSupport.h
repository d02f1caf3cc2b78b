// tests/model/ModelTestSupport.h
//
// Helpers of the model element tests: reading an element's record from a
// text and writing it to one, stream buffers that hand out their text a few
// characters at a time or take only so many characters before they fail,
// and the fixture that starts each test from an empty message status.
// Header-only; a helper that cannot do its work shows it in what it
// returns, so the test's own assertions fail.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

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

// What an element's write puts on a fresh stream.
template <class T>
std::string Written(const T& element) {
    std::ostringstream out;
    element.write(out);
    return out.str();
}

// Reads an element's record from a text; the read's result.
template <class T>
bool ReadFrom(const std::string& text, T& element) {
    std::istringstream in(text);
    return element.read(in);
}

// The messages the global status holds after a failed write of `element`
// to a stream that takes only `limit` characters.
template <class T>
std::vector<std::string> WriteFailure(const T& element, size_t limit) {
    KtGlobalStatus.clear();
    LimitedBuf buf(limit);
    std::ostream out(&buf);
    EXPECT_FALSE(element.write(out));
    return MessagesOldestFirst();
}

typedef std::vector<std::string> Texts;

// Checks a normal function of vertex arrays on the square, a slanted
// triangle, too few and collinear points (worked by hand: the slanted one
// is (-2, 0, 1)/sqrt 5; no direction gives (0, 0, 0)).
template <class Vertex>
void ExpectNormals(KtPoint& (*normal)(KtPoint&, const KtArray<Vertex>&)) {
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
        KtPoint normal;
    };
    const float s = 1 / std::sqrt(5.0f);
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {"slanted", {{0, 0, 0}, {1, 0, 2}, {1, 1, 2}}, {-2 * s, 0, s}},
        {"none", {}, {0, 0, 0}},
        {"two", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 0}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtArray<Vertex> vertices;
        vertices.setSize(static_cast<int>(c.points.size()));
        for (int i = 0; i < vertices.count(); ++i) {
            vertices[i].x = c.points[i].x;
            vertices[i].y = c.points[i].y;
            vertices[i].z = c.points[i].z;
        }
        KtPoint n(9, 9, 9);
        EXPECT_EQ(&normal(n, vertices), &n);
        EXPECT_NEAR(n.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(n.y, c.normal.y, 1e-6f);
        EXPECT_NEAR(n.z, c.normal.z, 1e-6f);
    }
}

}  // namespace kttest
