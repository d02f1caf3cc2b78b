/*
 * Thin wrappers over system calls, plus the reallocation step of a raw byte buffer held in new[]
 * storage.
 */
#include "toolkit/system/KtSystem.h"

#include "toolkit/core/KtByteBuffer.h"
#include "toolkit/core/KtCString.h"
#include "toolkit/core/KtStatus.h"

#include <sys/sysinfo.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <ctime>

const char* KtTempDirectory() { return "/var/tmp"; }

char* KtSystemErrorText(int errorNumber) { return KtStrdup(KtErrorNumberText(errorNumber).c_str()); }

int KtProcessorCount() { return get_nprocs_conf(); }

long KtSleepUnitRate() {
    long rate = sysconf(_SC_CLK_TCK);
    // sysconf answers -1 on failure; the fallback keeps the rate positive, since KtSleepUnits
    // divides by it.
    return rate > 0 ? rate : 100;
}

void KtSleepUnits(int n) {
    const int64_t rate = KtSleepUnitRate();
    struct timespec request;
    request.tv_sec = static_cast<time_t>(n / rate);
    // At a rate of 100, n = 250 gives 2 seconds and 50 * 10000000 nanoseconds, half a second.
    request.tv_nsec = static_cast<long>((n % rate) * (INT64_C(1000000000) / rate));
    nanosleep(&request, nullptr);
}

int KtConstant64() { return 64; }

void KtGrowByteBuffer(KtByteBuffer* buffer, char** cursor, int extra) {
    // Measured before the old storage is deleted, as the cursor points into it.
    int used = static_cast<int>(*cursor - buffer->begin);
    char* grown = new char[used + extra];
    if (buffer->begin) {
        std::memcpy(grown, buffer->begin, static_cast<size_t>(used));
        delete[] buffer->begin;
    }
    buffer->begin = grown;
    buffer->end = grown + used + extra;
    *cursor = grown + used;
}
