// toolkit/system/KtSearchPath.h
//
// Searches along the PATH of the process environment, and the path of the
// running program. The searches answer false or a null string when nothing
// is found (an unset PATH finds nothing); KtExecutablePath writes its failure
// to standard error.
#pragma once

#include "toolkit/core/KtStr.h"

// The first PATH entry d (empty entries skipped) for which d + "/" + name
// exists and passes the execute-access test; found, when given, becomes that
// candidate.
bool KtFindInPath(const char* name, KtStr* found);

// The first token of PATH for which token + "/" + name is a regular file with
// the owner-execute bit; null when there is none.
KtStr KtFindExecutable(const KtStr& name);

// The target of "/proc/self/exe"; null (after "Unable to read link
// /proc/self/exe" on standard error) when it cannot be read.
KtStr KtExecutablePath();
