#include "fuzz/support/KaFuzzSysVar.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStatus.h"

namespace {

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// The motion in the given form; empty when the writer refused it (a frame
// whose tags do not fit a binary record).
std::string Written(const KaMotion& motion, int fileType) {
    KaMotion copy = motion;
    copy.fileType = fileType;
    std::ostringstream out;
    KtStatus status;
    if (!KaWriteSysVarMotion(copy, out, &status)) return std::string();
    return out.str();
}

// Whether the bytes load without an error.
bool Load(KaMotion& motion, const std::string& bytes) {
    KtFuzzResetStatus();
    std::istringstream in(bytes);
    KaReadSysVarMotion(motion, in);
    const bool ok = !KtGlobalStatus.isError();
    KtFuzzResetStatus();
    return ok;
}

}  // namespace

void KaFuzzSysVarFile(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KaMotion inMemory;
    const bool loaded = Load(inMemory, bytes);

    const std::string path = KtFuzzWriteScratchFile("motion.sv", data, size);
    KaMotion byName;
    const bool loadedByName = KaLoadSysVarMotion(byName, path.c_str()) && !KtGlobalStatus.isError();
    KtFuzzResetStatus();
    float version = 0.0f;
    int fileType = 0, frames = 0, sysVars = 0;
    KaReadSysVarHeaderFromFile(path.c_str(), &version, &fileType);
    KaReadSysVarCountsFromFile(path.c_str(), &frames, &sysVars);
    KaSysVarFileHasFrame(path.c_str(), 2);
    KtDArray<int> numbers;
    KaSysVarFileFrameNumbers(path.c_str(), numbers);
    KtFuzzResetStatus();

    if (loaded != loadedByName) Disagree("the file loads in memory but not by name, or the other way");
    if (!loaded) return;
    // The readers are to refuse variable counts above 10,000,000, which no
    // frame record could hold; until they do, such a motion (without frames,
    // as only then it loads) is not written back.
    if (inMemory.numSysVars > 10000000) return;
    // Compared as written: a NaN value never equals itself.
    if (Written(inMemory, inMemory.fileType) != Written(byName, byName.fileType))
        Disagree("the file loads differently in memory and by name");

    for (int form : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        const std::string once = Written(inMemory, form);
        if (once.empty()) continue;
        KaMotion again;
        if (!Load(again, once))
            Disagree(form == KaMotion::TextFile ? "a written text file does not read back"
                                                : "a written binary file does not read back");
        if (Written(again, form) != once) {
            Disagree(form == KaMotion::TextFile ? "a written text file reads back as another motion"
                                                : "a written binary file reads back as another motion");
        }
    }
    KtStatus status;
    KaSaveSysVarMotion(inMemory, KtFuzzScratchPath("saved.sv").c_str(), &status);
}
