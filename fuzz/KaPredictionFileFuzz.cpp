// The system-variable prediction file, in memory and by name. The messages
// of the row reader's last attempt are taken back out of the status, so a
// status set before the read must come out as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "motion/KaMotion.h"
#include "motion/KaPredictionFile.h"
#include "toolkit/core/KtStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KaMotion motion;
    {
        std::istringstream in(bytes);
        KaReadPrediction(motion, in);
    }
    KtFuzzResetStatus();

    KtGlobalStatus.addWarning("before the read");
    const std::string path = KtFuzzWriteScratchFile("motion.svp", data, size);
    KaMotion byName;
    if (KaLoadPredictionFile(byName, path.c_str())) {
        const KtMessage* oldest = KtGlobalStatus.newest();
        while (oldest && oldest->hasOlder()) oldest = oldest->older();
        if (!oldest || oldest->text() != "before the read") {
            std::fprintf(stderr, "fuzz: a successful read lost an earlier message\n");
            std::abort();
        }
    }
    KtFuzzResetStatus();
    KaIsPredictionFile(path.c_str());
    KtFuzzResetStatus();
    return 0;
}
