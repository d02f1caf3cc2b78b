// The sectioned model file read from a stream with its header, without a
// cache and without resolving includes, then the header check by path.
// Model data that reads must write a text that reads again, and from then on
// writes the same bytes, unless it holds a name that the written form cannot
// carry (see HoldsUnwritableName).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

// A value entry's text that a written line would not give back: one that
// ends in a continuation or opens a block.
bool BadEnd(const KtStr& s) { return s.length() > 0 && (s.lastChar() == '\\' || s.lastChar() == '{'); }

// A slider line that the block reader takes for a comment, a closing brace
// or a nested block, or that continues.
bool BadSlider(const KtStr& s) { return s.length() > 0 && (s[0] == '#' || s[0] == '}' || BadEnd(s)); }

bool HoldsUnwritableName(const KaModelData& data) {
    for (int i = 0; i < data.bodies.count(); ++i)
        if (BadEnd(data.bodies[i]->name) || BadEnd(data.bodies[i]->parentName)) return true;
    for (int i = 0; i < data.sliderGroups.count(); ++i) {
        const KaMDSliderGroup& group = *data.sliderGroups[i];
        if (BadEnd(group.name)) return true;
        for (int s = 0; s < group.sliderNames.count(); ++s)
            if (BadSlider(group.sliderNames[s])) return true;
    }
    for (int i = 0; i < data.materials.count(); ++i) {
        const KaMDMaterial& material = *data.materials[i];
        if (BadEnd(material.name)) return true;
        for (int t = 0; t < material.textures.count(); ++t)
            if (BadEnd(material.textures[t].imageName) || BadEnd(material.textures[t].alphaOverrideImageName))
                return true;
    }
    for (int i = 0; i < data.vertices.count(); ++i) {
        const KaMDVertices& set = *data.vertices[i];
        if (BadEnd(set.name)) return true;
        for (KtListIterator<KaMDFlexVEffects*> it(set.effects.flexEffects); !it.atEnd(); it.next())
            if (BadEnd((*it.data())->bodyName)) return true;
        for (KtListIterator<KaMDBlendVEffects*> it(set.effects.blendEffects); !it.atEnd(); it.next())
            if (BadEnd((*it.data())->sliderGroupName) || BadEnd((*it.data())->sliderName)) return true;
    }
    for (int i = 0; i < data.geometry.count(); ++i) {
        const KaMDGeometry& geometry = *data.geometry[i];
        if (BadEnd(geometry.bodyName) || BadEnd(geometry.verticesName)) return true;
        for (KtListIterator<KaMDMaterialGroup*> it(geometry.materialGroups); !it.atEnd(); it.next())
            if (BadEnd((*it.data())->materialName)) return true;
    }
    for (int i = 0; i < data.includes.count(); ++i)
        if (BadEnd(data.includes[i]->fileName) || BadEnd(data.includes[i]->bodyNameSuffix)) return true;
    return false;
}

std::string Written(const KaModelData& data) {
    std::ostringstream out;
    if (!KaWriteModelText(data, out)) {
        std::fprintf(stderr, "model data does not write\n");
        std::abort();
    }
    return out.str();
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    KaModelData model;
    std::istringstream in(input);
    const bool read = KaReadModelDataWithHeader(model, in, KtStr("/models"), false);
    KtFuzzResetStatus();

    const std::string path = KtFuzzWriteScratchFile("input.mdl", data, size);
    float version = 0;
    (void)KaCheckModelFileHeaderV2(path.c_str(), &version, nullptr);
    KtFuzzResetStatus();
    if (!read || HoldsUnwritableName(model)) return 0;

    const std::string text = Written(model);
    KaModelData again;
    std::istringstream back(text);
    if (!KaReadModelDataWithHeader(again, back, KtStr("/models"), false))
        Fail("written model does not read", text);
    KtFuzzResetStatus();
    const std::string second = Written(again);
    if (second != text) Fail("written model reads back otherwise", text + "\n---\n" + second);
    KtFuzzResetStatus();
    return 0;
}
