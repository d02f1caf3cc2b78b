#include "toolkit/system/KtTerminal.h"

#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/system/KtDetachedProcess.h"
#include "toolkit/system/KtSearchPath.h"

#include <vector>

namespace {

const char* const kNoTerminal =
    "Unable to execute terminal program.  Supported terminals are konsole and rxvt.";
const char* const kCannotRun = "Unable to execute command \"%s\".";

// The shell script that the terminal runs. The command arrives as its first
// positional parameter and is run by a shell of its own, so that nothing in
// it is pasted into this script and an "exit" in it still lets the window
// wait for Enter.
const char* const kWindowScript = "/bin/sh -c \"$1\"; echo \"Command COMPLETE\"; read dummy";

}  // namespace

void KtRunInTerminal(const char* command, const char* title, const char* name) {
    if (!command) command = "";
    KtStr konsole;
    KtStr rxvt;
    bool haveKonsole = KtFindInPath("konsole", &konsole);
    bool haveRxvt = KtFindInPath("rxvt", &rxvt);
    if (!haveKonsole && !haveRxvt) {
        KtAddError(KtStr(kNoTerminal));
        return;
    }

    const KtStr& program = haveKonsole ? konsole : rxvt;
    std::vector<const char*> argv;
    argv.push_back(program.c_str());
    if (title) {
        argv.push_back(haveKonsole ? "--title" : "-title");
        argv.push_back(title);
    }
    if (name) {
        argv.push_back(haveKonsole ? "--name" : "-n");
        argv.push_back(name);
    }
    argv.push_back("-e");
    argv.push_back("/bin/sh");
    argv.push_back("-c");
    argv.push_back(kWindowScript);
    argv.push_back("sh");
    argv.push_back(command);
    argv.push_back(nullptr);

    if (!KtStartDetached(program.c_str(), argv.data())) KtAddError(kCannotRun, command);
}
