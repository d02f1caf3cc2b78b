/*
 * Turns unsigned numbers into stream bytes and back, with one shared byte-order constant behind
 * every conversion so that reading and writing agree.
 */
#include "motion/rawdata/KhRDBinaryIO.h"

#include <istream>
#include <ostream>

#include "toolkit/core/KtByteOrder.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Every number of the binary raw-data form is little-endian.
const KtByteOrder kOrder = KtByteOrder::LittleEndian;

}  // namespace

uint16_t KhReadU16(std::istream& in) {
    char bytes[2];
    // A lone byte before the end of the stream also fails here. Since 0 is a valid number too,
    // callers must test the stream to tell the two apart.
    if (!in.read(bytes, 2)) {
        KtAddError(in.eof() ? "Hit end of file." : "Error reading file.");
        return 0;
    }
    return KhDecodeU16(reinterpret_cast<const unsigned char*>(bytes));
}

uint16_t KhDecodeU16(const unsigned char* bytes) { return KtGetU16(bytes, kOrder); }

uint32_t KhDecodeU32(const unsigned char* bytes) { return KtGetU32(bytes, kOrder); }

void KhWriteU8(std::ostream& out, unsigned value) { out.put(static_cast<char>(value & 0xFF)); }

void KhWriteU16(std::ostream& out, unsigned value) {
    unsigned char bytes[2];
    // The cast keeps the low 16 bits, so 65536 would go out as 0.
    KtPutU16(bytes, static_cast<uint16_t>(value), kOrder);
    out.write(reinterpret_cast<const char*>(bytes), 2);
}

void KhWriteU32(std::ostream& out, uint32_t value) {
    unsigned char bytes[4];
    KtPutU32(bytes, value, kOrder);
    out.write(reinterpret_cast<const char*>(bytes), 4);
}
