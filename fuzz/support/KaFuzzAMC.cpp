/*
 * Parses a fuzzed AMC header and judges the skeleton path that results.
 */
#include "fuzz/support/KaFuzzAMC.h"

#include <sstream>

#include "fuzz/support/KtFuzzScratch.h"
#include "skeleton/KaAMCHeader.h"

bool KaFuzzNamesOnlyScratchFiles(const std::string& text, const KtStr& base) {
    std::istringstream in(text);
    KaAMCHeader header;
    header.read(in, &base, true);
    KtFuzzResetStatus();
    if (header.asfPath.unset) return true;
    const std::string& path = header.asfPath.value;
    // The closing slash is part of the prefix, so a sibling folder whose name merely starts alike
    // fails.
    const std::string prefix = KtFuzzScratchDir() + "/";
    return path.compare(0, prefix.size(), prefix) == 0 && path.find("/..") == std::string::npos &&
           path.find('/', prefix.size()) == std::string::npos;
}
