// toolkit/system/KtSystem.h
//
// Small services between the toolkit and the operating system: the temporary
// directory, the text of a system error number, the processor count, sleeping
// in configurable units, and growing a byte buffer. None of these reports
// through the message status: they either cannot fail or, like the error
// text, always give an answer.
#pragma once

struct KtByteBuffer;

// The directory for temporary files and named pipes: "/var/tmp".
const char* KtTempDirectory();

// The system's message for `errorNumber`, as a malloc'd copy that the caller
// frees with free().
char* KtSystemErrorText(int errorNumber);

// Number of configured processors.
int KtProcessorCount();

// Number of sleep units per second (the clock-tick rate of the system).
long KtSleepUnitRate();

// Sleeps `n` sleep units (n / rate seconds).
void KtSleepUnits(int n);

// 64.
int KtConstant64();

// Reallocates `buffer` to the bytes used so far (up to *cursor) plus `extra`
// bytes: `end` becomes the end of the new capacity and *cursor keeps its
// offset in the new storage. A null buffer with a null cursor grows from
// nothing.
void KtGrowByteBuffer(KtByteBuffer* buffer, char** cursor, int extra);
