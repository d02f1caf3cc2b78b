// Raw camera data read whole, in memory (either form, as the first
// character tells, and each form forced) and by name; data that loaded is
// written back in both forms, and each written file must read back as data
// that writes the same bytes again (the binary form rounds coordinates and
// drops pixel counts, the text form keeps eight decimals, so the first
// write may lose what the input held, a second one nothing).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "toolkit/core/KtStatus.h"

namespace {

bool Read(KhRDData& data, const std::string& bytes, int format) {
    KtFuzzResetStatus();
    std::istringstream in(bytes);
    const bool ok = format == 0 ? KhReadRawData(data, in) : KhReadRawDataStream(data, in, format);
    KtFuzzResetStatus();
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KhRDData whole;
    const bool loaded = Read(whole, bytes, 0);
    KhRDData forced;
    Read(forced, bytes, KhRawDataTextFormat);
    Read(forced, bytes, KhRawDataBinaryFormat);

    const std::string path = KtFuzzWriteScratchFile("take.raw", data, size);
    KhRDData byName;
    KhReadRawDataFile(byName, path.c_str());
    KhIsBinaryRawDataFile(path.c_str());
    KtFuzzResetStatus();
    if (!loaded) return 0;

    for (int format : {KhRawDataTextFormat, KhRawDataBinaryFormat}) {
        std::ostringstream once;
        if (!KhWriteRawData(whole, once, format)) continue;
        KhRDData again;
        std::ostringstream twice;
        if (!Read(again, once.str(), format) || !KhWriteRawData(again, twice, format) ||
            twice.str() != once.str()) {
            std::fprintf(stderr, "fuzz: raw data written in format %d does not read back as written\n",
                         format);
            std::abort();
        }
    }
    KhWriteRawDataFile(whole, KtFuzzScratchPath("written.raw").c_str());
    KtFuzzResetStatus();
    return 0;
}
