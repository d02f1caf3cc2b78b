/*
 * Writes a specification as space-separated words, with the drop-frame mark joined to the rate:
 * 29.97 drop frame gives "29.970df".
 */
#include "skeleton/KaAMCTimecodeStreams.h"

#include <ostream>

#include "toolkit/core/KtSStream.h"

void KaAMCTimecodeSpec::write(std::ostream& out) const {
    out << name << " ";
    // An unknown rate gets no drop-frame mark, whatever the flags hold.
    if (rateUnknown) {
        out << "unknown";
    } else {
        KtWriteFixed(out, 3, rate);
        if (dropFrameUnknown)
            out << "--";
        else if (dropFrame)
            out << "df";
    }
    for (const KtStr& node : nodes) out << " " << node;
}
