// tool/KaDriver.h
//
// One run of kinetool: the command line is checked, the input motion read,
// the one operation performed, and the result written in the form the input
// had (or the operation's report printed). Reports go to `out`; usage,
// version, messages and the message status to `err`.
//
// Nothing here exits the process or throws: every path ends by returning
// the exit status (0 success, 1 failure) for main to exit with. A run that
// fails before or during the operation writes no output file. Every output
// is written whole to a new file beside it that then replaces it, so a
// failed write keeps whatever stood there (the input, a second input, any
// file) and leaves no partial file; where no new file can be made beside
// it the save is refused. An output that is no regular file (a device, a
// named pipe) is written directly. A report that cannot all be written (a
// full disk behind `out`) fails the run with "Unable to write the report:
// <reason>.".
#pragma once

#include <iosfwd>

#include "skeleton/KaAMCMotion.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/timecode/KtTimecodeStream.h"

struct KaRequest;
class KaMotion;

// The whole run, from the argument vector to the exit status.
int KinetoolMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The run of a request that ParseCommandLine accepted.
int RunRequest(const KaRequest& request, std::ostream& out, std::ostream& err);

// What an AMC input leaves for writing the output: the AMC motion it was
// read from (its header; the samples are dropped once converted, a take
// being large) and the timecode tracks collected from it.
struct KaAMCRequestInput {
    KaAMCMotion amc;
    KtDArray<KtTimecodeStream> tracks;
};

// Reading the input motion by its name, and writing the output in the form
// the input was read in (an AMC input gives an AMC output, whatever the
// output's name). An AMC input (a name ending in ".amc") is read with its
// skeleton into `amc` and converted into `motion`; the output is converted
// back through the same skeleton and `amc`'s header. Errors go to
// KtGlobalStatus; false on failure. An output conversion that fails
// writes nothing, and so does an AMC output with a timecode rate the AMC
// form does not keep (KaCheckAMCTimecodeRate). The AMC output goes to its
// file sample by sample as it is converted, never whole in memory (but
// whole before a device or named pipe is written, which cannot take back
// what it got); a frame that fails late leaves the output as it was, and
// the messages are those of converting the whole output first and saving
// it after. A failed save names the output as the user gave it.
bool LoadRequestMotion(KaMotion& motion, KaAMCRequestInput& amc, const char* inputPath);
bool SaveRequestMotion(const KaMotion& motion, const KaAMCRequestInput& amc, const char* inputPath,
                       const char* outputPath);
