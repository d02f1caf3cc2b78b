/*
 * Asks the password database about the effective user, and the system for the host name.
 */
#include "toolkit/system/KtUserInfo.h"

#include <pwd.h>
#include <unistd.h>
#include <cstring>

bool KtUserInfo(KtStr* login, KtStr* realName) {
    struct passwd* entry = getpwuid(geteuid());
    if (!entry) return false;
    if (login) *login = entry->pw_name ? entry->pw_name : "";
    if (realName) *realName = entry->pw_gecos ? entry->pw_gecos : "";
    return true;
}

KtStr KtHostName() {
    char buffer[80];
    std::memset(buffer, 0, sizeof buffer);
    // The result is not checked: the buffer is zeroed beforehand, so a call that writes nothing
    // leaves an empty text.
    gethostname(buffer, sizeof buffer - 1);
    // gethostname need not terminate a name it had to cut.
    buffer[sizeof buffer - 1] = '\0';
    return KtStr(buffer);
}
