// toolkit/system/KtSignal.h
//
// An optional handler that reports a fatal signal on standard error
// ("signal caught: " and the signal's name on the next line) and then aborts
// the process. Child-status, continue and terminal-stop signals are part of
// normal job control, not faults: the handler is never installed for them,
// and should it be called with one it reports it and returns. Nothing in the
// system installs the handler by itself.
//
// Files that must not outlive a run that a signal ends (the half-written
// file that stands in for an output until it is complete) are registered
// here; the crash handler and the cleanup handlers remove them before the
// process ends (kinetool installs the cleanup handlers when it starts).
// Registering fails only for want of room: beyond KtMaxSignalCleanupFiles
// files, or for a path longer than the system's path limit, it answers
// false and the caller must do without. Nothing here reports a message.
#pragma once

// Writes "signal caught: \n" and the signal's line to standard error, then
// aborts, except for the job-control signals named above, after which it
// returns. Safe to run inside a signal handler.
void KtSignalHandler(int signal);

// Installs KtSignalHandler for the fatal signals (quit, illegal instruction,
// abort, arithmetic, bus error, segmentation fault, kill); unless `fatalOnly`
// is set also for hangup, interrupt, broken pipe, alarm, terminate and the two
// user signals. Signals the system refuses to let be caught are skipped.
void KtInstallSignalHandlers(bool fatalOnly);

// How many files may be registered for removal at one time.
const int KtMaxSignalCleanupFiles = 8;

// Registers `path` for removal when a signal ends the process (through
// KtSignalHandler or the cleanup handlers). The path is copied; a relative
// one is made absolute against the current directory of this call.
// Only the process that registered a path removes it, never a child forked
// from it. False when every slot is taken or the path is too long.
bool KtRemoveOnSignal(const char* path);
// Takes `path` off the list again (the file was renamed into place or
// removed by its owner); nothing happens when it is not registered.
void KtKeepOnSignal(const char* path);

// Installs, for hangup, interrupt and terminate, a handler that removes the
// registered files and then ends the process by the same signal, as if no
// handler had been there (the shell sees the signal). A signal that is
// ignored when this is called (a run under nohup) stays ignored. The
// file-size-limit signal is caught and then ignored, so that the write that
// crossed the limit fails with "File too large" and the run reports it and
// removes its files itself.
void KtInstallCleanupHandlers();
