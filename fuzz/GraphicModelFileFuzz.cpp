// Graphic model files through their entry points: the header check and
// the whole reader, records with their error report or, for version 2.0,
// the sectioned reader and the conversion into the model. A model that
// reads must be written as a version 1.30 text, unless a value a record
// writes is an infinity or a NaN (a value beyond the float range reads as
// one), or a body, material or muscle name holds a line break or a zero
// byte, which the records cannot carry and their writers refuse with their
// error. One that is written must also be written as a
// version 2.0 file that reads back, or be refused by the conversion with its
// error, and the file (converted body by body as it is written) must hold
// the text of the whole conversion written at once for the file's folder;
// read from records, it must also write a version 1.30 file that reads back
// and writes the same bytes again. A sectioned file is read as from the
// scratch folder, where its version 2.0 file is saved: an absolute image
// name (every relative one is completed to one) reads back from the saved
// file as the model held it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "modelfile/KaGraphicModelFile.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelToModelData.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Takes what the reader says on standard error ("Unsupported Obj type").
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

// Whether a name the records write on a line of their own holds what that
// line cannot carry: a line break, or a zero byte the reader would cut at.
bool HoldsUnwritableName(const KaGraphicModel& model) {
    const auto unwritable = [](const KtStr& name) {
        if (name.isNull()) return false;
        const std::string text(name.c_str(), static_cast<size_t>(name.length()));
        return text.find('\n') != std::string::npos || text.find('\0') != std::string::npos;
    };
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.bodies[i] && unwritable(model.bodies[i]->name())) return true;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        if (unwritable((*it.data())->name)) return true;
    for (const KaMuscle* muscle : model.muscles)
        if (unwritable(muscle->name)) return true;
    return false;
}

std::string Written(const KaGraphicModel& model) {
    std::ostringstream out;
    if (!KaWriteGraphicModel(model, out)) Fail("a model that read does not write", out.str());
    return out.str();
}

// The messages of the global status, newest first.
std::string Report() {
    std::string report;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older())
        report += std::string(m->text().isNull() ? "" : m->text().c_str()) + "\n";
    return report;
}

// Whether a record writer refused a value that is not a finite number. A
// long body or material name can make the status cut the message before
// its last words, so a message cut there counts by its opening.
bool RefusedNotFinite() {
    const size_t cut = 1023;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older()) {
        if (m->text().isNull()) continue;
        const std::string text = m->text().c_str();
        if (text.find(" holds a value that is not a finite number.") != std::string::npos) return true;
        if (text.size() >= cut &&
            (text.compare(0, 6, "Body \"") == 0 || text.compare(0, 10, "Material \"") == 0))
            return true;
    }
    return false;
}

// Whether the sectioned writer refused a record whose text could not carry
// it. A long name can make the status cut the message at its limit before
// the refusal's last words, so a message cut there counts by its opening:
// the record's kind (or "A <kind> of <kind>") and the name's quote.
bool RefusedUnwritable() {
    const size_t cut = 1023;
    for (const KtMessage* m = KtGlobalStatus.newest(); m; m = m->older()) {
        if (m->text().isNull()) continue;
        const std::string text = m->text().c_str();
        if (text.find(" would not read back as it is.") != std::string::npos) return true;
        if (text.size() < cut) continue;
        size_t at = text.compare(0, 2, "A ") == 0 ? text.find(" of ", 2) : 0;
        if (at == std::string::npos) continue;
        if (at) at += 4;
        const size_t quote = text.find(" \"", at);
        if (quote == std::string::npos || quote == at) continue;
        bool kind = true;
        for (size_t i = at; i < quote; ++i)
            if (!(std::isupper(static_cast<unsigned char>(text[i])) || text[i] == '_')) kind = false;
        if (kind) return true;
    }
    return false;
}

// Whether an image name the model holds must come back as it is from a
// file saved anywhere: an absolute name without any "$", which only a
// reference left unexpanded holds.
bool KeepsItsName(const KtStr& name) {
    return !name.isNull() && name.length() > 0 && name[0] == '/' && !std::strchr(name.c_str(), '$') &&
           !std::strchr(name.c_str(), '\x7f');
}

// The one material of that name, or null.
const KaMaterial* OnlyMaterial(const KaGraphicModel& model, const KtStr& name) {
    const KaMaterial* found = nullptr;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        if (!((*it.data())->name == name)) continue;
        if (found) return nullptr;
        found = *it.data();
    }
    return found;
}

// Each such name of a texture of `model` is the name of the same texture
// of the material of its name in `back` (a name held once in each).
void CheckImageNames(const KaGraphicModel& model, const KaGraphicModel& back) {
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial& material = **it.data();
        const KaMaterial* read = OnlyMaterial(back, material.name);
        if (!read || OnlyMaterial(model, material.name) != &material) continue;
        if (read->textures.count() != material.textures.count())
            Fail("a saved material reads back with other textures",
                 std::string(material.name.isNull() ? "" : material.name.c_str()));
        for (int t = 0; t < material.textures.count(); ++t) {
            const KaTexture& held = material.textures[t];
            const KaTexture& again = read->textures[t];
            if ((KeepsItsName(held.imageName) && !(again.imageName == held.imageName)) ||
                (KeepsItsName(held.alphaOverrideImageName) &&
                 !(again.alphaOverrideImageName == held.alphaOverrideImageName)))
                Fail("a saved image name reads back otherwise",
                     std::string(held.imageName.isNull() ? "" : held.imageName.c_str()));
        }
    }
}

// Written by name as version 2.0 and read back; a failed write must be the
// conversion's refusal, or the sectioned writer's of a name its text could
// not carry.
void CheckVersion2(const KaGraphicModel& model) {
    const std::string path = KtFuzzScratchPath("v2.mdl");
    if (!KaWriteGraphicModelV2(model, path.c_str())) {
        const KtMessage* newest = KtGlobalStatus.newest();
        const bool converting =
            newest && !newest->text().isNull() &&
            std::strcmp(newest->text().c_str(), "Unable to convert to kel format v2.0.") == 0;
        if (!converting && !RefusedUnwritable())
            Fail("a version 2.0 write failed without a conversion error", Report());
        return;
    }
    KtFuzzResetStatus();
    KaModelData data;
    std::ostringstream whole;
    if (!KaModelToModelData(data, model, true) ||
        !KaWriteModelText(data, whole, KaModelFileImageFolder(path.c_str())))
        Fail("a model that saved does not convert and write at once", Report());
    std::ifstream file(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (saved != whole.str()) Fail("the saved file is not the text of the whole conversion", saved);
    KtFuzzResetStatus();
    KaGraphicModel back;
    if (!KaReadGraphicModelFile(back, path.c_str()))
        Fail("a written version 2.0 file does not read back", Report());
    CheckImageNames(model, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullBuffer quiet;
    std::cerr.rdbuf(&quiet);
    KtFuzzResetStatus();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(input);
        float version = 0;
        (void)KaReadGraphicModelHeader(in, &version);
        KtFuzzResetStatus();
    }
    KaGraphicModel model;
    std::istringstream in(input);
    const bool read = KaReadGraphicModel(model, in, KtStr(KtFuzzScratchDir().c_str()));
    KtFuzzResetStatus();
    if (!read) {
        if (!model.isEmpty()) Fail("a failed read left a model", input);
        return 0;
    }
    std::string text;
    {
        std::ostringstream out;
        const bool written = KaWriteGraphicModel(model, out);
        text = out.str();
        if (!written) {
            if (!RefusedNotFinite() && !HoldsUnwritableName(model))
                Fail("a model that read does not write", Report());
            KtFuzzResetStatus();
            return 0;
        }
    }
    KtFuzzResetStatus();
    CheckVersion2(model);
    KtFuzzResetStatus();
    // A model of a sectioned file may hold what records cannot: two flex
    // effects of one vertex toward one body (read back as one) and blend
    // effects (not written).
    if (model.fileVersion >= 2.0f) return 0;
    KaGraphicModel again;
    std::istringstream back(text);
    if (!KaReadGraphicModel(again, back, ".")) Fail("written model does not read", text);
    KtFuzzResetStatus();
    if (Written(again) != text) Fail("written model writes back otherwise", text);
    KtFuzzResetStatus();
    return 0;
}
