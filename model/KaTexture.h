// model/KaTexture.h
//
// One texture of a material: how its image is given (a named image file or
// explicit images), its type and unit from the sectioned model file, and the
// image and alpha-override names. Only the image specification and the
// image name have a text form, the texture data of the "M" record: "100",
// then 1 and the quoted name (a backslash in the text takes the next
// character as it is; the writer escapes quotes and backslashes so every
// name reads back), or 2 and a placeholder block for explicit images, then
// the integer -1.
//
// Failure: read and write add one error to the global status and return
// false. Explicit images are written as the placeholder but refused on
// reading ("Explicit texture images not implemented.").
#pragma once

#include <cstdint>
#include <iosfwd>

#include "toolkit/core/KtStr.h"

class KaTexture {
public:
    static constexpr uint64_t kObjectTag = 0x9827a;
    enum ImageSpec { kImageFile = 0, kExplicitImages = 1 };

    KaTexture();
    KaTexture(const KaTexture& other);
    KaTexture& operator=(const KaTexture& other);
    ~KaTexture();

    bool operator==(const KaTexture& other) const;
    bool operator!=(const KaTexture& other) const { return !(*this == other); }

    // The data after the attribute id 100.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    uint64_t objectTag;
    int imageSpec;
    // 0 2D_DECAL, 1 2D_ENV, 2 CUBE_ENV.
    int type;
    int unit;
    KtStr imageName;
    KtStr alphaOverrideImageName;
};
