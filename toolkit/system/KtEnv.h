// toolkit/system/KtEnv.h
//
// The process environment behind an interface, so that directory lookups and
// "$" expansion can be run against a made-up environment, plus the small
// environment functions used everywhere. Values travel as malloc'd copies
// (freed by the caller) or as KtStr, null when a variable is not set; an empty
// value is set. Nothing here reports through the message status: the
// "required" forms print "Environment variable '<name>' not defined." to
// standard error and end the process with status 1 when the variable is unset.
#pragma once

#include "toolkit/core/KtStr.h"

// An environment: a set of named values. No fields; implementations are
// short-lived objects and are never deleted through this interface.
class KtAbstractEnv {
public:
    // A malloc'd copy of the value that the caller frees; null when unset.
    virtual char* getenv(const char* name) = 0;
    // Sets the variable, replacing an old value.
    virtual void setenv(const char* name, const char* value) = 0;
    virtual void unsetenv(const char* name) = 0;

protected:
    ~KtAbstractEnv() = default;
};

// The process environment. Stateless: create one wherever it is needed.
class KtSystemEnv : public KtAbstractEnv {
public:
    char* getenv(const char* name) override;
    void setenv(const char* name, const char* value) override;
    void unsetenv(const char* name) override;
};

// A malloc'd copy of the variable's value, null when unset.
char* KtGetEnvCopy(const char* name);
// The same; an unset variable ends the process (message and status 1).
char* KtGetEnvCopyRequired(const char* name);
// 1 when the variable is set, else 0.
int KtEnvIsSet(const char* name);
// The system calls; setting overwrites.
void KtSetEnv(const char* name, const char* value);
void KtUnsetEnv(const char* name);

// The value as a KtStr through the process environment, or through `env`;
// null when unset.
KtStr KtGetEnv(const char* name);
KtStr KtGetEnv(const char* name, KtAbstractEnv* env);
// The same; an unset variable ends the process (message and status 1).
KtStr KtGetEnvRequired(const char* name);
KtStr KtGetEnvRequired(const char* name, KtAbstractEnv* env);
