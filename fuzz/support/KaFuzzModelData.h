// fuzz/support/KaFuzzModelData.h
//
// What the targets that read sectioned model files with includes share:
// the include records of an input are kept inside the scratch folder, so
// that no input makes the reader open a file outside it, and the files
// inputs may include are written there.
//
// Failure: nothing here fails; a record that could lead outside is dropped.
// A fixture that cannot be written stops the process (KtFuzzWriteScratchFile).
#pragma once

#include <string>

#include "modelfile/KaModelData.h"

// Drops every include record whose name is empty, holds a '/' or a '$' or
// starts with a '.', and turns each other name into its path inside the
// scratch folder.
void KaFuzzConfineModelIncludes(KaModelData& data);

// Writes `sections` after the header of a sectioned model file to `name` in
// the scratch folder.
void KaFuzzWriteModelFile(const char* name, const std::string& sections);
// The INCLUDE block of the scratch file `name`, named by its full path.
std::string KaFuzzIncludeOf(const char* name, int offset, const char* suffix);
