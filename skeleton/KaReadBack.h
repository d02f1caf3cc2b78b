// skeleton/KaReadBack.h
//
// Reading a number back as it was written. The unit conversions of ASF and
// AMC values are float products that are not exact inverses of each other
// (degrees become radians by 0.017453292 and go back by 57.295776, whose
// product is 0.99999994), so a value written through one and read through
// the other would move a little with every pass. The reading therefore
// keeps its own product when the writing turns that into the number read,
// and otherwise, when the number's text is in the writer's own form, takes
// the float next to the product on either side that the writing turns into
// it. Any other number reads as the product gives it, so a value from
// elsewhere is read as before or one float step from it. Used only inside
// skeleton/. Nothing here reports or fails.
#pragma once

#include <cmath>

// `product` is the reading's conversion of a number; `write(v)` the
// writer's conversion of an internal value v; `matches(w)` whether w is
// written as the number read; `writtenForm()` whether that number's text
// is in the writer's form. Answers the internal value to keep.
template <class Write, class Matches, class WrittenForm>
float KaReadBack(float product, Write write, Matches matches, WrittenForm writtenForm) {
    if (matches(write(product)) || !std::isfinite(product) || !writtenForm()) return product;
    const float below = std::nextafter(product, -HUGE_VALF);
    if (matches(write(below))) return below;
    const float above = std::nextafter(product, HUGE_VALF);
    if (matches(write(above))) return above;
    return product;
}

// Whether `read`, the double a text reads as, is the value of the text the
// AMC writer gives the float `f` (nine significant digits, "%.9g", trailing
// zeros dropped); `full` tells whether that text keeps all nine digits.
bool KaIsNineDigitValue(double read, float f, bool* full = nullptr);

// Whether the `length` characters at `text` are the text the ASF writer
// gives `f` (nine digits after the point, "%.9f").
bool KaIsFixedNineText(const char* text, int length, float f);

// Whether the `length` characters at `text` have the ASF writer's shape:
// nine digits after a point, and nothing after them.
bool KaHasNineDecimals(const char* text, int length);
