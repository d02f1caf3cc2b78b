// toolkit/system/KtIncludeGuard.h
//
// The chain of files a reader is inside of while it follows the includes
// of a file form (mapping files, model files, scaling files): a reader
// enters a file before it reads it and leaves it once that file and
// everything it includes are read. Entering a file that is already on the
// chain is refused, since reading it would include it again without end.
// Files are told apart by device and inode, links followed, so two
// spellings of one path, or a link and its file, are the same file. A file
// that was entered and left again may be entered anew: one file included
// twice side by side is no cycle. A file that cannot be examined (it does
// not exist, say) is entered as a file of its own that matches nothing;
// the reader's opening then says what is wrong with it.
//
// Nothing here reports: a refusal is answered false and the reader says
// in its own words which file includes itself. Entering and leaving take
// constant time, whatever the depth of the chain.
#pragma once

#include <sys/types.h>

#include <set>
#include <utility>
#include <vector>

class KtIncludeGuard {
public:
    KtIncludeGuard() = default;
    KtIncludeGuard(const KtIncludeGuard&) = delete;
    KtIncludeGuard& operator=(const KtIncludeGuard&) = delete;

    // Puts the file at `path` on the chain; false, leaving the chain as it
    // was, when that file is on it already.
    [[nodiscard]] bool enter(const char* path);
    // Takes the file entered last off the chain; nothing when it is empty.
    void leave();

    // The number of files on the chain.
    int depth() const { return static_cast<int>(m_chain.size()); }

private:
    typedef std::pair<dev_t, ino_t> FileId;
    struct Entry {
        FileId id;
        bool known;
    };
    std::vector<Entry> m_chain;
    std::set<FileId> m_onChain;
};
