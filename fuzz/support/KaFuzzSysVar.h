// fuzz/support/KaFuzzSysVar.h
//
// The run the system-variable fuzz targets share: the input read as a whole
// file in memory and by file name (with the scanners that look into a file
// without loading it), then, when it loaded, written back in the text and
// the binary form and each written file read again.
//
// Failure: a disagreement that no file may cause stops the process with a
// message on standard error, so that the fuzzer keeps the input: the two
// loads of the same bytes giving different motions, a written motion that
// does not read back, or one that reads back as something else.
#pragma once

#include <cstddef>
#include <cstdint>

void KaFuzzSysVarFile(const uint8_t* data, size_t size);
