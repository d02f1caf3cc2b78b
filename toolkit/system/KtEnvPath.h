// toolkit/system/KtEnvPath.h
//
// "$" references in paths and texts: "$NAME" runs up to the next slash,
// space, tab, form feed or line feed and is replaced by the variable's value.
// A reference to an unset variable stays as it is, and a value that holds
// references of its own is expanded in turn, except that a variable already
// being expanded is never expanded inside itself: such a reference is left as
// it stands, so a self-referring value cannot make the text grow without end.
// Collapsing is the reverse for one variable: a path inside the directory a
// variable names is written as "$" + name + the rest. Nothing here reports;
// the forms without an environment use the process environment.
#pragma once

#include "toolkit/core/KtStr.h"

class KtAbstractEnv;

// Expansion with the values inserted as they are.
KtStr KtExpandEnvVars(const KtStr& text);
KtStr KtExpandEnvVars(const KtStr& text, KtAbstractEnv* env);
void KtExpandEnvVarsInPlace(KtStr& text);
void KtExpandEnvVarsInPlace(KtStr& text, KtAbstractEnv* env);

// Expansion with each value's trailing '/' characters dropped, so that
// "$DIR/x" gives one slash whatever DIR ends with.
KtStr KtExpandEnvPath(const KtStr& text);
KtStr KtExpandEnvPath(const KtStr& text, KtAbstractEnv* env);
void KtExpandEnvPathInPlace(KtStr& text);
void KtExpandEnvPathInPlace(KtStr& text, KtAbstractEnv* env);

// A text that both expansions (with `env`) give back as `text`: `text` as
// it stands, except that each "$" whose reference names a variable that is
// set is the character 127, which the expansion turns back into "$" without
// expanding it. A reference to an unset variable stays a reference, to be
// expanded once the variable is set. (A character 127 that `text` holds
// comes back as "$".)
KtStr KtUnexpandedEnvText(const KtStr& text, KtAbstractEnv* env);
KtStr KtUnexpandedEnvText(const KtStr& text);

// When `path` lies in the directory named by the variable `name` (the value
// without trailing '/', ending at a directory boundary of the path), replaces
// that leading part by "$" + name. Returns 1 when the path was changed, else 0
// (also when the variable is unset).
int KtCollapseEnvPath(KtStr& path, const KtStr& name, KtAbstractEnv* env);
// A collapsed copy; `changed` (when given) tells whether it differs.
KtStr KtCollapsedEnvPath(const KtStr& path, const KtStr& name, KtAbstractEnv* env, bool* changed = nullptr);
KtStr KtCollapsedEnvPath(const KtStr& path, const KtStr& name, bool* changed = nullptr);
