// toolkit/system/KtUserInfo.h
//
// Who runs the program and where: the effective user's login and full name
// from the user database, and the host name. Nothing is reported: a user
// without a database entry gives false, a host name that cannot be read an
// empty text.
#pragma once

#include "toolkit/core/KtStr.h"

// False when the effective user has no password entry. Otherwise true; `login`
// (when given) becomes the login name and `realName` (when given) the entry's
// comment (full name) field.
bool KtUserInfo(KtStr* login, KtStr* realName);

// The host name, at most 79 characters.
KtStr KtHostName();
