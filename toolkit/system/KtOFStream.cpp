/*
 * Closes a file left open, checking first because closing a buffer with no file also reports
 * failure.
 */
#include "toolkit/system/KtOFStream.h"

KtOFStream::~KtOFStream() {
    if (rdbuf()->is_open() && !rdbuf()->close()) setstate(std::ios_base::failbit);
}
