/*
 * Builds vertex-set names by appending a fixed suffix to body names.
 */
#include "modelfile/KaVertexSetName.h"

const char KaVertexSetSuffix[] = "_vertices";
// The array has 10 bytes with its terminating null, hence 9.
const int KaVertexSetSuffixLength = static_cast<int>(sizeof(KaVertexSetSuffix) - 1);

KtStr KaVertexSetName(const KtStr& bodyName) { return bodyName + KaVertexSetSuffix; }
