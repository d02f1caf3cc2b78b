/*
 * Reads, writes, compares and sorts single globs. Text carries the pixel count and 8 decimals per
 * coordinate, while binary carries two scaled 16-bit numbers, and the scale of 128 sits in the two
 * conversion functions that both binary methods use.
 */
#include "motion/rawdata/KhRDGlob.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "toolkit/core/KtStatus.h"

bool KhRDGlob::operator==(const KhRDGlob& other) const {
    return pixels == other.pixels && x == other.x && y == other.y;
}

bool KhRDGlob::readText(std::istream& in) {
    if (!(in >> pixels)) {
        KtAddError("Unable to read number of pixels.");
        return false;
    }
    double value = 0.0;
    if (!(in >> value)) {
        KtAddError("Error reading value for x.");
        return false;
    }
    x = static_cast<float>(value);
    if (!(in >> value)) {
        KtAddError("Error reading value for y.");
        return false;
    }
    y = static_cast<float>(value);
    return true;
}

bool KhRDGlob::readBinary(std::istream& in) {
    unsigned nx = KhReadU16(in);
    if (!in) {
        KtAddError("Cannot read X coordinate.");
        return false;
    }
    unsigned ny = KhReadU16(in);
    if (!in) {
        KtAddError("Cannot read Y coordinate.");
        return false;
    }
    pixels = 1;
    x = KhGlobCoordinateFromBinary(nx);
    y = KhGlobCoordinateFromBinary(ny);
    return true;
}

void KhRDGlob::writeText(std::ostream& out) const {
    out << pixels << " ";
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::left, std::ios::adjustfield);
    out.precision(8);
    // A width lasts for one output only, so it is set again before y. A finite number with 8
    // decimals takes at least 10 characters, so 4 adds no padding.
    out.width(4);
    out << x << " ";
    out.width(4);
    out << y;
    out.unsetf(std::ios::fixed);
    out.unsetf(std::ios::left);
}

void KhRDGlob::writeBinary(std::ostream& out) const {
    KhWriteU16(out, KhGlobCoordinateToBinary(x));
    KhWriteU16(out, KhGlobCoordinateToBinary(y));
}

// Rounds to the nearest 1/128: 100.3 scales to about 12838.4 and becomes 12838, which reads back
// as 100.296875.
unsigned KhGlobCoordinateToBinary(float v) {
    float scaled = 128.0f * v;
    double n = std::floor(static_cast<double>(scaled) + 0.5);
    // The negated test also sends NaN to 0, where a conversion would be
    // undefined.
    if (!(n >= 0.0)) return 0;
    if (n > 65535.0) return 65535;
    return static_cast<unsigned>(n);
}

float KhGlobCoordinateFromBinary(unsigned n) { return static_cast<float>(n * 0.0078125); }

namespace {

// A NaN is neither below nor above anything, so it compares as equal to every glob.
int CompareY(const KhRDGlob* a, const KhRDGlob* b) {
    if (a->y < b->y) return -1;
    if (a->y > b->y) return 1;
    return 0;
}

}  // namespace

void KhSortGlobs(KtDArray<KhRDGlob>& globs, int order, int lo, int hi) {
    globs.sort(CompareY, order, lo, hi);
}
