#include "motion/rawdata/KhRDBinaryIO.h"

#include <istream>
#include <ostream>

#include "toolkit/core/KtStatus.h"

uint16_t KhReadU16(std::istream& in) {
    char bytes[2];
    if (!in.read(bytes, 2)) {
        KtAddError(in.eof() ? "Hit end of file." : "Error reading file.");
        return 0;
    }
    return KhDecodeU16(reinterpret_cast<const unsigned char*>(bytes));
}

uint16_t KhDecodeU16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t KhDecodeU32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void KhWriteU8(std::ostream& out, unsigned value) { out.put(static_cast<char>(value & 0xFF)); }

void KhWriteU16(std::ostream& out, unsigned value) {
    char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(bytes, 2);
}

void KhWriteU32(std::ostream& out, uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.write(bytes, 4);
}
