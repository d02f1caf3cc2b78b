/*
 * Moves four floats in and out of a homogeneous coordinate, multiplies it by a matrix and prints
 * it. Nothing here divides by w.
 */
#include "toolkit/geometry/KtHomogenCoord.h"

#include <ostream>

KtHomogenCoord& KtHomogenCoord::operator=(const KtHomogenCoord& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    w = other.w;
    return *this;
}

KtHomogenCoord::~KtHomogenCoord() {}

void KtHomogenCoord::set(float px, float py, float pz, float pw) {
    x = px;
    y = py;
    z = pz;
    w = pw;
}

void KtHomogenCoord::set(const float v[4]) { set(v[0], v[1], v[2], v[3]); }

void KtHomogenCoord::get(float v[4]) const {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

// The four sums are complete before set writes the members, since each sum reads the old x, y, z
// and w; the object may therefore be one of the rows itself. With w = 1 row 3 is added whole, with
// w = 0 finite values there drop out.
void KtHomogenCoord::transform(const KtHomogenCoord rows[4]) {
    const KtHomogenCoord& r0 = rows[0];
    const KtHomogenCoord& r1 = rows[1];
    const KtHomogenCoord& r2 = rows[2];
    const KtHomogenCoord& r3 = rows[3];
    const float nx = x * r0.x + y * r1.x + z * r2.x + w * r3.x;
    const float ny = x * r0.y + y * r1.y + z * r2.y + w * r3.y;
    const float nz = x * r0.z + y * r1.z + z * r2.z + w * r3.z;
    const float nw = x * r0.w + y * r1.w + z * r2.w + w * r3.w;
    set(nx, ny, nz, nw);
}

std::ostream& operator<<(std::ostream& stream, const KtHomogenCoord& h) {
    stream << "[ " << static_cast<double>(h.x) << "  " << static_cast<double>(h.y) << "  "
           << static_cast<double>(h.z) << "  " << static_cast<double>(h.w) << " ]";
    return stream;
}
