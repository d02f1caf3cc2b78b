// toolkit/system/KtDirectoryResolver.h
//
// Where the system finds its installation and its data. The base directory is
// ORVIK_DIR, else KEL_DIR (PV_DIR before KEL_DIR in sibling mode), else
// $HOME/Documents/orvik, read when first needed. The data directory is the
// value ORVIK_DATA_DIR, else KEL_DATA_DIR, had when the program started, else
// <base>workspace/default, which is then exported to KEL_DATA_DIR,
// ORVIK_DATA_DIR and PV_DATA_DIR. The plugin directory is ORVIK_PLUGINS, else
// <base>lib/plugins. Each is computed once and kept; every directory answer
// ends in '/'. Nothing here reports through the message status: a missing base
// directory (unreachable while HOME gives a default) prints to standard error
// and ends the process with status 1.
#pragma once

#include "toolkit/core/KtStr.h"

#include <cstdint>

class KtAbstractEnv;

// Process-wide values, set up before main.
extern uint8_t KtSiblingModeFlag;
extern KtStr KtProductDirNameValue;
extern KtStr KtPluginDirCache;
extern KtStr KtOrvikDataDirValue;
extern KtStr KtBaseDirCache;
extern KtStr KtKelDataDirValue;
extern KtStr KtHomeDefaultCache;
extern KtStr KtDataDefaultCache;
extern KtStr KtStoredPathValue;

// The directory rules over a set of caches and an environment. The free
// functions below use one over the process-wide values and the process
// environment; tests and tools can point one at values of their own.
struct KtDirectoryResolver {
    KtStr* orvikDataDir;
    KtStr* kelDataDir;
    KtStr* dataDefault;
    KtStr* baseDir;
    KtStr* pluginDir;
    KtAbstractEnv* env;
    uint8_t* siblingMode;
    KtStr* homeDefault;

    // The application base directory (the cache).
    const KtStr& baseDirectory();
    // The data directory (the ORVIK slot when set, else the KEL slot); the
    // default, when it is taken, is exported to the environment.
    const KtStr& dataDirectory();
    // The plugin directory (the cache).
    const KtStr& pluginDirectory();
    // The variable's value when set, else the data directory + sub; '/'
    // appended when missing.
    KtStr lookupDirectory(const char* variable, const char* sub);
};

// A resolver over the process-wide values; `env` must outlive it.
KtDirectoryResolver KtProcessDirectoryResolver(KtAbstractEnv* env);

// The process-wide resolver, built on first use.
KtDirectoryResolver& KtSharedDirectoryResolver();

// HOME with '/' appended when missing; "/" when HOME is not set.
KtStr KtHomeDirectory(KtAbstractEnv* env);
KtStr KtHomeDirectory();

const KtStr& KtBaseDirectory();
const KtStr& KtDataDirectory();
const KtStr& KtPluginDirectory();
// The base directory as C text.
const char* KtBaseDirectoryText();

// Computes the base directory when not yet known, then replaces it.
void KtSetBaseDirectory(const KtStr& dir);
void KtSetBaseDirectory(const char* dir);
void KtSetDataDirectory(const KtStr& dir);
// The data-directory value becomes null.
void KtResetDataDirectory();
bool KtDataDirectorySet();
void KtSetPluginDirectory(const KtStr& dir);
// Computes it when needed, then forgets it, so the next request computes it
// again.
void KtResetPluginDirectory();
bool KtHasBaseDirectory();
bool KtEnsureBaseDirectory();
// (sibling mode and PV_DIR set) or ORVIK_DIR set or KEL_DIR set.
bool KtBaseDirVariableSet();

// Fixed places under the base and data directories, each ending in '/'
// (except the history file).
KtStr KtBinDirectory();
KtStr KtAnimDirectory();
KtStr KtWorkspaceStateDirectory();
KtStr KtDirHistoryFile();
KtStr KtCaptureDirectory();
KtStr KtProbSpecDirectory();
KtStr KtSubjectDirectory();
KtStr KtCalibDirectory();
KtStr KtModelDirectory();
KtStr KtDofDirectory();
KtStr KtScalingDirectory();
KtStr KtHtrDirectory();
KtStr KtBvhDirectory();
KtStr KtMotionDirectory();
KtStr KtViewpointDirectory();
KtStr KtFlipbookDirectory();
KtStr KtAudioDirectory();
KtStr KtCameraDirectory();
KtStr KtThresholdsDirectory();
KtStr KtMasksDirectory();
KtStr KtCdfDirectory();
KtStr KtCharmapDirectory();
KtStr KtVolumeDirectory();
KtStr KtSliderProjectDirectory();
KtStr KtCspDirectory();
KtStr KtConfigDirectory(KtDirectoryResolver& resolver);
KtStr KtConfigDirectory();
KtStr KtFfdDirectory();
KtStr KtMarkerDirectory();
// <base>lib/tcl when that is a directory, else lib/tcl beside the directory
// that holds the executable.
KtStr KtTclDirectory();
// <base>tcllib/; null when there is no base directory.
KtStr KtTclLibDirectory();

// Variable names.
KtStr KtOrvikBaseDirVariable();
KtStr KtKelBaseDirVariable();
KtStr KtSiblingBaseDirVariable();
// "PV_DIR" in sibling mode; else "KEL_DIR" when KEL_DIR is set now; else
// "ORVIK_DIR".
KtStr KtBaseDirVariableName();
KtStr KtOrvikDataDirVariable();
KtStr KtKelDataDirVariable();
KtStr KtSiblingDataDirVariable();
// The variable that writers put in front of data paths as "$" + name:
// "PV_DATA_DIR" in sibling mode; else ORVIK_DATA_DIR when it is set now; else
// KEL_DATA_DIR when that is set now; else "ORVIK_DATA_DIR".
KtStr KtDataDirVariableName();
KtStr KtPluginsVariableName();
KtStr KtMaterialLibraryVariableName();

// Sibling mode and stored text.
bool KtSiblingMode();
void KtEnterSiblingMode();
void KtSetProductDirName(const KtStr& name);
KtStr KtProductDirName();
void KtSetStoredPath(const KtStr& path);
KtStr KtStoredPath();

// Live-tracking directory. Each variable is set to dir without one trailing
// '/'.
void KtSetEnvDirectory(const char* variable, const KtStr& dir, KtAbstractEnv* env);
// Sets ORVIK_LIVEMON_DIR, then KEL_LIVEMON_DIR.
void KtSetLivemonDirectory(const KtStr& dir, KtAbstractEnv* env);
void KtSetLivemonDirectory(const KtStr& dir);
// ORVIK_LIVEMON_DIR, else KEL_LIVEMON_DIR, else <temp>/livemon, set to both.
void KtInitLivemonDirectory(KtAbstractEnv* env);
void KtInitLivemonDirectory();
