// skeleton/KaAMCChannelLayout.h
//
// The channel names of the last by-channel node line that was resolved for
// one node, so that the conversions find each channel's place once per
// layout instead of once per value: a take names the same channels in the
// same order line after line, and comparing a line's names with the
// remembered ones costs far less than looking each one up. A line that
// names its channels otherwise (another order, one more or less) does not
// match, and its caller resolves it anew and remembers it. Names are told
// apart byte by byte, and a null name differs from an empty one, as the
// lookups they stand in for tell them apart. Used only inside skeleton/.
// Nothing here reports or fails.
#pragma once

#include <vector>

#include "toolkit/core/KtStr.h"

class KaAMCDOFGroup;

class KaAMCChannelLayout {
public:
    // Whether the line names exactly the remembered channels, in order.
    bool matches(const KaAMCDOFGroup& group) const;
    // Remembers the line's channel names (sharing their text).
    void remember(const KaAMCDOFGroup& group);

private:
    bool m_known = false;
    std::vector<KtStr> m_names;
};
