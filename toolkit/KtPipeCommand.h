// toolkit/KtPipeCommand.h
//
// The external program at the far end of a compressed stream's named pipe,
// used only by KtCompIFStream and KtCompOFStream. The pipe is made inside a
// private directory that this object creates under the temporary directory,
// so no other user can put anything in its place, and removing it touches
// only what was created here. The program is started from an argument vector
// (no shell), with every other descriptor of the process closed, and is
// waited for so that its exit status can be judged.
//
// createPipe reports through the status it is given; start answers false with
// an error number; the rest cannot fail.
#pragma once

#include <sys/types.h>
#include <vector>

#include "toolkit/KtStr.h"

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
    // pipe (permissions 0600) called `name`; pipePath becomes its path. On
    // failure adds the system's error text and "Unable to create named pipe
    // "<path>"." to the status.
    bool createPipe(const KtStr& name, KtStr& pipePath, KtStatus* status);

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

    bool running() const { return m_pid > 0; }

    // Waits for the program to end; false when none was running. *waitStatus
    // receives the status as waitpid reports it.
    bool wait(int* waitStatus);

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
