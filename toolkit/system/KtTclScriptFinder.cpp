/*
 * Finds a script by building an ordered list of directories and answering the first candidate path
 * that the checker accepts. KtFindTclScript supplies the process-wide resolver and the real file
 * system, and KtTclScriptFinder::find does the search. The finder keeps bare pointers to the
 * resolver and the executable finder, so both must outlive it. KtTclDirectory stands apart: it
 * picks one directory without consulting the list.
 */
#include "toolkit/system/KtTclScriptFinder.h"

#include "toolkit/core/KtCString.h"
#include "toolkit/system/KtApplication.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnv.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSearchPath.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kDefaultSearchList = "$ORVIK_DATA_DIR/tcl:$ORVIK_DIR/lib/tcl";

// Drops one trailing slash, because the entries of the search list put their own slash after the
// variable.
KtStr WithoutOneSlash(const KtStr& dir) {
    if (dir.length() > 0 && dir.lastChar() == '/') return dir.dropRight(1);
    return dir;
}

// An environment in which ORVIK_DATA_DIR and ORVIK_DIR are the resolver's
// data and base directories; other names come from the resolver's own
// environment. It changes nothing.
class VirtualEnv : public KtAbstractEnv {
public:
    explicit VirtualEnv(KtDirectoryResolver* resolver) : resolver_(resolver) {}

    char* getenv(const char* name) override {
        if (std::strcmp(name, "ORVIK_DATA_DIR") == 0)
            return KtStrdup(WithoutOneSlash(resolver_->dataDirectory()).c_str());
        if (std::strcmp(name, "ORVIK_DIR") == 0)
            return KtStrdup(WithoutOneSlash(resolver_->baseDirectory()).c_str());
        return resolver_->env->getenv(name);
    }
    void setenv(const char*, const char*) override {}
    void unsetenv(const char*) override {}

private:
    KtDirectoryResolver* resolver_;
};

// The parent directory: the root is its own parent, and a path without a
// directory part stands in the current directory.
KtStr ParentOrDot(const KtStr& path) {
    if (path == "/") return path;
    KtStr parent = KtDirName(path.c_str());
    return parent.isNull() ? KtStr(".") : parent;
}

}  // namespace

KtStr KtTclDirectoryFromExecutable(const KtStr& exe) {
    KtStr path(exe);
    if (path.isNull()) {
        std::fputs("Could not get path of executable\n", stderr);
        path = ".";
    }
    // The first parent drops the file name and the second the directory that holds it:
    // "/opt/x/bin/tool" leads to "/opt/x/lib/tcl".
    return KtJoinPath(KtJoinPath(ParentOrDot(ParentOrDot(path)), "lib"), "tcl");
}

KtStr KtTclDirectory() {
    KtStr dir = KtJoinPath(KtJoinPath(KtBaseDirectory(), "lib"), "tcl");
    // The fallback is not tested in its turn, so the answer may name a directory that does not
    // exist.
    if (!KtIsDirectory(dir.c_str())) dir = KtTclDirectoryFromExecutable(KtExecutablePath());
    if (dir.length() == 0 || dir.lastChar() != '/') dir += "/";
    return dir;
}

KtTclScriptFinder::KtTclScriptFinder(KtDirectoryResolver* resolver, ExecutableFinder* executableFinder,
                                     const KtStr& subdirectory)
    : subdirectory_(subdirectory), resolver_(resolver), executableFinder_(executableFinder) {}

KtStr KtTclScriptFinder::find(const KtStr& name, ExistenceChecker& checker) {
    KtStr list = KtGetEnv("ORVIK_TCL", resolver_->env);
    // A variable that is set replaces the defaults altogether: the directory beside the executable
    // is then not searched either.
    bool fromVariable = !list.isNull();
    if (!fromVariable) list = kDefaultSearchList;

    VirtualEnv virtualEnv(resolver_);
    KtDArray<KtStr> searchDirs = KtSplitPathList(list);
    // Expansion comes after the split, so a ':' inside a resolved directory does not break that
    // entry in two.
    for (int i = 0; i < searchDirs.count(); ++i) searchDirs[i] = KtExpandEnvPath(searchDirs[i], &virtualEnv);
    if (!fromVariable) searchDirs.append(KtTclDirectoryFromExecutable(executableFinder_->findExecutable()));

    KtStr upperSubdirectory(subdirectory_);
    upperSubdirectory.toUpper();
    for (int i = 0; i < searchDirs.count(); ++i) {
        const KtStr& dir = searchDirs[i];
        // For a directory D and the subdirectory "ab" the order is D/ab, D/AB (only when asked
        // for), then D itself. All of them are tried before the next directory, so an earlier
        // directory wins even if a later one has the file in its subdirectory.
        KtStr candidates[3];
        int n = 0;
        candidates[n++] = KtJoinPath(dir, subdirectory_);
        if (alsoUpperCase_) candidates[n++] = KtJoinPath(dir, upperSubdirectory);
        candidates[n++] = dir;
        for (int c = 0; c < n; ++c) {
            KtStr path = KtJoinPath(candidates[c], name);
            if (checker.exists(path)) return path;
        }
    }
    return KtStr();
}

KtStr RealExecutableFinder::findExecutable() { return KtExecutablePath(); }

bool RealExistenceChecker::exists(const KtStr& path) { return KtFileExists(path.c_str()); }

KtStr KtFindTclScript(const KtStr& name, const KtStr& subdirectory, bool alsoUpperCase) {
    KtSystemEnv env;
    KtDirectoryResolver resolver = KtProcessDirectoryResolver(&env);
    RealExecutableFinder executableFinder;
    RealExistenceChecker checker;
    KtTclScriptFinder finder(&resolver, &executableFinder, subdirectory);
    finder.setAlsoUpperCase(alsoUpperCase);
    return finder.find(name, checker);
}
