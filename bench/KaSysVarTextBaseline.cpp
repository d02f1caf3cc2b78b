// The least work any reader and writer of a text system-variable file must
// do, as a whole process: read the file in chunks of 1 MiB, parse every
// number in it (the two counts, each frame's number and master timecode,
// every value as a double kept as a float, and its id, checked against its
// row) into arrays, and, when an output is named, format the same numbers
// again as the text form has them (frame numbers "%4d", values "%9.8g", ids
// "%3d") and write the same text, byte for byte, in chunks of 1 MiB. The
// magic and version lines, a tag line under a frame line and the trailing
// header tags are copied as they stand. bench/run-kinetool quotes
// `kinetool pack` of a text file as a ratio to this program with an output,
// and `kinetool framerange`, which only reads, as a ratio to it without one.
//
// Usage: KaSysVarTextBaseline <in> [<out>]; exit status 1 when a file cannot
// be read or written or is not a text system-variable file.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kChunk = size_t(1) << 20;
const char kFramePrefix[] = " Results for frame ";
const size_t kFramePrefixLength = sizeof kFramePrefix - 1;
const char kColumns[] = "    Value      #   Description";
const size_t kColumnsLength = sizeof kColumns - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A cursor over one line.
struct Cursor {
    const char* p;
    const char* end;

    void skipBlanks() {
        while (p < end && IsBlank(*p)) ++p;
    }
    template <class T>
    bool number(T& value) {
        skipBlanks();
        std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    }
};

// The input, read in chunks of 1 MiB (more when a line is longer), handed
// out one whole line at a time.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd), m_buffer(kChunk) {}
    // The next line without its line feed; false at the end of the input.
    bool line(Cursor& line) {
        for (;;) {
            const char* from = m_buffer.data() + m_pos;
            const char* lf = static_cast<const char*>(std::memchr(from, '\n', m_end - m_pos));
            if (lf) {
                line = Cursor{from, lf};
                m_pos = size_t(lf - m_buffer.data()) + 1;
                return true;
            }
            if (m_atEnd) {
                if (m_pos == m_end) return false;
                line = Cursor{from, m_buffer.data() + m_end};
                m_pos = m_end;
                return true;
            }
            fill();
        }
    }
    // Everything after the last line handed out; false on a read error.
    bool rest(std::string& text) {
        text.assign(m_buffer.data() + m_pos, m_end - m_pos);
        m_pos = m_end;
        while (!m_atEnd) {
            fill();
            text.append(m_buffer.data(), m_end);
            m_pos = m_end;
        }
        return !m_failed;
    }

private:
    void fill() {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
        if (m_end == m_buffer.size()) m_buffer.resize(2 * m_buffer.size());
        ssize_t got = read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got < 0) m_failed = true;
        if (got <= 0)
            m_atEnd = true;
        else
            m_end += size_t(got);
    }

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

struct Frame {
    int number = 0;
    bool hasTimecode = false;
    unsigned char tc[4] = {};  // hours, minutes, seconds, frames
    std::string tags;          // the line under the frame line, unless the column line
};

// The frame line after its prefix: the number and an optional timecode
// hh:mm:ss:ff.
bool ParseFrameLine(Cursor t, Frame& frame) {
    if (!t.number(frame.number)) return false;
    t.skipBlanks();
    frame.hasTimecode = t.p < t.end;
    for (int i = 0; frame.hasTimecode && i < 4; ++i) {
        if (i > 0 && (t.p >= t.end || *t.p++ != ':')) return false;
        int v = 0;
        std::from_chars_result r = std::from_chars(t.p, t.end, v);
        if (r.ec != std::errc() || v < 0 || v > 99) return false;
        t.p = r.ptr;
        frame.tc[i] = static_cast<unsigned char>(v);
    }
    return true;
}

// Appends text right-aligned in `width` columns.
char* PutRight(char* p, const char* text, size_t length, size_t width) {
    for (size_t i = length; i < width; ++i) *p++ = ' ';
    std::memcpy(p, text, length);
    return p + length;
}

char* PutInt(char* p, int value, size_t width) {
    char number[16];
    std::to_chars_result r = std::to_chars(number, number + sizeof number, value);
    return PutRight(p, number, size_t(r.ptr - number), width);
}

// The output, gathered and written in chunks of 1 MiB.
class ChunkWriter {
public:
    explicit ChunkWriter(int fd) : m_fd(fd), m_buffer(kChunk + 4096) {}
    // Room for n more bytes at the returned pointer; commit takes them.
    char* room(size_t n) {
        if (m_used + n > m_buffer.size()) {
            flush();
            if (n > m_buffer.size()) m_buffer.resize(n);
        }
        return m_buffer.data() + m_used;
    }
    void commit(char* end) {
        m_used = size_t(end - m_buffer.data());
        if (m_used >= kChunk) flush();
    }
    void append(const char* text, size_t n) {
        char* p = room(n);
        std::memcpy(p, text, n);
        commit(p + n);
    }
    bool flush() {
        const char* p = m_buffer.data();
        while (m_ok && m_used > 0) {
            ssize_t w = write(m_fd, p, m_used);
            if (w <= 0) {
                m_ok = false;
                break;
            }
            p += w;
            m_used -= size_t(w);
        }
        m_used = 0;
        return m_ok;
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: KaSysVarTextBaseline <in> [<out>]\n");
        return 1;
    }
    int in = open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    LineReader reader(in);

    Cursor line;
    std::string head;
    for (int i = 0; i < 2; ++i) {
        if (!reader.line(line)) return 1;
        head.append(line.p, line.end);
        head += '\n';
    }
    int frames = 0, vars = 0;
    if (!reader.line(line) || !line.number(frames) || frames < 0) return 1;
    if (!reader.line(line) || !line.number(vars) || vars < 0) return 1;

    // Storage grows with what is read.
    std::vector<Frame> frame;
    std::vector<float> values;
    for (int n = 0; n < frames; ++n) {
        Frame f;
        if (!reader.line(line) || size_t(line.end - line.p) < kFramePrefixLength ||
            std::memcmp(line.p, kFramePrefix, kFramePrefixLength) != 0 ||
            !ParseFrameLine(Cursor{line.p + kFramePrefixLength, line.end}, f))
            return 1;
        if (!reader.line(line)) return 1;
        if (size_t(line.end - line.p) != kColumnsLength || std::memcmp(line.p, kColumns, kColumnsLength) != 0)
            f.tags.assign(line.p, line.end);
        for (int i = 0; i < vars; ++i) {
            double value = 0;
            int id = 0;
            if (!reader.line(line) || !line.number(value) || !line.number(id) || id != i + 1) return 1;
            values.push_back(static_cast<float>(value));
        }
        frame.push_back(std::move(f));
    }
    std::string tail;
    if (!reader.rest(tail)) return 1;
    close(in);
    if (argc == 2) {
        // The values stay stored as a reader leaves them, whatever the
        // optimizer sees of their use.
        asm volatile("" : : "g"(values.data()) : "memory");
        return 0;
    }

    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 1;
    ChunkWriter out(fd);
    out.append(head.data(), head.size());
    char* p = out.room(32);
    p = PutInt(p, frames, 0);
    *p++ = '\n';
    p = PutInt(p, vars, 0);
    *p++ = '\n';
    out.commit(p);
    const float* v = values.data();
    for (const Frame& f : frame) {
        const char* under = f.tags.empty() ? kColumns : f.tags.data();
        const size_t underLength = f.tags.empty() ? kColumnsLength : f.tags.size();
        p = out.room(64 + underLength);
        std::memcpy(p, kFramePrefix, kFramePrefixLength);
        p = PutInt(p + kFramePrefixLength, f.number, 4);
        for (int i = 0; f.hasTimecode && i < 4; ++i) {
            *p++ = i == 0 ? ' ' : ':';
            *p++ = char('0' + f.tc[i] / 10);
            *p++ = char('0' + f.tc[i] % 10);
        }
        *p++ = '\n';
        std::memcpy(p, under, underLength);
        p += underLength;
        *p++ = '\n';
        out.commit(p);
        for (int i = 0; i < vars; ++i) {
            p = out.room(64);
            std::memcpy(p, "    ", 4);
            char number[40];
            std::to_chars_result r = std::to_chars(number, number + sizeof number, static_cast<double>(*v++),
                                                   std::chars_format::general, 8);
            p = PutRight(p + 4, number, size_t(r.ptr - number), 9);
            *p++ = ' ';
            p = PutInt(p, i + 1, 3);
            *p++ = '\n';
            out.commit(p);
        }
    }
    out.append(tail.data(), tail.size());
    bool ok = out.flush();
    if (close(fd) != 0) ok = false;
    return ok ? 0 : 1;
}
