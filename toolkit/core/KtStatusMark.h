// toolkit/core/KtStatusMark.h
//
// A mark on a message status, to ask afterwards what a piece of work added
// to it: whether any error came since the mark, a warning on top of it
// notwithstanding, or any message at all. The mark remembers a point in the
// process-wide order of messages, not a message, so clearing the status, or
// putting back a copy taken earlier, never makes it answer wrongly: what is
// in the status and came after the mark counts, nothing else does.
//
// Nothing fails. The status must outlive the mark; a mark is moved on by
// assigning a new one.
#pragma once

#include <cstdint>

class KtStatus;

class KtStatusMark {
public:
    // Marks `status` as it is now; null marks KtGlobalStatus.
    explicit KtStatusMark(const KtStatus* status = nullptr);

    // Whether the status holds an error added after the mark.
    bool errorSince() const;
    // Whether the status holds any message added after the mark.
    bool messageSince() const;

private:
    const KtStatus* m_status;
    std::uint64_t m_sequence;
};
