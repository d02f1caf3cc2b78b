// toolkit/geometry/KtFColor.h
//
// A float RGB colour, the base of the colour attributes of materials and
// lights. It is a polymorphic value, so an attribute that derives from it is
// destroyed whole through a KtFColor pointer too. Nothing here allocates,
// reports or fails; components are not clamped.
#pragma once

class KtFColor {
public:
    KtFColor() : r(0), g(0), b(0) {}
    KtFColor(float red, float green, float blue) : r(red), g(green), b(blue) {}
    KtFColor(const KtFColor& other) : r(other.r), g(other.g), b(other.b) {}
    KtFColor& operator=(const KtFColor& other);
    virtual ~KtFColor();

    void set(float red, float green, float blue);

    float r, g, b;
};
