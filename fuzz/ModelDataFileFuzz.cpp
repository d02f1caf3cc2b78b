// The sectioned model file read from a stream with its header, without a
// cache and without resolving includes, then the header check by path.
// Model data that reads must write a text that reads again, and from then on
// writes the same bytes; the writer may refuse it only when it holds a name
// that the written form cannot carry (see HoldsUnwritableName), and an
// include name holding a "$" is not held to the round trip. Written for a
// file in the folder it was read from (image names inside it without it),
// it reads back in that folder as the same data. Then the file is read by
// path and its includes resolved, confined to the scratch folder: an
// input's plain include names are taken as names there, others are
// dropped. The files there include each other and the input itself, so
// cycles are met, a chain of files includes one another a level at a time,
// and a named pipe stands among them. A failed read of an include must
// leave the data as it was, the result and the messages must be what
// reading every file and merging it into the one that includes it, one at
// a time, gives, and the resolved data is merged into a copy of itself and
// its geometry into the same.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/KaFuzzModelData.h"
#include "fuzz/support/KtFuzzScratch.h"
#include "modelfile/KaMergeModelData.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

namespace {

bool Trimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A value entry's text that a written line would not give back: one that
// opens a block, one that holds the line feed a continuation put there, one
// that holds a zero byte, or one that starts or ends with what the reader
// trims. A value ending in "\" is written with a blank after it and reads
// back. The writer refuses only names such as these.
bool BadEnd(const KtStr& s) {
    return s.length() > 0 && (s.lastChar() == '{' || s.find('\n') || s.find('\r') ||
                              std::strlen(s.c_str()) != static_cast<size_t>(s.length()) || Trimmed(s[0]) ||
                              Trimmed(s.lastChar()));
}

// Whether a body name is one a BODY section reads and writes back: letters,
// digits and punctuation, and no brace that opens a block.
bool HeldBodyName(const KtStr& name) {
    for (int i = 0; i < name.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && !std::ispunct(c)) return false;
        if (c == '{' && (i + 1 == name.length() || name[i + 1] == '#')) return false;
    }
    return true;
}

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

// A "$" left in a file name after its expansion (written as character 127)
// is written as it stands and expanded when read back.
bool HoldsExpandingName(const KaModelData& data) {
    for (int i = 0; i < data.includes.count(); ++i)
        if (data.includes[i]->fileName.find('$')) return true;
    return false;
}

// The written text; false when the writer refused the data.
bool TryWrite(const KaModelData& data, std::string& text) {
    std::ostringstream out;
    const bool written = KaWriteModelText(data, out);
    text = out.str();
    return written;
}

std::string Written(const KaModelData& data) {
    std::string text;
    if (!TryWrite(data, text)) {
        std::fprintf(stderr, "model data does not write\n");
        std::abort();
    }
    return text;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

const char kHead[] = "Kel Graphic Model File\nv2.00\n";

std::string IncludeOf(const char* name, int offset, const char* suffix) {
    return "INCLUDE {\n  FILE_NAME: " + KtFuzzScratchPath(name) +
           "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n  BODY_NAME_SUFFIX: " + suffix + "\n}\n";
}

// The files inputs may include by plain name; their own includes name
// scratch files by full path.
void PrepareIncludes() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string limb =
        std::string(kHead) +
        "BODY {\n  NAME: arm\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
        "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
        "BODY {\n  NAME: hand\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n"
        "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: arm\n}\n"
        "MATERIAL {\n  NAME: skin\n  SHININESS: 3\n}\n"
        "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
        "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
        "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
    KtFuzzWriteScratchFile("sub.mdl", limb);
    KtFuzzWriteScratchFile(
        "twice.mdl", std::string(kHead) + IncludeOf("sub.mdl", 10, "_a") + IncludeOf("sub.mdl", 20, "_b"));
    KtFuzzWriteScratchFile("loop.mdl", std::string(kHead) + IncludeOf("loop.mdl", 1, "_l"));
    KtFuzzWriteScratchFile("back.mdl", std::string(kHead) + IncludeOf("input.mdl", 1, "_i"));
    // chain1.mdl includes chain2.mdl one body further on, and so on down.
    const int kChain = 30;
    for (int i = 1; i <= kChain; ++i) {
        std::string text = std::string(kHead);
        if (i < kChain) text += IncludeOf(("chain" + std::to_string(i + 1) + ".mdl").c_str(), 1, "_c");
        KtFuzzWriteScratchFile(("chain" + std::to_string(i) + ".mdl").c_str(), i < kChain ? text : limb);
    }
    if (mkfifo(KtFuzzScratchPath("pipe.mdl").c_str(), 0600) != 0) Fail("no named pipe", "pipe.mdl");
    // The files that resolve must do so, or no input would reach a merge.
    for (const char* name : {"sub.mdl", "twice.mdl", "chain1.mdl"}) {
        KaModelData check;
        if (!KaReadModelDataFile(check, KtFuzzScratchPath(name).c_str(), true))
            Fail("include does not read", name);
    }
    KtFuzzResetStatus();
}

bool ReadOneByOne(KaModelData& data, const std::string& path, std::vector<std::string>& chain);

// Include resolution as reading every file (its own includes resolved the
// same way) and then merging the files into the one that includes them,
// one KaMergeModelData at a time, gives it.
void ResolveOneByOne(KaModelData& target, std::vector<std::string>& chain) {
    if (target.includes.count() == 0) return;
    std::vector<std::unique_ptr<KaModelData>> subs;
    std::vector<KaMDInclude> records;
    for (int i = 0; i < target.includes.count(); ++i) {
        const KaMDInclude& record = *target.includes[i];
        subs.emplace_back(new KaModelData);
        if (!ReadOneByOne(*subs.back(), record.fileName.isNull() ? "" : record.fileName.c_str(), chain)) {
            KtAddError("Unable to include sub-model.");
            return;
        }
        // A suffix that would give the first body a name no BODY section
        // holds fails the include as a read would.
        const KaModelData& sub = *subs.back();
        const KtStr suffix = record.bodyNameSuffix.isNull() ? KtStr("") : record.bodyNameSuffix;
        for (int b = 0; b < sub.bodies.count() && suffix.length() > 0; ++b) {
            const KtStr& name = sub.bodies[b]->name;
            if (name.isNull()) continue;
            if (!HeldBodyName(name + suffix)) {
                KtAddError(
                    "INCLUDE \"%s\" cannot be resolved: its BODY_NAME_SUFFIX \"%s\" would give body \"%s\" "
                    "the "
                    "name \"%s\", which a model file cannot hold.",
                    record.fileName.isNull() ? "" : record.fileName.c_str(), suffix.c_str(), name.c_str(),
                    (name + suffix).c_str());
                KtAddError("Unable to include sub-model.");
                return;
            }
            break;
        }
        records.push_back(record);
    }
    target.clearIncludes();
    for (size_t i = 0; i < subs.size(); ++i) {
        const KtStatusMark merging;
        const KtStr& suffix = records[i].bodyNameSuffix;
        KaMergeModelData(target, *subs[i], records[i].bodyIdOffset, suffix.isNull() ? "" : suffix.c_str());
        if (merging.errorSince())
            KtAddError(KtStr("Unable to include file ") +
                       (records[i].fileName.isNull() ? "" : records[i].fileName.c_str()) + ".");
    }
}

bool ReadOneByOne(KaModelData& data, const std::string& path, std::vector<std::string>& chain) {
    if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
        // Met before on the chain, so it exists, is regular and opens.
        KtAddError("Include cycle: '%s' is already being read.", path.c_str());
        return false;
    }
    if (!KaReadModelDataFile(data, path.c_str(), false)) return false;
    const KtStatusMark resolving;
    chain.push_back(path);
    ResolveOneByOne(data, chain);
    chain.pop_back();
    if (!resolving.errorSince()) return true;
    KtAddError("Unable to read '%s'.", path.c_str());
    return false;
}

void ResolveConfined(const std::string& path) {
    KaModelData model;
    const bool read = KaReadModelDataFile(model, path.c_str(), false);
    KtFuzzResetStatus();
    if (!read) return;
    KaFuzzConfineModelIncludes(model);
    const bool writable = !HoldsUnwritableName(model);
    const std::string before = writable ? Written(model) : std::string();
    KaModelData expected(model);
    KtFuzzResetStatus();
    std::vector<std::string> chain;
    ResolveOneByOne(expected, chain);
    const std::vector<std::string> expectedMessages = KtFuzzMessages();
    KtFuzzResetStatus();
    const KtStatusMark resolving;
    KaResolveModelIncludes(model);
    const std::vector<std::string> messages = KtFuzzMessages();
    const KtMessage* newest = KtGlobalStatus.newest();
    const bool readFailed =
        resolving.errorSince() && newest && KtStr("Unable to include sub-model.") == newest->text();
    if (readFailed && writable && Written(model) != before)
        Fail("a failed include changed the model", before);
    if (!resolving.errorSince() && model.includes.count() != 0) Fail("includes left after resolving", before);
    KtFuzzResetStatus();
    if (messages != expectedMessages)
        Fail("resolution messages differ", "got:\n" + KtFuzzJoined(messages) + "one by one:\n" +
                                               KtFuzzJoined(expectedMessages) + "input:\n" + before);
    std::string text, expectedText;
    const bool written = TryWrite(model, text);
    const bool expectedWritten = TryWrite(expected, expectedText);
    KtFuzzResetStatus();
    if (written != expectedWritten || text != expectedText)
        Fail("resolved otherwise than one by one", text + "\n--- one by one:\n" + expectedText);
    const KaModelData copy(model);
    KaMergeModelData(model, copy, 1000, "_f");
    model.mergeGeometry(copy);
    KtFuzzResetStatus();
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
    PrepareIncludes();
    ResolveConfined(path);
    if (!read) return 0;

    // The writer refuses only what its text could not carry, and what it
    // writes reads back.
    std::string text;
    if (!TryWrite(model, text)) {
        if (!HoldsUnwritableName(model)) Fail("the writer refused a model it can write", text);
        KtFuzzResetStatus();
        return 0;
    }
    KtFuzzResetStatus();
    if (HoldsExpandingName(model)) return 0;
    KaModelData again;
    std::istringstream back(text);
    if (!KaReadModelDataWithHeader(again, back, KtStr("/models"), false))
        Fail("written model does not read", text);
    KtFuzzResetStatus();
    const std::string second = Written(again);
    if (second != text) Fail("written model reads back otherwise", text + "\n---\n" + second);
    KtFuzzResetStatus();

    std::ostringstream saved;
    if (!KaWriteModelText(model, saved, KtStr("/models")))
        Fail("the model does not write for its folder", text);
    KaModelData inFolder;
    std::istringstream savedText(saved.str());
    if (!KaReadModelDataWithHeader(inFolder, savedText, KtStr("/models"), false))
        Fail("written for its folder, the model does not read", saved.str());
    KtFuzzResetStatus();
    if (Written(inFolder) != text)
        Fail("written for its folder, the model reads back otherwise", text + "\n---\n" + saved.str());
    KtFuzzResetStatus();
    return 0;
}
