/*
 * Tracks the chain of entered files by device and inode, refusing one already on it under whatever
 * name.
 */
#include "toolkit/system/KtIncludeGuard.h"

#include <sys/stat.h>

bool KtIncludeGuard::enter(const char* path) {
    struct stat info;
    if (!path || stat(path, &info) != 0) {
        m_chain.push_back({FileId(), false});
        return true;
    }
    const FileId id(info.st_dev, info.st_ino);
    // A refused file is not pushed, so it must not be matched by a leave.
    if (!m_onChain.insert(id).second) return false;
    m_chain.push_back({id, true});
    return true;
}

void KtIncludeGuard::leave() {
    if (m_chain.empty()) return;
    if (m_chain.back().known) m_onChain.erase(m_chain.back().id);
    m_chain.pop_back();
}
