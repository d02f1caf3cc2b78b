// AMC motions from a file: the header with every section, the skeletons it
// names or embeds, and the samples, then writing the motion read and reading
// that text again. A skeleton named by the header is loaded only when it
// resolves inside the scratch folder (which holds one valid skeleton), so
// an input never makes the reader open files elsewhere.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/KaFuzzAMC.h"
#include "fuzz/support/KtFuzzScratch.h"
#include "skeleton/KaAMCMotion.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kSkeleton[] =
    ":version 2.20\n:name walker\n:units\n  mass kg\n  length in\n  angle deg\n:root\n  id 1\n  name root\n"
    "  axis xyz\n  order tx ty tz rx ry rz\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n  begin\n    "
    "id 2\n"
    "    name femur\n    direction 0 -1 0\n    length 10\n    axis 0 0 0 xyz\n    dof rx ry rz\n    attr "
    "stiffness\n"
    "  end\n:hierarchy\n  begin\n    root femur\n  end\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    KtFuzzClearScratch();
    KtFuzzWriteScratchFile("amc_skeleton.asf", reinterpret_cast<const uint8_t*>(kSkeleton),
                           sizeof kSkeleton - 1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const KtStr base(KtFuzzScratchDir().c_str());
    if (!KaFuzzNamesOnlyScratchFiles(text, base)) return 0;

    // The file road, with its base folder and thinning from the first byte.
    const std::string path = KtFuzzWriteScratchFile("take.amc", data, size);
    KaAMCMotion fromFile;
    fromFile.readFile(path.c_str(), size > 0 ? float(data[0] % 4) / 4.0f : 0.0f);
    KtFuzzResetStatus();

    KaAMCMotion motion;
    std::istringstream in(text);
    motion.read(in, &base, 0, 0.0f);
    if (KtIsError()) return 0;
    KtFuzzResetStatus();

    for (int i = 0; i < motion.samples.count(); ++i) {
        int number = motion.samples[i].number;
        if (motion.findSample(number) != &motion.samples[i]) __builtin_trap();
        motion.nearestSampleNumber(number + 1, 0);
        motion.previousSampleNumber(number, 2);
    }
    std::ostringstream out;
    KtStatus status;
    motion.write(out, &status);
    KtFuzzResetStatus();
    KaAMCMotion again;
    std::istringstream back(out.str());
    again.read(back, &base, 0, 0.0f);
    KtFuzzResetStatus();
    KaAMCMotion copy(again);
    copy.keepSampleRange(2, 3, true);
    return 0;
}
