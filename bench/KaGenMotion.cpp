// bench/KaGenMotion.cpp
//
// Writes a large system-variable motion for timing the tool: frames numbered
// 1..N, each with V smoothly varying values and a 30 fps master timecode,
// saved through the library's own writer so the file is exactly what the
// tool reads and writes. Usage: KaGenMotion <out> <frames> <vars> text|binary
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/timecode/KtTimecode.h"

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[4], "text") != 0 && std::strcmp(argv[4], "binary") != 0)) {
        std::fprintf(stderr, "usage: %s <out> <frames> <vars> text|binary\n", argv[0]);
        return 1;
    }
    const int numFrames = std::atoi(argv[2]);
    const int numVars = std::atoi(argv[3]);
    if (numFrames < 1 || numFrames > 10000000 || numVars < 1) {
        std::fprintf(stderr, "frames must be 1 to 10000000 and vars at least 1\n");
        return 1;
    }
    KaMotion motion;
    motion.setNumSysVars(numVars);
    motion.fileType = std::strcmp(argv[4], "text") == 0 ? KaMotion::TextFile : KaMotion::BinaryFile;
    motion.setFrameRate(30.0f);
    motion.setTimecodeRate(30.0f);
    const KtStr master("master");
    KaFrame frame(1, numVars);
    for (int f = 1; f <= numFrames; ++f) {
        frame.number = f;
        for (int v = 0; v < numVars; ++v)
            frame.values[v].value = std::sin(0.01f * f + 0.37f * v) * (1.0f + v);
        KtTimecode tc;
        tc.fromFrameNumber(f - 1, 30, false);
        unsigned packed = 0;
        tc.pack(packed);
        frame.setTimecode(master, packed, 0.0f);
        motion.appendFrame(frame);
    }
    if (!KaSaveSysVarMotion(motion, argv[1], nullptr)) {
        KtReportStatus(nullptr);
        return 1;
    }
    return 0;
}
