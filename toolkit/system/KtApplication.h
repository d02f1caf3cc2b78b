// toolkit/system/KtApplication.h
//
// Finding and starting the system's auxiliary programs: they are looked for
// in the base directory's bin/, then beside the running executable, then along
// PATH. Nothing is reported through the message status: a program that is not
// found is explained on standard error (the directories looked in), and an
// unset PATH ends the process ("Environment variable 'PATH' not defined.").
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

// The base directory's bin/ and the running executable's directory.
KtDArray<KtStr> KtApplicationSearchDirs();

// The non-empty pieces of a ':'-separated list, in order.
KtDArray<KtStr> KtSplitPathList(const KtStr& text);

// The first directory that holds `name` (bin/, the executable's directory,
// then PATH); null, with the directories tried on standard error, when none.
KtStr KtFindApplication(const KtStr& name);

// The full path of the application, or null when it is not found.
KtStr KtApplicationPath(const KtStr& name);

// Starts the program named by the first word of `commandLine` from the
// directory KtFindApplication gives, in the background, with the line's
// words (split at blanks, tabs and line ends) as its arguments; no shell is
// involved. A program that cannot be started prints
// "Couldn't execute <commandLine>" on standard error.
void KtRunApplication(const KtStr& commandLine);
