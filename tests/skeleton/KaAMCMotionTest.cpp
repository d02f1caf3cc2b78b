/*
 * Reads AMC motions from strings, files and streams with small buffers, then checks the samples,
 * the header, the messages and the text written back. The helpers at the top turn parts of a
 * motion into strings or lists, so that one comparison covers many fields. Messages gather in a
 * global status that outlives a single test, which is why the tests clear it before the step they
 * judge and then compare the list, newest first. Failed reads are held to the state of a new
 * motion. Round trips read the writer's own output again and expect the same text a second time.
 */
#include "skeleton/KaAMCMotion.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCHeaderReader.h"
#include "skeleton/KaASFSkeleton.h"
#include "tests/support/KtTestHelpers.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestStreamBufs.h"
#include "toolkit/core/KtNameMap.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;
using kttest::Show;

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

// The defaults read the whole take: 0 for maxSamples sets no limit and 0 for thinning drops
// nothing. A relative :asf path in the text is resolved against baseDir, so tests that need a file
// to be absent pass an empty temporary folder instead.
void ReadText(KaAMCMotion& m, const std::string& text, const std::string& baseDir = kDataDir,
              int maxSamples = 0, float thinning = 0.0f) {
    std::istringstream in(text);
    KtStr base(baseDir.c_str());
    m.read(in, &base, maxSamples, thinning);
}

// The writer gets a status of its own, so that its messages cannot mix with those of the read,
// which the tests compare through the global one. A set status fails the test but the text is
// still returned, which lets the caller's comparison show how far the writer came.
std::string Written(const KaAMCMotion& m) {
    std::ostringstream out;
    KtStatus status;
    m.write(out, &status);
    EXPECT_FALSE(status.isSet()) << (status.isSet() ? Show(status.newest()->text()) : "");
    return out.str();
}

// Keeps the stored order instead of sorting, so a comparison with this list checks the order of
// the samples as well as their numbers.
std::vector<int> Numbers(const KaAMCMotion& m) {
    std::vector<int> out;
    for (int i = 0; i < m.samples.count(); ++i) out.push_back(m.samples[i].number);
    return out;
}

// The unknown flag is tested first because such a value has no number worth printing. Numbers pass
// through a plain stream with its six significant digits, so 9.372159999999999 would show as
// 9.37216; tests that care about exact digits compare the written text instead.
std::string Values(const KaAMCDOFGroup& g) {
    std::ostringstream out;
    for (int i = 0; i < g.values.count(); ++i) {
        if (i) out << " ";
        if (g.values[i].unknown)
            out << "?";
        else if (g.values[i].type == KaAMCChannelValue::Double)
            out << g.values[i].value;
        else
            out << Show(g.values[i].text);
    }
    return out.str();
}

// The names are sorted because readdir gives them in no fixed order. Other dot files stay in the
// list, so a hidden working file left behind by a save would show up too. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A failed read has to reset the header along with the samples: 1.1 is the version of a new
// motion, so a file that got as far as :version 2.1 before failing must not leave 2.1 behind. The
// name table and its lookup index are checked separately since they are two containers.
void ExpectEmpty(const KaAMCMotion& m) {
    EXPECT_EQ(m.samples.count(), 0);
    EXPECT_TRUE(m.nodes.names.empty());
    EXPECT_TRUE(m.nodes.indexByUpperName.empty());
    EXPECT_EQ(m.header.version, 1.1f);
    EXPECT_TRUE(m.header.asfPath.unset);
}

// Pins the defaults that the other tests build on. A unit of 0 means that none was given, against
// 1 after :degrees and 2 after :radians, and the start and end of the frame range count as unknown
// until a file states them.
TEST(KaAMCMotion, NewMotion) {
    KaAMCMotion m;
    EXPECT_EQ(m.header.objectTag, 0x91AC23u);
    EXPECT_EQ(m.header.version, 1.1f);
    EXPECT_EQ(m.header.samplesPerSecond, -1.0f);
    EXPECT_EQ(m.header.startUnknown, 1);
    EXPECT_EQ(m.header.endUnknown, 1);
    EXPECT_EQ(m.header.fps, 0.0f);
    EXPECT_EQ(m.header.massUnit.unit, 0);
    EXPECT_EQ(m.header.lengthUnit.unit, 0);
    EXPECT_EQ(m.header.angleUnit.unit, 0);
    EXPECT_EQ(m.header.dataFormat, 0u);
    ExpectEmpty(m);
}

TEST(KaAMCMotion, ReadsThePublic110Form) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    m.readFile((kDataDir + "/amc_public_110.amc").c_str(), 0.0f);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    // The leading comment lines are kept word for word, line ends included, so that they can be
    // written back. The skeleton named in the first of them stays mere text: no skeleton is loaded
    // for it, as the null asf below shows.
    EXPECT_EQ(m.header.preamble.value, "#!OML:ASF walker.asf\n# recorded at the lab\n");
    EXPECT_EQ(m.header.angleUnit.unit, 1);
    EXPECT_EQ(m.header.asf, nullptr);
    ASSERT_EQ(m.nodes.names.size(), 3u);
    EXPECT_EQ(Show(m.nodes.names[2]), "LFemur");
    ASSERT_EQ(Numbers(m), (std::vector<int>{1, 2}));
    const KaAMCSample& second = m.samples[1];
    ASSERT_EQ(second.groups.count(), 3);
    // A group does not hold its own copy of the node name but points into the motion's table. Code
    // that copies a motion or replaces the table therefore has to set these pointers anew.
    EXPECT_EQ(second.groups[1].nodeName, &m.nodes.names[1]);
    EXPECT_EQ(Values(second.groups[2]), "-13 2 3");
    EXPECT_EQ(Values(m.samples[0].groups[2]), "-13.5 ? 3");
    // The keywords and the single blank at the end of a value line belong to the writer's layout,
    // so the comparison covers them. Numbers keep more digits than a stream's default six, as
    // 9.372159999999999 shows.
    EXPECT_EQ(Written(m),
              "#!OML:ASF walker.asf\n# recorded at the lab\n:fully-specified\n:degrees\n"
              "1\nroot 9.372159999999999 17.8693 -17.3198 -2.01677 -7.59696 -3.23164 \n"
              "lowerback 2.30193 0.395143 1.75597 \nLFemur -13.5 unknown 3 \n"
              "2\nroot 9.4 17.9 -17.3 -2 -7.6 -3.2 \nlowerback 2.3 0.39 1.75 \nLFemur -13 2 3 \n");
}

// The reader takes words, blanks and lines in one step where they lie
// whole in the stream's buffer and a character at a time where they run
// across its end: what it reads, what is left and what it says must not
// depend on where the buffer ends.
TEST(KaAMCMotion, ReadsTheSameWhereverTheStreamsBufferEnds) {
    // The first take packs in the forms that could be split badly at a buffer's end: a tab, a
    // continued line, a carriage return, quoted text, an escaped quote, long integers, exponents
    // and a hexadecimal number. The second fails on nan and the third on a quote inside a word
    // that is not escaped.
    const std::string takes[] = {
        ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 9.37216 -17.3198 007.5 -.5 1. 1e5 -2.5E-3 +7\n"
        "# a comment {tag=v}\nlowerback 2.30193\t0.395143 \\\n  1.75597\r\nLFemur -13.5 unknown 3 \"a b\" "
        "w\\\"x\n"
        "2\nROOT 9007199254740993 12345678901234567890 0.00000000000000000000001 0x1p3 -0\n"
        "lowerback 1 2 3\nLFemur 4 5 6",
        ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 2\nlowerback 3 nan 4\n",
        ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 2\nlowerback 3 a\"b 4\n",
        ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 2 \\",
    };
    for (const std::string& take : takes) {
        SCOPED_TRACE(take);
        KtGlobalStatus.clear();
        // A string stream holds the complete text in its buffer, so this read serves as the
        // reference for the split ones.
        std::istringstream whole(take);
        KaAMCMotion expected;
        expected.read(whole, nullptr, 0.0f);
        const std::vector<std::string> messages = Messages();
        const std::string written = Written(expected);
        // The second and third fail; a continued last line ends the take.
        const int samples = &take == &takes[0] ? 2 : &take == &takes[3] ? 1 : 0;
        EXPECT_EQ(messages.empty(), samples > 0);
        EXPECT_EQ(expected.samples.count(), samples);
        // A size of 1 puts a buffer end after every character and 17 lets some words lie whole, so
        // both ways of reading are mixed. The 0 at the end stands for a stream without a buffer.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(17), size_t(0)}) {
            SCOPED_TRACE(piece);
            KtGlobalStatus.clear();
            kttest::PieceBuf pieces(take, piece);
            kttest::UnbufferedBuf unbuffered(take);
            // The two buffers are of unrelated types, so the conditional needs one side cast to
            // their common base before it can yield a pointer.
            std::istream in(piece ? static_cast<std::streambuf*>(&pieces) : &unbuffered);
            KaAMCMotion m;
            m.read(in, nullptr, 0.0f);
            EXPECT_EQ(Messages(), messages);
            EXPECT_EQ(Written(m), written);
            // Callers may go on using the stream, so its end flag has to come out the same as in
            // the reference read, also after a read that failed.
            EXPECT_EQ(in.eof(), whole.eof());
        }
    }
    KtGlobalStatus.clear();
}

// The samples stand in the file as 3, 1, 2, 4, so that file order and number order can be told
// apart. Storage follows the numbers, while thinning and the sample limit follow the file.
TEST(KaAMCMotion, KeepsSamplesInNumberOrderAndThinsAndStops) {
    const std::string text = ":FULLY-SPECIFIED\n:RADIANS\n3\nroot 3\n1\nroot 1\n2\nroot 2\n4\nroot 4\n";
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m, text);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Numbers(m), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(m.findSample(3), nullptr);
    EXPECT_EQ(Values(m.findSample(3)->groups[0]), "3");
    EXPECT_EQ(m.header.angleUnit.unit, 2);

    // A second read replaces what the first left.
    ReadText(m, ":FULLY-SPECIFIED\n:RADIANS\n7\nhip 7\n");
    EXPECT_EQ(Numbers(m), (std::vector<int>{7}));
    ASSERT_EQ(m.nodes.names.size(), 1u);
    EXPECT_EQ(Show(m.nodes.names[0]), "hip");

    // Thinning counts samples as they come in the file. With 0.5 every second one goes: 3 stays, 1
    // is dropped, 2 stays and 4 is dropped, which leaves 2 and 3 once sorted. With 0.75 one in
    // four stays, and that is the first, number 3.
    KaAMCMotion half;
    ReadText(half, text, kDataDir, 0, 0.5f);
    EXPECT_EQ(Numbers(half), (std::vector<int>{2, 3}));
    KaAMCMotion quarter;
    ReadText(quarter, text, kDataDir, 0, 0.75f);
    EXPECT_EQ(Numbers(quarter), (std::vector<int>{3}));
    // A limit of one keeps the first sample of the file, number 3, and not the one with the lowest
    // number.
    KaAMCMotion first;
    ReadText(first, text, kDataDir, 1, 0.0f);
    EXPECT_EQ(Numbers(first), (std::vector<int>{3}));
    std::istringstream in(text);
    KaAMCMotion peek;
    peek.readHeaderAndFirstSample(in, nullptr);
    EXPECT_EQ(Numbers(peek), (std::vector<int>{3}));
    // Although one sample was kept, the stream stands at its end afterwards, so a caller cannot go
    // on to read the next sample from it.
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Frame 45 does not exist at 30 frames per second, so it is cut to 29 and reported by a warning
// that leaves the samples in place. The second sample uses other case, another node order, a
// continued line and a repeated root line to show how lines find their group.
TEST(KaAMCMotion, SampleParts) {
    const std::string text =
        ":version 2.1\n:timecode-specification\n  tc 30\n:samples\n"
        "1 10:00:00:45 # the take's start\n# :take \"one\"\nroot 1 2\nnode 5\n:META scene \"x\"\n"
        "2 10:00:01:00\nNODE 6\nroot 3 \\\n 4\nroot 7 8\n";
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m, text);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "Timecode sample values were adjusted to conform to their specification's frame rates."});
    ASSERT_EQ(Numbers(m), (std::vector<int>{1, 2}));
    ASSERT_NE(m.samples[0].meta, nullptr);
    // A comment that starts with a tag counts as meta data just like a :META line, and both end up
    // in one list. The plain comment after the timecode has no tag and is absent from it.
    EXPECT_EQ(Show(KaTagValueList::format(m.samples[0].meta, false)), "take \"one\"  scene \"x\"");
    EXPECT_EQ(m.samples[1].meta, nullptr);
    // When a node has two lines in one sample the later one replaces the earlier, so 3 4 gives way
    // to 7 8. Groups keep the order of the first sample, which puts root at 0 although the NODE
    // line comes first here.
    EXPECT_EQ(Values(m.samples[1].groups[0]), "7 8");
    EXPECT_EQ(Values(m.samples[1].groups[1]), "6");
    EXPECT_EQ(m.samples[1].findGroup("Node"), &m.samples[1].groups[1]);
    KtStr tc;
    static_cast<KaAMCTimecodeValue*>(m.samples[0].timecodes.head()->item)->format(tc);
    EXPECT_EQ(Show(tc), "10:00:00:29");
    KtGlobalStatus.clear();

    KaAMCMotion empty;
    ReadText(empty, ":version 2.1\n:fully-specified\n:samples\n");
    EXPECT_EQ(empty.samples.count(), 0);
    // A node left out of a later sample still gets its group, with no values in it. That keeps the
    // group index equal to the index in the name table, so femur is found at 1 in both samples.
    KaAMCMotion missing;
    ReadText(missing, ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1\nfemur 2\n2\nfemur 3\n");
    ASSERT_EQ(missing.samples.count(), 2);
    EXPECT_EQ(missing.samples[1].groups[0].values.count(), 0);
    EXPECT_EQ(Values(missing.samples[1].groups[1]), "3");
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Asks for cancellation whenever the reader polls, so the point at which a read stops shows when
// it polls.
bool CancelAlways(void*) { return true; }

// The hook is polled when the twentieth sample is reached, not for each one. A cancelled read
// drops the nineteen samples it already had and leaves an error, while a take of nineteen samples
// ends before the first poll and is read in full.
TEST(KaAMCMotion, CancelStopsTheReadAtTheTwentiethSample) {
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n";
    for (int n = 1; n <= 25; ++n) text += std::to_string(n) + "\nroot " + std::to_string(n) + "\n";
    KtGlobalStatus.clear();
    KtCancelHook = CancelAlways;
    KaAMCMotion m;
    ReadText(m, text);
    // The hook is global, so it is taken down right after the read; left in place, it would cancel
    // longer reads in later tests.
    KtCancelHook = nullptr;
    EXPECT_EQ(Messages(), std::vector<std::string>{"Canceled."});
    ExpectEmpty(m);
    KtGlobalStatus.clear();
    KaAMCMotion short19;
    KtCancelHook = CancelAlways;
    // The search finds the line end before the 20, and the added 1 keeps that line end, so the cut
    // text finishes with the complete nineteenth sample.
    ReadText(short19, text.substr(0, text.find("\n20\n") + 1));
    KtCancelHook = nullptr;
    EXPECT_EQ(short19.samples.count(), 19);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// The messages are listed from the outermost step inwards, since a caller adds its own line after
// the step below it has reported.
struct BadFile {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
};

TEST(KaAMCMotion, BadFilesLeaveNothing) {
    kttest::TempDir dir;
    // The header cases follow the version: without a :version line, the format and an angle
    // keyword are required and :samples is refused, whereas 2.1 requires :samples and refuses the
    // angle keyword. The sample cases rest on the first sample, which fixes the node table. An
    // empty first sample therefore makes root in sample 2 an unexpected name.
    const BadFile cases[] = {
        {"angle keyword after 2.1",
         ":version 2.1\n:DEGREES\n",
         {"Unable to read AMC header.", "Unrecognized key word \"DEGREES\"."}},
        {"asf keyword in 1.1",
         ":asf x.asf\n",
         {"Unable to read AMC header.", "Unrecognized key word \"asf\"."}},
        {"samples keyword in 1.1",
         ":samples\n",
         {"Unable to read AMC header.", "Unrecognized key word \"samples\"."}},
        {"1.1 without format",
         ":DEGREES\n1\n",
         {"Unable to read AMC header.", "Expecting :fully-specified."}},
        {"1.1 without angle",
         ":fully-specified\n1\n",
         {"Unable to read AMC header.", "Expecting :degrees or :radians."}},
        {"2.1 without samples",
         ":version 2.1\n:fully-specified\n1\n",
         {"Unable to read AMC header.", "Expecting :samples."}},
        {"unsupported version",
         ":version 2.0\n",
         {"Unable to read AMC header.", "Unsupported AMC version (2.00)."}},
        {"asf without a path",
         ":version 2.1\n:asf\n",
         {"Unable to read AMC header.", "Expecting path for :asf."}},
        {"truncated header",
         ":version 2.1\n:fully-specified\n",
         {"Unable to read AMC header.", "Error reading file."}},
        {"duplicate sample",
         ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1\n1\nroot 2\n",
         {"Sample 1 specified more than once."}},
        {"sample number not an integer",
         ":FULLY-SPECIFIED\n:DEGREES\nx1\nroot 1\n",
         {"Unable to read sample.", "Unable to read sample number."}},
        {"sample number zero",
         ":FULLY-SPECIFIED\n:DEGREES\n0\nroot 1\n",
         {"Unable to read sample.", "Invalid sample number \"0\". Sample numbers cannot be less than 1."}},
        {"later sample number zero",
         ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1\n0\nroot 1\n",
         {"Unable to read sample.", "Invalid sample number \"0\". Sample numbers cannot be less than 1."}},
        {"unknown node in a later sample",
         ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1\n2\nfemur 1\n",
         {"Unable to read sample.", "Unexpected root/bone name \"femur\" in sample 2."}},
        {"truncated value line",
         ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 \"ab",
         {"Unable to read sample.", "Unable to read values for \"root\", sample 1.",
          "Expected ending double quote for string value."}},
        {"empty first sample",
         ":FULLY-SPECIFIED\n:DEGREES\n1\n2\nroot 1 2 3 4 5 6\n",
         {"Unable to read sample.", "Unexpected root/bone name \"root\" in sample 2."}},
        {"too many timecodes",
         ":version 2.1\n:samples\n1 10:00:00:00\nroot 1\n",
         {"Unable to read sample.", "Too many timecode streams specified for sample 1."}},
        {"missing timecode",
         ":version 2.1\n:timecode-specification\n  tc 30\n:samples\n1\nroot 1\n",
         {"Unable to read sample.", "Expecting timecode stream \"tc\" value for sample 1."}},
        {"bad timecode",
         ":version 2.1\n:timecode-specification\n  tc 30\n:samples\n1 25:00:00:00\nroot 1\n",
         {"Unable to read sample.", "Unable to read timecode for sample 1.",
          "Invalid value \"25:00:00:00\" for timecode."}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaAMCMotion m;
        // The base is an empty folder, so nothing in the shared test data can be picked up by a
        // relative path.
        ReadText(m, c.text, dir.path());
        EXPECT_EQ(Messages(), c.messages);
        // Some cases fail after a sample has been stored, such as the duplicate sample 1, so this
        // also checks that finished samples are thrown away.
        ExpectEmpty(m);
    }
    KtGlobalStatus.clear();
}

// A relative skeleton path cannot be resolved when the base directory is null, and the header then
// fails instead of going on without the skeleton. The messages lead from the header down to the
// path step.
TEST(KaAMCMotion, AsfWithoutABaseDirectory) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    std::istringstream in(":version 2.1\n:asf walker.asf\n:samples\n");
    m.read(in, nullptr, 0, 0.0f);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Unable to read AMC header.", "Unable to resolve the value for :asf.",
                                        "The base directory of the amc path could not be determined.",
                                        "Unable to determine the current working directory."}));
    KtGlobalStatus.clear();
}

// The three ways a skeleton can fail differ in how deep their messages go. A relative path is
// shown joined to the base folder, a broken file is named in full, and an embedded reference has
// no file of its own to name, so its list is one line shorter.
TEST(KaAMCMotion, SkeletonProblemsFailTheHeader) {
    kttest::TempDir dir;
    const BadFile cases[] = {
        {"missing skeleton",
         ":version 2.1\n:asf missing.asf\n:samples\n",
         {"Unable to read AMC header.", "Unable to read the ASF file specified in the AMC.",
          "Unable to open \"" + dir.path() + "/missing.asf\".", "File does not exist."}},
        {"broken skeleton",
         ":version 2.1\n:asf " + kDataDir + "/amc_broken.asf\n:samples\n",
         {"Unable to read AMC header.", "Unable to read the ASF file specified in the AMC.",
          "Unable to read '" + kDataDir + "/amc_broken.asf'.", "ASF version 2.00 is not supported."}},
        {"broken reference",
         ":version 2.1\n:asf-reference-begin\n:version 2.0\n:name x\n:asf-reference-end\n:samples\n",
         {"Unable to read AMC header.", "Unable to read ASF reference specified in the AMC.",
          "ASF version 2.00 is not supported."}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        KaAMCMotion m;
        ReadText(m, c.text, dir.path());
        EXPECT_EQ(Messages(), c.messages);
        ExpectEmpty(m);
    }
    KtGlobalStatus.clear();
}

std::string FullTakeText() { return kttest::ReadFile(kDataDir + "/amc_full_22.amc"); }

// Replaces the first occurrence of `from` in `text`.
std::string With(std::string text, const std::string& from, const std::string& to) {
    // A pattern that does not occur fails the test, because otherwise the caller would go on with
    // the unchanged text and check something other than it means to.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Goes round twice. The first output is compared with the file after the known differences of
// layout have been applied, and the second output has to equal the first, since by then the text
// is already in the writer's form.
TEST(KaAMCMotion, FullTakeReadsAndWritesBackTheSame) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    m.readFile((kDataDir + "/amc_full_22.amc").c_str(), 0.0f);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    const KaAMCHeader& h = m.header;
    EXPECT_EQ(h.version, 2.2f);
    EXPECT_EQ(h.name.value, "walk_12");
    // The header holds the path joined to the folder of the AMC file, not the relative form in the
    // text. The comparison further down therefore expects the full path in the output.
    EXPECT_EQ(h.asfPath.value, kDataDir + "/amc_skeleton.asf");
    ASSERT_NE(h.asf, nullptr);
    EXPECT_EQ(h.asf->bones.count(), 1);
    ASSERT_NE(h.referenceASF, nullptr);
    EXPECT_EQ(Show(h.referenceASF->header.name), "walker");
    EXPECT_EQ(h.samplesPerSecond, 120.0f);
    EXPECT_EQ(h.sampleOffset, 3);
    EXPECT_EQ(h.startUnknown, 0);
    EXPECT_EQ(h.end, 2.0f);
    EXPECT_EQ(h.fps, 120.0f);
    EXPECT_EQ(h.documentation.value, "First line of the notes.\n  Second line, indented.");
    EXPECT_EQ(h.lengthUnit.unit, 2);
    EXPECT_EQ(h.lengthUnit.factor, 2.5f);
    EXPECT_EQ(h.timecodeSpecs.size(), 3u);
    EXPECT_EQ(h.scales.count(), 2);
    EXPECT_EQ(h.dataFormat, 1u);
    EXPECT_EQ(h.constants.size(), 6u);
    EXPECT_EQ(h.constantOverrides.size(), 1u);
    ASSERT_EQ(Numbers(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(m.samples[1].groups[1]), "11 21 31 soft");
    EXPECT_EQ(Show(m.samples[1].groups[1].values[3].channel), "stiffness");

    const std::string first = Written(m);
    // Spells out what the writer changes: the skeleton path is written in full, frame rates of
    // timecodes get three decimals and other header numbers four, and a comment carrying a tag
    // turns into a :meta line.
    const std::string expected = With(
        With(With(With(With(With(FullTakeText(), ":asf amc_skeleton.asf",
                                 ":asf " + kDataDir + "/amc_skeleton.asf"),
                            ":frame-range 1 2 120", ":frame-range 1.0000 2.0000 120.0000"),
                       "master 29.97df root femur\n  aux 30--", "master 29.970df root femur\n  aux 30.000--"),
                  ":scale 2\n:scale 1.5 femur\n", ":scale 2.0000\n:scale 1.5000 femur\n"),
             ":asf-scale 1.25 root", ":asf-scale 1.2500 root"),
        "10:00:00:02.5 --:--:--:--\n# :note \"a comment tag\"",
        "10:00:00:02.5000 --:--:--:--\n:meta note \"a comment tag\"");
    const std::string reference = kttest::ReadFile(kDataDir + "/amc_skeleton.asf");
    // The embedded skeleton comes back in the ASF writer's own layout.
    size_t begin = expected.find(":asf-reference-begin\n") + 21;
    size_t end = expected.find(":asf-reference-end\n");
    ASSERT_EQ(first.substr(0, begin), expected.substr(0, begin));
    // Without this check a missing end keyword would pass npos to substr below, which throws and
    // hides what went wrong.
    ASSERT_NE(first.find(":asf-reference-end\n"), std::string::npos);
    EXPECT_EQ(first.substr(first.find(":asf-reference-end\n")), expected.substr(end));
    // This compares two pieces of test data, not the output: the skeleton embedded in the take has
    // to stay identical to the separate skeleton file, so a change to one needs the same change in
    // the other.
    EXPECT_EQ(expected.substr(begin, end - begin), reference);

    KaAMCMotion again;
    ReadText(again, first);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written(again), first);
}

// A path that starts with an environment variable is stored expanded but written back with the
// variable, so a take stays usable where the data lies elsewhere. The base is an empty folder,
// which rules out that the skeleton was found next to the take.
TEST(KaAMCMotion, Version21TakeWithADataDirectoryPath) {
    // The variable must be set before the first read and stay set until the second, because the
    // written text still contains it and has to be expanded again.
    setenv("ORVIK_DATA_DIR", kDataDir.c_str(), 1);
    // The pattern takes in the following keyword, so that it matches a version line standing
    // directly before a name line and no other.
    const std::string text = With(With(FullTakeText(), ":version 2.20\n:name", ":version 2.10\n:name"),
                                  ":asf amc_skeleton.asf", ":asf $ORVIK_DATA_DIR/amc_skeleton.asf");
    kttest::TempDir dir;
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m, text, dir.path());
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(m.header.version, 2.1f);
    EXPECT_EQ(m.header.asfPath.value, kDataDir + "/amc_skeleton.asf");
    const std::string first = Written(m);
    EXPECT_EQ(first.substr(0, first.find(":samples-per-second")),
              "# take 12 of the walker session\n:version 2.10\n:name walk_12\n:asf "
              "$ORVIK_DATA_DIR/amc_skeleton.asf\n");
    KaAMCMotion again;
    ReadText(again, first, dir.path());
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written(again), first);
    unsetenv("ORVIK_DATA_DIR");
}

// Quoted, empty and bare texts and an unknown value have to keep their form, since quotes tell an
// empty text from nothing at all. Sample 2 gives HIP before root, but the output uses the order
// and the spelling of the first sample. Frame 24.25 is within the rate of 25 and passes without an
// adjustment message.
TEST(KaAMCMotion, PositionalTakeWritesBackTheSame) {
    const std::string text =
        ":version 2.1\n:timecode-specification\n  tc 25\n:fully-specified\n:samples\n"
        "1 01:00:00:24.25\nroot 0.1 -2 1e-7 \"x y\" \"\" word unknown\nhip 1.5\n"
        "2 01:00:01:00\nHIP 2\nroot 3 4\n";
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m, text);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    const std::string first = Written(m);
    EXPECT_EQ(first,
              ":version 2.10\n:timecode-specification\n  tc 25.000\n:fully-specified\n:samples\n"
              "1 01:00:00:24.2500\nroot 0.1 -2 1e-07 \"x y\" \"\" word unknown \nhip 1.5 \n"
              "2 01:00:01:00\nroot 3 4 \nhip 2 \n");
    KaAMCMotion again;
    ReadText(again, first);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written(again), first);
}

TEST(KaAMCMotion, CompressedFilesReadAndSave) {
    kttest::TempDir dir;
    const std::string plain = dir / "take.amc";
    ASSERT_TRUE(kttest::WriteFile(plain, kttest::ReadFile(kDataDir + "/amc_public_110.amc")));
    KtGlobalStatus.clear();
    KaAMCMotion m;
    m.readFile(plain.c_str(), 0.0f);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    const std::string packed = dir / "copy.amc.gz";
    // The round trip goes through a name ending in .gz, and the motion read back is compared by
    // its written text. The folder is then listed to show that neither the save nor the read left
    // a working file beside the two takes.
    ASSERT_TRUE(m.save(packed.c_str(), nullptr));
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    KaAMCMotion back;
    back.readFile(packed.c_str(), 0.0f);
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Written(back), Written(m));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"copy.amc.gz", "take.amc"}));
    KaAMCMotion peek;
    peek.readFileHeaderAndFirstSample(packed.c_str());
    EXPECT_EQ(Numbers(peek), (std::vector<int>{1}));
    KaAMCMotion none;
    none.readFileHeaderAndFirstSample((dir / "none.amc").c_str());
    // The newest message comes first and names the file that could not be opened.
    EXPECT_EQ(Messages().front(), "Unable to open '" + dir.path() + "/none.amc'.");
    KtGlobalStatus.clear();
}

// With true as the last argument the skeleton path is resolved but the skeleton is not loaded, so
// asf stays null. A null header is accepted too, for callers that just want to know whether the
// header can be read. A skeleton file fails on its first keyword that an AMC header does not know.
TEST(KaAMCMotion, HeaderFileAlone) {
    KtGlobalStatus.clear();
    KaAMCHeader h;
    EXPECT_TRUE(KaReadAMCHeaderFile((kDataDir + "/amc_full_22.amc").c_str(), &h, true));
    EXPECT_EQ(h.asfPath.value, kDataDir + "/amc_skeleton.asf");
    EXPECT_EQ(h.asf, nullptr);
    EXPECT_TRUE(KaReadAMCHeaderFile((kDataDir + "/amc_full_22.amc").c_str(), nullptr, false));
    EXPECT_FALSE(KaReadAMCHeaderFile((kDataDir + "/amc_skeleton.asf").c_str(), &h, true));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to read \"" + kDataDir + "/amc_skeleton.asf\".",
                                                    "Unrecognized key word \"root\"."}));
    KtGlobalStatus.clear();
}

// The header ends long before the file does; what follows still comes
// through the decompressor, whose verdict covers the whole file.
TEST(KaAMCMotion, HeaderOfACompressedFileIsJudgedOnTheWholeFile) {
    // The added line ends make the unpacked text far longer than the header, so the reader has
    // what it needs well before the decompressor reaches the end and can judge the file.
    const KtToolResult gzip = kttest::RunProgram({"gzip", "-c"}, FullTakeText() + std::string(100000, '\n'));
    if (gzip.status != 0) GTEST_SKIP() << "gzip is not installed";
    std::string checksum = gzip.out;
    // A gzip file ends in eight bytes, four of checksum and then four of length. The sixth byte
    // from the end lies in the checksum, so the text still unpacks completely and the damage shows
    // only when the checksum is compared. The last case drops those eight bytes altogether.
    checksum[checksum.size() - 6] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        bool sound;
    };
    const Case cases[] = {
        {"sound", gzip.out, true},
        {"checksum wrong", checksum, false},
        {"trailer cut off", gzip.out.substr(0, gzip.out.size() - 8), false},
    };
    kttest::TempDir dir;
    const std::string path = dir / "take.amc.gz";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kttest::WriteFile(path, c.bytes));
        KtGlobalStatus.clear();
        KaAMCHeader h;
        // The damaged files contain a perfectly readable header, yet the result has to be false,
        // because the exit status of the decompressor counts as part of the read.
        EXPECT_EQ(KaReadAMCHeaderFile(path.c_str(), &h, true), c.sound);
        std::vector<std::string> expected;
        if (!c.sound)
            expected = {"Unable to read \"" + path + "\".", "Unable to decompress file.",
                        "Command 'gunzip' failed with exit status 1 while uncompressing\n'" + path + "'."};
        EXPECT_EQ(Messages(), expected);
    }
    KtGlobalStatus.clear();
}

// Contrasts the two kinds of skeleton. A channel order that differs from the embedded reference is
// an error and empties the motion, while differences from the skeleton named by :asf are reported
// and the sample is kept.
TEST(KaAMCMotion, ChannelListsAgainstTheReference) {
    KtGlobalStatus.clear();
    // Sample 1 names femur's channels out of order, carries a timecode beyond
    // its rate and a drop-frame flag its specification contradicts.
    const std::string text = With(With(FullTakeText(), "femur rx=10 ry=20 rz=30", "femur ry=20 rx=10 rz=30"),
                                  "1 10:00:00;00 10:00:00:01", "1 10:00:00;45 10:00:00;01");
    KaAMCMotion m;
    // Replacing a text by itself changes nothing, but With fails if the text is missing. This
    // makes sure that sample 2 still lists femur in the proper order, so that sample 1 alone can
    // cause the error.
    ReadText(m, With(text, "femur rx=11 ry=21", "femur rx=11 ry=21"));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "The ASF-REFERENCE channel order for \"femur\" does not match sample 1 of the amc.",
                  "Timecode sample values were adjusted to conform to their specification's frame rates."}));
    ExpectEmpty(m);

    // The skeleton is found through the default base folder. Femur has fewer channels here than
    // the skeleton gives it, and hand is not known to the skeleton, yet the sample stays.
    KtGlobalStatus.clear();
    KaAMCMotion own;
    ReadText(own,
             ":version 2.1\n:asf amc_skeleton.asf\n:fully-specified-by-channel\n:samples\n"
             "1\nroot tx=1 ty=2 tz=3 rx=0 ry=0 rz=0\nfemur rx=1 ry=2 rz=3\nhand rx=1\n");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "The reference ASF specifies more channels for the following bones than exist in the AMC: "
                  "femur",
                  "The following bones are specified in the amc but don't have channels in the reference "
                  "ASF: hand"}));
    EXPECT_EQ(own.samples.count(), 1);
    KtGlobalStatus.clear();
}

// A motion of samples 1, 2, 5 and 9, each with one node line.
KaAMCMotion Sparse() {
    KaAMCMotion m;
    KtDArray<KtStr> names;
    // The names have to be set before samples are appended, because a new sample gets its groups
    // from the table; without them groups[0] below would not exist.
    names.append(KtStr("root"));
    m.setNames(names);
    for (int n : {1, 2, 5, 9}) m.appendSample(n)->groups[0].values.setSize(1);
    return m;
}

// An index is a position, so number 5 is found at 2. The number 7 lies two away from both 5 and 9:
// direction 0 settles the tie upwards and 1 downwards. Numbers outside the range give the nearest
// end, so 0 leads to 1 and 12 to 9.
TEST(KaAMCMotion, FindsSamplesByNumber) {
    KaAMCMotion m = Sparse();
    EXPECT_EQ(m.findSampleIndex(5), 2);
    EXPECT_EQ(m.findSampleIndex(3), -1);
    EXPECT_EQ(m.findSample(10), nullptr);
    struct Case {
        int number, direction, nearest;
    } cases[] = {{3, 0, 2}, {7, 0, 9}, {7, 1, 5}, {0, 0, 1}, {12, 1, 9}, {5, 1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(m.nearestSampleNumber(c.number, c.direction), c.nearest) << c.number;
    // The second argument counts samples, not numbers: two steps back from 9 pass 5 and reach 2.
    // Four steps run off the start and give -1, and zero steps give the number itself.
    EXPECT_EQ(m.previousSampleNumber(9, 2), 2);
    EXPECT_EQ(m.previousSampleNumber(9, 4), -1);
    EXPECT_EQ(m.previousSampleNumber(9, 0), 9);
    EXPECT_EQ(m.nextSampleNumber(1, 3), 9);
    // The starting number need not have a sample; the first one above 3 is 5.
    EXPECT_EQ(m.nextSampleNumber(3, 1), 5);
    EXPECT_EQ(m.nextSampleNumber(9, 1), -1);
    KaAMCMotion none;
    EXPECT_EQ(none.nearestSampleNumber(4, 0), -1);
    EXPECT_EQ(none.previousSampleNumber(4, 1), -1);
}

// The direction has to be 0 or 1, and the 2 passed here ends the process instead of returning a
// value. The death test runs the call in a child process and looks for the message in its error
// output.
TEST(KaAMCMotionDeathTest, InvalidSearchDirectionAborts) {
    KaAMCMotion m = Sparse();
    EXPECT_DEATH(m.nearestSampleNumber(7, 2), "Invalid search direction.");
}

TEST(KaAMCMotion, RemovesAndRenumbers) {
    struct Case {
        const char* name;
        std::vector<int> numbers;
        bool renumber;
        int result;
        std::vector<int> left;
    } cases[] = {
        {"remove 2, close 3", {2, 3}, true, 2, {1, 3, 7}},
        {"without renumbering", {2, 3}, false, 2, {1, 5, 9}},
        {"a number without a sample", {3}, true, 1, {1, 2, 4, 8}},
        {"nothing listed", {}, true, 0, {1, 2, 5, 9}},
        {"all", {1, 2, 5, 9}, true, 4, {}},
    };
    // Renumbering lowers a sample by the count of listed numbers below it. Removing 2 and 3 turns
    // 5 into 3 and 9 into 7. The result counts the listed numbers, so 3 is included although no
    // sample has it, and it is the same without renumbering.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaAMCMotion m = Sparse();
        KtDArray<int> numbers;
        for (int n : c.numbers) numbers.append(n);
        EXPECT_EQ(m.removeSamples(numbers, c.renumber), c.result);
        EXPECT_EQ(Numbers(m), c.left);
    }
    struct RangeCase {
        const char* name;
        int a, b;
        bool renumber;
        int result;
        std::vector<int> left;
    } ranges[] = {
        {"the upper samples", 9, 5, true, 4, {1, 5}}, {"without renumbering", 5, 9, false, 4, {5, 9}},
        {"the middle", 2, 5, true, 5, {1, 4}},        {"everything", 1, 9, true, 0, {1, 2, 5, 9}},
        {"beyond the last", 20, 30, true, 9, {}},
    };
    // The two ends may come in either order. The result counts the numbers from 1 up to the last
    // sample that fall outside the range, not the samples: keeping 2 to 5 out of 9 gives 5.
    // Renumbering makes the lower end 1, so 5 becomes 4. A range beyond the last sample leaves
    // nothing and gives 9.
    for (const RangeCase& c : ranges) {
        SCOPED_TRACE(c.name);
        KaAMCMotion m = Sparse();
        EXPECT_EQ(m.keepSampleRange(c.a, c.b, c.renumber), c.result);
        EXPECT_EQ(Numbers(m), c.left);
        if (!c.left.empty()) {
            // Samples move within the array when others are removed, so the name pointer of the
            // first survivor is checked against the table.
            EXPECT_EQ(m.samples[0].groups[0].nodeName, &m.nodes.names[0]);
        }
    }
    // Numbers near the top of the range cost nothing to keep.
    KaAMCMotion high = Sparse();
    // Raising the last sample keeps the numbers ascending. The kept sample becomes 1, and the
    // result is the 1999999999 numbers below it, which still fits an int; stepping through them
    // one by one would make this test very slow.
    high.samples[3].number = 2000000000;
    EXPECT_EQ(high.keepSampleRange(2000000000, 2000000000, true), 1999999999);
    EXPECT_EQ(Numbers(high), (std::vector<int>{1}));
}

TEST(KaAMCMotion, CopiesAreIndependent) {
    KtGlobalStatus.clear();
    // The source lives on the heap so that it can be deleted before the copy is looked at. A
    // pointer in the copy that still led into the source would then dangle.
    KaAMCMotion* source = new KaAMCMotion;
    ReadText(*source, ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1\nfemur 2\n2\nfemur 3\nroot 4\n");
    KaAMCASFScale scale;
    KaAMCASFScale::BoneEntry bone;
    bone.name = "femur";
    bone.operations.push_back(new KaAMCASFScale::UniformFactor(2.0f));
    // The header gets a scale with an operation held by pointer and both kinds of skeleton, since
    // these are the parts where a copy of the bare pointers would not be enough.
    scale.bones.push_back(bone);
    source->header.asfScales.append(scale);
    KaASFSkeleton skeleton;
    skeleton.header.version = 2;
    source->header.setASF(skeleton);
    source->header.setReferenceASF(skeleton);
    KaAMCMotion copy(*source);
    delete source;
    ASSERT_EQ(copy.samples.count(), 2);
    // The groups and samples of the copy must refer to the copy's own name table. Sample 2 lists
    // femur first in the text, yet its group is still at 1.
    EXPECT_EQ(copy.samples[1].groups[1].nodeName, &copy.nodes.names[1]);
    EXPECT_EQ(copy.samples[1].nodes, &copy.nodes);
    EXPECT_EQ(Values(copy.samples[1].groups[1]), "3");
    ASSERT_NE(copy.header.asf, nullptr);
    EXPECT_EQ(copy.header.referenceASF->header.version, 2);
    const KaAMCASFScale* kept = static_cast<const KaAMCASFScale*>(copy.header.asfScales.head()->item);
    ASSERT_EQ(kept->bones.size(), 1u);
    EXPECT_TRUE(kept->bones[0].operations[0]->isUniformFactor());
}

TEST(KaAMCMotion, NameMapsRenameTableAndHeader) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m,
             ":version 2.1\n:timecode-specification\n  tc 30 L_arm\n:scale 2 L_arm\n:translate-offset 1 2 3 "
             "L_arm\n"
             ":samples\n1 10:00:00:00\nL_arm 1\n");
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    // A map from a prefix to itself must leave the names as they are, and in particular must not
    // add the prefix a second time.
    KtNameMap same;
    same.prefixFrom = "L_";
    same.prefixTo = "L_";
    m.applyNameMap(same);
    EXPECT_EQ(Show(m.nodes.names[0]), "L_arm");
    KtNameMap map;
    map.prefixFrom = "L_";
    map.prefixTo = "left_";
    m.applyNameMap(map);
    // One call renames the table and the places in the header that name a node: timecode
    // specifications, scales and translate offsets. A place left out would refer to a node the
    // motion no longer has.
    EXPECT_EQ(Show(m.nodes.names[0]), "left_arm");
    EXPECT_EQ(Show(m.header.timecodeSpecs[0].nodes[0]), "left_arm");
    EXPECT_NE(m.header.findScale(KtStr("left_arm")), nullptr);
    EXPECT_NE(m.header.findTranslateOffset(KtStr("left_arm")), nullptr);
    // Renaming changes the names but not what findGroup looks them up by, so the new name is not
    // found yet. Passing the same names to setNames below brings the lookup up to date, and it
    // then ignores case.
    EXPECT_EQ(m.samples[0].findGroup("left_arm"), nullptr);
    KtDArray<KtStr> renamed;
    renamed.append(m.nodes.names[0]);
    m.setNames(renamed);
    EXPECT_EQ(m.samples[0].findGroup("LEFT_ARM"), &m.samples[0].groups[0]);
}

TEST(KaAMCMotion, TimecodeFractions) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m,
             ":version 2.1\n:timecode-specification\n  a 30\n  b 30\n:samples\n1 01:00:00:00.5 "
             "01:00:00:00.25\nr 1\n");
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    KtDArray<KtStr> with;
    // The list is filled anew on each call, as the count of 1 after the second call shows;
    // otherwise the two earlier names would still be in it.
    m.specsWithFractions(with);
    ASSERT_EQ(with.count(), 2);
    KtDArray<KtStr> keep;
    keep.append(KtStr("b"));
    // The argument names the specifications that keep their fractions, so a loses its .5 while b
    // keeps its .25. clearTimecodeFraction works the other way round and takes the one to clear.
    m.keepTimecodeFractions(keep);
    m.specsWithFractions(with);
    ASSERT_EQ(with.count(), 1);
    EXPECT_EQ(Show(with[0]), "b");
    m.clearTimecodeFraction(KtStr("b"));
    EXPECT_FALSE(m.samples[0].hasFractionalTimecode());

    // Fractions on different tracks in different samples.
    KaAMCMotion spread;
    ReadText(spread,
             ":version 2.1\n:timecode-specification\n  a 30\n  b 30\n  c 30\n:samples\n"
             "1 01:00:00:00.5 01:00:00:00 01:00:00:00\nr 1\n2 01:00:00:01 01:00:00:01 01:00:00:01.5\nr 1\n");
    ASSERT_EQ(Messages(), std::vector<std::string>{});
    // The search has to look through the whole motion, since sample 1 has a fraction on a and
    // sample 2 on c. Stopping at the first sample with a fraction would miss c.
    spread.specsWithFractions(with);
    ASSERT_EQ(with.count(), 2);
    EXPECT_EQ(Show(with[0]), "a");
    EXPECT_EQ(Show(with[1]), "c");
    KtDArray<KtStr> keepC;
    keepC.append(KtStr("c"));
    spread.keepTimecodeFractions(keepC);
    spread.specsWithFractions(with);
    ASSERT_EQ(with.count(), 1);
    EXPECT_EQ(Show(with[0]), "c");
    EXPECT_FALSE(spread.samples[0].hasFractionalTimecode());
    EXPECT_TRUE(spread.samples[1].hasFractionalTimecode());
}

// The specification decides over the separator in the value. 29.97df turns the colon into a
// semicolon and a plain 30 does the reverse, while 30-- accepts the semicolon as given and is not
// reported. The message lists a before b although b is specified first. The samples survive the
// correction.
TEST(KaAMCMotion, DropFrameFlagsFollowTheirSpecification) {
    KtGlobalStatus.clear();
    KaAMCMotion m;
    ReadText(m,
             ":version 2.1\n:timecode-specification\n  b 29.97df\n  a 30\n  c 30--\n:samples\n"
             "1 01:00:00:00 01:00:00;00 01:00:00;00\nr 1\n");
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Improper timecode values were modified for the following timecode specs: a b",
                              "Incorrect drop frame indicator in timecode value."}));
    ASSERT_EQ(m.samples.count(), 1);
    std::string text = Written(m);
    EXPECT_NE(text.find("\n1 01:00:00;00 01:00:00:00 01:00:00;00\n"), std::string::npos) << text;
    KtGlobalStatus.clear();
}

TEST(KaAMCMotion, WriterChecksNodeCounts) {
    KaAMCMotion m = Sparse();
    // The third sample, number 5, loses its groups while the others keep one, which gives the
    // writer a count that differs from the samples before.
    m.samples[2].setGroupCount(0);
    std::ostringstream out;
    KtGlobalStatus.clear();
    m.write(out, nullptr);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "The number of skeleton nodes in sample 5 differs from the number of skeleton nodes in "
                  "previous samples."});
    // The writer stops where it finds the difference, so the number 5 is already out and sample 9
    // is missing. The motion has no angle unit, and for that the writer puts :radians.
    EXPECT_EQ(out.str(), ":fully-specified\n:radians\n1\nroot 0 \n2\nroot 0 \n5\n");
    KtGlobalStatus.clear();
}

TEST(KaAMCMotion, SaveRefusesNonFiniteValuesAndKeepsTheFile) {
    kttest::TempDir dir;
    const std::string path = dir / "take.amc";
    ASSERT_TRUE(kttest::WriteFile(path, "old take\n"));
    KaAMCMotion m = Sparse();
    m.header.version = 2.1f;
    // The by-channel format gives the value a channel name, which the innermost message is
    // expected to quote.
    m.header.dataFormat = KaAMCHeader::FullySpecifiedByChannel;
    m.samples[1].groups[0].values[0].channel = "rx";
    m.samples[1].groups[0].values[0].value = std::numeric_limits<double>::infinity();
    KtGlobalStatus.clear();
    // The values are checked before the target is touched, so the old file stays as it was. The
    // first message depends on whether the target exists; for a new name no file is created at
    // all.
    EXPECT_FALSE(m.save(path.c_str(), nullptr));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "The AMC data one or more invalid floating point values, save aborted.  The existing "
                  "file \"" +
                      path + "\" has not be overwritten.",
                  "Invalid floating point value in sample 2.",
                  "Channel \"rx\" of \"root\" has an invalid floating point value."}));
    EXPECT_EQ(kttest::ReadFile(path), "old take\n");
    KtGlobalStatus.clear();
    EXPECT_FALSE(m.save((dir / "new.amc").c_str(), nullptr));
    EXPECT_EQ(Messages().front(),
              "The AMC data has one or more invalid floating point values, save aborted.");
    EXPECT_FALSE(kttest::FileExists(dir / "new.amc"));
    KtGlobalStatus.clear();
}

TEST(KaAMCMotion, SaveReplacesTheFileWhole) {
    kttest::TempDir dir;
    const std::string path = dir / "take.amc";
    // The old file gets permissions of 0640 so that the test can tell whether the save carries
    // them over to the new content.
    ASSERT_TRUE(kttest::WriteFile(path, "old take\n", 0640));
    KaAMCMotion m = Sparse();
    KtGlobalStatus.clear();
    EXPECT_TRUE(m.save(path.c_str(), nullptr));
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(kttest::ReadFile(path),
              ":fully-specified\n:radians\n1\nroot 0 \n2\nroot 0 \n5\nroot 0 \n9\nroot 0 \n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask leaves out the file type, which st_mode holds together with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the take is left in the folder: no stand-in file stays behind.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"take.amc"});
    KtGlobalStatus.clear();
    // A missing folder makes the save fail; it is not created. The last message in the list is the
    // oldest, so it gives the actual cause.
    EXPECT_FALSE(m.save((dir / "missing/take.amc").c_str(), nullptr));
    EXPECT_EQ(Messages().back(), "Parent directory \"" + dir.path() + "/missing\" does not exist.");
    KtGlobalStatus.clear();
}

// Something the read calls on reports an error and, later, a warning: the
// warning on top must not pass the read off as a success.
bool ErrorThenWarning(void*) {
    // The order matters: the warning is added last and becomes the newest entry, so a check that
    // looked at the newest entry alone would take the read for a success. Returning false lets the
    // reader go on instead of cancelling.
    KtAddError("A step of the read failed.");
    KtAddWarning("A later step warned.");
    return false;
}

TEST(KaAMCMotion, AWarningAfterAnErrorDoesNotHideIt) {
    kttest::TempDir dir;
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n";
    // The hook is first polled at the twentieth sample, so a take of 25 makes sure that it runs.
    for (int n = 1; n <= 25; ++n) text += std::to_string(n) + "\nroot " + std::to_string(n) + "\n";
    const std::string path = dir / "take.amc";
    ASSERT_TRUE(kttest::WriteFile(path, text));
    KtGlobalStatus.clear();
    KtCancelHook = ErrorThenWarning;
    KaAMCMotion m;
    m.readFile(path.c_str(), 0.0f);
    KtCancelHook = nullptr;
    // The error lies at the bottom of the list with the warning above it, and the reader still
    // adds its two failure lines and empties the motion.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Unable to read \"" + path + "\".", "Unable to read sample.",
                                        "A later step warned.", "A step of the read failed."}));
    ExpectEmpty(m);
    KtGlobalStatus.clear();
}

// An error left in the status by earlier work (the tool reports an
// operation's bad argument only after the read) is not the read's: each
// reader of the AMC road succeeds on a good take and leaves that error as
// the only message.
TEST(KaAMCMotion, ReadsJudgeByTheirOwnResultNotByAnEarlierError) {
    const std::string take = kDataDir + "/amc_full_22.amc";
    const std::string earlier = "Invalid frame range \"5x\".";
    // A case returns whether its reader delivered what the take contains, so that the shared loop
    // can check five readers with different results in one way.
    struct Case {
        const char* name;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"readFile",
         [&] {
             KaAMCMotion m;
             m.readFile(take.c_str(), 0.0f);
             return Numbers(m) == std::vector<int>{1, 2} && m.header.asf && m.header.referenceASF;
         }},
        {"read",
         [&] {
             KaAMCMotion m;
             ReadText(m, FullTakeText());
             return Numbers(m) == std::vector<int>{1, 2};
         }},
        {"readFileHeaderAndFirstSample",
         [&] {
             KaAMCMotion m;
             m.readFileHeaderAndFirstSample(take.c_str());
             return Numbers(m) == std::vector<int>{1};
         }},
        {"KaReadAMCHeaderFile",
         [&] {
             KaAMCHeader h;
             // With false as the last argument the skeletons are loaded as well, so this covers
             // the nested ASF reads, which must not be misled by the earlier error either.
             return KaReadAMCHeaderFile(take.c_str(), &h, false) && h.asf && h.referenceASF;
         }},
        {"KaReadAMCHeader",
         [&] {
             std::istringstream in(FullTakeText());
             KtStr base(kDataDir.c_str());
             return KaReadAMCHeader(in, nullptr, &base, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        // The earlier error is added after the clearing and just before the read. The message list
        // afterwards has to hold exactly this one, which shows that the reader neither added to it
        // nor removed it.
        KtAddError("%s", earlier.c_str());
        EXPECT_TRUE(c.read());
        EXPECT_EQ(Messages(), std::vector<std::string>{earlier});
    }
    KtGlobalStatus.clear();
}

}  // namespace

// By-channel lines share their channel names with the node's earlier
// lines; each value stays its own, and an edit of one name touches no other.
TEST(KaAMCMotion, ByChannelNamesSharedAcrossLinesStayTheirOwnValues) {
    // Sample 2 gives the root's channels in reverse and sample 3 writes RX in capitals, so that a
    // name can be shared from another place in the line and a name in other case can be seen to
    // stay separate.
    KtGlobalStatus.clear();
    const std::string text =
        ":version 2.1\n:asf amc_skeleton.asf\n:fully-specified-by-channel\n:samples\n"
        "1\nroot tx=1 ty=2 tz=3 rx=4 ry=5 rz=6\nfemur rx=7 ry=8 rz=9\n"
        "2\nroot rz=16 ry=15 rx=14 tz=13 ty=12 tx=11\nfemur rx=17 ry=18 rz=19\n"
        "3\nroot tx=21 ty=22 tz=23 RX=24 ry=25 rz=26\nfemur rz=29 rx=27 ry=28\n";
    KaAMCMotion m;
    ReadText(m, text);
    // The skeleton's femur has an attribute the take leaves out.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "The reference ASF channel order for the following bones do not match the AMC: "
                  "femur root",
                  "The reference ASF specifies more channels for the following bones than exist in "
                  "the AMC: femur"}));
    ASSERT_EQ(m.samples.count(), 3);
    struct Line {
        int sample, group;
        std::vector<std::string> names;
        std::vector<double> values;
    } lines[] = {
        {0, 0, {"tx", "ty", "tz", "rx", "ry", "rz"}, {1, 2, 3, 4, 5, 6}},
        {0, 1, {"rx", "ry", "rz"}, {7, 8, 9}},
        {1, 0, {"rz", "ry", "rx", "tz", "ty", "tx"}, {16, 15, 14, 13, 12, 11}},
        {1, 1, {"rx", "ry", "rz"}, {17, 18, 19}},
        {2, 0, {"tx", "ty", "tz", "RX", "ry", "rz"}, {21, 22, 23, 24, 25, 26}},
        {2, 1, {"rz", "rx", "ry"}, {29, 27, 28}},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(std::to_string(l.sample) + "/" + std::to_string(l.group));
        const KtDArray<KaAMCChannelValue>& values = m.samples[l.sample].groups[l.group].values;
        ASSERT_EQ(values.count(), int(l.names.size()));
        for (int k = 0; k < values.count(); ++k) {
            // The names come back in the order and case of the line itself, not in those of the
            // first sample or the skeleton.
            EXPECT_EQ(Show(values[k].channel), l.names[size_t(k)]);
            EXPECT_EQ(values[k].value, l.values[size_t(k)]);
        }
    }
    // Gives the address of the text behind a channel name, so equal results mean one shared text
    // and not merely equal letters.
    auto rep = [&](int sample, int group, int k) {
        return m.samples[sample].groups[group].values[k].channel.rep();
    };
    // Same bytes share one text, also at another place of the line; other
    // bytes (another case) have their own, and nodes do not share.
    EXPECT_EQ(rep(0, 0, 0), rep(1, 0, 5));
    EXPECT_EQ(rep(0, 0, 0), rep(2, 0, 0));
    EXPECT_EQ(rep(0, 0, 3), rep(1, 0, 2));
    EXPECT_NE(rep(0, 0, 3), rep(2, 0, 3));
    EXPECT_EQ(rep(0, 1, 2), rep(2, 1, 0));
    EXPECT_NE(rep(0, 0, 3), rep(0, 1, 0));
    const std::string written = Written(m);
    // From :samples on, the output has to match the input exactly, which also shows that sharing
    // did not bring the order or case of an earlier line into a later one.
    EXPECT_EQ(written.substr(written.find(":samples")), text.substr(text.find(":samples")));

    // Editing one value's name (the fields are open) leaves the others.
    KtStr& edited = m.samples[1].groups[0].values[5].channel;
    // This name shares its text with the tx of the other samples, so the edit has to give it a
    // text of its own first. Appending, setting a character and changing case are tried because
    // each is a separate way of writing into the text: tx becomes txq and then uxq.
    edited += "q";
    edited.setChar(0, 'u');
    m.samples[2].groups[0].values[1].channel.toUpper();
    EXPECT_EQ(Show(edited), "uxq");
    EXPECT_EQ(Show(m.samples[0].groups[0].values[0].channel), "tx");
    EXPECT_EQ(Show(m.samples[2].groups[0].values[0].channel), "tx");
    EXPECT_EQ(Show(m.samples[2].groups[0].values[1].channel), "TY");
    EXPECT_EQ(Show(m.samples[0].groups[0].values[1].channel), "ty");
    EXPECT_EQ(Show(m.samples[1].groups[0].values[4].channel), "ty");
    // A motion read after the edits shares nothing with the edited one.
    KaAMCMotion again;
    ReadText(again, text);
    EXPECT_EQ(Show(again.samples[1].groups[0].values[5].channel), "tx");
    KtGlobalStatus.clear();
}
