// motion/rawdata/KhRDGlob.h
//
// One glob (bright spot) that a camera saw in one frame: its pixel count and
// its image position, with its text line and its binary record, and the
// ordering of a camera's globs by image y.
//
// The readers add their messages to the global status and return false; a
// failed text read also leaves the stream failed. Writers report nothing: a
// failed write shows in the stream state. The binary form keeps coordinates
// in units of 1/128 pixel clamped to 0 .. 65535, so values outside 0 .. 512
// and finer detail do not survive it; the pixel count is not stored (it
// reads back as 1).
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KhRDGlob {
public:
    KhRDGlob() = default;
    KhRDGlob(int pixels_, float x_, float y_) : pixels(pixels_), x(x_), y(y_) {}

    // Pixels, x and y equal; a NaN coordinate is never equal.
    bool operator==(const KhRDGlob& other) const;
    bool operator!=(const KhRDGlob& other) const { return !(*this == other); }

    // "pixels x y" with whitespace between: "Unable to read number of
    // pixels.", "Error reading value for x." or "Error reading value for y.".
    bool readText(std::istream& in);
    // Two u16 coordinates: "Cannot read X coordinate." or "Cannot read Y
    // coordinate." after the reason of the failed read. Pixels become 1.
    bool readBinary(std::istream& in);
    // pixels, " ", x, " ", y, the coordinates in fixed notation with 8
    // decimals; the fixed and left-adjust flags are cleared afterwards, the
    // precision stays 8.
    void writeText(std::ostream& out) const;
    void writeBinary(std::ostream& out) const;

    int pixels = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The binary coordinate of `v`: floor(128 v + 0.5) clamped to 0 .. 65535 (a
// NaN gives 0), and its value read back.
unsigned KhGlobCoordinateToBinary(float v);
float KhGlobCoordinateFromBinary(unsigned n);

// Quicksort of globs lo .. hi (clipped to the array) by y: order 0 rising,
// 1 falling; any other order leaves them as they are. Not stable.
void KhSortGlobs(KtDArray<KhRDGlob>& globs, int order, int lo, int hi);
