// A sectioned model file read by path with its includes resolved (plain
// include names are taken inside the scratch folder, where a few files wait
// that include each other; others are dropped), turned into a runtime model
// and back into model data and written. That text must read, and from the
// second conversion on the round (read, to the model, back, write) must
// give the same text again: the conversions lose nothing they wrote once.
// Rotation angles are compared by the matrices they give, as angles found
// again from a matrix may differ in their last digits (those of a matrix
// holding an infinity or a NaN not at all). The same model
// converted without merging equal vertices must write a text that reads.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelDataToModel.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

const char kHead[] = "Kel Graphic Model File\nv2.00\n";

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    const KtMessage* newest = KtGlobalStatus.newest();
    if (newest) std::fprintf(stderr, "newest message: %s\n", newest->text().c_str());
    std::abort();
}

void WriteScratch(const char* name, const std::string& text) {
    KtFuzzWriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string IncludeOf(const char* name, int offset, const char* suffix) {
    return "INCLUDE {\n  FILE_NAME: " + KtFuzzScratchPath(name) +
           "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n  BODY_NAME_SUFFIX: " + suffix + "\n}\n";
}

// The files inputs may include by plain name: a limb with a flexing,
// blending, textured and stripped geometry, and a file that includes it
// twice.
void PrepareIncludes() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string limb =
        std::string(kHead) +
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
    WriteScratch("limb.mdl", limb);
    WriteScratch("twice.mdl",
                 std::string(kHead) + IncludeOf("limb.mdl", 10, "_a") + IncludeOf("limb.mdl", 20, "_b"));
    WriteScratch("loop.mdl", std::string(kHead) + IncludeOf("loop.mdl", 1, "_l"));
    for (const char* name : {"limb.mdl", "twice.mdl"}) {
        KaModelData check;
        if (!KaReadModelDataFile(check, KtFuzzScratchPath(name).c_str(), true))
            Fail("include does not read", name);
    }
    KtFuzzResetStatus();
}

// Include records naming anything but a plain name are dropped; plain names
// are taken inside the scratch folder.
void ConfineIncludes(KaModelData& data) {
    KtDArray<KaMDInclude*> kept;
    for (int i = 0; i < data.includes.count(); ++i) {
        KaMDInclude* include = data.includes[i];
        const KtStr& name = include->fileName;
        if (name.isNull() || name.length() == 0 || name.find('/') || name.find('$') || name[0] == '.') {
            delete include;
            continue;
        }
        include->fileName = KtFuzzScratchPath(name.c_str()).c_str();
        kept.append(include);
    }
    data.includes.setSize(0);
    for (int i = 0; i < kept.count(); ++i) data.includes.append(kept[i]);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    KtFuzzResetStatus();
    PrepareIncludes();
    const std::string path = KtFuzzWriteScratchFile("input.mdl", bytes, size);
    KaModelData data;
    const bool read = KaReadModelDataFile(data, path.c_str(), false);
    KtFuzzResetStatus();
    if (!read) return 0;
    ConfineIncludes(data);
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

    const std::string first = TextOf(model, true);
    KtFuzzResetStatus();
    if (first.empty()) return 0;  // a name the conversion refuses, with its message
    KaGraphicModel second;
    if (!ModelOf(first, second)) Fail("the converted model does not read back", first);
    KtFuzzResetStatus();
    const std::string again = TextOf(second, true);
    if (again.empty()) Fail("a model read back does not convert", first);
    KaGraphicModel third;
    if (!ModelOf(again, third)) Fail("the second conversion does not read back", again);
    const std::string last = TextOf(third, true);
    if (WithoutRotations(last) != WithoutRotations(again))
        Fail("the conversion does not give back what it wrote", again + "\n---\n" + last);
    SameMatrices(second, third, again);
    KtFuzzResetStatus();

    const std::string unmerged = TextOf(model, false);
    KaModelData back;
    if (!ReadText(unmerged, back)) Fail("the model converted without merging does not read back", unmerged);
    KtFuzzResetStatus();
    return 0;
}
