/*
 * Tests an id against a lock set, checking the flag first.
 */
#include "bodymap/KaSysVarIdSet.h"

bool KaSysVarIdSet::isLocked(int id) const { return locked && ids.count(id) != 0; }

bool KaIsLockedSysVar(const KaSysVarIdSet* set, int id) { return set && set->isLocked(id); }
