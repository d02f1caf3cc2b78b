// tests/model/ModelTestSupport.h
//
// Helpers of the model element tests: reading an element's record from a
// text and writing it to one (the stream buffers they use are in
// tests/support/TestStreamBufs.h), and the fixture that starts each test
// from an empty message status. Header-only; a helper that cannot do its work shows it in what it
// returns, so the test's own assertions fail.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

namespace kttest {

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
