/*
 * Turns a program name into a directory, a full path or a running process. KtFindApplication
 * searches one combined directory list, KtApplicationPath joins its answer to the name, and
 * KtRunApplication splits a command line, looks up the first word and hands an argument vector to
 * KtStartDetached. A null string stands for "not found", and both callers return early on it.
 */
#include "toolkit/system/KtApplication.h"

#include "toolkit/system/KtDetachedProcess.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnv.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSearchPath.h"

#include <cstdio>
#include <vector>

namespace {

const char* const kWordDelimiters = " \t\n\r";

}  // namespace

KtDArray<KtStr> KtApplicationSearchDirs() {
    KtDArray<KtStr> dirs;
    dirs.append(KtBinDirectory());
    KtStr exe = KtExecutablePath();
    KtStr exeDir = KtDirName(exe.c_str());
    if (!exeDir.isNull()) dirs.append(exeDir);
    return dirs;
}

KtDArray<KtStr> KtSplitPathList(const KtStr& text) {
    KtDArray<KtStr> pieces;
    KtStr rest(text);
    // extractToken consumes `rest`, hence the copy of `text`. A null piece ends the loop while an
    // empty one is skipped, so "/bin::/usr/bin" gives two entries.
    for (KtStr piece = rest.extractToken(":"); !piece.isNull(); piece = rest.extractToken(":")) {
        if (piece.length() > 0) pieces.append(piece);
    }
    return pieces;
}

KtStr KtFindApplication(const KtStr& name) {
    KtDArray<KtStr> dirs = KtApplicationSearchDirs();
    // PATH is read before any directory is tested, so it must be set even for a program that sits
    // in bin/.
    KtDArray<KtStr> pathDirs = KtSplitPathList(KtGetEnvRequired("PATH"));
    for (int i = 0; i < pathDirs.count(); ++i) dirs.append(pathDirs[i]);

    for (int i = 0; i < dirs.count(); ++i) {
        if (KtFileExists(KtJoinPath(dirs[i], name).c_str())) return dirs[i];
    }
    std::fprintf(stderr, "Couldn't find application %s\n", name.c_str());
    for (int i = 0; i < dirs.count(); ++i) std::fprintf(stderr, "  looked in %s\n", dirs[i].c_str());
    return KtStr();
}

KtStr KtApplicationPath(const KtStr& name) {
    KtStr dir = KtFindApplication(name);
    if (dir.isNull()) return KtStr();
    return KtJoinPath(dir, name);
}

void KtRunApplication(const KtStr& commandLine) {
    std::vector<KtStr> words;
    KtStr rest(commandLine);
    for (KtStr word = rest.extractToken(kWordDelimiters); !word.isNull();
         word = rest.extractToken(kWordDelimiters)) {
        words.push_back(word);
    }
    if (words.empty()) return;
    KtStr dir = KtFindApplication(words[0]);
    if (dir.isNull()) return;

    KtStr path = KtJoinPath(dir, words[0]);
    std::vector<const char*> argv;
    // argv borrows the characters of `path` and `words`; both must stay unchanged until
    // KtStartDetached returns.
    argv.push_back(path.c_str());
    for (size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].c_str());
    argv.push_back(nullptr);

    if (!KtStartDetached(path.c_str(), argv.data())) {
        std::fprintf(stderr, "Couldn't execute %s\n", commandLine.c_str());
    }
}
