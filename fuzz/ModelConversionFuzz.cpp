// A sectioned model file read by path with its includes resolved (plain
// include names are taken inside the scratch folder, where a few files wait
// that include each other; others are dropped), turned into a runtime model
// and back into model data and written, with equal vertices merged and
// without. That text must read back into a model of the same bodies and
// elements (their vertices, effects where a position is the only one of
// its kind in the body, texture coordinates and materials), and the round
// (read, to the model, back, write) must give that text again, merged or
// not: the conversions neither lose nor repeat anything they wrote once.
// Rotation angles are compared by the matrices they give: the angles
// written are steady under the round for nearly every matrix, yet a few
// matrices that no float angles give back have angles that go round a
// float or two (those of a matrix holding an infinity or a NaN any way).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/KaFuzzModelData.h"
#include "fuzz/support/KtFuzzScratch.h"
#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexture.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    const KtMessage* newest = KtGlobalStatus.newest();
    if (newest) std::fprintf(stderr, "newest message: %s\n", newest->text().c_str());
    std::abort();
}

// The files inputs may include by plain name: a limb with a flexing,
// blending, textured and stripped geometry, and a file that includes it
// twice.
void PrepareIncludes() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string limb =
        "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n"
        "BODY {\n  NAME: arm\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
        "    ROTATION: 0.5 0.25 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
        "BODY {\n  NAME: hand\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n"
        "    ROTATION: 0 0 1 Z Y X\n  }\n  PARENT_NAME: arm\n}\n"
        "MATERIAL {\n  NAME: skin\n  SHININESS: 3\n}\n"
        "MATERIAL {\n  NAME: nail\n  ALPHA: 0.5\n}\n"
        "VERTICES {\n  NAME: hand_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n    1 1 0\n"
        "    0 0 0\n  }\n  EFFECTS {\n    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 1\n        "
        "0.25 5\n"
        "      }\n    }\n    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n"
        "        1 2 3 4\n      }\n    }\n  }\n}\n"
        "GEOMETRY {\n  BODY: hand\n  VERTICES: hand_vertices\n  TEXTURE_COORDINATES {\n    0 0\n    1 0\n"
        "    0 1\n  }\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n"
        "    TRIANGLE_STRIPS {\n      5 1 2 3 4\n    }\n  }\n  MATERIAL_GROUP {\n    MATERIAL: nail\n"
        "    TEXTURED_POLYGONS {\n      2/1 4/2 3/3\n    }\n    LINES {\n      1 4\n    }\n  }\n}\n";
    KaFuzzWriteModelFile("limb.mdl", limb);
    KaFuzzWriteModelFile("twice.mdl",
                         KaFuzzIncludeOf("limb.mdl", 10, "_a") + KaFuzzIncludeOf("limb.mdl", 20, "_b"));
    KaFuzzWriteModelFile("loop.mdl", KaFuzzIncludeOf("loop.mdl", 1, "_l"));
    for (const char* name : {"limb.mdl", "twice.mdl"}) {
        KaModelData check;
        if (!KaReadModelDataFile(check, KtFuzzScratchPath(name).c_str(), true))
            Fail("include does not read", name);
    }
    KtFuzzResetStatus();
}

std::string Written(const KaModelData& data) {
    std::ostringstream out;
    if (!KaWriteModelText(data, out)) Fail("model data does not write", "");
    return out.str();
}

// The text without its ROTATION lines, which the matrices stand for.
std::string WithoutRotations(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("ROTATION:") == std::string::npos) out += line + "\n";
    return out;
}

bool ReadText(const std::string& text, KaModelData& data) {
    std::istringstream in(text);
    const KtStatusMark mark;
    return KaReadModelDataWithHeader(data, in, KtStr(), false) && !mark.errorSince();
}

// The model of a text the conversion wrote; false when it did not read or
// convert.
bool ModelOf(const std::string& text, KaGraphicModel& model) {
    KaModelData data;
    if (!ReadText(text, data)) return false;
    const KtStatusMark mark;
    KaModelDataToModel(data, model);
    return !mark.errorSince();
}

// The text of a model (merging equal vertices); empty when it does not
// convert.
std::string TextOf(const KaGraphicModel& model, bool merge) {
    KaModelData data;
    if (!KaModelToModelData(data, model, merge)) return std::string();
    return Written(data);
}

void SameMatrices(const KaGraphicModel& a, const KaGraphicModel& b, const std::string& text) {
    if (a.bodies.count() != b.bodies.count()) Fail("the bodies differ", text);
    for (int i = 0; i < a.bodies.count(); ++i) {
        if (!a.bodies[i] || !b.bodies[i]) {
            if (a.bodies[i] || b.bodies[i]) Fail("the bodies differ", text);
            continue;
        }
        float ma[16], mb[16];
        a.bodies[i]->getMatrix(ma);
        b.bodies[i]->getMatrix(mb);
        // Angles found from a matrix with a value beyond the floats give
        // it back as they please.
        bool finite = true;
        for (int k = 0; k < 16; ++k) finite = finite && std::isfinite(ma[k]) && std::isfinite(mb[k]);
        if (!finite) continue;
        for (int k = 0; k < 16; ++k) {
            const float tolerance = 1e-4f * (1 + std::fabs(ma[k]));
            if (!(std::fabs(ma[k] - mb[k]) <= tolerance)) Fail("a body matrix changed", text);
        }
    }
}

// A float as text: every NaN alike, 0 and -0 alike (positions match as
// numbers).
std::string Num(float v) {
    if (std::isnan(v)) return "nan";
    char text[32];
    std::snprintf(text, sizeof text, "%a", v == 0 ? 0.0f : v);
    return text;
}

std::string Position(const KaVertex& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); }

// How often each position occurs among a body's vertices.
void CountPositions(const KtDArray<KaVertex>& vertices, std::map<std::string, int>& counts) {
    for (int k = 0; k < vertices.count(); ++k) ++counts[Position(vertices[k])];
}

// A vertex with its effects, sorted. The effects are kept only when its
// position is the only one of its kind in the body: merged positions keep
// the effects of one of their vertices. Flexing toward the root has no
// name in the file and is left out, and so is flexing toward a body the
// model does not hold.
std::string Vertex(const KaVertex& v, const KaBody& body, const KaGraphicModel& model,
                   const std::map<std::string, int>& counts) {
    std::string out = Position(v);
    if (counts.at(Position(v)) != 1) return out;
    std::vector<std::string> effects;
    for (int e = 0; e < v.effects.count(); ++e) {
        const Ka_VertexEffect* effect = v.effects[e];
        if (!effect) continue;
        int toward = -1;
        float weight = 0;
        if (effect->type == Ka_VertexEffect::kFlex) {
            toward = body.parentId();
            weight = static_cast<const KaVertexFlexEffect*>(effect)->weight;
        } else if (effect->type == Ka_VertexEffect::kFlex2) {
            toward = static_cast<const KaVertexFlex2Effect*>(effect)->bodyId;
            weight = static_cast<const KaVertexFlex2Effect*>(effect)->weight;
        } else if (effect->type == Ka_VertexEffect::kBlend) {
            const auto* b = static_cast<const KaVertexBlendEffect*>(effect);
            effects.push_back("blend " + std::string(b->sliderGroupName.c_str()) + "/" +
                              b->sliderName.c_str() + " " + Num(b->vector[0]) + " " + Num(b->vector[1]) +
                              " " + Num(b->vector[2]));
            continue;
        } else {
            continue;
        }
        if (toward <= 0 || toward >= model.bodies.count() || !model.bodies[toward]) continue;
        effects.push_back("flex " + std::to_string(toward) + " " + Num(weight));
    }
    std::sort(effects.begin(), effects.end());
    for (const std::string& e : effects) out += " [" + e + "]";
    return out;
}

template <class Element>
std::string Corners(const Element& element, const KaBody& body, const KaGraphicModel& model,
                    const std::map<std::string, int>& counts) {
    std::string out = "m" + std::to_string(element.materialId) + ":";
    for (int k = 0; k < element.vertices.count(); ++k)
        out += " " + Vertex(element.vertices[k], body, model, counts);
    return out;
}

std::string Uv(const KaTextureCoords& uv) { return " uv " + Num(uv.u) + "," + Num(uv.v); }

// What the file form keeps of a model: each body's elements by kind, in
// no order (the conversion groups them by material), a mesh of fewer than
// 3 vertices left out as it is not written, every body by id.
std::vector<std::string> Shape(const KaGraphicModel& model) {
    std::vector<std::string> out;
    for (int i = 1; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (!body) continue;
        std::map<std::string, int> counts;
        for (int k = 0; k < body->polygons().count(); ++k)
            CountPositions(body->polygons()[k]->vertices, counts);
        for (int k = 0; k < body->texturedPolygons().count(); ++k)
            CountPositions(body->texturedPolygons()[k]->vertices, counts);
        for (int k = 0; k < body->triangleMeshes().count(); ++k)
            CountPositions(body->triangleMeshes()[k]->vertices, counts);
        for (int k = 0; k < body->texturedTriangleMeshes().count(); ++k)
            CountPositions(body->texturedTriangleMeshes()[k]->vertices, counts);
        for (int k = 0; k < body->lines().count(); ++k) CountPositions(body->lines()[k]->vertices, counts);
        std::vector<std::string> elements;
        for (int k = 0; k < body->polygons().count(); ++k)
            elements.push_back("polygon " + Corners(*body->polygons()[k], *body, model, counts));
        for (int k = 0; k < body->texturedPolygons().count(); ++k) {
            const KaTexturedPolygon& p = *body->texturedPolygons()[k];
            std::string e = "textured polygon " + Corners(p, *body, model, counts);
            for (int c = 0; c < p.textureCoords.count(); ++c) e += Uv(p.textureCoords[c]);
            elements.push_back(e);
        }
        for (int k = 0; k < body->triangleMeshes().count(); ++k)
            if (body->triangleMeshes()[k]->vertices.count() >= 3)
                elements.push_back("strip " + Corners(*body->triangleMeshes()[k], *body, model, counts));
        for (int k = 0; k < body->texturedTriangleMeshes().count(); ++k) {
            const KaTexturedTriangleMesh& m = *body->texturedTriangleMeshes()[k];
            if (m.vertices.count() < 3) continue;
            std::string e = "textured strip " + Corners(m, *body, model, counts);
            for (int c = 0; m.textureCoords && c < m.vertices.count(); ++c) e += Uv(m.textureCoords[c]);
            elements.push_back(e);
        }
        for (int k = 0; k < body->lines().count(); ++k)
            elements.push_back("line " + Corners(*body->lines()[k], *body, model, counts));
        for (int k = 0; k < body->bones().count(); ++k) {
            const KaBone& b = *body->bones()[k];
            elements.push_back("bone m" + std::to_string(b.materialId) + " " + Num(b.first[0]) + " " +
                               Num(b.first[1]) + " " + Num(b.first[2]) + " " + Num(b.second[0]) + " " +
                               Num(b.second[1]) + " " + Num(b.second[2]));
        }
        std::sort(elements.begin(), elements.end());
        out.push_back("body " + std::to_string(body->id()) + " parent " + std::to_string(body->parentId()));
        for (const std::string& e : elements) out.push_back("  " + e);
    }
    return out;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// The model read back from what the conversion wrote holds what the first
// one held.
void SameShape(const KaGraphicModel& model, const KaGraphicModel& back, const std::string& text) {
    const std::vector<std::string> a = Shape(model), b = Shape(back);
    if (a != b)
        Fail("the model read back holds other elements", text + "\n---\n" + Lines(a) + "---\n" + Lines(b));
}

// A name the conversion passes on as the model holds it (slider groups and
// sliders, texture images, the names of blend effects) that the sectioned
// writer does not yet carry through every character: a brace, "#", "\", a
// control character or a zero byte inside. The writers' checks of such
// names are another change's; a model holding one is not held to reading
// back.
bool Unwritable(const KtStr& name) {
    if (name.isNull()) return false;
    const char* text = name.c_str();
    if (static_cast<int>(std::strlen(text)) != name.length()) return true;
    for (const char* c = text; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u == 127 || *c == '{' || *c == '}' || *c == '#' || *c == '\\') return true;
    }
    return false;
}

bool HoldsUnwritableName(const KaGraphicModel& model) {
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next()) {
        const KaMDSliderGroup* group = *it.data();
        if (!group) continue;
        if (Unwritable(group->name)) return true;
        for (int i = 0; i < group->sliderNames.count(); ++i)
            if (Unwritable(group->sliderNames[i])) return true;
    }
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        for (int i = 0; i < material->textures.count(); ++i)
            if (Unwritable(material->textures[i].imageName) ||
                Unwritable(material->textures[i].alphaOverrideImageName))
                return true;
    }
    bool found = false;
    auto blends = [&found](const KtDArray<KaVertex>& vertices) {
        for (int k = 0; k < vertices.count() && !found; ++k)
            for (int e = 0; e < vertices[k].effects.count(); ++e) {
                const Ka_VertexEffect* effect = vertices[k].effects[e];
                if (!effect || effect->type != Ka_VertexEffect::kBlend) continue;
                const auto* b = static_cast<const KaVertexBlendEffect*>(effect);
                if (Unwritable(b->sliderGroupName) || Unwritable(b->sliderName)) found = true;
            }
    };
    for (int i = 0; i < model.bodies.count() && !found; ++i) {
        const KaBody* body = model.bodies[i];
        if (!body) continue;
        for (int k = 0; k < body->polygons().count(); ++k) blends(body->polygons()[k]->vertices);
        for (int k = 0; k < body->texturedPolygons().count(); ++k)
            blends(body->texturedPolygons()[k]->vertices);
        for (int k = 0; k < body->triangleMeshes().count(); ++k) blends(body->triangleMeshes()[k]->vertices);
        for (int k = 0; k < body->texturedTriangleMeshes().count(); ++k)
            blends(body->texturedTriangleMeshes()[k]->vertices);
        for (int k = 0; k < body->lines().count(); ++k) blends(body->lines()[k]->vertices);
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KtFuzzResetStatus();
    PrepareIncludes();
    const std::string path = KtFuzzWriteScratchFile("input.mdl", bytes, size);
    KaModelData data;
    const bool read = KaReadModelDataFile(data, path.c_str(), false);
    KtFuzzResetStatus();
    if (!read) return 0;
    KaFuzzConfineModelIncludes(data);
    {
        const KtStatusMark resolving;
        KaResolveModelIncludes(data);
        const bool failed = resolving.errorSince();
        KtFuzzResetStatus();
        if (failed) return 0;
    }
    KaGraphicModel model;
    {
        const KtStatusMark converting;
        KaModelDataToModel(data, model);
        const bool failed = converting.errorSince();
        KtFuzzResetStatus();
        if (failed) return 0;
    }

    if (HoldsUnwritableName(model)) return 0;
    for (bool merge : {true, false}) {
        const std::string first = TextOf(model, merge);
        KtFuzzResetStatus();
        if (first.empty()) return 0;  // a name the conversion refuses, with its message
        KaGraphicModel second;
        if (!ModelOf(first, second)) Fail("the converted model does not read back", first);
        KtFuzzResetStatus();
        SameShape(model, second, first);
        SameMatrices(model, second, first);
        const std::string again = TextOf(second, merge);
        if (again.empty()) Fail("a model read back does not convert", first);
        if (WithoutRotations(again) != WithoutRotations(first))
            Fail(merge ? "the conversion does not give back what it wrote"
                       : "the conversion without merging does not give back what it wrote",
                 first + "\n---\n" + again);
        KaGraphicModel third;
        if (!ModelOf(again, third)) Fail("the second conversion does not read back", again);
        SameMatrices(second, third, again);
        KtFuzzResetStatus();
    }
    return 0;
}
