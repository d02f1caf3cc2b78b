// tests/modelfile/ModelDataTestSupport.h
//
// Helpers of the model-data tests: builders of small records, and a text
// form of a whole KaModelData, one line per record, so that a test compares
// every field of every record (null slots and null names included) in one
// assertion. Header-only; only these tests use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modelfile/KaModelData.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtSStream.h"

namespace kttest {

// The value is printed even when it is marked unset, so a test also notices a changed value behind
// the mark.
inline std::string Show(const KaMDOptional<int>& o) {
    return (o.unset ? "unset " : "") + std::to_string(o.value);
}

// %g shows six significant digits, which keeps expected texts short; a test that needs the exact
// float has to compare the field itself.
inline std::string Show(const KaMDOptional<float>& o) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%g", o.unset ? "unset " : "", o.value);
    return text;
}

inline std::string Show(const KaMDOptional<KaMDColor>& o) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%g %g %g", o.unset ? "unset " : "", o.value.r, o.value.g, o.value.b);
    return text;
}

// Declared without a general definition: just the two index types specialised below can be shown,
// and another type fails at link time instead of printing something misleading.
template <class T>
std::string ShowIndex(const T& i);
template <>
inline std::string ShowIndex(const int& i) {
    return std::to_string(i);
}
// Vertex and texture coordinate are joined by a slash, so vertex 3 with coordinate 1 reads "3/1".
template <>
inline std::string ShowIndex(const KaMDTVertexIndex& i) {
    return std::to_string(i.vertex) + "/" + std::to_string(i.textureCoordinate);
}

// "[1 2 3][4 5]": each primitive in brackets; "-" for an empty list. A
// broken starts array shows as "starts?".
template <class T>
std::string Show(const KaMDPrimitiveList<T>& list) {
    // starts holds the beginning of each primitive plus a closing entry, so even an empty list has
    // one element, 0. The count is tested first because starts[0] must not be read from an empty
    // array.
    if (list.starts.count() < 1 || list.starts[0] != 0) return "starts?";
    std::string out;
    for (int k = 0; k < list.primitiveCount(); ++k) {
        KaMDIndexSpan<T> span = list.span(k);
        out += "[";
        // The space goes before every index but the first, so the brackets enclose no stray
        // blanks.
        for (int64_t i = 0; i < span.count; ++i) out += (i ? " " : "") + ShowIndex(span.first[i]);
        out += "]";
    }
    // The closing entry must equal the number of indices: primitives of three and two indices need
    // starts 0, 3, 5. A mismatch is appended, not returned alone, so the primitives read so far
    // remain visible in the failure.
    if (list.starts[list.starts.count() - 1] != static_cast<unsigned long>(list.indices.count()))
        out += "starts?";
    return out.empty() ? "-" : out;
}

// The bones appear as a count only; the five primitive lists are written out in full.
inline std::string Show(const KaMDMaterialGroup& g) {
    std::string out = "group " + Show(g.materialName) + " width " + std::to_string(g.lineWidth);
    out += " bones " + std::to_string(g.bones.count());
    out += " poly " + Show(g.polygons) + " strip " + Show(g.triangleStrips);
    out += " tpoly " + Show(g.texturedPolygons) + " tstrip " + Show(g.texturedTriangleStrips);
    out += " line " + Show(g.lines);
    return out;
}

// Each weight reads as value@vertex, so 0.5 on vertex 3 gives " 0.5@3".
inline std::string Show(const KaMDFlexVEffects& f) {
    std::string out = "flex " + Show(f.bodyName);
    for (int i = 0; i < f.weights.count(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, " %g@%d", f.weights[i].weight, f.weights[i].vertex);
        out += text;
    }
    return out;
}

// Group and slider name are joined by a slash, then each vector is followed by @ and its vertex.
inline std::string Show(const KaMDBlendVEffects& b) {
    std::string out = "blend " + Show(b.sliderGroupName) + "/" + Show(b.sliderName);
    for (int i = 0; i < b.vectors.count(); ++i) {
        const KaMDBlendVEffects::Vector& v = b.vectors[i];
        char text[96];
        std::snprintf(text, sizeof text, " (%g %g %g)@%d", v.x, v.y, v.z, v.vertex);
        out += text;
    }
    return out;
}

// The effect records, blends first, "null" for a null entry.
inline std::vector<std::string> Lines(const KaMDEffects& e) {
    std::vector<std::string> out;
    // data() points at the list's element, which may itself be null, so the element is tested
    // before it is dereferenced a second time.
    for (KtListIterator<KaMDBlendVEffects*> it(e.blendEffects); !it.atEnd(); it.next())
        out.push_back(*it.data() ? Show(**it.data()) : "null");
    for (KtListIterator<KaMDFlexVEffects*> it(e.flexEffects); !it.atEnd(); it.next())
        out.push_back(*it.data() ? Show(**it.data()) : "null");
    return out;
}

// The first line names the body and its vertex set and gives the number of texture coordinates,
// not their values. The material groups follow in list order, indented by two blanks to show that
// they belong to this geometry.
inline std::vector<std::string> Lines(const KaMDGeometry& g) {
    std::vector<std::string> out;
    out.push_back("geometry " + Show(g.bodyName) + " set " + Show(g.verticesName) + " tc " +
                  std::to_string(g.textureCoordinates.count()));
    for (KtListIterator<KaMDMaterialGroup*> it(g.materialGroups); !it.atEnd(); it.next())
        out.push_back("  " + (*it.data() ? Show(**it.data()) : std::string("null")));
    return out;
}

inline std::vector<std::string> Lines(const KaMDVertices& v) {
    std::vector<std::string> out;
    std::string head = "vertices " + Show(v.name);
    for (int i = 0; i < v.coordinates.count(); ++i) {
        char text[96];
        std::snprintf(text, sizeof text, " (%g %g %g)", v.coordinates[i].x, v.coordinates[i].y,
                      v.coordinates[i].z);
        head += text;
    }
    out.push_back(head);
    // The effects are indented below their vertex set, so that in the text of a whole model they
    // cannot be mistaken for records of their own.
    for (const std::string& line : Lines(v.effects)) out.push_back("  " + line);
    return out;
}

inline std::string Show(const KaMDBody& b) {
    const KaMDCoordinateSystem& cs = b.coordinateSystem;
    char text[160];
    // Just the six numbers go through the fixed buffer, which they cannot fill: %g needs at most
    // about a dozen characters for each. The names, of unknown length, are joined as strings.
    std::snprintf(text, sizeof text, " at %g %g %g turn %g %g %g order", cs.translation[0], cs.translation[1],
                  cs.translation[2], cs.rotation[0], cs.rotation[1], cs.rotation[2]);
    std::string out = "body " + Show(b.name) + " id " + Show(b.id) + " parent " + Show(b.parentName) + text;
    // The rotation order has a variable length, so it comes last; an empty one leaves the line
    // ending in "order".
    for (int i = 0; i < cs.rotationOrder.count(); ++i) out += " " + std::to_string(cs.rotationOrder[i]);
    return out;
}

inline std::string Show(const KaMDMaterial& m) {
    std::string out = "material " + Show(m.name) + " emission " + Show(m.emission) + " ambient " +
                      Show(m.ambient) + " diffuse " + Show(m.diffuse) + " specular " + Show(m.specular) +
                      " shininess " + Show(m.shininess) + " alpha " + Show(m.alpha);
    // Textures follow in array order, each with both image names, so an absent alpha override is
    // visible as well.
    for (int i = 0; i < m.textures.count(); ++i) {
        const KaMDTexture& t = m.textures[i];
        out += " texture " + Show(t.imageName) + " " + Show(t.alphaOverrideImageName) + " type " +
               std::to_string(t.type) + " unit " + std::to_string(t.unit);
    }
    return out;
}

// The names come in their stored order and the sorted index after them, so a test sees both the
// order kept and the order derived from it.
inline std::string Show(const KaMDSliderGroup& s) {
    std::string out = "sliders " + Show(s.name);
    for (int i = 0; i < s.sliderNames.count(); ++i) out += " " + Show(s.sliderNames[i]);
    out += " index";
    for (int i = 0; i < s.sortedIndex.count(); ++i) out += " " + std::to_string(s.sortedIndex[i]);
    return out;
}

inline std::string Show(const KaMDInclude& i) {
    return "include " + Show(i.fileName) + " offset " + std::to_string(i.bodyIdOffset) + " suffix " +
           Show(i.bodyNameSuffix);
}

// Every field of the data: the settings, then each record array in the
// order of the class, "null" for a null slot.
inline std::vector<std::string> Lines(const KaModelData& d) {
    std::vector<std::string> out;
    char text[160];
    // The strings made by Show live until the end of this whole statement, so their c_str()
    // pointers stay valid during the call.
    std::snprintf(text, sizeof text, "settings bodies %d materials %d combine %d length %s %g angle %s %g",
                  d.bodiesExternal, d.materialsExternal, d.combineVertexNormals, Show(d.lengthUnits).c_str(),
                  d.lengthScale, Show(d.angleUnits).c_str(), d.angleScale);
    out.push_back(text);
    // For records that fit on one line. Both lambdas append to out by reference, so the order of
    // the calls below is the order of the text.
    auto simple = [&out](const auto& records) {
        for (int i = 0; i < records.count(); ++i) out.push_back(records[i] ? Show(*records[i]) : "null");
    };
    // For records that have several lines of their own. A null slot still gives one line, so that
    // the following records keep their position.
    auto nested = [&out](const auto& records) {
        for (int i = 0; i < records.count(); ++i) {
            if (!records[i]) {
                out.push_back("null");
                continue;
            }
            for (const std::string& line : Lines(*records[i])) out.push_back(line);
        }
    };
    simple(d.bodies);
    simple(d.sliderGroups);
    simple(d.materials);
    nested(d.vertices);
    nested(d.geometry);
    simple(d.includes);
    return out;
}

// --- Builders.

inline KaMDBody Body(const char* name, const char* parent, std::optional<int> id = std::nullopt) {
    KaMDBody b;
    b.name = name;
    b.parentName = parent;
    // Without an id the field keeps its default state; writing the value alone would not do, since
    // the unset mark is a separate member.
    if (id) {
        b.id.value = *id;
        b.id.unset = false;
    }
    return b;
}

inline KaMDVertices Vertices(const char* name, int count = 0) {
    KaMDVertices v;
    v.name = name;
    // The points lie on the x axis at 0, 1, 2 and so on, so a coordinate tells which vertex it
    // came from after a merge or a reordering.
    for (int i = 0; i < count; ++i) v.coordinates.append(KtPoint(float(i), 0, 0));
    return v;
}

// Each pair is the weight first and the vertex second, the same order as in the text form.
inline KaMDFlexVEffects Flex(const char* body, std::vector<std::pair<float, int>> weights = {}) {
    KaMDFlexVEffects f;
    f.bodyName = body;
    for (const auto& w : weights) {
        KaMDFlexVEffects::Weight entry;
        entry.weight = w.first;
        entry.vertex = w.second;
        f.weights.append(entry);
    }
    return f;
}

inline KaMDBlendVEffects Blend(const char* group, const char* slider, int vertex = 1) {
    KaMDBlendVEffects b;
    b.sliderGroupName = group;
    b.sliderName = slider;
    KaMDBlendVEffects::Vector v;
    // One vector is enough to tell records apart; y and z keep their defaults.
    v.x = 0.5f;
    v.vertex = vertex;
    b.vectors.append(v);
    return b;
}

inline void AddPrimitive(KaMDPrimitiveList<int>& list, std::vector<int> indices) {
    list.append(indices.data(), static_cast<int>(indices.size()));
}

// The default is a single triangle, so that the group is not empty. Passing an empty list gives a
// group without any primitive, not one with a primitive of no indices.
inline KaMDMaterialGroup Group(const char* material, std::vector<int> polygon = {1, 2, 3}) {
    KaMDMaterialGroup g;
    g.materialName = material;
    if (!polygon.empty()) AddPrimitive(g.polygons, polygon);
    return g;
}

// Each material name becomes a group of its own with the default triangle, also when a name occurs
// twice in the argument.
inline KaMDGeometry Geometry(const char* body, const char* set, std::vector<const char*> materials = {}) {
    KaMDGeometry g;
    g.bodyName = body;
    g.verticesName = set;
    for (const char* m : materials) g.addMaterialGroup(Group(m));
    return g;
}

// Each pair is an image name and a texture type; the alpha override and the unit keep their
// defaults.
inline KaMDMaterial Material(const char* name, std::vector<std::pair<const char*, int>> textures = {}) {
    KaMDMaterial m;
    m.name = name;
    for (const auto& t : textures) {
        KaMDTexture texture;
        texture.imageName = t.first;
        texture.type = t.second;
        m.textures.append(texture);
    }
    return m;
}

// A sectioned model file in the writer's form whose textures name images
// in the file's folder, below it, beside it (a "./" name), absolute
// elsewhere, through the unset variable KT_TEXTURE_UNSET and inside the
// data folder ORVIK_DATA_DIR.
inline std::string TexturedModelText() {
    return "Kel Graphic Model File\nv2.00\nUNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n"
           "MATERIAL {\n  NAME: skin\n"
           "  TEXTURE {\n    NAME: skin.jpg\n    ALPHA_OVERRIDE_IMAGE: masks/alpha.png\n  }\n"
           "  TEXTURE {\n    NAME: ./local.jpg\n  }\n"
           "  TEXTURE {\n    NAME: /img/sky.jpg\n    ALPHA_OVERRIDE_IMAGE: /img/sky-alpha.png\n  }\n"
           "  TEXTURE {\n    NAME: $KT_TEXTURE_UNSET/cloth.jpg\n  }\n"
           "  TEXTURE {\n    NAME: $ORVIK_DATA_DIR/wood.jpg\n  }\n"
           "}\n";
}

// The image names TexturedModelText reads as from a file in `folder`
// ("." for one in the current folder) with `dataDir` as data folder: NAME,
// then ALPHA_OVERRIDE_IMAGE where given.
inline std::vector<std::string> TexturedModelImageNames(const std::string& folder,
                                                        const std::string& dataDir) {
    // The five textures give seven names, since two carry an override. Relative names are put
    // behind the folder without tidying, hence "/./local.jpg". The unset variable stays in the
    // name as written and counts as relative, while the set one is replaced by the data folder.
    return {folder + "/skin.jpg", folder + "/masks/alpha.png", folder + "/./local.jpg",
            "/img/sky.jpg",       "/img/sky-alpha.png",        folder + "/$KT_TEXTURE_UNSET/cloth.jpg",
            dataDir + "/wood.jpg"};
}

// Sets an environment variable (null: unsets it) for the life of the
// object.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : m_name(name) {
        // The old value has to be read before the change and copied into a string, because setenv
        // and unsetenv may invalidate what getenv returned.
        const char* old = getenv(name);
        // Kept apart from the text so that a variable that was set but empty is restored as empty,
        // not removed.
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the earlier state. Nested objects for the same variable unwind correctly because
    // they are destroyed in reverse order.
    ~EnvSetting() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after someone else has changed it.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object; a string literal
    // does.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Calls `read` with a stream over `text` in one buffer, then with one whose
// buffer hands it out seven characters at a time, each under its own
// trace.
template <class Read>
void ReadInOneBufferAndInPieces(const std::string& text, Read read) {
    {
        SCOPED_TRACE("in one buffer");
        // `read` runs twice on equal text, so whatever it fills should be created inside it, not
        // carried over from the first run.
        KtISStream whole(text.c_str());
        read(whole);
    }
    {
        SCOPED_TRACE("in pieces of 7");
        // Pieces of seven characters cut through words and numbers, which exposes a reader that
        // relies on a whole token being in the buffer. The buffer is declared before the stream,
        // so it outlives it.
        PieceBuf pieces(text, 7);
        std::istream in(&pieces);
        read(in);
    }
}

}  // namespace kttest
