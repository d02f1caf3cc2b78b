// fuzz/support/KaFuzzModelData.h
//
// What the targets that read sectioned model files with includes share:
// the include records of an input are kept inside the scratch folder, so
// that no input makes the reader open a file outside it.
//
// Failure: nothing here fails; a record that could lead outside is dropped.
#pragma once

#include "modelfile/KaModelData.h"

// Drops every include record whose name is empty, holds a '/' or a '$' or
// starts with a '.', and turns each other name into its path inside the
// scratch folder.
void KaFuzzConfineModelIncludes(KaModelData& data);
