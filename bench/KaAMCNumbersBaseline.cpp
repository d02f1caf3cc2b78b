// The least work any reader and writer of an AMC take must do, as a whole
// process: read the file, parse every number of its sample lines
// (std::from_chars into a float, as the conversion keeps them), format it
// again (std::to_chars, nine significant digits, as the AMC writer does;
// in a by-channel line the number after each "name="),
// and write the text with its node names, sample numbers and header lines
// to the output. KinetoolAMCPackBench quotes `kinetool pack` as a ratio to
// this program's time.
//
// Usage: KaAMCNumbersBaseline <in.amc> <out.amc>; exit status 1 when a file
// cannot be read or written.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: KaAMCNumbersBaseline <in.amc> <out.amc>\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) return 1;
    std::string text(size_t(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(&text[0], std::streamsize(text.size()))) return 1;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        if (*p == ':' || *p == '#') {
            out.append(p, lineEnd);
        } else {
            bool first = true;
            while (p < lineEnd) {
                while (p < lineEnd && IsBlank(*p)) ++p;
                const char* w = p;
                while (p < lineEnd && !IsBlank(*p)) ++p;
                if (w == p) break;
                // A by-channel value: the name is copied, the number after
                // "=" parsed.
                const char* eq = w;
                while (!first && eq < p && *eq != '=') ++eq;
                if (eq < p) {
                    out.append(w, eq + 1);
                    w = eq + 1;
                }
                float v = 0.0f;
                auto parsed = std::from_chars(w, p, v);
                if (first || parsed.ptr != p) {
                    out.append(w, p);  // a node name or a sample number
                } else {
                    char buf[32];
                    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
                    out.append(buf, r.ptr);
                }
                out += ' ';
                first = false;
            }
        }
        out += '\n';
        p = lineEnd + 1;
    }
    std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
    o.write(out.data(), std::streamsize(out.size()));
    o.close();
    return o ? 0 : 1;
}
