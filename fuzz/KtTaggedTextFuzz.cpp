// The tagged-text reader: entries read one after another to the end of the
// input, as the header-tag and mapping readers do. Each call must either
// read an entry, meet the end, or report one error and move on; a call that
// consumes nothing and reports nothing would loop forever in every caller.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/text/KtTaggedText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // Every entry and every error takes at least one character.
    for (size_t calls = 0; calls <= size + 1; ++calls) {
        KtStr tag, value;
        bool simple = false;
        if (KtReadTaggedEntry(in, tag, value, &simple) == 0) {
            KtFuzzResetStatus();
            if (!in) return 0;
            continue;
        }
        if (tag.isNull()) return 0;  // the end of the input
    }
    std::fprintf(stderr, "fuzz: the reader returned more entries than the input has characters\n");
    std::abort();
}
