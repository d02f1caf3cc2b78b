// toolkit/system/KtFileReplacement.h
//
// Writing a file so that it appears whole or not at all. The new content is
// written to a stand-in file made beside the destination (the same folder,
// so that a rename can put it in place), and renamed over the destination
// only once all of it was written; until then the old file is untouched,
// and a failed or interrupted write leaves it as it was and no stand-in
// behind. A destination that is a symbolic link keeps being one: the file
// it points to is replaced. In a sticky folder that everyone may write to
// (/tmp, say) a link is followed only where the kernel would follow it: it
// belongs to the user who runs or to the folder's owner; a link that another
// user planted there is refused and nothing is written. The replaced file
// keeps its permission bits
// (and its owner and group, where the system allows it); a new one gets
// the bits a plain create would give it. A destination that
// exists and is no regular file (a device such as /dev/null, a named pipe)
// cannot be replaced: it is written directly.
//
// The stand-in is named after the destination with ".ktXXXXXX" before a
// compressed ending (".gz", ".Z", ".jpeg"), so that a compressed stream
// picks the same program for it. It is registered with KtRemoveOnSignal
// while it exists, so the cleanup handlers of KtSignal.h remove it when a
// signal ends the run.
//
// Failure: begin and commit add their message, with the system's reason, to
// the status they are given (KtGlobalStatus for null) and answer false; the
// destination is untouched then. Nothing here throws.
#pragma once

#include "toolkit/core/KtStr.h"

class KtStatus;

class KtFileReplacement {
public:
    KtFileReplacement() = default;
    // Abandons a stand-in that was not committed.
    ~KtFileReplacement();
    KtFileReplacement(const KtFileReplacement&) = delete;
    KtFileReplacement& operator=(const KtFileReplacement&) = delete;

    // Settles what to write for `destination`: the stand-in, made empty
    // (mode 0600) in the folder of the file the destination stands for, or
    // the destination itself when it is no regular file. When no stand-in
    // can be made there: "Unable to create a temporary file in folder
    // "<folder>"; "<destination>" is left as it was." (or, for a file that
    // does not exist yet, "Unable to create a temporary file in folder
    // "<folder>".") after the system's reason. A link that another user
    // planted in a shared folder: "Refusing to follow the symbolic link
    // "<link>" that another user made in the shared folder "<folder>".".
    bool begin(const char* destination, KtStatus* status);

    // The file to write to; null before begin.
    const KtStr& writePath() const { return m_writePath; }
    // True when the destination is written directly (no stand-in).
    bool isDirect() const { return m_standIn.isNull(); }

    // Gives the stand-in its final owner and permission bits and renames it over the
    // destination. A failure removes the stand-in and adds "Unable to
    // replace file "<destination>" by the new one: <reason>.".
    // True at once when writing directly.
    bool commit(KtStatus* status);

    // Removes the stand-in; the destination stays as it was.
    void abandon();

    // Moves the messages of `from` onto `to` (null: KtGlobalStatus) in their
    // order, with every mention of the stand-in read as the destination: the
    // user never sees the name of the file that stood in for theirs.
    void takeMessages(KtStatus& from, KtStatus* to) const;

private:
    KtStr m_destination;
    KtStr m_target;  // the file that is replaced: the destination, links followed
    KtStr m_standIn;
    KtStr m_writePath;
    unsigned m_mode = 0;
    bool m_keepsOwner = false;
    int m_owner = -1;
    int m_group = -1;
};
