// Writes the seed corpora of the fuzz targets: the tests' fixtures and the
// example take as they are, the same motions and raw data re-written by the
// project's own writers in both forms, a few motions made here to reach
// what the fixtures lack (own timecode tracks with fractions, values that
// are not finite, a motion without frames), kinetool runs over them, and
// short texts for the parsers. Seeds are kept small so that a replay stays
// quick; the regression inputs beside them are written by hand.
// Usage: KaFuzzSeeds <project folder>   (writes into fuzz/corpus/)
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

std::string g_root;
// Failures are counted rather than ending the run, so one bad seed does not keep the others from
// being written; main turns the count into the exit code.
int g_failures = 0;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that did not open shows here; it is counted and gives an empty text.
    if (!in) {
        std::fprintf(stderr, "KaFuzzSeeds: cannot read %s\n", path.c_str());
        ++g_failures;
    }
    return text.str();
}

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string folder = g_root + "/fuzz/corpus/" + target;
    // The result is not looked at: the folder usually exists from an earlier run. Only the last
    // level is made, so fuzz/corpus must be there already; if it is not, the write below fails and
    // is counted.
    mkdir(folder.c_str(), 0755);
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write that fails late still shows in the check that
    // follows.
    out.close();
    if (!out) {
        std::fprintf(stderr, "KaFuzzSeeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
        ++g_failures;
    }
}

std::string Written(const KaMotion& motion, int fileType) {
    // The form is chosen through the motion's own `fileType`, so a copy is changed and the
    // caller's motion stays as it is.
    KaMotion copy = motion;
    copy.fileType = fileType;
    std::ostringstream out;
    KtStatus status;
    if (!KaWriteSysVarMotion(copy, out, &status)) ++g_failures;
    return out.str();
}

KaMotion Loaded(const std::string& bytes) {
    KaMotion motion;
    std::istringstream in(bytes);
    KaReadSysVarMotion(motion, in);
    // Success is read from the global status, not from a return value. It is cleared afterwards,
    // or one bad file would count against each later load.
    if (KtGlobalStatus.isError()) ++g_failures;
    KtGlobalStatus.clear();
    return motion;
}

// Four frames at 30 fps from 10:00:00:28 (over a second boundary), each
// with its own "cam" track a third of a frame behind, two with tags.
KaMotion TrackedMotion() {
    KaMotion motion;
    motion.setNumSysVars(2);
    for (int i = 0; i < 4; ++i) {
        // Frame numbers start at 1, while `i` and the positions in `motion.frames` start at 0.
        KaFrame frame(i + 1, 2);
        frame.values[0].value = 0.5f * static_cast<float>(i);
        frame.values[1].value = -1.25f;
        // For i = 0 to 3 this gives 10:00:00:28, 10:00:00:29, 10:00:01:00 and 10:00:01:01.
        frame.setTimecode(KaMasterTrack, KtAddFramesToTimecode(KtPackTimecode(10, 0, 0, 28, 30), i), 0.0f);
        // Starting at 09:59:59:29, the first step already carries through second, minute and hour
        // to 10:00:00:00.
        frame.setTimecode("cam", KtAddFramesToTimecode(KtPackTimecode(9, 59, 59, 29, 30), i), 0.33f);
        motion.appendFrame(frame);
    }
    // Tags are set on the stored frames, by position: 1 and 3 are the frames numbered 2 and 4.
    // This value holds blanks and quotes of its own, which a text form has to keep apart from its
    // own marks.
    motion.frames[1]->tags->setTag("note", "a \"quoted\" word");
    motion.frames[3]->tags->setTag("SRCTC", "01:00:00:00");
    motion.setHeaderTag("FRAME_RATE", "30.000000");
    motion.setHeaderTag("TIMECODE_RATE", "30.000000");
    return motion;
}

// Values that are not finite and frames without timecode, out of order
// numbers written in order by the writer.
KaMotion NonFiniteMotion() {
    KaMotion motion;
    motion.setNumSysVars(3);
    // One value for each of the three variables, the same in every frame.
    const float values[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The numbers rise but leave gaps: there is no frame 3, 4, 6, 7 or 8.
    for (int number : {2, 5, 9}) {
        KaFrame frame(number, 3);
        for (int v = 0; v < 3; ++v) frame.values[v].value = values[v];
        motion.appendFrame(frame);
    }
    return motion;
}

// Three variables are declared but no frame is appended, so a reader meets a variable count with
// no values behind it.
KaMotion EmptyMotion() {
    KaMotion motion;
    motion.setNumSysVars(3);
    motion.setHeaderTag("FRAME_RATE", "24");
    return motion;
}

// Reads raw data from `text` and writes it again in `format`. A failed read is counted, yet the
// writing still goes ahead with whatever `data` holds.
std::string RawWritten(const std::string& text, int format) {
    KhRDData data;
    std::istringstream in(text);
    if (!KhReadRawData(data, in)) ++g_failures;
    // The return value has already told the outcome; the status is emptied because Loaded takes
    // any error found there as its own.
    KtGlobalStatus.clear();
    std::ostringstream out;
    if (!KhWriteRawData(data, out, format)) ++g_failures;
    return out.str();
}

// Lays out one kinetool run as text: an argument a line, a blank line, then the input.
// {"framerange", "in"} becomes "framerange", "in", an empty line and the bytes of `in`. An empty
// argument would look like the blank line that ends the list.
std::string Run(const std::vector<std::string>& args, const std::string& in, const std::string& in2 = "") {
    std::string text;
    for (const std::string& arg : args) text += arg + "\n";
    text += "\n" + in;
    // The separator brings its own line break, so "%%" stands on a line by itself even when the
    // first input does not end in one.
    if (!in2.empty()) text += "\n%%\n" + in2;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: KaFuzzSeeds <project folder>\n");
        return 2;
    }
    // Has to be set before the first Put, which builds its folder from it.
    g_root = argv[1];
    const std::string walk = ReadWhole(g_root + "/examples/walk.sv");
    const std::string tagged = ReadWhole(g_root + "/tests/data/sv_tagged_motion.txt");
    const std::string raw = ReadWhole(g_root + "/tests/data/rd_frames_1_2_4.txt");

    // The keys become the seed names. The two files are loaded and checked here, the other three
    // motions are built in memory.
    const std::map<std::string, KaMotion> motions = {{"walk", Loaded(walk)},
                                                     {"tagged", Loaded(tagged)},
                                                     {"tracks", TrackedMotion()},
                                                     {"nonfinite", NonFiniteMotion()},
                                                     {"empty", EmptyMotion()}};
    // Each motion goes out in both forms under the same seed name; the target's folder tells them
    // apart.
    for (const auto& m : motions) {
        Put("KaSysVarTextFuzz", "seed-" + m.first, Written(m.second, KaMotion::TextFile));
        Put("KaSysVarBinaryFuzz", "seed-" + m.first, Written(m.second, KaMotion::BinaryFile));
    }
    // The fixture's own bytes, beside "seed-tagged", which holds the same motion as the writer
    // lays it out.
    Put("KaSysVarTextFuzz", "seed-tagged-fixture", tagged);

    // Both targets get the same pair: the fixture as it is and its binary form.
    for (const char* target : {"KhRawDataFuzz", "KhRDReaderFuzz"}) {
        Put(target, "seed-frames-1-2-4-text", raw);
        Put(target, "seed-frames-1-2-4-binary", RawWritten(raw, KhRawDataBinaryFormat));
    }

    // `at` is needed here, as the map is const and has no usable operator[].
    const std::string text = Written(motions.at("tracks"), KaMotion::TextFile);
    const std::string binary = Written(motions.at("walk"), KaMotion::BinaryFile);
    // Each entry pairs a seed name with its run. The name can differ from the command, as in
    // "stripetc-auto", since two entries of one name would overwrite each other's file. The inputs
    // alternate between text and binary motions, and "eraseotherframes" gives "in" as its last two
    // arguments, where "eraseframes" gives "in" and "out".
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"pack", Run({"pack", "in", "out"}, text)},
        {"selectframes", Run({"selectframes", "2", "3", "in", "out"}, binary)},
        {"eraseframes", Run({"eraseframes", "2-3,5", "in", "out"}, walk)},
        {"eraseotherframes", Run({"eraseotherframes", "1,3-4", "in", "in"}, text)},
        {"deleteoddframes", Run({"deleteoddframes", "in", "out"}, binary)},
        {"setfirstframe", Run({"setfirstframe", "101", "in", "out"}, text)},
        {"combine", Run({"combine", "in", "in2", "out"}, walk, binary)},
        {"checkframes", Run({"checkframes", "1-12", "in"}, walk)},
        {"framerange", Run({"framerange", "in"}, binary)},
        {"timecoderange", Run({"timecoderange", "in"}, text)},
        {"timecodeframerange", Run({"timecodeframerange", "10:30:00:14", "10:30:00:17", "in"}, walk)},
        {"smoothvars", Run({"smoothvars", "1", "in", "out"}, text)},
        {"stripetc", Run({"stripetc", "-start_tc", "01:00:00:00", "-timecode_fps", "30", "-motion_fps", "60",
                          "in", "out"},
                         text)},
        {"stripetc-auto",
         Run({"stripetc", "-start_tc", "auto", "-timecode_fps", "30", "-check_close", "2", "in", "out"},
             walk)},
        {"shifttc", Run({"shifttc", "2", "in", "out"}, binary)},
        {"adjusttc", Run({"adjusttc", "-5", "in", "out"}, text)},
        {"xfertc", Run({"xfertc", "in2", "in", "out"}, walk, text)},
        {"xferrawtc", Run({"xferrawtc", "in2", "in", "out"}, text, raw)},
        {"version", Run({"-v"}, "")},
    };
    for (const auto& run : runs) Put("KinetoolFuzz", "seed-" + run.first, run.second);

    // Three rows of value and number, the last with a value that is not finite.
    const std::string prediction =
        "Kel System Variable Prediction File\nv1.00\n Results for frame    7\n    Value      #   "
        "Description\n"
        "     35.59375   1\n            0   2\n         -inf   3\n";
    Put("KaPredictionFileFuzz", "seed-three-rows", prediction);
    // The first line goes on after the usual title, and a line starting with a colon stands where
    // rows could follow.
    Put("KaPredictionFileFuzz", "seed-no-rows",
        "Kel System Variable Prediction File made by hand\nv1.00\n Results for frame    1\n:tag \"x\"\n");

    Put("KtTaggedTextFuzz", "seed-header-tags", "FRAME_RATE: 30.000000\nTIMECODE_RATE: 29.97\n");
    // Covers a comment, an empty line, a block inside a block, and a value carried over a line end
    // by a backslash.
    Put("KtTaggedTextFuzz", "seed-blocks",
        "# a comment\n\nbody {\n  name: arm\n  child {\n    x: 1 \\\n 2\n  }\n}\nlast: value\n");
    // A line of 205 characters, then a block whose name alone has 90.
    Put("KtTaggedTextFuzz", "seed-long-line",
        "tag: " + std::string(200, 'v') + "\n" + std::string(90, 'b') + " {\n}\n");

    Put("KtValueParseFuzz", "seed-mixed",
        std::string("\x01\x02\x03\x05\x06\x08\x09\x0c\x0e\n") +
            "42 -17 0x1f yes 3.5e2 1.5 word:rest \"quoted \\\" text\"\n# c\n");
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    Put("KtValueParseFuzz", "seed-identifiers",
        std::string("\x00\x0b\x00\x0a\x0d\n", 5) + "name_1 = x: 'single'");

    // Nine numbers, the last three after a line break, with uneven blanks and no line end.
    Put("KtPointParseFuzz", "seed-points", "1 2 3  4.5 -6e-3 7\n 0 0 0");
    // The third coordinate is a word.
    Put("KtPointParseFuzz", "seed-bad-point", "1 2 x");

    // Beside two plain cases: a range that runs backwards, one of two billion frames, an empty
    // item and a leading minus.
    for (const char* ranges : {"10-20,31,37,80-85", "1", "5-3", "1-2000000000", "3,,4", "-1"}) {
        // Commas become underscores in the file name only, so "3,,4" is stored as "seed-3__4" with
        // its commas kept in the content.
        std::string name = ranges;
        for (char& c : name) {
            if (c == ',') c = '_';
        }
        Put("KaFrameRangesFuzz", "seed-" + name, ranges);
    }
    if (g_failures) std::fprintf(stderr, "KaFuzzSeeds: %d failures\n", g_failures);
    return g_failures ? 1 : 0;
}
