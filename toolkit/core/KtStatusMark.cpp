#include "toolkit/core/KtStatusMark.h"

#include "toolkit/core/KtStatus.h"

KtStatusMark::KtStatusMark(const KtStatus* status)
    : m_status(status ? status : &KtGlobalStatus), m_sequence(KtMessage::LastSequence()) {}

bool KtStatusMark::errorSince() const {
    // Newer messages are always in front, so the walk ends at the first one
    // the mark already saw.
    for (const KtMessage* m = m_status->newest(); m && m->m_sequence > m_sequence; m = m->older())
        if (m->isError()) return true;
    return false;
}

bool KtStatusMark::messageSince() const {
    const KtMessage* newest = m_status->newest();
    return newest && newest->m_sequence > m_sequence;
}
