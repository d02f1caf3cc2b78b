// skeleton/KaAMCTimecodeStreams.h
//
// One :timecode-specification line of an AMC header: the track's name, its
// base rate and drop-frame flag (each possibly unknown) and the node names
// that follow. Nothing here reports; the writer leaves a failed stream to
// its caller.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "toolkit/core/KtStr.h"

// One :timecode-specification line. The i-th timecode value of every sample
// belongs to the i-th specification.
struct KaAMCTimecodeSpec {
    KtStr name;
    uint8_t rateUnknown = 1;
    float rate = 0.0f;
    uint8_t dropFrameUnknown = 1;
    uint8_t dropFrame = 0;
    // The further words of the line; name maps rename them like node names.
    std::vector<KtStr> nodes;

    // Name, rate text and node names, without indentation or line end.
    void write(std::ostream& out) const;
};
