/*
 * Flattens, assigns and clones material attributes. Each pack first calls the base, which writes
 * the file id, then adds its own values and passes the moved position on.
 */
#include "model/KaMatAttr.h"

Ka_MatAttr::~Ka_MatAttr() {}

float* Ka_MatAttr::pack(float* out) const {
    *out++ = static_cast<float>(fileId());
    return out;
}

void Ka_MatAttr::assign(const Ka_MatAttr&) {}

float* Ka_MatRGBAttr::pack(float* out) const {
    out = Ka_MatAttr::pack(out);
    *out++ = r;
    *out++ = g;
    *out++ = b;
    return out;
}

// Any colour attribute can supply the values, for example a diffuse one to an ambient one; type
// and file id stay. A source of another form changes nothing.
void Ka_MatRGBAttr::assign(const Ka_MatAttr& other) {
    if (const Ka_MatRGBAttr* c = dynamic_cast<const Ka_MatRGBAttr*>(&other)) set(c->r, c->g, c->b);
}

float* Ka_MatFAttr::pack(float* out) const {
    out = Ka_MatAttr::pack(out);
    *out++ = value;
    return out;
}

void Ka_MatFAttr::assign(const Ka_MatAttr& other) {
    if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(&other)) value = f->value;
}

// Each clone keeps the concrete class, and the caller owns the new object.
Ka_MatAttr* KaMatEmissionAttr::clone() const { return new KaMatEmissionAttr(*this); }
Ka_MatAttr* KaMatAmbientAttr::clone() const { return new KaMatAmbientAttr(*this); }
Ka_MatAttr* KaMatDiffuseAttr::clone() const { return new KaMatDiffuseAttr(*this); }
Ka_MatAttr* KaMatSpecularAttr::clone() const { return new KaMatSpecularAttr(*this); }
Ka_MatAttr* KaMatShininessAttr::clone() const { return new KaMatShininessAttr(*this); }
Ka_MatAttr* KaMatAlphaAttr::clone() const { return new KaMatAlphaAttr(*this); }
