// toolkit/system/KtCompressedName.h
//
// Recognition of the file names that the compressed streams read and write
// through an external program: names ending in ".Z", ".gz" or ".jpeg",
// compared case-sensitively. Nothing here reports or fails; the variant
// lookup only asks whether files exist.
#pragma once

#include "toolkit/core/KtStr.h"

// True when the name is longer than the extension and ends in ".Z", ".gz" or
// ".jpeg" (tested in that order). ext, when given, becomes the extension
// without its dot ("Z", "gz", "jpeg"); it is left alone on false.
bool KtCompressedExtension(const char* name, KtStr* ext);

// The name when it exists; else name + ".gz" when that exists; else
// name + ".Z" when that exists; else the name.
KtStr KtCompressedVariant(const char* name);

// A name ending in ".gz" or ".Z" comes back without it, and ext (when given)
// becomes ".gz" or ".Z" (with the dot); any other name comes back unchanged
// with ext null. Names shorter than 3 characters come back unchanged and ext
// is not touched. ".jpeg" is not recognised here.
KtStr KtStripCompressedExtension(const char* name, KtStr* ext);
