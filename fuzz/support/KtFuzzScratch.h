// fuzz/support/KtFuzzScratch.h
//
// What every fuzz target shares: a scratch folder of its own process, where
// an input is written when the reader under test takes a file name and where
// anything the code under test writes must land (and where the include
// names of an input are kept), and a clean global status before each input
// so that one input's messages never steer the next.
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

#include "toolkit/core/KtDoubleLinkedList.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// The scratch folder, made on first use ("/tmp/kt-fuzz-XXXXXX").
const std::string& KtFuzzScratchDir();
// `name` inside the scratch folder.
std::string KtFuzzScratchPath(const char* name);
// Writes the bytes to `name` in the scratch folder, replacing what was
// there; the full path. Stops the process when the write fails.
std::string KtFuzzWriteScratchFile(const char* name, const uint8_t* data, size_t size);
// The same with a text.
std::string KtFuzzWriteScratchFile(const char* name, const std::string& text);
// Whether an include name from an input stays, taken as a name inside the
// scratch folder: not when it is empty, holds a '/' or a '$' or starts with
// a '.', since it could then lead outside.
bool KtFuzzIsScratchName(const KtStr& name);
// Drops every include record of the list whose `fileName` is no scratch
// name and takes the names of the others inside the scratch folder.
template <class Include>
void KtFuzzConfineIncludes(KtList<Include*>& includes) {
    KtDLListCursor cursor(includes);
    while (!cursor.atEnd() && cursor.current()) {
        Include** cell = static_cast<Include**>(cursor.data());
        const KtStr& name = (*cell)->fileName;
        if (!KtFuzzIsScratchName(name)) {
            cursor.remove();
            delete *cell;
            delete cell;
        } else {
            (*cell)->fileName = KtFuzzScratchPath(name.c_str()).c_str();
        }
        cursor.next();
    }
}
// Removes everything inside the scratch folder, the folder itself stays.
void KtFuzzClearScratch();
// Empties KtGlobalStatus.
void KtFuzzResetStatus();
// The messages of KtGlobalStatus, oldest first, each as "E " or "W " and its
// text, so that two runs' messages can be compared and shown.
std::vector<std::string> KtFuzzMessages();
// The texts, one a line.
std::string KtFuzzJoined(const std::vector<std::string>& texts);
