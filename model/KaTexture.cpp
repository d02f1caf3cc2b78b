#include "model/KaTexture.h"

#include <istream>
#include <ostream>
#include <string>

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A name between two delimiters: after white space, the first character is
// the delimiter (normally a double quote); a backslash takes the next
// character as it is. A line end before the closing delimiter leaves the
// name null; the end of the input adds "Unable to read character.".
bool ReadDelimitedName(std::istream& in, KtStr& name) {
    name.release();
    char c;
    do {
        if (!in.get(c)) {
            KtAddError("Unable to read character.");
            return false;
        }
    } while (IsSpace(c));
    const char delimiter = c;
    std::string text;
    for (;;) {
        if (!in.get(c)) {
            KtAddError("Unable to read character.");
            return false;
        }
        if (c == delimiter) break;
        if (c == '\n') return true;
        if (c == '\\' && !in.get(c)) {
            KtAddError("Unable to read character.");
            return false;
        }
        text.push_back(c);
    }
    name.assign(text.data(), static_cast<int>(text.size()));
    return true;
}

}  // namespace

KaTexture::KaTexture() : objectTag(kObjectTag), imageSpec(kImageFile), type(0), unit(-1) {}

KaTexture::KaTexture(const KaTexture& other)
    : objectTag(kObjectTag), imageSpec(other.imageSpec), type(other.type), unit(other.unit),
      imageName(other.imageName), alphaOverrideImageName(other.alphaOverrideImageName) {}

KaTexture& KaTexture::operator=(const KaTexture& other) {
    imageSpec = other.imageSpec;
    type = other.type;
    unit = other.unit;
    imageName = other.imageName;
    alphaOverrideImageName = other.alphaOverrideImageName;
    return *this;
}

KaTexture::~KaTexture() { objectTag = 0; }

bool KaTexture::operator==(const KaTexture& other) const {
    return imageSpec == other.imageSpec && type == other.type && unit == other.unit &&
           imageName == other.imageName && alphaOverrideImageName == other.alphaOverrideImageName;
}

bool KaTexture::read(std::istream& in) {
    KtNumberScan numbers(in);
    int spec;
    numbers >> spec;
    if (numbers.fail()) {
        KtAddError("Unable to read texture data type.");
        return false;
    }
    if (spec == 2) {
        imageSpec = kExplicitImages;
        KtAddError("Explicit texture images not implemented.");
        return false;
    }
    if (spec != 1) {
        KtAddError("Unknown texture image specification.");
        return false;
    }
    imageSpec = kImageFile;
    if (!ReadDelimitedName(in, imageName)) {
        KtAddError("Unable to read texture file name.");
        return false;
    }
    if (imageName.isNull()) {
        KtAddError("Unterminated texture file name.");
        return false;
    }
    for (;;) {
        int parameter;
        numbers >> parameter;
        if (numbers.fail()) {
            KtAddError("Unable to read texture parameter type.");
            return false;
        }
        if (parameter == -1) return true;
    }
}

bool KaTexture::write(std::ostream& out) const {
    out << "100 ";
    if (out.fail()) {
        KtAddError("Unable to write texture type id.");
        return false;
    }
    if (imageSpec == kImageFile) {
        out << "1 \"";
        if (imageName.isNull()) {
            // A texture without a name has nothing to stand between the
            // quotes; the stream says so as for any null string.
            imageName.print(out);
        } else {
            std::string escaped;
            const char* p = imageName.c_str();
            for (int i = 0; i < imageName.length(); ++i) {
                // A line end would end the name early on reading.
                if (p[i] == '"' || p[i] == '\\' || p[i] == '\n') escaped.push_back('\\');
                escaped.push_back(p[i]);
            }
            out << escaped;
        }
        out << "\"\n";
        if (out.fail()) {
            KtAddError("Unable to write texture file name.");
            return false;
        }
    } else if (imageSpec == kExplicitImages) {
        out << "2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n";
        if (out.fail()) {
            KtAddError("Unable to write explicit texture image data.");
            return false;
        }
    }
    out << "-1\n";
    return !out.fail();
}
