/*
 * Reads and changes environment variables, either directly or through a KtAbstractEnv. Reads
 * through KtSystemEnv end in KtGetEnvCopy, and the required forms add an exit to the plain ones.
 */
#include "toolkit/system/KtEnv.h"

#include "toolkit/core/KtCString.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void ExitNotDefined(const char* name) {
    std::fprintf(stderr, "Environment variable '%s' not defined.\n", name);
    std::exit(1);
}

}  // namespace

char* KtSystemEnv::getenv(const char* name) { return KtGetEnvCopy(name); }

// The "::" is needed: inside the class a bare setenv would name this method. The 1 makes the call
// overwrite an existing value.
void KtSystemEnv::setenv(const char* name, const char* value) { ::setenv(name, value, 1); }

void KtSystemEnv::unsetenv(const char* name) { ::unsetenv(name); }

char* KtGetEnvCopy(const char* name) {
    // Copied because the pointer from std::getenv may stop being valid when the environment
    // changes.
    const char* value = std::getenv(name);
    return value ? KtStrdup(value) : nullptr;
}

char* KtGetEnvCopyRequired(const char* name) {
    char* value = KtGetEnvCopy(name);
    if (!value) ExitNotDefined(name);
    return value;
}

int KtEnvIsSet(const char* name) { return std::getenv(name) ? 1 : 0; }

void KtSetEnv(const char* name, const char* value) { ::setenv(name, value, 1); }

void KtUnsetEnv(const char* name) { ::unsetenv(name); }

KtStr KtGetEnv(const char* name) {
    KtSystemEnv env;
    return KtGetEnv(name, &env);
}

KtStr KtGetEnv(const char* name, KtAbstractEnv* env) {
    // The environment hands over a malloc'd copy, so it is freed here once result holds the text;
    // for an unset variable it is null, which free accepts.
    char* value = env->getenv(name);
    KtStr result(value);
    std::free(value);
    return result;
}

KtStr KtGetEnvRequired(const char* name) {
    KtSystemEnv env;
    return KtGetEnvRequired(name, &env);
}

KtStr KtGetEnvRequired(const char* name, KtAbstractEnv* env) {
    KtStr value = KtGetEnv(name, env);
    if (value.isNull()) ExitNotDefined(name);
    return value;
}
