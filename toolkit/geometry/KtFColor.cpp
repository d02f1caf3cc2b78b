/*
 * Assignment and set write the channels one by one, so assigning a colour to itself is harmless.
 */
#include "toolkit/geometry/KtFColor.h"

KtFColor& KtFColor::operator=(const KtFColor& other) {
    r = other.r;
    g = other.g;
    b = other.b;
    return *this;
}

KtFColor::~KtFColor() {}

void KtFColor::set(float red, float green, float blue) {
    r = red;
    g = green;
    b = blue;
}
