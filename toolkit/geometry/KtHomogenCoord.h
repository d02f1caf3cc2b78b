// toolkit/geometry/KtHomogenCoord.h
//
// A homogeneous coordinate (x, y, z, w), the base of light positions. It is a
// polymorphic value: derived attributes add their own data after it. Nothing
// here allocates, reports or fails.
#pragma once

#include <iosfwd>

class KtHomogenCoord {
public:
    KtHomogenCoord() : x(0), y(0), z(0), w(0) {}
    KtHomogenCoord(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    KtHomogenCoord(const KtHomogenCoord& other) : x(other.x), y(other.y), z(other.z), w(other.w) {}
    KtHomogenCoord& operator=(const KtHomogenCoord& other);
    virtual ~KtHomogenCoord();

    void set(float px, float py, float pz, float pw);
    void set(const float v[4]);
    void get(float v[4]) const;

    // (x, y, z, w) times the 4x4 whose rows are rows[0] to rows[3].
    void transform(const KtHomogenCoord rows[4]);

    float x, y, z, w;
};

// "[ x  y  z  w ]", the values as doubles in the stream's current format.
std::ostream& operator<<(std::ostream& stream, const KtHomogenCoord& h);
