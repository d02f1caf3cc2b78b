#include "toolkit/core/KtProgrammingError.h"

#include <cstdio>
#include <cstdlib>

// Written with stdio and flushed before the abort, so the line reaches the
// terminal even though the abort skips the streams' own flushing.
void KtProgrammingError(const char* message) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}
