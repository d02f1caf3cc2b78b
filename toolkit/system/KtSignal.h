// toolkit/system/KtSignal.h
//
// An optional handler that reports a fatal signal on standard error
// ("signal caught: " and the signal's name on the next line) and then aborts
// the process. Child-status, continue and terminal-stop signals are part of
// normal job control, not faults: the handler is never installed for them,
// and should it be called with one it reports it and returns. Nothing in the
// system installs the handler by itself.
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
