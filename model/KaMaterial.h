// model/KaMaterial.h
//
// A material of the graphic model: an id, a name, its attributes (owned, in
// insertion order, several of one kind allowed), its textures and a
// transparency flag, with the "M" record of the record-form model file.
// Copies are deep; assignment and copyFrom are safe on the object itself.
//
// Record: "M   id  name", then one line per attribute (file id and values in
// fixed notation), the texture data, "101 1" when transparent, and "0".
// Reading drops every white-space character of the name ("my red metal"
// reads "myredmetal"), names an unnamed material "material_<id>", and
// accepts texture data only from files of version 1.10 on.
//
// Failure: read and write add one error to the global status for the first
// problem, stop there and return false; the material keeps what was read
// before it. Write refuses a name that would not read back, and an
// attribute value that is not a finite number (model/KaRecordFinite.h),
// before any of the record is written.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "model/KaMatAttr.h"
#include "model/KaTexture.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaMaterial {
public:
    static constexpr uint64_t kObjectTag = 0xff0972;

    KaMaterial();
    KaMaterial(const KaMaterial& other);
    KaMaterial& operator=(const KaMaterial& other);
    ~KaMaterial();

    // Takes the other's version, id, name and transparency, appends copies
    // of its attributes to the ones present, and replaces the textures.
    void copyFrom(const KaMaterial& other);
    // Id 0, null name, attributes deleted; textures, transparency and
    // version stay.
    void clear();

    // Appends a copy of an attribute of a known type (0 to 5); returns the
    // last attribute of the list, null when it is empty.
    Ka_MatAttr* addAttribute(const Ka_MatAttr& attribute);
    // New attributes, colour 0, 0, 0 or value 0, appended and returned.
    Ka_MatRGBAttr* addEmissionAttribute();
    Ka_MatRGBAttr* addAmbientAttribute();
    Ka_MatRGBAttr* addDiffuseAttribute();
    Ka_MatRGBAttr* addSpecularAttribute();
    Ka_MatFAttr* addShininessAttribute();
    Ka_MatFAttr* addAlphaAttribute();

    // 1 when the transparency and the attributes, paired in list order,
    // are equal (same types, exactly equal values).
    int equalAttributes(const KaMaterial& other) const;

    // The record after its letter "M"; texture data needs fileVersion 1.10
    // or above.
    bool read(std::istream& in);
    // A name holding a line break or a zero byte, which would not read
    // back, is refused before anything is written: "Material \"<name>\" (id
    // <id>) cannot be written: its name would not read back as it is.".
    bool write(std::ostream& out) const;

    uint64_t objectTag;
    float fileVersion;
    int id;
    KtStr name;
    KtList<Ka_MatAttr*> attributes;
    KtDArray<KaTexture> textures;
    bool transparent;

private:
    Ka_MatAttr* lastAttribute() const;
};

// Whether the two have equal attributes (and, when compareTextures is set,
// equal textures in order). Ids and names are not compared.
bool KaEqualMaterials(const KaMaterial& a, const KaMaterial& b, bool compareTextures);

// The first material of the list that KaEqualMaterials finds equal to the
// given one; null when none.
KaMaterial* KaFindEqualMaterial(KtList<KaMaterial*>& materials, const KaMaterial& material,
                                bool compareTextures);
