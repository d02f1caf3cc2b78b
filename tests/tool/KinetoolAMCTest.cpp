// kinetool on AMC motions, run as a process: the input is read with its
// skeleton and converted into system variables, the operation runs, and
// the output is an AMC for the same skeleton again. Each case checks what
// a take must never suffer: a value moved into another dof, a value lost,
// a failed conversion that replaced the output, or a message changed.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bodymap/KaMapping.h"
#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "skeleton/KaAMCMotion.h"
#include "skeleton/KaAMCToSysVar.h"
#include "skeleton/KaASFReader.h"
#include "skeleton/KaASFWriter.h"
#include "skeleton/KaSkeletonBodyMaps.h"
#include "skeleton/KaSysVarToAMC.h"
#include "tests/support/KtRunTool.h"
#include "tests/support/StatusTexts.h"
#include "tests/tool/KinetoolTestSupport.h"
#include "tool/KaDriver.h"
#include "tool/KaFrameOps.h"
#include "toolkit/core/KtStatus.h"

namespace {

using namespace kinetooltest;

const std::string kDataDir = KT_TEST_DATA_DIR;

// One line per "/" of the texts below.
std::string Lines(const std::string& slashed) {
    std::string text;
    size_t at = 0;
    for (;;) {
        size_t next = slashed.find(" / ", at);
        text += slashed.substr(at, next == std::string::npos ? std::string::npos : next - at) + "\n";
        if (next == std::string::npos) return text;
        at = next + 3;
    }
}

const std::string kC = Lines(
    "#!OML:ASF T.asf / :FULLY-SPECIFIED / :DEGREES / 1 / root 0.45 0.9 0 90 0 0 / femur 10 20 30 / 2 / "
    "root 0.9 0 0 0 0 45 / femur -10 0 5");
const std::string kA = Lines(
    "#!OML:ASF T.asf / :version 2.1 / :asf T.asf / :fully-specified / :samples / 1 / root 0.45 0.9 0 90 0 0 "
    "/ "
    "femur 10 20 30 / 2 / root 0.9 0 0 0 0 45 / femur -10 0 5");

// The header the tool writes for A.amc in `folder`.
std::string HeaderOfA(const std::string& folder) {
    return "#!OML:ASF T.asf\n:version 2.10\n:asf " + folder +
           "/T.asf\n:units\n  mass kg\n  length in*2.2222223\n  angle deg\n";
}

const char kSamplesOfA[] =
    ":fully-specified\n:samples\n1\nroot 0.449999988 0.899999976 0 90 0 0 \nfemur 9.99999905 19.9999981 30 \n"
    "2\nroot 0.899999976 0 0 0 0 45 \nfemur -9.99999905 0 4.99999952 \n";

// A folder holding the small 1.1 skeleton as T.asf and the given AMC texts.
struct Take {
    TempDir dir;
    explicit Take(const std::map<std::string, std::string>& amcs) {
        WriteFile(dir.file("T.asf"), ReadFile(kDataDir + "/amcsv_T.asf"));
        WriteFile(dir.file("amcsv_stretch22.asf"), ReadFile(kDataDir + "/amcsv_stretch22.asf"));
        for (const auto& a : amcs) WriteFile(dir.file(a.first), a.second);
    }
    KtToolResult run(const std::vector<std::string>& args) const {
        KtToolOptions inDir;
        inDir.workDir = dir.path();
        return KtRunTool(args, inDir);
    }
};

TEST(KinetoolAMC, AnAMCThatNamesNoSkeletonIsRefused) {
    Take take({{"C.amc", kC}});
    for (std::vector<std::string> args : {std::vector<std::string>{"framerange", "C.amc"},
                                          std::vector<std::string>{"pack", "C.amc", "O.amc"}}) {
        SCOPED_TRACE(Joined(args));
        KtToolResult r = take.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "\n\nERROR: Animation contains an amc but no asf.\n\n");
        EXPECT_FALSE(FileExists(take.dir.file("O.amc")));
    }
}

TEST(KinetoolAMC, A21HeaderOverA11Skeleton) {
    std::string femurFirst = kA;
    femurFirst.replace(femurFirst.find("root 0.45 0.9 0 90 0 0\nfemur 10 20 30\n"), 38,
                       "femur 10 20 30\nroot 0.45 0.9 0 90 0 0\n");
    femurFirst.replace(femurFirst.find("root 0.9 0 0 0 0 45\nfemur -10 0 5\n"), 34,
                       "femur -10 0 5\nroot 0.9 0 0 0 0 45\n");
    Take take({{"A.amc", kA}, {"F.amc", femurFirst}});
    KtToolResult r = take.run({"framerange", "A.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 2\n");
    EXPECT_EQ(r.err, "");

    std::string want = HeaderOfA(take.dir.path()) + kSamplesOfA;
    for (const char* input : {"A.amc", "F.amc"}) {
        SCOPED_TRACE(input);
        r = take.run({"pack", input, "O.amc"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(take.dir.file("O.amc")), want);
    }

    r = take.run({"selectframes", "2", "2", "A.amc", "O.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(take.dir.file("O.amc")),
              HeaderOfA(take.dir.path()) +
                  ":fully-specified\n:samples\n1\nroot 0.899999976 0 0 0 0 45 \n"
                  "femur -9.99999905 0 4.99999952 \n");
}

// The factor a 1.1 skeleton's length line gives reaches the packed take in
// the six-digit general form, and a second pack keeps every byte.
TEST(KinetoolAMC, A11LengthFactorIsPackedInTheShortForm) {
    const struct {
        const char* length;
        const char* clause;
    } cases[] = {{"0.1", "in*10"},
                 {"0.01", "in*100"},
                 {"0.025", "in*40"},
                 {"0.001", "in*999.99994"},
                 {"0.45", "in*2.2222223"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Take take({{"A.amc", kA}});
        std::string skeleton = ReadFile(kDataDir + "/amcsv_T.asf");
        skeleton.replace(skeleton.find("length 0.45\n"), 12, std::string("length ") + c.length + "\n");
        WriteFile(take.dir.file("T.asf"), skeleton);
        KtToolResult r = take.run({"pack", "A.amc", "O.amc"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string written = ReadFile(take.dir.file("O.amc"));
        std::string header = HeaderOfA(take.dir.path());
        header.replace(header.find("in*2.2222223"), 12, c.clause);
        EXPECT_EQ(written.substr(0, written.find(":fully-specified\n")), header);
        r = take.run({"pack", "O.amc", "P.amc"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(take.dir.file("P.amc")), written);
    }
}

// The input's name decides the output's form, whatever the output's name.
TEST(KinetoolAMC, TheInputsNameDecidesTheOutputsForm) {
    Take take({{"A.amc", kA}});
    const std::string walk = ReadFile(kDataDir + "/../../examples/walk.sv");
    WriteFile(take.dir.file("walk.sv"), walk);
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string bytes;
    };
    const Case cases[] = {
        {{"pack", "A.amc", "out.txt"}, "out.txt", HeaderOfA(take.dir.path()) + kSamplesOfA},
        {{"pack", "walk.sv", "out.amc"}, "out.amc", walk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        KtToolResult r = take.run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(take.dir.file(c.output)), c.bytes);
    }
}

TEST(KinetoolAMC, ASecondPassKeepsEveryByte) {
    Take take({{"A.amc", kA}});
    ASSERT_EQ(take.run({"pack", "A.amc", "O.amc"}).status, 0);
    KtToolResult r = take.run({"pack", "O.amc", "P.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // 10 degrees go through radians in float and come out as 9.99999905;
    // that text, the tool's own, reads back as the same radians, not as the
    // product 9.99999809 would be written from.
    EXPECT_EQ(ReadFile(take.dir.file("P.amc")), HeaderOfA(take.dir.path()) + kSamplesOfA);
    EXPECT_EQ(ReadFile(take.dir.file("P.amc")), ReadFile(take.dir.file("O.amc")));
}

TEST(KinetoolAMC, TimecodeBeyondItsRateIsAdjusted) {
    std::string text = kA;
    text.replace(text.find(":samples\n1\n"), 11,
                 ":timecode-specification\nmaster 30\n:samples\n1 10:00:00:45\n");
    text.replace(text.find("\n2\n"), 3, "\n2 10:00:01:00\n");
    Take take({{"A.amc", text}});
    KtToolResult r = take.run({"pack", "A.amc", "O.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "\n\nWARNING: Timecode sample values were adjusted to conform to their\n"
              "         specification's frame rates.\n\n");
    EXPECT_EQ(ReadFile(take.dir.file("O.amc")),
              HeaderOfA(take.dir.path()) +
                  ":timecode-specification\n  master 30.000\n:fully-specified\n:samples\n1 10:00:00:29\n"
                  "root 0.449999988 0.899999976 0 90 0 0 \nfemur 9.99999905 19.9999981 30 \n2 10:00:01:00\n"
                  "root 0.899999976 0 0 0 0 45 \nfemur -9.99999905 0 4.99999952 \n");
}

TEST(KinetoolAMC, AReferenceNamesTheRootOfA11Skeleton) {
    // The take was written against a reference whose root is "hips"; the
    // 1.1 skeleton's root is "root". Its values go to that root and come
    // back under the skeleton's name, floats like every other dof.
    const std::string reference = Lines(
        ":asf-reference-begin / :version 2.1 / :units / mass kg / length in / angle deg / :root / id 1 / "
        "name hips / "
        "axis XYZ / order TX TY TZ RX RY RZ / position 0 0 0 / orientation 0 0 0 / :bonedata / begin / id 2 "
        "/ "
        "name femur / direction 0 -1 0 / length 10 / axis 0 0 0 XYZ / dof rx ry rz / end / :hierarchy / "
        "begin / "
        "hips femur / end / :asf-reference-end");
    Take take({{"H.amc", ":version 2.1\n:asf T.asf\n:fully-specified\n" + reference +
                             ":samples\n1\nhips 0.45 0.9 0 90 0 0\nfemur 10 20 30\n"}});
    KtToolResult r = take.run({"pack", "H.amc", "O.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "\n\nWARNING: An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named\n"
              "         \"hips\" was chosen to match to the root node of the skeleton based on\n"
              "         the AMC's Reference ASF.\n\n");
    std::string out = ReadFile(take.dir.file("O.amc"));
    EXPECT_EQ(out.substr(out.find(":samples\n")),
              ":samples\n1\nroot 0.449999988 0.899999976 0 90 0 0 \nfemur 9.99999905 19.9999981 30 \n");
    // What the tool wrote, it reads again, to the same values.
    r = take.run({"pack", "O.amc", "P.amc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(take.dir.file("P.amc")), out);
}

TEST(KinetoolAMC, TimecodeGivenToATakeWithoutAnyReachesTheFile) {
    // A take without a timecode specification: what stripetc places must
    // not vanish from the output while the run reports success.
    Take take({{"A.amc", kA}});
    KtToolResult r =
        take.run({"stripetc", "-start_tc", "01:00:00:00", "-timecode_fps", "30", "A.amc", "O.amc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(take.dir.file("O.amc")),
              HeaderOfA(take.dir.path()) +
                  ":timecode-specification\n  master 30.000--\n:fully-specified\n:samples\n1 01:00:00:00\n"
                  "root 0.449999988 0.899999976 0 90 0 0 \nfemur 9.99999905 19.9999981 30 \n2 01:00:00:01\n"
                  "root 0.899999976 0 0 0 0 45 \nfemur -9.99999905 0 4.99999952 \n");
    r = take.run({"timecoderange", "O.amc"});
    EXPECT_EQ(r.out, "01:00:00:00-01:00:00:01\n");
}

// A typo in an operation's argument is reported as such, on the AMC road
// as on the system-variable one, and not as a take that did not read; the
// run writes nothing, also when the read itself only warned.
TEST(KinetoolAMC, AnArgumentTypoIsNotBlamedOnTheTake) {
    std::string onlyRoot = kA;
    onlyRoot.replace(onlyRoot.find("femur 10 20 30\n"), 15, "");
    onlyRoot.replace(onlyRoot.find("femur -10 0 5\n"), 14, "");
    Take take({{"A.amc", kA}, {"W.amc", onlyRoot}});
    WriteFile(take.dir.file("walk.sv"), ReadFile(kDataDir + "/../../examples/walk.sv"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"eraseframes", "5x", "A.amc", "out.amc"}, Report("Missing ','")},
        {{"eraseframes", "5x", "walk.sv", "out.amc"}, Report("Missing ','")},
        {{"checkframes", "0", "A.amc"}, Report("Invalid start frame: 0\n       ")},
        {{"eraseframes", "5x", "W.amc", "out.amc"},
         Report(
             "Missing ','\n       Adding zero values for dofs of bone \"femur\". The AMC does not contain\n"
             "       motion for this bone.")},
        {{"eraseframes", "5x", "none.amc", "out.amc"},
         Report("Missing ','\n       Unable to open \"none.amc\".\n       File does not exist.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        KtToolResult r = take.run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(FileExists(take.dir.file("out.amc")));
    }
}

// A timecode rate the AMC form does not keep would be replaced by a
// standard one on every later read, while the samples keep the numbering
// of this one: such an output is refused and the file standing there kept.
// A take striped at another rate than its specification's says the rate
// its timecode is now counted at, so that a later read counts it so: at 60
// frames per second a frame field of 50 would otherwise be cut to 29.
TEST(KinetoolAMC, StripingAtAnotherRateWritesThatRate) {
    std::string at30 =
        ":version 2.1\n:asf T.asf\n:timecode-specification\n  master 30\n:fully-specified\n:samples\n";
    for (int s = 1; s <= 20; ++s)
        at30 += std::to_string(s) + " 10:00:00:" + (s < 10 ? "0" : "") + std::to_string(s) +
                "\nroot 0.45 0.9 0 90 0 0\nfemur 10 20 30\n";
    Take take({{"M.amc", at30}});
    struct Case {
        std::string start, fps;
        std::string master;           // the output's timecode specification
        std::string range, adjusted;  // timecoderange before and after adjusttc 12
    };
    const Case cases[] = {
        {"01:00:00:50", "60", "  master 60.000\n", "01:00:00:50-01:00:01:09\n", "01:00:01:02-01:00:01:21\n"},
        {"01:00:00:10", "25", "  master 25.000\n", "01:00:00:10-01:00:01:04\n", "01:00:00:22-01:00:01:16\n"},
        // The take's own rate: the specification stays as it was.
        {"01:00:00:10", "30", "  master 30.000\n", "01:00:00:10-01:00:00:29\n", "01:00:00:22-01:00:01:11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        KtToolResult r =
            take.run({"stripetc", "-start_tc", c.start, "-timecode_fps", c.fps, "M.amc", "O.amc"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string written = ReadFile(take.dir.file("O.amc"));
        EXPECT_NE(written.find(":timecode-specification\n" + c.master + ":"), std::string::npos) << written;
        r = take.run({"timecoderange", "O.amc"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.range);
        r = take.run({"adjusttc", "12", "O.amc", "A.amc"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        r = take.run({"timecoderange", "A.amc"});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.adjusted);
        written = ReadFile(take.dir.file("A.amc"));
        EXPECT_NE(written.find(":timecode-specification\n" + c.master + ":"), std::string::npos) << written;
    }
}

TEST(KinetoolAMC, ATimecodeRateTheFormDoesNotKeepIsRefused) {
    std::string at30 = kA;
    at30.replace(at30.find(":samples\n1\n"), 11,
                 ":timecode-specification\nmaster 30\n:samples\n1 10:00:00:00\n");
    at30.replace(at30.find("\n2\n"), 3, "\n2 10:00:00:01\n");
    Take take({{"A.amc", kA}, {"M.amc", at30}, {"O.amc", "keep me\n"}});
    const std::string refused = Report(
        "Unable to save file \"O.amc\".\n"
        "       The timecode rate 120.000 of \"master\" cannot be kept in an AMC file:\n"
        "       its reader would use 60.000 instead. The rates it keeps are 23.976,\n"
        "       24, 25, 29.97, 29.97df, 30, 47.952, 48, 59.94 and 60.");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string master;  // the output's timecode specification
    };
    const Case cases[] = {
        {{"stripetc", "-timecode_fps", "120", "A.amc", "O.amc"}, 1, refused, ""},
        // The take's own specification says 30; the frames would count at 120.
        {{"stripetc", "-timecode_fps", "120", "-start_tc", "01:00:00:100", "M.amc", "O.amc"}, 1, refused, ""},
        {{"stripetc", "-timecode_fps", "59.94", "A.amc", "O.amc"}, 0, "", "  master 59.940--\n"},
        {{"stripetc", "-timecode_fps", "30", "-start_tc", "auto", "M.amc", "O.amc"},
         0,
         "",
         "  master 30.000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        WriteFile(take.dir.file("O.amc"), "keep me\n");
        KtToolResult r = take.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        std::string written = ReadFile(take.dir.file("O.amc"));
        if (c.status != 0) {
            EXPECT_EQ(written, "keep me\n");
            continue;
        }
        EXPECT_NE(written.find(":timecode-specification\n" + c.master), std::string::npos) << written;
        r = take.run({"framerange", "O.amc"});
        EXPECT_EQ(r.err, "") << "the rate did not read back";
    }
    EXPECT_EQ(FolderNames(take.dir.path()),
              (std::vector<std::string>{"A.amc", "M.amc", "O.amc", "T.asf", "amcsv_stretch22.asf"}));
}

// The stretch skeleton (scale dofs first) in every 2.x form the tool reads.
const std::string kStretchSamples =
    ":samples\n1\nhips 2 1 2 3 90 45 0 \"happy\"\narm 1.5 90 0.5 2\n2\nhips 1 0 0 0 0 0 45 \"sad\"\n"
    "arm 1 -45 2 0.25\n3\nhips 1 4 0 0 0 -90 0 \"calm\"\narm 2 0 1 1\n4\nhips 0.5 0 8 0 45 0 0 \"x\"\n"
    "arm 1 45 1 3\n";

// The stretch skeleton as an embedded reference; `armDofs` replaces arm's
// dof and limits lines.
std::string StretchReference(const std::string& armDofs) {
    std::string asf = ReadFile(kDataDir + "/amcsv_stretch22.asf");
    asf = asf.substr(asf.find('\n') + 1);  // the comment line
    const std::string own = "    dof sy rz sx\n    limits (0.5 2) (-inf inf) (0.5 2)\n";
    size_t at = asf.find(own);
    asf.replace(at, own.size(), armDofs);
    return ":asf-reference-begin\n" + asf + ":asf-reference-end\n";
}

std::map<std::string, std::string> StretchTakes() {
    std::string own = ":version 2.2\n:asf amcsv_stretch22.asf\n";
    return {
        {"own.amc", own + ":fully-specified\n" + kStretchSamples},
        {"embedded.amc", ":version 2.2\n:fully-specified\n" +
                             StretchReference("    dof sy rz sx\n    limits (0.5 2) (-inf inf) (0.5 2)\n") +
                             kStretchSamples},
        // The reference orders arm's dofs rz sx sy: its values stand so.
        {"reordered.amc",
         own + ":fully-specified\n" +
             StretchReference("    dof rz sx sy\n    limits (-inf inf) (0.5 2) (0.5 2)\n") +
             ":samples\n1\nhips 2 1 2 3 90 45 0 \"happy\"\narm 90 0.5 1.5 2\n2\nhips 1 0 0 0 0 0 45 "
             "\"sad\"\narm -45 2 1 0.25\n3\nhips 1 4 0 0 0 -90 0 \"calm\"\narm 0 1 2 1\n4\n"
             "hips 0.5 0 8 0 45 0 0 \"x\"\narm 45 1 1 3\n"},
        {"bychannel.amc", own + ":fully-specified-by-channel\n:samples\n"
                                "1\nhips tx=1 ty=2 tz=3 rx=90 ry=45 rz=0 sx=2 mood=\"happy\"\n"
                                "arm rz=90 sx=0.5 sy=1.5 stiffness=2\n"
                                "2\nhips sx=1 tx=0 ty=0 tz=0 rx=0 ry=0 rz=45 mood=\"sad\"\n"
                                "arm sy=1 rz=-45 sx=2 stiffness=0.25\n"
                                "3\nhips sx=1 tx=4 ty=0 tz=0 rx=0 ry=-90 rz=0 mood=\"calm\"\n"
                                "arm sy=2 rz=0 sx=1 stiffness=1\n"
                                "4\nhips sx=0.5 tx=0 ty=8 tz=0 rx=45 ry=0 rz=0 mood=\"x\"\n"
                                "arm sy=1 rz=45 sx=1 stiffness=3\n"},
    };
}

// The motion an AMC file gives, as the tool reads it.
void LoadAMC(KaMotion& motion, const std::string& path) {
    KtGlobalStatus.clear();
    KaLoadAMCAsSysVarMotion(motion, path.c_str(), nullptr, nullptr, nullptr, 0.0f);
    ASSERT_FALSE(KtIsError()) << kttest::Messages()[0];
    KtGlobalStatus.clear();
}

// Frame numbers, values within float rounding, the attribute tags and the
// master timecode alike.
void ExpectSameMotion(const KaMotion& got, const KaMotion& want) {
    ASSERT_EQ(got.frames.count(), want.frames.count());
    for (int i = 0; i < got.frames.count(); ++i) {
        const KaFrame& g = *got.frames[i];
        const KaFrame& w = *want.frames[i];
        SCOPED_TRACE("frame " + std::to_string(w.number));
        EXPECT_EQ(g.number, w.number);
        ASSERT_EQ(g.values.count(), w.values.count());
        for (int v = 0; v < g.values.count(); ++v)
            // Degrees to radians and back move a value by a float step or
            // two of its size.
            EXPECT_NEAR(g.values[v].value, w.values[v].value, 4e-7f * (1.0f + std::fabs(w.values[v].value)))
                << "variable " << v + 1;
        EXPECT_EQ(g.noMasterTimecode, w.noMasterTimecode);
        // The AMC's timecode carries its specification's rate; the label
        // (the packed value without its rate part) must be the same.
        if (!w.noMasterTimecode) {
            EXPECT_EQ(g.masterTimecode / 158, w.masterTimecode / 158);
        }
        KtStr gm = g.tags ? g.tags->value(KtStr("$$a_mood")) : KtStr();
        KtStr wm = w.tags ? w.tags->value(KtStr("$$a_mood")) : KtStr();
        EXPECT_EQ(kttest::Show(gm), kttest::Show(wm));
    }
}

TEST(KinetoolAMC, EveryOperationOnEvery2xForm) {
    Take take(StretchTakes());
    WriteFile(take.dir.file("second.sv"), "");
    const std::vector<std::vector<std::string>> operations = {
        {"selectframes", "2", "3"},
        {"eraseframes", "2"},
        {"eraseotherframes", "1,3-4"},
        {"deleteoddframes"},
        {"deleteevenframes"},
        {"setfirstframe", "5"},
        {"packstart"},
        {"pack"},
        {"smoothvars", "0.5"},
        {"stripetc", "-start_tc", "01:00:00:00", "-timecode_fps", "30"},
        {"shifttc", "1"},
        {"adjusttc", "2"},
    };
    for (const auto& take21 : StretchTakes()) {
        const std::string& name = take21.first;
        SCOPED_TRACE(name);
        // The same motion as a system-variable file: what each operation
        // gives there is what the AMC output must give back.
        KaMotion input;
        LoadAMC(input, take.dir.file(name));
        Save(input, take.dir.file("in.sv"));
        for (const auto& op : operations) {
            SCOPED_TRACE(Joined(op));
            std::vector<std::string> onAMC = op, onSV = op;
            onAMC.insert(onAMC.end(), {name, "out.amc"});
            onSV.insert(onSV.end(), {"in.sv", "out.sv"});
            KtToolResult a = take.run(onAMC);
            KtToolResult s = take.run(onSV);
            ASSERT_EQ(a.status, 0) << a.err;
            ASSERT_EQ(s.status, 0) << s.err;
            EXPECT_EQ(a.out, s.out);
            KaMotion fromAMC, fromSV;
            LoadAMC(fromAMC, take.dir.file("out.amc"));
            KtGlobalStatus.clear();
            ASSERT_TRUE(KaLoadSysVarMotion(fromSV, take.dir.file("out.sv").c_str()));
            ExpectSameMotion(fromAMC, fromSV);
        }
        for (const auto& report :
             std::vector<std::vector<std::string>>{{"framerange"}, {"firstframe"}, {"checkframes", "1-3"}}) {
            std::vector<std::string> onAMC = report, onSV = report;
            onAMC.push_back(name);
            onSV.push_back("in.sv");
            KtToolResult a = take.run(onAMC), s = take.run(onSV);
            EXPECT_EQ(a.status, s.status) << Joined(report);
            EXPECT_EQ(a.out, s.out) << Joined(report);
        }
    }
}

TEST(KinetoolAMC, TakesThatConvertExactlyComeBackByteForByte) {
    Take take(StretchTakes());
    for (const auto& t : StretchTakes()) {
        SCOPED_TRACE(t.first);
        ASSERT_EQ(take.run({"pack", t.first, "one.amc"}).status, 0);
        KtToolResult r = take.run({"pack", "one.amc", "two.amc"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(take.dir.file("two.amc")), ReadFile(take.dir.file("one.amc")));
        // And every value is where the input had it.
        KaMotion in, out;
        LoadAMC(in, take.dir.file(t.first));
        LoadAMC(out, take.dir.file("two.amc"));
        ExpectSameMotion(out, in);
    }
}

TEST(KinetoolAMC, CombineReadsTheSecondMotionAsASystemVariableFile) {
    Take take({{"own.amc", StretchTakes()["own.amc"]}});
    KaMotion input;
    LoadAMC(input, take.dir.file("own.amc"));
    Save(input, take.dir.file("second.sv"));
    KtToolResult r = take.run({"combine", "own.amc", "second.sv", "both.amc"});
    ASSERT_EQ(r.status, 0) << r.err;
    KaMotion both;
    LoadAMC(both, take.dir.file("both.amc"));
    EXPECT_EQ(both.frames.count(), 8);
    // An AMC as the second motion is not read as one.
    r = take.run({"combine", "second.sv", "own.amc", "both.sv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(FileExists(take.dir.file("both.sv")));
}

TEST(KinetoolAMC, AFailedSaveLeavesTheInputAsItWas) {
    std::string text = kA;
    text.replace(text.find("femur 10 20 30"), 14, "femur inf 20 30");
    Take take({{"A.amc", text}});
    KtToolResult r = take.run({"pack", "A.amc", "A.amc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(take.dir.file("A.amc")), text);
    EXPECT_EQ(FolderNames(take.dir.path()),
              (std::vector<std::string>{"A.amc", "T.asf", "amcsv_stretch22.asf"}));
}

TEST(KinetoolAMC, AFailedConversionWritesNothing) {
    // A motion that lost variables cannot be written back: the output that
    // stood there keeps every byte.
    Take take({{"A.amc", kA}, {"O.amc", "keep me\n"}});
    KaMotion motion;
    KaAMCRequestInput amc;
    KtGlobalStatus.clear();
    ASSERT_TRUE(LoadRequestMotion(motion, amc, take.dir.file("A.amc").c_str()));
    motion.setNumSysVars(4);
    EXPECT_FALSE(SaveRequestMotion(motion, amc, "A.amc", take.dir.file("O.amc").c_str()));
    EXPECT_EQ(kttest::Messages(),
              std::vector<std::string>{
                  "The dofs for skeleton node \"root\" specifies a system variable id (6) that is "
                  "not in the motion.  The last system variable id of the motion is 4."});
    EXPECT_EQ(ReadFile(take.dir.file("O.amc")), "keep me\n");
    EXPECT_EQ(FolderNames(take.dir.path()),
              (std::vector<std::string>{"A.amc", "O.amc", "T.asf", "amcsv_stretch22.asf"}));
    KtGlobalStatus.clear();
}

// The samples go to the file as they are made, so a frame that fails late
// finds part of the take written already: the output that stood there, the
// input itself included, keeps every byte, no stand-in is left, and the
// messages are those of a save that made the whole take first.
TEST(KinetoolAMC, AFrameThatFailsLateLeavesTheOutputAsItWas) {
    struct Case {
        const char* name;
        void (*edit)(KaMotion&);
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"a frame that lost variables",
         [](KaMotion& m) { m.frames[1]->values.setSize(4); },
         {"The dofs for skeleton node \"root\" specifies a system variable id (6) that is not in the motion. "
          " "
          "The last system variable id of the motion is 4."}},
        {"a number that is not finite",
         [](KaMotion& m) { m.frames[1]->values[2].value = std::nanf(""); },
         {"The AMC data one or more invalid floating point values, save aborted.  The existing file \"$OUT\" "
          "has not be overwritten.",
          "Bone \"root\" has an invalid floating point value.", "Invalid floating point value in sample 2."}},
    };
    for (const Case& c : cases) {
        for (const char* output : {"O.amc", "A.amc"}) {
            SCOPED_TRACE(std::string(c.name) + " into " + output);
            Take take({{"A.amc", kA}, {"O.amc", "keep me\n"}});
            KaMotion motion;
            KaAMCRequestInput amc;
            KtGlobalStatus.clear();
            ASSERT_TRUE(LoadRequestMotion(motion, amc, take.dir.file("A.amc").c_str()));
            c.edit(motion);
            std::string path = take.dir.file(output);
            EXPECT_FALSE(SaveRequestMotion(motion, amc, "A.amc", path.c_str()));
            std::vector<std::string> expected = c.messages;
            for (std::string& m : expected) {
                size_t at = m.find("$OUT");
                if (at != std::string::npos) m.replace(at, 4, path);
            }
            EXPECT_EQ(kttest::Messages(), expected);
            EXPECT_EQ(ReadFile(take.dir.file("O.amc")), "keep me\n");
            EXPECT_EQ(ReadFile(take.dir.file("A.amc")), kA);
            EXPECT_EQ(FolderNames(take.dir.path()),
                      (std::vector<std::string>{"A.amc", "O.amc", "T.asf", "amcsv_stretch22.asf"}));
            KtGlobalStatus.clear();
        }
    }
}

// A take of many samples, long enough to fill several of the stream's
// blocks: the one written as it is converted is the one the whole output
// would have made, and saving to a device still works.
TEST(KinetoolAMC, ALongTakeIsWrittenAsTheWholeOutputWouldBe) {
    std::string text =
        ":version 2.1\n:asf T.asf\n:timecode-specification\n  master 30.000\n"
        ":fully-specified\n:samples\n";
    for (int s = 1; s <= 7000; ++s) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%d 01:%02d:%02d:%02d.%04d\nroot %d.25 -0.5 0 %d 0 45\nfemur 10 %d.75 -30\n", s,
                      s / 1800 % 60, s / 30 % 60, s % 30, s % 7 == 0 ? 5000 : 0, s % 100, s % 360, s % 50);
        text += line;
    }
    Take take({{"L.amc", text}});
    KtToolResult r = take.run({"pack", "L.amc", "O.amc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    KaMotion motion;
    KaAMCRequestInput amc;
    KtGlobalStatus.clear();
    ASSERT_TRUE(LoadRequestMotion(motion, amc, take.dir.file("L.amc").c_str()));
    Pack(motion);
    const KaASFSkeleton* skeleton = amc.amc.header.asf;
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, *skeleton, true);
    KaAMCMotion whole;
    KaSysVarMotionToAMC(whole, skeleton, amc.amc, amc.tracks, mapping, motion, &KtGlobalStatus);
    ASSERT_FALSE(KtIsError()) << kttest::Messages()[0];
    ASSERT_TRUE(whole.save(take.dir.file("W.amc").c_str(), &KtGlobalStatus));
    std::string written = ReadFile(take.dir.file("O.amc"));
    EXPECT_GT(written.size(), size_t(512 * 1024));
    EXPECT_EQ(written, ReadFile(take.dir.file("W.amc")));

    KtToolResult device = take.run({"pack", "L.amc", "/dev/null"});
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.err, "");
}

// A file-size limit stops the write in the middle of the take (the file
// refuses the stream's first block while it takes sample 4050): the run
// fails with the save's own words and leaves every file as it was.
TEST(KinetoolAMC, AWriteThatFailsMidwayLeavesEveryFileAsItWas) {
    std::string text = ":version 2.1\n:asf T.asf\n:fully-specified\n:samples\n";
    for (int s = 1; s <= 8000; ++s)
        text += std::to_string(s) + "\nroot 1.25 -0.5 0 " + std::to_string(s % 360) +
                " 0 45\nfemur 10 20.75 -30\n";
    for (const char* output : {"L.amc", "O.amc", "new.amc"}) {
        SCOPED_TRACE(output);
        Take take({{"L.amc", text}, {"O.amc", "keep me\n"}});
        const std::vector<std::string> before = FolderNames(take.dir.path());
        KtToolOptions options;
        options.workDir = take.dir.path();
        KtToolResult r =
            RunToolUnder("ulimit -f 8 && exec \"$0\" \"$@\"", {"pack", "L.amc", output}, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("\n\nERROR: Unable to write \"") + output +
                             "\".\n       Unable to write motion for sample 4050.\n       Unable to write "
                             "value.\n       Unable to write sample.\n\n");
        EXPECT_EQ(FolderNames(take.dir.path()), before);
        EXPECT_EQ(ReadFile(take.dir.file("L.amc")), text);
        EXPECT_EQ(ReadFile(take.dir.file("O.amc")), "keep me\n");
    }
}

// A skeleton named from inside a take must be a regular file: a device
// would be read for ever and a named pipe would block the run. The test
// runs the tool under `timeout`, so a run that blocks fails (status 124)
// instead of hanging the test.
TEST(KinetoolAMC, ASkeletonThatIsNoRegularFileIsRefused) {
    const std::string body = ":fully-specified\n:samples\n1\nroot 0 0 0 0 0 0\n";
    Take take({{"Z.amc", ":version 2.1\n:asf /dev/zero\n" + body},
               {"V.amc", ":version 2.1\n:asf $KT_TEST_SKELETON\n" + body},
               {"P.amc", ":version 2.1\n:asf pipe.asf\n" + body}});
    ASSERT_EQ(mkfifo(take.dir.file("pipe.asf").c_str(), 0600), 0);
    struct Case {
        const char* input;
        std::string named;
    };
    const Case cases[] = {
        {"Z.amc", "/dev/zero"},
        {"V.amc", "/dev/null"},
        {"P.amc", take.dir.file("pipe.asf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        KtToolOptions options;
        options.workDir = take.dir.path();
        options.env = {"KT_TEST_SKELETON=/dev/null"};
        KtToolResult r = KtRunProgram("timeout", {"20", KtToolPath(), "framerange", c.input}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Report(std::string("Unable to read \"") + c.input +
                                "\".\n       Unable to read AMC header.\n"
                                "       Unable to read the ASF file specified in the AMC.\n       '" +
                                c.named + "' is not a regular file."));
    }
}

// A sample numbered beyond the largest frame number a system-variable file
// may hold is refused before any frame is made: the frames up to it would
// take gigabytes.
TEST(KinetoolAMC, ASampleNumberBeyondTheLargestFrameNumberIsRefused) {
    Take take(
        {{"B.amc",
          std::string(":version 2.1\n:asf T.asf\n:fully-specified\n:samples\n2147483646\nroot 0 0 0 0 0 0\n"
                      "femur 1 2 3\n2147483647\nroot 0 0 0 0 0 0\nfemur 1 2 3\n")}});
    const std::vector<std::string> runs[] = {
        {"checkframes", "1-3", "B.amc"},
        {"deleteoddframes", "B.amc", "O.amc"},
        {"eraseframes", "1-2147483647", "B.amc", "O.amc"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(Joined(args));
        KtToolResult r = take.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Report("Invalid frame id 2147483646."));
        EXPECT_FALSE(FileExists(take.dir.file("O.amc")));
    }
}

// A take with a skeleton and an embedded reference whose root line holds
// fewer places than the skeleton's, a string where the skeleton has its
// attribute, and two lines of one node: the reference's places the node
// has nothing for take no value, with the reference's mismatch reported.
TEST(KinetoolAMC, AReferencePlaceWithoutANodeStopsOnItsNode) {
    // A take whose embedded reference gives its root only an attribute the
    // skeleton's root lacks, and a second line of that root with a number
    // the typing pass does not reach: the number has no variable to go to,
    // and the conversion's error names the root of the line. The input is
    // left as it was.
    const std::string text = ReadFile(kDataDir + "/amc_reference_place_without_node.amc");
    Take take({{"R.amc", text}});
    KtToolResult r = take.run({"framerange", "R.amc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "\n\nERROR: The AMC is incompatible with the ASF.\n"
              "       Invalid value \"0.000000\" for hips. Expecting a floating point value,\n"
              "       not a double value.\n"
              "       The number of attributes (0) for \"hips\" in the Reference ASF does not\n"
              "       match the original ASF (1).\n"
              "       The ASF dof order for \"hips\" does not match the Reference ASF.\n"
              "       The number of attributes (0) for \"hips\" in the Reference ASF does not\n"
              "       match the original ASF (1).\n"
              "       The ASF dof order for \"hips\" does not match the Reference ASF.\n"
              "       Adding zero values for dofs of bone \"arm\". The AMC does not contain\n"
              "       motion for this bone.\n\n");
    EXPECT_EQ(ReadFile(take.dir.file("R.amc")), text);
}

TEST(KinetoolAMC, PublicTakeWithA21Header) {
    // A public 1.1 take names its skeleton in a comment only; a 2.1 header
    // in its place lets the tool read it. Its bone names differ in case
    // from the skeleton's ("LFemur", "lfemur").
    std::string take11 = ReadFile(kDataDir + "/amc_public_110.amc");
    std::string body = take11.substr(take11.find(":DEGREES") + 8);
    body = body.substr(body.find_first_not_of("\r\n"));
    Take take({{"P.amc", ":version 2.1\n:asf walker.asf\n:fully-specified\n:samples\n" + body}});
    WriteFile(take.dir.file("walker.asf"), ReadFile(kDataDir + "/asf_public11.asf"));
    KtToolResult r = take.run({"pack", "P.amc", "O.amc"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out = ReadFile(take.dir.file("O.amc"));
    EXPECT_NE(out.find("\nlfemur -13.499999 0 3 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nlfemur -12.999999 1.99999988 3 \n"), std::string::npos) << out;
}

TEST(KinetoolAMC, TheLibraryRoadFor11Files) {
    // A 1.1 take with its skeleton read on its own comes back as 1.1.
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_T.asf").c_str());
    ASSERT_FALSE(KtIsError());
    TempDir dir;
    WriteFile(dir.file("C.amc"), kC);
    KaAMCMotion source;
    source.readFile(dir.file("C.amc").c_str(), 0.0f);
    ASSERT_FALSE(KtIsError());
    KaMotion motion;
    KaAMCToSysVarMotion(motion, &skeleton, source, true);
    ASSERT_FALSE(KtIsError());
    KtDArray<KtTimecodeStream> tracks;
    KaCollectAMCTimecodeTracks(tracks, source);
    KaMapping mapping;
    KaBuildExtBodyMapsFromASF(mapping, skeleton, true);
    KaAMCMotion out;
    KaSysVarMotionToAMC(out, &skeleton, source, tracks, mapping, motion, nullptr);
    ASSERT_FALSE(KtGlobalStatus.isSet());
    ASSERT_TRUE(out.save(dir.file("O.amc").c_str(), nullptr));
    EXPECT_EQ(ReadFile(dir.file("O.amc")),
              "#!OML:ASF T.asf\n:fully-specified\n:degrees\n1\nroot 0.449999988 0.899999976 0 90 0 0 \n"
              "femur 9.99999905 19.9999981 30 \n2\nroot 0.899999976 0 0 0 0 45 \nfemur -9.99999905 0 "
              "4.99999952 \n");
}

// ---------------------------------------------------------------------------
// The shipped samples and the README's AMC section.

const std::string kRoot = kDataDir + "/../..";

// The lines of a text, without their line ends.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(KinetoolAMCExample, TheSkeletonIsWhatTheLibraryWrites) {
    const std::string path = kRoot + "/examples/walker.asf";
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, path.c_str());
    ASSERT_FALSE(KtGlobalStatus.isSet()) << kttest::Messages()[0];
    std::ostringstream written;
    KaWriteASF(skeleton, written);
    EXPECT_EQ(written.str(), ReadFile(path));
}

TEST(KinetoolAMCExample, TheTakeIsWhatTheToolWrites) {
    TempDir dir;
    const std::string take = ReadFile(kRoot + "/examples/walker.amc");
    KtToolResult r = KtRunTool({"pack", kRoot + "/examples/walker.amc", dir.file("walker.amc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the skeleton's name differs: the tool writes the path it read.
    std::vector<std::string> shipped = TextLines(take), written = TextLines(ReadFile(dir.file("walker.amc")));
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[1].rfind(":asf /", 0), 0u) << written[1];
    EXPECT_EQ(written[1].substr(written[1].size() - 11), "/walker.asf");
    written[1] = ":asf walker.asf";
    EXPECT_EQ(written, shipped);
    EXPECT_EQ(take.substr(0, take.find(":samples\n")),
              ":version 2.10\n:asf walker.asf\n:units\n  mass kg\n  length in*2.22222\n  angle deg\n"
              ":timecode-specification\n  master 30.000\n:fully-specified\n");

    r = KtRunTool({"timecoderange", kRoot + "/examples/walker.amc"});
    EXPECT_EQ(r.out, "10:30:00:12-10:30:01:01\n");
    r = KtRunTool({"framerange", kRoot + "/examples/walker.amc"});
    EXPECT_EQ(r.out, "1 20\n");
}

// The public form holds the same samples: no timecode on the sample
// numbers, no blank at the end of a line.
TEST(KinetoolAMCExample, ThePublicTakeHoldsTheSameSamples) {
    std::string samples = ReadFile(kRoot + "/examples/walker.amc");
    samples = samples.substr(samples.find(":samples\n") + 9);
    std::string expected = "#!OML:ASF walker.asf\n:FULLY-SPECIFIED\n:DEGREES\n";
    for (const std::string& line : TextLines(samples)) {
        ASSERT_FALSE(line.empty());
        if (std::isdigit(static_cast<unsigned char>(line[0])))
            expected += line.substr(0, line.find(' ')) + "\n";
        else
            expected += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    EXPECT_EQ(ReadFile(kRoot + "/examples/walker-11.amc"), expected);

    KtToolResult r = KtRunTool({"framerange", kRoot + "/examples/walker-11.amc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\n\nERROR: Animation contains an amc but no asf.\n\n");
}

// The README's AMC section, as a new user runs it from the root of a clone
// (a folder with the shipped examples and the build): every "$ " line of
// its code blocks is run by the shell in order, and what it prints (its
// standard output and standard error, as a terminal shows them) must be
// the lines below it up to the next command.
TEST(KinetoolAMCExample, ReadmeSectionRunsAsWritten) {
    std::vector<std::string> section;
    bool inSection = false;
    for (const std::string& line : TextLines(ReadFile(kRoot + "/README.md"))) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## AMC motions";
            continue;
        }
        if (inSection) section.push_back(line);
    }
    ASSERT_FALSE(section.empty()) << "no AMC section";

    struct Step {
        std::string command;
        std::string prints;
    };
    std::vector<Step> steps;
    bool inBlock = false;
    for (const std::string& line : section) {
        bool code = line.rfind("    ", 0) == 0;
        if (!code) {
            inBlock = false;
            // Every command of the section is one that runs.
            EXPECT_EQ(line.find("    build/kinetool"), std::string::npos) << line;
            continue;
        }
        std::string text = line.substr(4);
        if (text.rfind("$ ", 0) == 0) {
            steps.push_back({text.substr(2), ""});
            inBlock = true;
        } else if (inBlock) {
            steps.back().prints += text + "\n";
        } else {
            EXPECT_EQ(text.find("build/kinetool"), std::string::npos) << "not run: " << text;
        }
    }
    std::string all;
    for (const Step& step : steps) all += step.command + "\n";
    for (const char* operation :
         {"framerange", "selectframes", "timecoderange", "stripetc", "smoothvars", "awk"})
        EXPECT_NE(all.find(std::string(operation) + " "), std::string::npos) << operation;

    TempDir clone;
    ASSERT_EQ(symlink((kRoot + "/examples").c_str(), clone.file("examples").c_str()), 0);
    ASSERT_EQ(symlink(KT_BINARY_DIR, clone.file("build").c_str()), 0);
    const std::vector<std::string> examples = FolderNames(kRoot + "/examples");
    KtToolOptions inClone;
    inClone.workDir = clone.path();
    // The portable form appears only where the user sets the variable.
    inClone.unsetEnv = {"ORVIK_DATA_DIR", "KEL_DATA_DIR", "PV_DATA_DIR"};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        KtToolResult r = KtRunProgram("/bin/sh", {"-c", step.command}, inClone);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string shown = r.out + r.err;
        // A terminal shows a report without a line end (smoothvars' dots)
        // as a line of its own before the next prompt.
        if (!shown.empty() && shown.back() != '\n') shown += "\n";
        EXPECT_EQ(shown, step.prints);
    }
    EXPECT_EQ(FolderNames(kRoot + "/examples"), examples) << "an example wrote into examples/";
}

// Takes edited again and again. Generated takes of a public 1.1 skeleton
// (length 0.45, mass 1.0, angle deg) and of a 2.2 skeleton in the same
// units with scale dofs and numeric attributes, thousands of values of
// every channel kind, in the forms takes from elsewhere hold them (0 to 8
// decimals): the first pass keeps every value to 2e-7 relative, and what
// the tool wrote it reads back to the values it held, so later passes and
// the edits change no byte they do not edit.

// Numbers of a fixed sequence, so that every run makes the same takes.
struct Numbers {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    double unit() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
    int below(int n) { return int(unit() * n); }
    std::string text(double lo, double hi) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", below(9), lo + (hi - lo) * unit());
        return buf;
    }
    std::string three(double lo, double hi) { return text(lo, hi) + " " + text(lo, hi) + " " + text(lo, hi); }
};

const char* const kRepackBones[] = {"lowerback", "upperback", "lfemur", "ltibia", "rfemur", "rtibia"};

std::vector<std::string> RepackDofs(int bone) {
    if (bone == 3) return {"tx", "rx", "ry", "rz"};
    if (bone % 2 == 0) return {"rx", "rz"};
    return {"rx", "ry", "rz"};
}

std::string PublicSkeleton(Numbers& n) {
    std::string t =
        ":version 1.10\n:name pub\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n:root\n"
        "  axis XYZ\n  order TX TY TZ RX RY RZ\n  position " +
        n.three(-5, 5) + "\n  orientation " + n.three(-90, 90) + "\n:bonedata\n";
    for (int b = 0; b < 6; ++b) {
        t += "  begin\n    id " + std::to_string(b + 1) + "\n    name " + kRepackBones[b] +
             "\n    direction " + n.three(-1, 1) + "\n    length " + n.text(0.1, 20) + "\n    axis " +
             n.three(-180, 180) + " XYZ\n    dof";
        std::vector<std::string> dofs = RepackDofs(b);
        for (const std::string& d : dofs) t += " " + d;
        t += "\n    limits";
        for (const std::string& d : dofs)
            t += d[0] == 't' ? " (-inf inf)" : " (" + n.text(-179, -1) + " " + n.text(0, 179) + ")";
        t += "\n  end\n";
    }
    return t +
           ":hierarchy\n  begin\n    root lowerback lfemur rfemur\n    lowerback upperback\n"
           "    lfemur ltibia\n    rfemur rtibia\n  end\n";
}

std::string StretchSkeleton(Numbers& n) {
    return ":version 2.2\n:name st\n:units\n  mass kg\n  length in/0.45\n  angle deg\n:root\n  id 1\n"
           "  name hips\n  axis XYZ\n  order TX TY TZ RX RY RZ SX SY SZ\n  position " +
           n.three(-5, 5) +
           "\n  orientation 0 0 0\n:bonedata\n  begin\n    id 2\n    name arm\n"
           "    direction 1 0 0\n    length " +
           n.text(1, 10) + "\n    axis " + n.text(-90, 90) +
           " 0 0 XYZ\n    dof sy rz sx tx\n    limits (0.5 2) (" + n.text(-170, -1) +
           " 170) (0.5 2) (-inf inf)\n    attr stiffness\n    attr count\n    const count.type \"int\"\n"
           "  end\n:hierarchy\n  begin\n    hips arm\n  end\n";
}

// The 2.1 take of the public skeleton: two timecode tracks with fractions,
// :asf-scale and offsets, the skeleton embedded as its reference.
std::string PublicTake(Numbers& n, const std::string& skeleton, int samples) {
    std::string t =
        ":version 2.1\n:asf pub.asf\n:timecode-specification\n  master 30\n  aux 25 root\n"
        ":asf-scale " +
        n.text(0.5, 2) + "\n  begin\n    name lfemur\n    scale-compensate child\n    factor " +
        n.text(0.5, 2) + "\n    direction " + n.three(-1, 1) + "\n  end\n:rotate-offset " + n.three(-9, 9) +
        " xyz lfemur\n:translate-offset " + n.three(-9, 9) + "\n:fully-specified\n:asf-reference-begin\n" +
        skeleton + ":asf-reference-end\n:samples\n";
    char tc[64];
    for (int s = 1; s <= samples; ++s) {
        std::snprintf(tc, sizeof tc, "%d 01:%02d:%02d:%02d", s, s / 1800 % 60, s / 30 % 60, s % 30);
        t += tc;
        if (s % 3 == 0) t += "." + std::to_string(1 + n.below(9999));
        std::snprintf(tc, sizeof tc, " 02:%02d:%02d:%02d", s / 1500 % 60, s / 25 % 60, s % 25);
        t += tc;
        if (s % 4 == 0) t += "." + std::to_string(1 + n.below(999));
        t += "\nroot " + n.three(-100, 100) + " " + n.three(-180, 180) + "\n";
        for (int b = 0; b < 6; ++b) {
            t += kRepackBones[b];
            for (const std::string& d : RepackDofs(b))
                t += " " + (d[0] == 't' ? n.text(-50, 50) : n.text(-180, 180));
            t += "\n";
        }
    }
    return t;
}

// The 2.2 take of the stretch skeleton, by position or by channel name, in
// the order the writer gives the channels.
std::string StretchTake(Numbers& n, bool byChannel, int samples) {
    std::string t = std::string(":version 2.2\n:asf st.asf\n:timecode-specification\n  master 29.97df\n") +
                    (byChannel ? ":fully-specified-by-channel\n" : ":fully-specified\n") + ":samples\n";
    const char* const hips[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};
    const char* const arm[] = {"sy", "rz", "sx", "tx", "stiffness"};
    char tc[64];
    for (int s = 1; s <= samples; ++s) {
        std::snprintf(tc, sizeof tc, "%d 00:%02d:%02d;%02d\n", s, 10 + s / 1800 % 40, s / 30 % 60,
                      2 + s % 28);
        t += tc;
        t += "hips";
        for (int c = 0; c < 9; ++c) {
            std::string v = c < 3 ? n.text(-99, 99) : c < 6 ? n.text(-180, 180) : n.text(0.5, 2);
            t += std::string(" ") + (byChannel ? std::string(hips[c]) + "=" : "") + v;
        }
        t += "\narm";
        for (int c = 0; c < 5; ++c) {
            std::string v = c == 1   ? n.text(-180, 180)
                            : c == 3 ? n.text(-50, 50)
                            : c == 4 ? n.text(-999, 999)
                                     : n.text(0.5, 2);
            t += std::string(" ") + (byChannel ? std::string(arm[c]) + "=" : "") + v;
        }
        // The int attribute: by channel name an int reads as a float
        // attribute of the wrong type and is set to 0, so it is given as 0.
        t += byChannel ? std::string(" count=0") : " " + std::to_string(n.below(199) - 99);
        t += "\n";
    }
    return t;
}

// The lines after ":samples" with the sample number of each sample line
// left out.
std::string WithoutSampleNumbers(const std::string& take) {
    std::string out;
    for (const std::string& line : TextLines(take.substr(take.find(":samples\n"))))
        out += (std::isdigit(static_cast<unsigned char>(line[0]))
                    ? line.substr(line.find_first_not_of("0123456789"))
                    : line) +
               "\n";
    return out;
}

// The node lines of a take, the sample lines left out.
std::string NodeLines(const std::string& take) {
    std::string out;
    for (const std::string& line : TextLines(take.substr(take.find(":samples\n") + 9)))
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) out += line + "\n";
    return out;
}

// The numbers of the node lines of two takes, in line order: the same
// channels, each value within 2e-7 of the other relative to its size.
void ExpectSameValues(const std::string& got, const std::string& want) {
    std::vector<std::string> a = TextLines(got.substr(got.find(":samples\n")));
    std::vector<std::string> b = TextLines(want.substr(want.find(":samples\n")));
    ASSERT_EQ(a.size(), b.size());
    int compared = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].empty() || std::isdigit(static_cast<unsigned char>(a[i][0])) || a[i][0] == ':') continue;
        std::istringstream x(a[i]), y(b[i]);
        std::string u, v;
        while (x >> u) {
            ASSERT_TRUE(bool(y >> v)) << b[i];
            size_t eu = u.find('='), ev = v.find('=');
            ASSERT_EQ(u.substr(0, eu == std::string::npos ? 0 : eu + 1),
                      v.substr(0, ev == std::string::npos ? 0 : ev + 1));
            const char* tu = u.c_str() + (eu == std::string::npos ? 0 : eu + 1);
            const char* tv = v.c_str() + (ev == std::string::npos ? 0 : ev + 1);
            char *endU = nullptr, *endV = nullptr;
            double du = std::strtod(tu, &endU), dv = std::strtod(tv, &endV);
            if (*endU || *endV || endU == tu) {
                EXPECT_EQ(u, v);
                continue;
            }
            EXPECT_LE(std::fabs(du - dv), 2e-7 * std::fabs(dv)) << u << " for " << v << " in " << b[i];
            ++compared;
        }
        EXPECT_FALSE(bool(y >> v)) << b[i];
    }
    EXPECT_GT(compared, 5000);
}

TEST(KinetoolAMCRepack, EveryPassAfterTheFirstKeepsEveryByte) {
    TempDir dir;
    Numbers n;
    const std::string pub = PublicSkeleton(n);
    WriteFile(dir.file("pub.asf"), pub);
    WriteFile(dir.file("st.asf"), StretchSkeleton(n));
    const std::map<std::string, std::string> takes = {{"pub.amc", PublicTake(n, pub, 1200)},
                                                      {"byname.amc", StretchTake(n, true, 1500)},
                                                      {"bypos.amc", StretchTake(n, false, 1500)}};
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    auto run = [&](const std::vector<std::string>& args) {
        KtToolResult r = KtRunTool(args, inDir);
        EXPECT_EQ(r.status, 0) << Joined(args) << r.err;
        return r;
    };
    for (const auto& t : takes) {
        SCOPED_TRACE(t.first);
        WriteFile(dir.file(t.first), t.second);
        run({"pack", t.first, "p1.amc"});
        const std::string p1 = ReadFile(dir.file("p1.amc"));
        ExpectSameValues(p1, t.second);
        EXPECT_EQ(p1.find("in*2.22222\n"), std::string::npos);
        run({"pack", "p1.amc", "p2.amc"});
        EXPECT_EQ(ReadFile(dir.file("p2.amc")), p1);
        run({"pack", "p2.amc", "p3.amc"});
        EXPECT_EQ(ReadFile(dir.file("p3.amc")), p1);

        const std::vector<std::vector<std::string>> edits = {
            {"selectframes", "5", "900"},
            {"setfirstframe", "101"},
            {"stripetc", "-start_tc", "01:00:00:00", "-timecode_fps", "30"},
            {"adjusttc", "7"}};
        for (std::vector<std::string> edit : edits) {
            SCOPED_TRACE(edit[0]);
            edit.push_back(t.first);
            edit.push_back("e.amc");
            run(edit);
            run({"pack", "e.amc", "e2.amc"});
            const std::string e = ReadFile(dir.file("e.amc"));
            // pack numbers the samples from 1: setfirstframe's numbers go.
            if (edit[0] == "setfirstframe")
                EXPECT_EQ(WithoutSampleNumbers(ReadFile(dir.file("e2.amc"))), WithoutSampleNumbers(e));
            else
                EXPECT_EQ(ReadFile(dir.file("e2.amc")), e);
            // The edit of a take the tool wrote changes what it edits only:
            // every node line it keeps is the one the take holds.
            edit[edit.size() - 2] = "p1.amc";
            run(edit);
            const std::string kept = NodeLines(ReadFile(dir.file("e.amc")));
            EXPECT_GT(kept.size(), size_t(1000));
            EXPECT_NE(NodeLines(p1).find(kept), std::string::npos);
        }
    }
}

}  // namespace
