// toolkit/system/KtDetachedProcess.h
//
// Starts a program in the background from an argument vector, without a
// shell, so that no argument can change what is run. The program is started
// from a short-lived intermediate process and left to run on its own (nobody
// waits for it, and it leaves no zombie behind); it keeps only the standard
// input, output and error of the caller, so it holds none of the caller's
// files or pipe ends open. Reports nothing itself: the caller learns only
// whether the program could be started.
#pragma once

// Runs `program` (a path) with the null-terminated `argv` in the background.
// True when it was started; false when it could not be (missing, not
// executable, no process to be had).
bool KtStartDetached(const char* program, const char* const* argv);

// Closes every descriptor from `first` up. Made only of system calls, so a
// child may call it between fork and exec.
void KtCloseDescriptorsFrom(int first);
