// The sequential raw-data reader: every frame in turn, then the index of
// frame positions and each indexed frame read again through it, and the
// search for one frame by id, in memory and by name.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/support/KtFuzzScratch.h"
#include "motion/rawdata/KhRDFrame.h"
#include "motion/rawdata/KhRDReader.h"
#include "toolkit/core/KtStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        KhRDReader reader(in);
        if (reader.isOpen()) {
            KhRDFrame frame;
            // Every frame the file claims, and one more to meet its end.
            for (int i = 0; i <= reader.numFrames() && !KtGlobalStatus.isError(); ++i) {
                if (reader.readFrame(frame)) break;
            }
            KtFuzzResetStatus();
            in.clear();
            in.seekg(0);
            KhRDReader indexed(in);
            if (indexed.isOpen()) {
                indexed.buildFrameIndex();
                const int slots = indexed.positions().count();
                for (int id = 1; id <= slots; ++id) indexed.readFrame(id, frame);
                indexed.readFrame(slots + 1, frame);
            }
        }
    }
    KtFuzzResetStatus();
    {
        std::istringstream in(bytes);
        KhRDFrame frame;
        KhReadRawFrame(in, 3, frame);
    }
    KtFuzzResetStatus();
    const std::string path = KtFuzzWriteScratchFile("take.raw", data, size);
    KhRDReader byName(path.c_str());
    if (byName.stream() && byName.isOpen()) {
        KhRDFrame frame;
        while (byName.nextFrameNumber() > 0 && !KtGlobalStatus.isError()) byName.skipCameras();
    }
    KtFuzzResetStatus();
    KhRDFrame frame;
    KhReadRawFrameFromFile(path.c_str(), 2, frame);
    KtFuzzResetStatus();
    return 0;
}
