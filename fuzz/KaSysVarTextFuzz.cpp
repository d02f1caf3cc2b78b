// The system-variable file in its text form (the reader takes either; this
// target's seeds and dictionary are of the text form): read in memory and
// by name, written back in both forms.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/KaFuzzSysVar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KaFuzzSysVarFile(data, size);
    return 0;
}
