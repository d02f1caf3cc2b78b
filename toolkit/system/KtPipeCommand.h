// toolkit/system/KtPipeCommand.h
//
// The external program at the far end of a compressed stream's named pipe,
// and the other pieces that KtCompIFStream and KtCompOFStream share; used
// only by them. The pipe is made inside a private directory that this object
// creates under the temporary directory, so no other user can put anything
// in its place, and removing it touches only what was created here. The
// program is started from an argument vector (no shell), with every other
// descriptor of the process closed, and is waited for so that its exit
// status can be judged.
//
// createPipe, streamOpened and KtFindPipeProgram report through the status
// they are given; start answers false with an error number; the rest cannot
// fail.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/core/KtStr.h"

class KtCounterLock;
class KtStatus;

class KtPipeCommand {
public:
    KtPipeCommand() = default;
    // Waits for a program still running (it ends once its pipe end is gone)
    // and removes nothing: the owner removes the pipe.
    ~KtPipeCommand();

    KtPipeCommand(const KtPipeCommand&) = delete;
    KtPipeCommand& operator=(const KtPipeCommand&) = delete;

    // Makes a private directory under KtTempDirectory () and in it a named
    // pipe (permissions 0600) called `prefix` + `streamNumber` + "." + the
    // process id; pipePath becomes its path. On failure adds the system's
    // error text and "Unable to create named pipe "<path>"." to the status.
    // Also false when the status (the global one for null) held an error
    // already: a compressed open does not go on after an earlier failure.
    bool createPipe(const char* prefix, int streamNumber, KtStr& pipePath, KtStatus* status);

    // Starts `program` (a full path) with argv (argv[0] first). With
    // `programReadsPipe` the program's standard input is the pipe and its
    // standard output the file `output`, created or truncated; otherwise its
    // standard output is the pipe. False with *error set when the program
    // could not be started (the error of fork, of opening its ends, or of
    // exec); nothing is left running then.
    bool start(const KtStr& program, const std::vector<KtStr>& argv, const KtStr& pipePath,
               bool programReadsPipe, const KtStr& output, int* error);

    // Until the stream has opened its end of the pipe, this object holds the
    // pipe open in both directions so that no open blocks; the stream calls
    // this right after its own open, leaving the program the only other end.
    void releasePipe();

    // The stream's own open of the pipe is done: when it failed (`opened`
    // false) the system's text for `error` goes to the status and the
    // program is ended; either way the pipe is released.
    void streamOpened(bool opened, int error, KtStatus* status);

    bool running() const { return m_pid > 0; }

    // Waits for the program to end; false when none was running. *waitStatus
    // receives the status as waitpid reports it.
    bool wait(int* waitStatus);

    // The stream has closed its end: releases the pipe and waits as `wait`.
    bool finish(int* waitStatus);

    // Ends a program that must not go on (a stream whose open failed late).
    void stop();

    // Removes the named pipe and the private directory made by createPipe;
    // pipePath becomes null.
    void removePipe(KtStr& pipePath);

private:
    KtStr m_directory;
    pid_t m_pid = -1;
    int m_holder = -1;
};

// True when the program ended normally with status 0 or 2 (2 is how the
// compression programs report a warning: no space saved, trailing garbage
// ignored).
bool KtPipeCommandSucceeded(int waitStatus);

// The cause of a failure for a message: "failed with exit status N" or
// "was killed by signal N".
KtStr KtPipeCommandFailure(int waitStatus);

// The program that a compressed stream runs for one file extension, with its
// single option (null: none).
struct KtPipeProgram {
    const char* extension;
    const char* command;
    const char* option;
};

// The entry of `programs` (`count` of them) for extension `ext`, with the
// program's full path from the search path in *programPath. Null when there
// is none, after adding "Unknown compression extension '%s'." or, when the
// program is not on the search path, `missingFormat` filled with the command
// and `file`.
const KtPipeProgram* KtFindPipeProgram(const KtPipeProgram* programs, size_t count, const KtStr& ext,
                                       const char* missingFormat, const KtStr& file, KtStr* programPath,
                                       KtStatus* status);

// The next number of a class of streams from its counter, read and
// incremented under `lock` when one is installed.
int32_t KtNextStreamNumber(int32_t& counter, KtCounterLock* lock);
