// fuzz/support/KaFuzzAMC.h
//
// What the AMC fuzz targets share: whether a fuzzed AMC header names a
// skeleton that lies directly in the scratch folder, so that a run never
// reads a file outside it. Reading the header here reports nothing: the
// status is reset afterwards.
#pragma once

#include <string>

class KtStr;

// True when the header read from `text` (relative paths resolved against
// `base`) names no skeleton, or one directly inside KtFuzzScratchDir().
bool KaFuzzNamesOnlyScratchFiles(const std::string& text, const KtStr& base);
