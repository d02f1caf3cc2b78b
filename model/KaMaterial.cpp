/*
 * Holds a material's attributes and textures and reads, writes, copies and compares them. The
 * table kAttrRecords links the number an attribute has in the file to its type in memory: read
 * searches it by file id, write by type. Attributes are held by pointer and owned by the material,
 * which clones or creates them and deletes them in clear; textures are held by value. Reading
 * begins after the record's letter, whereas writing puts out the whole record, and both stop at
 * the first failure.
 */
#include "model/KaMaterial.h"

#include <istream>
#include <ostream>
#include <string>

#include "model/KaRecordFinite.h"
#include "model/KaRecordLineName.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtNumberScan.h"

namespace {

// Per kind of attribute, its file id, whether it holds a colour, and the
// messages of the record.
struct AttrRecord {
    int fileId;
    int type;
    // Decides in read whether three values or one are read and which class the new attribute is
    // cast to, so it has to agree with what NewAttribute builds for the type.
    bool color;
    const char* name;  // in a message
    const char* readFailure;
    const char* typeWriteFailure;
    const char* dataWriteFailure;
};

// File id and type are not interchangeable: alpha is type 5 but file id 7, and a 5 in the file
// means shininess, which is type 4.
const AttrRecord kAttrRecords[] = {
    {1, Ka_MatAttr::kEmission, true, "emission", "Unable to read material emission attribute.",
     "Unable to write emission attribute type.", "Unable to write emission attribute data."},
    {2, Ka_MatAttr::kAmbient, true, "ambient", "Unable to read material ambient attribute.",
     "Unable to write ambient attribute type.", "Unable to write ambient attribute data."},
    {3, Ka_MatAttr::kDiffuse, true, "diffuse", "Unable to read material diffuse attribute.",
     "Unable to write diffuse attribute type.", "Unable to write diffuse attribute data."},
    {4, Ka_MatAttr::kSpecular, true, "specular", "Unable to read material specular attribute.",
     "Unable to write specular attribute type.", "Unable to write specular attribute data."},
    {5, Ka_MatAttr::kShininess, false, "shininess", "Unable to read material shininess attribute.",
     "Unable to write shininess attribute type.", "Unable to write shininess attribute data."},
    {7, Ka_MatAttr::kAlpha, false, "alpha", "Unable to read material alpha attribute.",
     "Unable to write alpha attribute type.", "Unable to write alpha attribute data."},
};

const AttrRecord* RecordOfFileId(int fileId) {
    for (const AttrRecord& r : kAttrRecords)
        if (r.fileId == fileId) return &r;
    return nullptr;
}

const AttrRecord* RecordOfType(int type) {
    for (const AttrRecord& r : kAttrRecords)
        if (r.type == type) return &r;
    return nullptr;
}

// The caller owns the result. read uses it without a null test, so every type in kAttrRecords
// needs a case here.
Ka_MatAttr* NewAttribute(int type) {
    switch (type) {
        case Ka_MatAttr::kEmission:
            return new KaMatEmissionAttr;
        case Ka_MatAttr::kAmbient:
            return new KaMatAmbientAttr;
        case Ka_MatAttr::kDiffuse:
            return new KaMatDiffuseAttr;
        case Ka_MatAttr::kSpecular:
            return new KaMatSpecularAttr;
        case Ka_MatAttr::kShininess:
            return new KaMatShininessAttr;
        case Ka_MatAttr::kAlpha:
            return new KaMatAlphaAttr;
        default:
            return nullptr;
    }
}

// The list owns the new attribute; the returned pointer lets the caller fill in its values but not
// delete it.
template <class Attr>
Attr* AppendNew(KtList<Ka_MatAttr*>& attributes) {
    Attr* a = new Attr;
    attributes.append(a);
    return a;
}

// Expects two attributes of the same type, which equalAttributes checks beforehand. Floats are
// compared exactly, without tolerance, so a NaN value makes an attribute unequal even to its own
// clone. Types outside 0 to 5 count as equal without a look at their values.
bool EqualValues(const Ka_MatAttr& a, const Ka_MatAttr& b) {
    if (a.type < Ka_MatAttr::kEmission || a.type > Ka_MatAttr::kAlpha) return true;
    const Ka_MatRGBAttr* ca = dynamic_cast<const Ka_MatRGBAttr*>(&a);
    const Ka_MatRGBAttr* cb = dynamic_cast<const Ka_MatRGBAttr*>(&b);
    if (ca && cb) return ca->r == cb->r && ca->g == cb->g && ca->b == cb->b;
    const Ka_MatFAttr* fa = dynamic_cast<const Ka_MatFAttr*>(&a);
    const Ka_MatFAttr* fb = dynamic_cast<const Ka_MatFAttr*>(&b);
    return fa && fb && fa->value == fb->value;
}

}  // namespace

KaMaterial::KaMaterial() : objectTag(kObjectTag), fileVersion(0), id(0), transparent(false) {}

KaMaterial::KaMaterial(const KaMaterial& other) : KaMaterial() { copyFrom(other); }

KaMaterial& KaMaterial::operator=(const KaMaterial& other) {
    // Clearing first would lose what is to be copied when other is this.
    if (this == &other) return *this;
    // copyFrom appends attributes, so without this the old ones would stay in front of the copied
    // ones.
    clear();
    copyFrom(other);
    return *this;
}

KaMaterial::~KaMaterial() {
    clear();
    textures.freeElements();
    name.release();
    objectTag = 0;
}

// Expects an empty attribute list, as both callers provide. Attributes are cloned in order and
// null entries are dropped, so the copy's list can be shorter than the source's.
void KaMaterial::copyFrom(const KaMaterial& other) {
    if (this == &other) return;
    fileVersion = other.fileVersion;
    id = other.id;
    name = other.name;
    transparent = other.transparent;
    for (KtListIterator<Ka_MatAttr*> it(other.attributes); !it.atEnd(); it.next())
        if (*it.data()) addAttribute(**it.data());
    textures = other.textures;
}

// Textures, transparent and fileVersion are left alone; in an assignment copyFrom overwrites them
// afterwards.
void KaMaterial::clear() {
    id = 0;
    name.release();
    attributes.deleteAll();
}

// A node's item points to the stored pointer, not to the attribute itself, hence the cast to a
// double pointer and the dereference.
Ka_MatAttr* KaMaterial::lastAttribute() const {
    KtDLListNode* last = attributes.lastNode();
    return last ? *static_cast<Ka_MatAttr**>(last->item) : nullptr;
}

// Returns the list's own clone, not the argument. For a type out of range nothing is added and the
// result is the attribute that was last before, or null for an empty list.
Ka_MatAttr* KaMaterial::addAttribute(const Ka_MatAttr& attribute) {
    if (attribute.type >= Ka_MatAttr::kEmission && attribute.type <= Ka_MatAttr::kAlpha)
        attributes.append(attribute.clone());
    return lastAttribute();
}

Ka_MatRGBAttr* KaMaterial::addEmissionAttribute() { return AppendNew<KaMatEmissionAttr>(attributes); }

Ka_MatRGBAttr* KaMaterial::addAmbientAttribute() { return AppendNew<KaMatAmbientAttr>(attributes); }

Ka_MatRGBAttr* KaMaterial::addDiffuseAttribute() { return AppendNew<KaMatDiffuseAttr>(attributes); }

Ka_MatRGBAttr* KaMaterial::addSpecularAttribute() { return AppendNew<KaMatSpecularAttr>(attributes); }

Ka_MatFAttr* KaMaterial::addShininessAttribute() { return AppendNew<KaMatShininessAttr>(attributes); }

Ka_MatFAttr* KaMaterial::addAlphaAttribute() { return AppendNew<KaMatAlphaAttr>(attributes); }

// Compares the lists position by position, so ambient then diffuse does not equal diffuse then
// ambient. Id, name and textures play no part.
int KaMaterial::equalAttributes(const KaMaterial& other) const {
    if (transparent != other.transparent || attributes.count() != other.attributes.count()) return 0;
    KtListIterator<Ka_MatAttr*> a(attributes);
    KtListIterator<Ka_MatAttr*> b(other.attributes);
    for (; !a.atEnd() && !b.atEnd(); a.next(), b.next()) {
        const Ka_MatAttr* x = *a.data();
        const Ka_MatAttr* y = *b.data();
        // A null entry matches just another null at the same position.
        if (!x || !y) {
            if (x != y) return 0;
            continue;
        }
        if (x->type != y->type || !EqualValues(*x, *y)) return 0;
    }
    return 1;
}

// fileVersion has to be set before the call, because it decides whether textures are accepted. Id
// and name are replaced, while attributes and textures are appended to those already present. On
// failure, what was read so far stays.
bool KaMaterial::read(std::istream& in) {
    KtNumberScan numbers(in);
    numbers >> id;
    if (numbers.fail()) {
        KtAddError("Unable to read id.");
        return false;
    }
    // The name is the rest of the line after the id, blanks included; the trimming below takes off
    // the two blanks that write puts in front of it.
    name.readLine(in);
    if (in.fail()) {
        KtAddError("Unable to read material name.");
        return false;
    }
    name.trimLeft();
    name.trimRight();
    name.removeWhitespace();
    // A blank name is replaced by one made from the id, so id 7 gives material_7.
    if (name.length() == 0) name.sprintf("material_%d", id);

    for (;;) {
        int fileId;
        numbers >> fileId;
        if (numbers.fail()) {
            KtAddError("Unable to read material attribute type.");
            return false;
        }
        if (fileId == 0) return true;
        if (const AttrRecord* r = RecordOfFileId(fileId)) {
            float values[3];
            const bool ok = r->color ? numbers.readPoint(values) : numbers.readFloat(values[0]);
            if (!ok) {
                KtAddError(KtStr(r->readFailure));
                return false;
            }
            Ka_MatAttr* a = NewAttribute(r->type);
            if (r->color)
                static_cast<Ka_MatRGBAttr*>(a)->set(values[0], values[1], values[2]);
            else
                static_cast<Ka_MatFAttr*>(a)->value = values[0];
            attributes.append(a);
        } else if (fileId == 100) {
            // Tested before the texture is read, so that a refused one is not partly consumed.
            // Version 1.10 itself passes, 1.09 does not.
            if (static_cast<double>(fileVersion) < 1.10) {
                KtAddError(
                    "The data file version (%.2f) does not support textures. Support for textures began with "
                    "version "
                    "1.10.",
                    static_cast<double>(fileVersion));
                return false;
            }
            KaTexture texture;
            const bool ok = texture.read(in);
            // Appended before the result is tested, so a texture that failed part way also stays
            // in the list.
            textures.append(texture);
            if (!ok) {
                KtAddError("Unable to read texture data.");
                return false;
            }
        } else if (fileId == 101) {
            int flag;
            numbers >> flag;
            if (!numbers.fail()) transparent = flag != 0;
        } else {
            // The length of an unknown attribute cannot be told, so there is no way to skip to the
            // next one.
            KtAddError("Unknown material attribute %d.", fileId);
            return false;
        }
    }
}

// The name and all attribute values are checked before the first character goes out, so a material
// refused for either leaves the stream as it was.
bool KaMaterial::write(std::ostream& out) const {
    if (!KaNameFitsRecordLine(name)) {
        KtAddError("Material \"%s\" (id %d) cannot be written: its name would not read back as it is.",
                   KaRecordNameText(name), id);
        return false;
    }
    for (KtListIterator<Ka_MatAttr*> it(attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* a = *it.data();
        const AttrRecord* r = a ? RecordOfType(a->type) : nullptr;
        // Entries that are null or have no table row are passed over here and in the writing loop
        // alike, so no value is written unchecked.
        if (!r) continue;
        // Room for the file id and three colour values. An alpha of 0.5 packs as 7 and 0.5, so
        // `end` is packed + 2 and one value is checked.
        float packed[4];
        const float* end = a->pack(packed);
        if (KaAllFinite(packed + 1, static_cast<int>(end - packed - 1))) continue;
        KaAddNotFiniteError(
            nullptr,
            "Material \"" + std::string(KaRecordNameText(name)) + "\" (id " + std::to_string(id) + ")",
            "its " + std::string(r->name) + " attribute");
        return false;
    }
    out << "M   " << id;
    if (out.fail()) {
        KtAddError("Unable to write id.");
        return false;
    }
    out << "  ";
    name.print(out);
    out << "\n";
    if (out.fail()) {
        KtAddError("Unable to write material name.");
        return false;
    }
    // Neither setting is put back, so the caller's stream keeps them. Six decimals also limit what
    // survives a round trip: 0.0000001 is written as 0.000000 and reads back as zero.
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.precision(6);
    for (KtListIterator<Ka_MatAttr*> it(attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* a = *it.data();
        const AttrRecord* r = a ? RecordOfType(a->type) : nullptr;
        if (!r) continue;
        out << r->fileId;
        if (out.fail()) {
            KtAddError(KtStr(r->typeWriteFailure));
            return false;
        }
        // The class of the attribute, not the table, picks between three values and one on the
        // line.
        if (const Ka_MatRGBAttr* c = dynamic_cast<const Ka_MatRGBAttr*>(a)) {
            out << "   " << static_cast<double>(c->r) << "   " << static_cast<double>(c->g) << "   "
                << static_cast<double>(c->b) << "\n";
        } else if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(a)) {
            out << "   " << static_cast<double>(f->value) << "\n";
        }
        if (out.fail()) {
            KtAddError(KtStr(r->dataWriteFailure));
            return false;
        }
    }
    for (int i = 0; i < textures.count(); ++i) {
        if (!textures[i].write(out)) {
            KtAddError("Unable to write texture data.");
            return false;
        }
    }
    // The line is written just for a transparent material. When it is absent, read leaves the flag
    // unchanged, which is false in a newly constructed material.
    if (transparent)
        out << "101"
            << " 1"
            << "\n";
    // This 0 stands where read expects the next file id and is what makes it return true.
    out << "0\n";
    return !out.fail();
}

// Id and name are ignored, so two materials that differ in nothing else are equal. Textures are
// compared on request and then have to match in number and order.
bool KaEqualMaterials(const KaMaterial& m, const KaMaterial& material, bool compareTextures) {
    if (!m.equalAttributes(material)) return false;
    if (!compareTextures) return true;
    if (m.textures.count() != material.textures.count()) return false;
    for (int i = 0; i < m.textures.count(); ++i)
        if (!(m.textures[i] == material.textures[i])) return false;
    return true;
}

// Returns the first match in list order, or null if there is none. The pointer is the list's own
// entry, so it is not the caller's to delete.
KaMaterial* KaFindEqualMaterial(KtList<KaMaterial*>& materials, const KaMaterial& material,
                                bool compareTextures) {
    for (KtListIterator<KaMaterial*> it(materials); !it.atEnd(); it.next()) {
        KaMaterial* m = *it.data();
        if (m && KaEqualMaterials(*m, material, compareTextures)) return m;
    }
    return nullptr;
}
