// toolkit/system/KtTclScriptFinder.h
//
// Finding script files: ORVIK_TCL (a ':'-separated list) or, when that is
// unset, the data directory's tcl/, the base directory's lib/tcl/ and the
// lib/tcl/ directory beside the one that holds the executable. "$ORVIK_DATA_DIR"
// and "$ORVIK_DIR" in the list stand for the resolver's data and base
// directories. Each directory is tried with the subdirectory (and, when asked,
// its upper-case form) and then on its own. Nothing is reported except that a
// program whose own path cannot be read prints
// "Could not get path of executable" on standard error.
#pragma once

#include "toolkit/core/KtStr.h"

struct KtDirectoryResolver;

// The lib/tcl directory beside the directory that holds `exe`; "." stands
// for a null `exe`.
KtStr KtTclDirectoryFromExecutable(const KtStr& exe);

class KtTclScriptFinder {
public:
    // Where the running program is.
    class ExecutableFinder {
    public:
        virtual KtStr findExecutable() = 0;

    protected:
        ~ExecutableFinder() = default;
    };
    // Whether a candidate file is there.
    class ExistenceChecker {
    public:
        virtual bool exists(const KtStr& path) = 0;

    protected:
        ~ExistenceChecker() = default;
    };

    // Neither pointer is owned.
    KtTclScriptFinder(KtDirectoryResolver* resolver, ExecutableFinder* executableFinder,
                      const KtStr& subdirectory);

    void setAlsoUpperCase(bool alsoUpperCase) { alsoUpperCase_ = alsoUpperCase; }

    // The path of the first candidate directory that holds `name`, or null.
    KtStr find(const KtStr& name, ExistenceChecker& checker);

private:
    KtStr subdirectory_;
    KtDirectoryResolver* resolver_;
    ExecutableFinder* executableFinder_;
    bool alsoUpperCase_ = false;
};

// The executable's path from the system (KtExecutablePath).
class RealExecutableFinder : public KtTclScriptFinder::ExecutableFinder {
public:
    KtStr findExecutable() override;
};

// The file system (KtFileExists).
class RealExistenceChecker : public KtTclScriptFinder::ExistenceChecker {
public:
    bool exists(const KtStr& path) override;
};

// A finder over the process-wide directories and the real file system.
KtStr KtFindTclScript(const KtStr& name, const KtStr& subdirectory, bool alsoUpperCase);
