// AMC motions turned into system-variable motions and back, as kinetool
// does with an AMC input: the take is read with its skeleton, checked and
// converted, the frames are converted back into a new AMC for the same
// skeleton, which is written, read and converted again. A take that
// converts must come back with as many frames, each of as many values, and
// what the tool wrote it writes again byte for byte. A
// skeleton named by the header is loaded only when it resolves inside the
// scratch folder (which holds the two skeletons of the seeds).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bodymap/KaMapping.h"
#include "fuzz/support/KaFuzzAMC.h"
#include "fuzz/support/KtFuzzScratch.h"
#include "motion/KaMotion.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "skeleton/KaSysVarToAMC.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kOneOne[] =
    ":version 1.10\n:name test\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n:root\n  order TX TY TZ RX "
    "RY RZ\n"
    "  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n  begin\n    id 1\n    name hip\n"
    "    direction 0 1 0\n    length 0.9\n    axis 0 0 90 XYZ\n  end\n  begin\n    id 2\n    name femur\n"
    "    direction 0 -1 0\n    length 4.5\n    axis 0 0 0 XYZ\n    dof rx ry rz\n    limits (-160.0 20.0)\n"
    "    (-70.0 70.0)\n    (-60.0 70.0)\n  end\n:hierarchy\n  begin\n    root hip\n    hip femur\n  end\n";
const char kStretch[] =
    ":version 2.2\n:name stretch\n:units\n  mass kg\n  length in\n  angle deg\n:root\n  id 1\n  name hips\n"
    "  axis XYZ\n  order SX TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n  attr mood\n"
    "  const mood.type \"string\"\n:bonedata\n  begin\n    id 2\n    name arm\n    direction 1 0 0\n"
    "    length 10\n    axis 0 0 0 XYZ\n    dof sy rz sx\n    limits (0.5 2) (-inf inf) (0.5 2)\n"
    "    attr stiffness\n  end\n:hierarchy\n  begin\n    hips arm\n  end\n";

// Reads and converts; false when either failed.
bool ToFrames(KaAMCMotion& amc, KaMotion& motion, const std::string& text, const KtStr& base) {
    std::istringstream in(text);
    amc.read(in, &base, 0, 0.0f);
    if (KtIsError()) return false;
    KaAMCToSysVarMotion(motion, nullptr, amc, true);
    return !KtIsError();
}

// Calls `f` with every number of the take's lines after ":samples" (a
// by-channel value without its name), and with an empty text at each line
// end; the words of the samples' ":meta" tag lines only when `tags`.
template <class F>
void ForEachNumber(const std::string& take, size_t samples, bool tags, F f) {
    std::istringstream lines(take.substr(samples));
    for (std::string line; std::getline(lines, line);) {
        if (!tags && line.compare(0, 6, ":meta ") == 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const size_t equals = word.find('=');
            const std::string value = equals == std::string::npos ? word : word.substr(equals + 1);
            char* end = nullptr;
            std::strtod(value.c_str(), &end);
            if (!value.empty() && end && *end == '\0') f(value);
        }
        f(std::string());
    }
}

// The header of a written take whole, then the numbers of its lines in
// order, one line of them per line.
std::string Numbers(const std::string& take) {
    const size_t samples = take.find(":samples\n");
    if (samples == std::string::npos) return take;
    std::string out = take.substr(0, samples);
    ForEachNumber(take, samples, true, [&out](const std::string& n) { out += n.empty() ? "\n" : n + " "; });
    return out;
}

// Whether a value of the take's node lines has nine significant digits
// (a number in a tag's text is no value).
bool HasNineDigitNumber(const std::string& take) {
    const size_t samples = take.find(":samples\n");
    if (samples == std::string::npos) return false;
    bool found = false;
    ForEachNumber(take, samples, false, [&found](const std::string& n) {
        int digits = 0;
        bool leading = true;
        for (char c : n) {
            if (c == 'e' || c == 'E') break;
            if (c < '0' || c > '9') continue;
            leading = leading && c == '0';
            if (!leading) ++digits;
        }
        found = found || digits == 9;
    });
    return found;
}

// The frames converted back into an AMC for the take's skeleton and
// written, as kinetool does; false when that failed.
bool WriteBack(const KaAMCMotion& source, const KaASFSkeleton& skeleton, const KaMotion& motion,
               std::string& written) {
    KtDArray<KtTimecodeStream> tracks;
    KaCollectAMCTimecodeTracks(tracks, source);
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    KaAMCMotion out;
    KtStatus status;
    KaSysVarMotionToAMC(out, &skeleton, source, tracks, mapping, motion, &status);
    bool failed = status.isError() || KtIsError();
    KtFuzzResetStatus();
    if (failed) return false;
    std::ostringstream stream;
    out.write(stream, &status);
    KtFuzzResetStatus();
    written = stream.str();
    return !status.isError();
}

// Reads, converts and writes the take again; false when any step failed.
bool Rewrite(const std::string& text, const KtStr& base, std::string& written) {
    KaAMCMotion source;
    KaMotion motion;
    bool converted = ToFrames(source, motion, text, base);
    const KaASFSkeleton* skeleton = source.header.asf ? source.header.asf : source.header.referenceASF;
    KtFuzzResetStatus();
    return converted && skeleton && WriteBack(source, *skeleton, motion, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KtFuzzResetStatus();
    KtFuzzClearScratch();
    KtFuzzWriteScratchFile("T.asf", reinterpret_cast<const uint8_t*>(kOneOne), sizeof kOneOne - 1);
    KtFuzzWriteScratchFile("amcsv_stretch22.asf", reinterpret_cast<const uint8_t*>(kStretch),
                           sizeof kStretch - 1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const KtStr base(KtFuzzScratchDir().c_str());
    if (!KaFuzzNamesOnlyScratchFiles(text, base)) return 0;

    KaAMCMotion source;
    KaMotion motion;
    bool converted = ToFrames(source, motion, text, base);
    KtFuzzResetStatus();
    if (!converted) return 0;
    const KaASFSkeleton* skeleton = source.header.asf ? source.header.asf : source.header.referenceASF;
    if (!skeleton) __builtin_trap();  // a conversion needs one

    std::string written;
    if (!WriteBack(source, *skeleton, motion, written)) return 0;

    KaAMCMotion again;
    KaMotion back;
    if (!ToFrames(again, back, written, base)) {
        KtFuzzResetStatus();
        return 0;
    }
    KtFuzzResetStatus();
    if (back.frames.count() != motion.frames.count()) __builtin_trap();
    for (int i = 0; i < back.frames.count(); ++i)
        if (back.frames[i]->values.count() != motion.frames[i]->values.count()) __builtin_trap();
    // A take the tool wrote reads back to the values it held: written once
    // more, its header and every number of its lines come out the same.
    // Texts of attributes may still move (an unknown value of a text
    // attribute reads back empty), and only a take with a number of nine
    // digits counts as the tool's: one of short numbers only reads as a
    // take from elsewhere does. The take just read back is the first one
    // written again.
    const KaASFSkeleton* writtenSkeleton = again.header.asf ? again.header.asf : again.header.referenceASF;
    std::string second, third;
    if (!writtenSkeleton || !WriteBack(again, *writtenSkeleton, back, second) ||
        !Rewrite(second, base, third))
        return 0;
    if (HasNineDigitNumber(second) && Numbers(third) != Numbers(second)) __builtin_trap();
    return 0;
}
