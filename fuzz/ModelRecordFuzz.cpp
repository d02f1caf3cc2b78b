// The record readers of the model elements. The first byte picks the reader
// (material, texture data, vertex, F, SF, P, SP, f, T, t, B, X, G, I),
// the rest is the record's text after its letter. A record that reads must
// write a text that reads again, and from then on writes the same bytes; a
// writer that refuses a record (for a value that is not a finite number,
// which a value beyond the float range reads as; a body, material or muscle
// record, for a name that would not read back) must write nothing. A bare
// vertex is no record: its writer leaves that check to the records it
// stands in, so only its text may hold an "inf" or "nan" that does not
// read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "model/KaBodyObj.h"
#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLight.h"
#include "model/KaLightingModel.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexture.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "toolkit/core/KtStatus.h"

namespace {

// The text form in fixed notation with six decimals, as the records write
// their vertices.
template <class T>
bool Written(const T& element, std::string& text) {
    std::ostringstream out;
    out << std::fixed;
    out.precision(6);
    const bool written = element.write(out);
    text = out.str();
    return written;
}

// A value too large for a float reads as an infinity and is written by the
// bare vertex as the number "inf", which no reader accepts.
bool HasNonFinite(const std::string& text) {
    for (const char* word : {"inf", "nan"}) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '-' || text[at - 1] == '\n';
            const bool ends = at + 3 == text.size() || text[at + 3] == ' ' || text[at + 3] == '\n';
            if (starts && ends) return true;
        }
    }
    return false;
}

// Reads an element from a text; its written text, or false when the text
// does not read or the writer refuses it (`refused` set, nothing written).
template <class T, class Setup>
bool Round(const std::string& text, Setup setup, std::string& written, bool& refused) {
    T element;
    setup(element);
    std::istringstream in(text);
    KtFuzzResetStatus();
    refused = false;
    if (!element.read(in)) return false;
    if (Written(element, written)) return true;
    if (!written.empty()) {
        std::fprintf(stderr, "a refused record was written in part:\n%s\n", written.c_str());
        std::abort();
    }
    // A refusal says why; a long name can make the status cut the message
    // at its limit before those words.
    const KtMessage* newest = KtGlobalStatus.newest();
    const std::string why = newest && !newest->text().isNull() ? newest->text().c_str() : "";
    if (why.size() < 1023 && why.find(" holds a value that is not a finite number.") == std::string::npos &&
        why.find(" would not read back as it is.") == std::string::npos) {
        std::fprintf(stderr, "a record was refused without its reason:\n%s\n", why.c_str());
        std::abort();
    }
    refused = true;
    return false;
}

// Reads the record and writes it; the written text (after the record's own
// `head`, which its writer puts first and the file reader takes) must read
// again. Six decimals may merge vertices that differed in the input, so
// from the second round on the text must stay the same.
template <class T, class Setup>
void ReadWriteRead(const std::string& text, const char* head, Setup setup, bool mayHoldNonFinite = false) {
    std::string first, second, third;
    bool refused = false;
    if (!Round<T>(text, setup, first, refused)) return;
    const std::string prefix(head);
    if (first.compare(0, prefix.size(), prefix) != 0) {
        std::fprintf(stderr, "written record does not start with \"%s\":\n%s\n", head, first.c_str());
        std::abort();
    }
    if (!Round<T>(first.substr(prefix.size()), setup, second, refused)) {
        if (mayHoldNonFinite && HasNonFinite(first)) return;
        std::fprintf(stderr, "written record does not read back:\n%s\n", first.c_str());
        std::abort();
    }
    if (!Round<T>(second.substr(prefix.size()), setup, third, refused) || third != second) {
        std::fprintf(stderr, "record changes on a second round:\n%s\n---\n%s\n", second.c_str(),
                     third.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto none = [](auto&) {};
    const auto sFlag = [](KaPolygon& p) { p.sFlag = 1; };
    switch (data[0] % 16) {
        case 0:
            // Versions before and after textures.
            ReadWriteRead<KaMaterial>(text, "M",
                                      [&](KaMaterial& m) { m.fileVersion = data[0] & 0x80 ? 1.0f : 1.3f; });
            break;
        case 1:
            ReadWriteRead<KaTexture>(text, "100", none);
            break;
        case 2:
            ReadWriteRead<KaVertex>(text, "", none, true);
            break;
        case 3:
            ReadWriteRead<KaPolygon>(text, "F", none);
            break;
        case 4:
            ReadWriteRead<KaPolygon>(text, "SF", sFlag);
            break;
        case 5:
            ReadWriteRead<KaTexturedPolygon>(text, "P", none);
            break;
        case 6:
            ReadWriteRead<KaTexturedPolygon>(text, "SP", sFlag);
            break;
        case 7:
            ReadWriteRead<KaFlexiblePolygon>(text, "f", none);
            break;
        case 8:
            ReadWriteRead<KaTriangleMesh>(text, "T", none);
            break;
        case 9:
            ReadWriteRead<KaTexturedTriangleMesh>(text, "t", none);
            break;
        case 10:
            ReadWriteRead<KaBone>(text, "B", none);
            break;
        case 12:
            // The file reader takes the letter line; the body record follows.
            ReadWriteRead<KaBodyObj>(text, "   X\n", none);
            break;
        case 13:
            ReadWriteRead<KaLightingModel>(text, "G", none);
            break;
        case 14:
            ReadWriteRead<KaLight>(text, "I", none);
            break;
        default:
            break;
    }
    KtFuzzResetStatus();
    return 0;
}
