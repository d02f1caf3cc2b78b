// fuzz/support/KtFuzzScratch.h
//
// What every fuzz target shares: a scratch folder of its own process, where
// an input is written when the reader under test takes a file name and where
// anything the code under test writes must land, and a clean global status
// before each input so that one input's messages never steer the next.
//
// Failure: when no scratch folder can be made the process stops at once
// with the reason on standard error, since running on would write outside
// it. The folder and all it holds are removed when the process exits
// normally; a crashing input leaves it under /tmp for inspection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The scratch folder, made on first use ("/tmp/kt-fuzz-XXXXXX").
const std::string& KtFuzzScratchDir();
// `name` inside the scratch folder.
std::string KtFuzzScratchPath(const char* name);
// Writes the bytes to `name` in the scratch folder, replacing what was
// there; the full path. Stops the process when the write fails.
std::string KtFuzzWriteScratchFile(const char* name, const uint8_t* data, size_t size);
// Removes everything inside the scratch folder, the folder itself stays.
void KtFuzzClearScratch();
// Empties KtGlobalStatus.
void KtFuzzResetStatus();
// The messages of KtGlobalStatus, oldest first, each as "E " or "W " and its
// text, so that two runs' messages can be compared and shown.
std::vector<std::string> KtFuzzMessages();
// The texts, one a line.
std::string KtFuzzJoined(const std::vector<std::string>& texts);
