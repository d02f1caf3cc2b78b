// model/KaMatAttr.h
//
// The attributes of a material: emission, ambient, diffuse and specular
// colours and the shininess and alpha values. Each kind has its in-memory
// type (0 to 5) and its file id in the "M" record (1, 2, 3, 4, 5 and 7;
// there is no 6). Attributes are cloned, never shared, between materials.
// Nothing here reports or fails.
#pragma once

#include "toolkit/geometry/KtFColor.h"

class Ka_MatAttr {
public:
    enum Type { kEmission = 0, kAmbient = 1, kDiffuse = 2, kSpecular = 3, kShininess = 4, kAlpha = 5 };

    explicit Ka_MatAttr(int attrType) : type(attrType) {}
    virtual ~Ka_MatAttr();

    virtual int fileId() const = 0;
    // Writes the file id as a float and the values; returns the position
    // after them.
    virtual float* pack(float* out) const;
    virtual Ka_MatAttr* clone() const = 0;
    // Copies the other's values when it holds values of the same form.
    virtual void assign(const Ka_MatAttr& other);

    int type;

protected:
    Ka_MatAttr(const Ka_MatAttr&) = default;
    Ka_MatAttr& operator=(const Ka_MatAttr&) = default;
};

// A colour attribute; the colour follows the attribute fields.
class Ka_MatRGBAttr : public Ka_MatAttr, public KtFColor {
public:
    Ka_MatRGBAttr(int attrType, float red, float green, float blue)
        : Ka_MatAttr(attrType), KtFColor(red, green, blue) {}
    Ka_MatRGBAttr(int attrType, const KtFColor& color) : Ka_MatAttr(attrType), KtFColor(color) {}
    explicit Ka_MatRGBAttr(int attrType) : Ka_MatAttr(attrType) {}

    // File id, r, g, b: four floats.
    float* pack(float* out) const override;
    void assign(const Ka_MatAttr& other) override;
};

// A single-value attribute.
class Ka_MatFAttr : public Ka_MatAttr {
public:
    Ka_MatFAttr(int attrType, float v) : Ka_MatAttr(attrType), value(v) {}

    // File id, value: two floats.
    float* pack(float* out) const override;
    void assign(const Ka_MatAttr& other) override;

    float value;
};

class KaMatEmissionAttr : public Ka_MatRGBAttr {
public:
    KaMatEmissionAttr() : Ka_MatRGBAttr(kEmission) {}
    KaMatEmissionAttr(float red, float green, float blue) : Ka_MatRGBAttr(kEmission, red, green, blue) {}
    explicit KaMatEmissionAttr(const KtFColor& color) : Ka_MatRGBAttr(kEmission, color) {}
    int fileId() const override { return 1; }
    Ka_MatAttr* clone() const override;
};

class KaMatAmbientAttr : public Ka_MatRGBAttr {
public:
    KaMatAmbientAttr() : Ka_MatRGBAttr(kAmbient) {}
    KaMatAmbientAttr(float red, float green, float blue) : Ka_MatRGBAttr(kAmbient, red, green, blue) {}
    explicit KaMatAmbientAttr(const KtFColor& color) : Ka_MatRGBAttr(kAmbient, color) {}
    int fileId() const override { return 2; }
    Ka_MatAttr* clone() const override;
};

class KaMatDiffuseAttr : public Ka_MatRGBAttr {
public:
    KaMatDiffuseAttr() : Ka_MatRGBAttr(kDiffuse) {}
    KaMatDiffuseAttr(float red, float green, float blue) : Ka_MatRGBAttr(kDiffuse, red, green, blue) {}
    explicit KaMatDiffuseAttr(const KtFColor& color) : Ka_MatRGBAttr(kDiffuse, color) {}
    int fileId() const override { return 3; }
    Ka_MatAttr* clone() const override;
};

class KaMatSpecularAttr : public Ka_MatRGBAttr {
public:
    KaMatSpecularAttr() : Ka_MatRGBAttr(kSpecular) {}
    KaMatSpecularAttr(float red, float green, float blue) : Ka_MatRGBAttr(kSpecular, red, green, blue) {}
    explicit KaMatSpecularAttr(const KtFColor& color) : Ka_MatRGBAttr(kSpecular, color) {}
    int fileId() const override { return 4; }
    Ka_MatAttr* clone() const override;
};

class KaMatShininessAttr : public Ka_MatFAttr {
public:
    explicit KaMatShininessAttr(float v = 0) : Ka_MatFAttr(kShininess, v) {}
    int fileId() const override { return 5; }
    Ka_MatAttr* clone() const override;
};

class KaMatAlphaAttr : public Ka_MatFAttr {
public:
    explicit KaMatAlphaAttr(float v = 0) : Ka_MatFAttr(kAlpha, v) {}
    int fileId() const override { return 7; }
    Ka_MatAttr* clone() const override;
};
