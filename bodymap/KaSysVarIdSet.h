// bodymap/KaSysVarIdSet.h
//
// The set of locked system variables of a mapping: a flag and the ids it
// locks. The ids count as locked only while the flag is set, so a caller can
// switch locking off without losing the set. Nothing here fails or reports.
#pragma once

#include <set>

struct KaSysVarIdSet {
    bool locked = false;
    std::set<int> ids;

    // Whether `id` is locked: the flag is set and the set holds the id.
    bool isLocked(int id) const;
};

// The same test through a pointer that may be null (nothing locked).
bool KaIsLockedSysVar(const KaSysVarIdSet* set, int id);
