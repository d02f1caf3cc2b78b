// The least work any reader and writer of a binary system-variable file
// must do, as a whole process: read the file, decode every big-endian value
// of its frame records into one array of floats, encode the values again
// and write the same records (frame number, timecode and tags copied as
// they stand) to the output in chunks of 1 MiB. `kinetool pack` of a
// binary file is quoted as a ratio to this program's time, and `kinetool
// framerange`, which only reads, as a ratio to its time without an output,
// when it stops after decoding (bench/run-kinetool).
//
// Usage: KaSysVarBinaryBaseline <in> [<out>]; exit status 1 when a file
// cannot be read or written or is no binary system-variable file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const size_t kChunk = size_t(1) << 20;

uint32_t GetU32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The input, read in chunks of 1 MiB (or one record, when a record is
// larger): `need` makes n bytes from `pos` available.
class ChunkReader {
public:
    explicit ChunkReader(int fd) : m_fd(fd), m_buffer(kChunk) {}
    bool need(size_t n) {
        if (end - pos >= n) return true;
        std::memmove(m_buffer.data(), m_buffer.data() + pos, end - pos);
        end -= pos;
        pos = 0;
        if (m_buffer.size() < n) m_buffer.resize(n);
        while (end < n) {
            ssize_t got = read(m_fd, m_buffer.data() + end, m_buffer.size() - end);
            if (got <= 0) return false;
            end += size_t(got);
        }
        return true;
    }
    const unsigned char* at() const { return m_buffer.data() + pos; }
    size_t pos = 0;
    size_t end = 0;

private:
    int m_fd;
    std::vector<unsigned char> m_buffer;
};

bool WriteAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Where the values of a record start: after the number and, with the
// timecode flag, the flag of the record and its timecode.
size_t ValueOffset(const unsigned char* record, bool withTimecode) {
    if (!withTimecode) return 4;
    return record[4] ? 10 : 5;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: KaSysVarBinaryBaseline <in> [<out>]\n");
        return 1;
    }
    int in = open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    ChunkReader reader(in);
    // Two text lines, then block 1 (frames, variables) and block 2 (the
    // timecode flag, the record size and the header tags), kept as they
    // stand for the output.
    std::vector<unsigned char> head;
    for (int line = 0; line < 2; ++line) {
        unsigned char c = 0;
        do {
            if (!reader.need(1)) return 1;
            c = *reader.at();
            head.push_back(c);
            ++reader.pos;
        } while (c != '\n');
    }
    if (!reader.need(16)) return 1;
    const uint32_t frames = GetU32(reader.at() + 4);
    const uint32_t vars = GetU32(reader.at() + 8);
    const uint32_t extra = GetU32(reader.at() + 12);
    if (extra < 5 || !reader.need(16 + size_t(extra))) return 1;
    const bool withTimecode = reader.at()[16] != 0;
    const size_t recordSize = GetU32(reader.at() + 17);
    head.insert(head.end(), reader.at(), reader.at() + 16 + extra);
    reader.pos += 16 + extra;
    if (recordSize < 10 + 4 * size_t(vars)) return 1;

    // The values in one array; the few other bytes of each record (number,
    // timecode, tags and filler) beside it.
    const size_t otherSize = recordSize - 4 * size_t(vars);
    std::vector<float> values(size_t(frames) * vars);
    std::vector<unsigned char> others(size_t(frames) * otherSize);
    for (size_t f = 0; f < frames; ++f) {
        if (!reader.need(recordSize)) return 1;
        const unsigned char* record = reader.at();
        const size_t offset = ValueOffset(record, withTimecode);
        const unsigned char* v = record + offset;
        float* to = values.data() + f * vars;
        for (size_t i = 0; i < vars; ++i) {
            uint32_t bits = GetU32(v + 4 * i);
            std::memcpy(&to[i], &bits, 4);
        }
        unsigned char* other = others.data() + f * otherSize;
        std::memcpy(other, record, offset);
        std::memcpy(other + offset, v + 4 * size_t(vars), otherSize - offset);
        reader.pos += recordSize;
    }
    close(in);
    if (argc == 2) {
        // The values stay stored as a reader leaves them, whatever the
        // optimizer sees of their use.
        asm volatile("" : : "g"(values.data()) : "memory");
        return 0;
    }

    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 1;
    std::vector<unsigned char> chunk(std::max(kChunk, head.size()) + recordSize);
    std::memcpy(chunk.data(), head.data(), head.size());
    size_t used = head.size();
    bool ok = true;
    for (size_t f = 0; f < frames && ok; ++f) {
        const unsigned char* other = others.data() + f * otherSize;
        const size_t offset = ValueOffset(other, withTimecode);
        unsigned char* record = chunk.data() + used;
        used += recordSize;
        std::memcpy(record, other, offset);
        const float* from = values.data() + f * vars;
        for (size_t i = 0; i < vars; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &from[i], 4);
            PutU32(record + offset + 4 * i, bits);
        }
        std::memcpy(record + offset + 4 * size_t(vars), other + offset, otherSize - offset);
        if (used >= kChunk) {
            ok = WriteAll(fd, chunk.data(), used);
            used = 0;
        }
    }
    if (ok) ok = WriteAll(fd, chunk.data(), used);
    if (close(fd) != 0) ok = false;
    return ok ? 0 : 1;
}
