/*
 * Works out the base, data and plugin directories, and places below them, from environment
 * variables and defaults, keeping the main results in process-wide values. A KtDirectoryResolver
 * is a bundle of pointers to such values and an environment, so a resolver built for a single call
 * and the shared one fill the same caches. The data and plugin defaults are built on the base
 * directory, so asking for either may compute the base first. The setters write straight into the
 * same values, and later requests see the change.
 */
#include "toolkit/system/KtDirectoryResolver.h"

#include "toolkit/system/KtEnv.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSystem.h"

#include <cstdio>
#include <cstdlib>

uint8_t KtSiblingModeFlag = 0;
KtStr KtProductDirNameValue("Undefined");
// ORVIK_PLUGINS, ORVIK_DATA_DIR and KEL_DATA_DIR are read here during static initialisation, so a
// later change to the environment does not by itself reach these values.
KtStr KtPluginDirCache(std::getenv("ORVIK_PLUGINS"));
KtStr KtOrvikDataDirValue(std::getenv("ORVIK_DATA_DIR"));
KtStr KtBaseDirCache;
KtStr KtKelDataDirValue(std::getenv("KEL_DATA_DIR"));
KtStr KtHomeDefaultCache;
KtStr KtDataDefaultCache;
KtStr KtStoredPathValue;

namespace {

// Adds a slash only when one is missing: "/a" becomes "/a/", "/a/" stays, and an empty text
// becomes "/".
KtStr WithSlash(const KtStr& dir) {
    KtStr result(dir);
    if (result.length() == 0 || result.lastChar() != '/') result += "/";
    return result;
}

// Drops a single slash at most: "/tmp/x/" gives "/tmp/x", but "/tmp/x//" gives "/tmp/x/".
KtStr WithoutOneSlash(const KtStr& dir) {
    if (dir.length() > 0 && dir.lastChar() == '/') return dir.dropRight(1);
    return dir;
}

}  // namespace

// The initialisers follow the field order of the struct. Six of them are KtStr pointers, so two
// swapped entries would still compile and silently mix up the caches.
KtDirectoryResolver KtProcessDirectoryResolver(KtAbstractEnv* env) {
    return KtDirectoryResolver{&KtOrvikDataDirValue, &KtKelDataDirValue, &KtDataDefaultCache,
                               &KtBaseDirCache,      &KtPluginDirCache,  env,
                               &KtSiblingModeFlag,   &KtHomeDefaultCache};
}

namespace {

// Steps 1 to 3 of the base-directory rule, without the final check.
void ComputeBaseDirectory(KtDirectoryResolver& r) {
    // A filled cache wins over the environment, so changing ORVIK_DIR after the first request has
    // no effect.
    if (!r.baseDir->isNull()) return;
    KtStr value = KtGetEnv("ORVIK_DIR", r.env);
    if (value.isNull() && *r.siblingMode) value = KtGetEnv("PV_DIR", r.env);
    if (value.isNull()) value = KtGetEnv("KEL_DIR", r.env);
    if (value.isNull()) {
        // Reached only when no variable is set. With HOME=/home/u the default is
        // "/home/u/Documents/orvik", and the base directory becomes that plus "/".
        if (r.homeDefault->isNull())
            *r.homeDefault = KtJoinPath(KtJoinPath(KtHomeDirectory(r.env), "Documents"), "orvik");
        value = *r.homeDefault;
    }
    if (!value.isNull()) *r.baseDir = WithSlash(value);
}

// Picks the slot by the same rule as dataDirectory(), anew on each call, so setting, resetting and
// testing act on the value that the next request would use.
KtStr& DataDirectorySlot() { return KtOrvikDataDirValue.isNull() ? KtKelDataDirValue : KtOrvikDataDirValue; }

// Relies on the data directory ending in "/": "/data/" and "anim" give "/data/anim/". This only
// builds text; the directory is neither created nor checked.
KtStr DataSub(const char* sub) { return KtDataDirectory() + sub + "/"; }

}  // namespace

const KtStr& KtDirectoryResolver::baseDirectory() {
    ComputeBaseDirectory(*this);
    if (baseDir->isNull()) {
        std::fputs("\nApplication base directory not set.\n\n", stderr);
        std::exit(1);
    }
    return *baseDir;
}

const KtStr& KtDirectoryResolver::dataDirectory() {
    // A reference, not a copy: the default and the added slash below are written back into the
    // chosen slot. When both slots are null, that is the KEL one.
    KtStr& slot = orvikDataDir->isNull() ? *kelDataDir : *orvikDataDir;
    if (slot.isNull()) {
        // The default has a cache of its own, so after a reset of the slot the same default comes
        // back, even if the base directory was replaced in between.
        if (dataDefault->isNull())
            *dataDefault = KtJoinPath(KtJoinPath(baseDirectory(), "workspace"), "default");
        slot = *dataDefault;
        // Exported before the slash is added: with base "/opt/orvik/" the variables get
        // "/opt/orvik/workspace/default", while the caller gets it with "/" at the end.
        env->setenv("KEL_DATA_DIR", slot.c_str());
        env->setenv("ORVIK_DATA_DIR", slot.c_str());
        env->setenv("PV_DATA_DIR", slot.c_str());
    }
    if (slot.length() == 0 || slot.lastChar() != '/') slot += "/";
    return slot;
}

const KtStr& KtDirectoryResolver::pluginDirectory() {
    if (!pluginDir->isNull()) return *pluginDir;
    // Matters after KtResetPluginDirectory: the variable is read again, so its current value
    // counts rather than the one at program start.
    KtStr value = KtGetEnv("ORVIK_PLUGINS", env);
    if (value.isNull()) value = KtJoinPath(KtJoinPath(baseDirectory(), "lib"), "plugins");
    *pluginDir = WithSlash(value);
    return *pluginDir;
}

// Nothing is cached for the variable itself, so a change to it shows on the next call. A variable
// set to an empty text counts as set and gives "/".
KtStr KtDirectoryResolver::lookupDirectory(const char* variable, const char* sub) {
    KtStr value = KtGetEnv(variable, env);
    if (value.isNull()) value = dataDirectory() + sub;
    return WithSlash(value);
}

KtDirectoryResolver& KtSharedDirectoryResolver() {
    // Static like the resolver, which keeps a pointer to it for the rest of the process.
    static KtSystemEnv env;
    static KtDirectoryResolver resolver = KtProcessDirectoryResolver(&env);
    return resolver;
}

KtStr KtHomeDirectory(KtAbstractEnv* env) {
    KtStr home = KtGetEnv("HOME", env);
    if (home.isNull()) return KtStr("/");
    return WithSlash(home);
}

KtStr KtHomeDirectory() {
    KtSystemEnv env;
    return KtHomeDirectory(&env);
}

const KtStr& KtBaseDirectory() {
    KtSystemEnv env;
    // The environment and resolver end with this call, but the returned reference is to the
    // process-wide cache and stays valid; it shows any later replacement of the base directory.
    return KtProcessDirectoryResolver(&env).baseDirectory();
}

const KtStr& KtDataDirectory() {
    KtSystemEnv env;
    return KtProcessDirectoryResolver(&env).dataDirectory();
}

const KtStr& KtPluginDirectory() {
    KtSystemEnv env;
    return KtProcessDirectoryResolver(&env).pluginDirectory();
}

const char* KtBaseDirectoryText() {
    KtSystemEnv env;
    KtDirectoryResolver resolver = KtProcessDirectoryResolver(&env);
    // Called directly instead of baseDirectory(), so that an unset base leads to the variable
    // search below and not to that method's exit.
    ComputeBaseDirectory(resolver);
    if (KtBaseDirCache.isNull()) {
        const char* names[] = {"PV_DIR", "ORVIK_DIR", "KEL_DIR"};
        for (const char* name : names) {
            // Compares pointers, not text, which works because name is a copy of the array
            // element. PV_DIR counts only in sibling mode.
            if (name == names[0] && !KtSiblingModeFlag) continue;
            if (KtEnvIsSet(name)) {
                KtBaseDirCache = WithSlash(KtGetEnvRequired(name));
                break;
            }
        }
        // Called for its effect: when ORVIK_DIR is unset it prints the message and ends the
        // process.
        if (KtBaseDirCache.isNull()) KtGetEnvRequired("ORVIK_DIR");
    }
    return KtBaseDirCache.c_str();
}

// Data and plugin directories already derived from the old base keep their values; only those
// computed later use the new one.
void KtSetBaseDirectory(const KtStr& dir) {
    KtBaseDirectory();
    KtBaseDirCache = WithSlash(dir);
}

void KtSetBaseDirectory(const char* dir) { KtSetBaseDirectory(KtStr(dir)); }

// Changes the slot only and exports nothing, so the environment variables keep their old values.
void KtSetDataDirectory(const KtStr& dir) { DataDirectorySlot() = WithSlash(dir); }

// If the ORVIK slot was in use and the KEL slot holds a value, that value becomes the data
// directory; otherwise the next request takes the default.
void KtResetDataDirectory() { DataDirectorySlot().release(); }

bool KtDataDirectorySet() { return !DataDirectorySlot().isNull(); }

void KtSetPluginDirectory(const KtStr& dir) {
    KtPluginDirectory();
    KtPluginDirCache = WithSlash(dir);
}

void KtResetPluginDirectory() {
    KtPluginDirectory();
    KtPluginDirCache.release();
}

bool KtHasBaseDirectory() {
    // Not a pure query: this computes and caches the base directory if that has not happened yet.
    KtBaseDirectory();
    return !KtBaseDirCache.isNull() || KtBaseDirVariableSet();
}

bool KtEnsureBaseDirectory() { return KtHasBaseDirectory() || KtBaseDirectoryText() != nullptr; }

bool KtBaseDirVariableSet() {
    return (KtSiblingModeFlag && KtEnvIsSet("PV_DIR")) || KtEnvIsSet("ORVIK_DIR") || KtEnvIsSet("KEL_DIR");
}

KtStr KtBinDirectory() { return KtBaseDirectory() + "bin" + "/"; }
KtStr KtAnimDirectory() { return DataSub("anim"); }
KtStr KtWorkspaceStateDirectory() { return DataSub(".workspace"); }
KtStr KtDirHistoryFile() { return KtDataDirectory() + ".workspace" + "/" + "dir_history"; }
KtStr KtCaptureDirectory() { return DataSub("capture"); }
KtStr KtProbSpecDirectory() { return DataSub("probspec"); }
KtStr KtSubjectDirectory() { return DataSub("subject"); }
KtStr KtCalibDirectory() { return DataSub("calib"); }
KtStr KtModelDirectory() { return DataSub("model"); }
KtStr KtDofDirectory() { return DataSub("dof"); }
KtStr KtScalingDirectory() { return DataSub("scaling"); }
KtStr KtHtrDirectory() { return DataSub("htr"); }
KtStr KtBvhDirectory() { return DataSub("bvh"); }
KtStr KtMotionDirectory() { return DataSub("motion"); }
KtStr KtViewpointDirectory() { return DataSub("viewpoint"); }
KtStr KtFlipbookDirectory() { return DataSub("flipbook"); }
KtStr KtAudioDirectory() { return DataSub("audio"); }
KtStr KtCameraDirectory() { return DataSub("camera"); }
KtStr KtThresholdsDirectory() { return DataSub("thresholds"); }
KtStr KtMasksDirectory() { return DataSub("masks"); }
KtStr KtCdfDirectory() { return DataSub("cdf"); }
KtStr KtCharmapDirectory() { return DataSub("charmap"); }
KtStr KtSliderProjectDirectory() { return DataSub("sliderproject"); }
KtStr KtCspDirectory() { return DataSub("csp"); }
KtStr KtFfdDirectory() { return DataSub("ffd"); }
KtStr KtMarkerDirectory() { return DataSub("marker"); }

KtStr KtVolumeDirectory() {
    KtSystemEnv env;
    return KtProcessDirectoryResolver(&env).lookupDirectory("O_VOLUME_DIR", "volume");
}

// The "default" here is a subdirectory of the data directory, so with neither variable nor data
// directory set and base "/opt/orvik/" the answer is "/opt/orvik/workspace/default/default/".
KtStr KtConfigDirectory(KtDirectoryResolver& resolver) {
    return resolver.lookupDirectory("O_CONFIG_DIR", "default");
}

KtStr KtConfigDirectory() { return KtConfigDirectory(KtSharedDirectoryResolver()); }

KtStr KtTclLibDirectory() {
    if (!KtHasBaseDirectory()) return KtStr();
    return KtBaseDirectory() + "tcllib" + "/";
}

KtStr KtOrvikBaseDirVariable() { return KtStr("ORVIK_DIR"); }
KtStr KtKelBaseDirVariable() { return KtStr("KEL_DIR"); }
KtStr KtSiblingBaseDirVariable() { return KtStr("PV_DIR"); }

KtStr KtBaseDirVariableName() {
    if (KtSiblingModeFlag) return KtSiblingBaseDirVariable();
    if (KtEnvIsSet("KEL_DIR")) return KtKelBaseDirVariable();
    return KtOrvikBaseDirVariable();
}

KtStr KtOrvikDataDirVariable() { return KtStr("ORVIK_DATA_DIR"); }
KtStr KtKelDataDirVariable() { return KtStr("KEL_DATA_DIR"); }
KtStr KtSiblingDataDirVariable() { return KtStr("PV_DATA_DIR"); }

// Looks at the environment as it is now, not at the slots. Once dataDirectory() has exported its
// default, ORVIK_DATA_DIR is set and is the name given outside sibling mode.
KtStr KtDataDirVariableName() {
    if (KtSiblingModeFlag) return KtSiblingDataDirVariable();
    if (KtEnvIsSet("ORVIK_DATA_DIR")) return KtOrvikDataDirVariable();
    if (KtEnvIsSet("KEL_DATA_DIR")) return KtKelDataDirVariable();
    return KtOrvikDataDirVariable();
}

KtStr KtPluginsVariableName() { return KtStr("ORVIK_PLUGINS"); }

KtStr KtMaterialLibraryVariableName() { return KtStr(KtSiblingModeFlag ? "PV_MTL_LIB" : "WF_MTL_LIB"); }

bool KtSiblingMode() { return KtSiblingModeFlag != 0; }

// Must come before the first base directory request if PV_DIR is to count, because a base already
// cached is not computed again.
void KtEnterSiblingMode() {
    KtSiblingModeFlag = 1;
    KtProductDirNameValue = "Pevrin";
}

void KtSetProductDirName(const KtStr& name) { KtProductDirNameValue = name; }
KtStr KtProductDirName() { return KtProductDirNameValue; }
void KtSetStoredPath(const KtStr& path) { KtStoredPathValue = path; }
KtStr KtStoredPath() { return KtStoredPathValue; }

void KtSetEnvDirectory(const char* variable, const KtStr& dir, KtAbstractEnv* env) {
    env->setenv(variable, WithoutOneSlash(dir).c_str());
}

void KtSetLivemonDirectory(const KtStr& dir, KtAbstractEnv* env) {
    KtSetEnvDirectory("ORVIK_LIVEMON_DIR", dir, env);
    KtSetEnvDirectory("KEL_LIVEMON_DIR", dir, env);
}

void KtSetLivemonDirectory(const KtStr& dir) {
    KtSystemEnv env;
    KtSetLivemonDirectory(dir, &env);
}

// Reads the first variable that is set but writes both, so they agree afterwards:
// KEL_LIVEMON_DIR=/tmp/lm/ alone leaves both as "/tmp/lm".
void KtInitLivemonDirectory(KtAbstractEnv* env) {
    KtStr dir = KtGetEnv("ORVIK_LIVEMON_DIR", env);
    if (dir.isNull()) dir = KtGetEnv("KEL_LIVEMON_DIR", env);
    if (dir.isNull()) dir = KtJoinPath(KtStr(KtTempDirectory()), "livemon");
    KtSetLivemonDirectory(dir, env);
}

void KtInitLivemonDirectory() {
    KtSystemEnv env;
    KtInitLivemonDirectory(&env);
}
