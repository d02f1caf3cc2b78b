// The record readers of the model elements. The first byte picks the
// reader, the rest is the record's text after its letter. A record that
// reads must write a text that reads again and writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/KaMaterial.h"
#include "model/KaTexture.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The text form in fixed notation with six decimals, as the records write
// their vertices.
template <class T>
std::string Written(const T& element) {
    std::ostringstream out;
    out << std::fixed;
    out.precision(6);
    element.write(out);
    return out.str();
}

// A value too large for a float reads as an infinity and is written as
// "inf", which no reader accepts; only such a text may fail to read back.
bool HasNonFinite(const std::string& text) {
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}

// Reads the record, writes it, reads the written text (after the record's
// own `head`, which its writer puts first and the file reader takes) and
// writes again.
template <class T, class Setup>
void ReadWriteRead(const std::string& text, const char* head, Setup setup) {
    T element;
    setup(element);
    std::istringstream in(text);
    if (!element.read(in)) return;
    const std::string first = Written(element);
    const std::string prefix(head);
    if (first.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "written record does not start with \"%s\":\n%s\n", head, first.c_str());
        std::abort();
    }
    T again;
    setup(again);
    std::istringstream back(first.substr(prefix.size()));
    KtGlobalStatus.clear();
    if (!again.read(back)) {
        if (HasNonFinite(first)) return;
        std::fprintf(stderr, "written record does not read back:\n%s\n", first.c_str());
        std::abort();
    }
    if (Written(again) != first) {
        std::fprintf(stderr, "record changes on a second round:\n%s\n---\n%s\n", first.c_str(),
                     Written(again).c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtGlobalStatus.clear();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            // Versions before and after textures.
            ReadWriteRead<KaMaterial>(text, "M",
                                      [&](KaMaterial& m) { m.fileVersion = data[0] & 0x80 ? 1.0f : 1.3f; });
            break;
        case 1:
            ReadWriteRead<KaTexture>(text, "100", [](KaTexture&) {});
            break;
        default:
            ReadWriteRead<KaVertex>(text, "", [](KaVertex&) {});
            break;
    }
    KtGlobalStatus.clear();
    return 0;
}
