// modelfile/KaVertexSetName.h
//
// The naming rule of vertex sets in model data: the vertex set of a body is
// named after the body followed by the suffix "_vertices", so that renaming
// a body can rename its set too. Both constants are fixed before main runs.
// Nothing here fails.
#pragma once

#include "toolkit/core/KtStr.h"

// "_vertices".
extern const char KaVertexSetSuffix[];
// The length of KaVertexSetSuffix: 9.
extern const int KaVertexSetSuffixLength;

// The vertex-set name of a body: its name followed by "_vertices".
KtStr KaVertexSetName(const KtStr& bodyName);
