// kinetool driven the way someone who edits real motion-capture takes uses
// it: whole files through the tool, in every storage form, with awkward
// names, unwritable places, failing compressors, empty motions and extreme
// arguments. Each case checks what must never happen to a take: values,
// tags, header tags or timecode changed by an edit that should keep them,
// an input lost when a write fails, or a wrong result reported as success.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "motion/KaMotion.h"
#include "motion/KaSysVarFile.h"
#include "motion/rawdata/KhRDData.h"
#include "motion/rawdata/KhRDFrame.h"
#include "motion/rawdata/KhRawDataFile.h"
#include "tests/support/KtRunTool.h"
#include "tests/tool/KaToolTestMotions.h"
#include "tests/tool/KinetoolTestSupport.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

using namespace kinetooltest;

// The bytes of a file as its reader sees them: ".gz" and ".Z" files are
// unpacked by the system's own programs, so that the tool's reader is not
// what judges the tool's writer.
std::string ContentBytes(const std::string& path) {
    const char* unpack = nullptr;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) unpack = "gzip -dc < \"$0\"";
    if (path.size() > 2 && path.compare(path.size() - 2, 2, ".Z") == 0) unpack = "uncompress -c < \"$0\"";
    if (!unpack) return ReadFile(path);
    KtToolResult r = KtRunProgram("/bin/sh", {"-c", unpack, path});
    EXPECT_EQ(r.status, 0) << "cannot unpack " << path << ": " << r.err;
    return r.out;
}

// The text form of a motion with one variable whose value is the frame
// number; timecode "" means none.
std::string OneVarText(const std::vector<std::pair<int, std::string>>& frames,
                       const std::string& headerTags = "") {
    std::string text = "Kel System Variable File\nv1.00\n" + std::to_string(frames.size()) + "\n1\n";
    for (const auto& f : frames) {
        char line[64];
        std::snprintf(line, sizeof line, " Results for frame %4d", f.first);
        text += line;
        if (!f.second.empty()) text += " " + f.second;
        text += "\n    Value      #   Description\n";
        std::snprintf(line, sizeof line, "    %9d %3d\n", f.first, 1);
        text += line;
    }
    return text + headerTags;
}

// A take as the tool itself writes it, so that an edit that should keep
// everything must give these bytes back: frame tags with quotes, backslashes,
// double blanks and an empty value; a timecode track whose sub-frame
// fractions are the ones every load assigns (two frames per timecode);
// master timecodes across midnight; the float extremes, a negative zero and
// values that need all eight printed digits; header tags with blanks and
// punctuation.
const char* const kTake =
    "Kel System Variable File\n"
    "v1.00\n"
    "5\n"
    "3\n"
    " Results for frame    1 23:59:59:28\n"
    ":note \"two  spaces\"  :$$tc_cam1 \"02:00:00:05.2500\"  :q \"a\\\"b\\\\c\"  :empty \"\"\n"
    "    0.12345679   1\n"
    "    -1.2345679e-05   2\n"
    "     12345678   3\n"
    " Results for frame    2 23:59:59:28\n"
    ":$$tc_cam1 \"02:00:00:05.7500\"\n"
    "    3.4028235e+38   1\n"
    "           -0   2\n"
    "    1.4012985e-45   3\n"
    " Results for frame    3 23:59:59:29\n"
    ":$$tc_cam1 \"02:00:00:06.2500\"\n"
    "    1.1754944e-38   1\n"
    "    -3.4028235e+38   2\n"
    "         -7.5   3\n"
    " Results for frame    4 00:00:00:00\n"
    ":$$tc_cam1 \"02:00:00:06.7500\"\n"
    "    9.9999997e-05   1\n"
    "    123456.79   2\n"
    "            1   3\n"
    " Results for frame    5\n"
    "    Value      #   Description\n"
    "    -1.5000001e-07   1\n"
    "            2   2\n"
    "            3   3\n"
    "FRAME_RATE: 60.000000\n"
    "SESSION: take 7; \"best\"\n"
    "TIMECODE_RATE: 30.000000\n";

const char* const kEmptyThreeVars = "Kel System Variable File\nv1.00\n0\n3\nFRAME_RATE: 30.000000\n";

// Writes `text` (a text-form motion) to `path` in the given form; ".gz" and
// ".Z" paths are written through the library's compressed writer.
void WriteTake(const std::string& text, int fileType, const TempDir& dir, const std::string& path) {
    std::string plain = dir.file("source.sv");
    WriteFile(plain, text);
    if (fileType == KaMotion::TextFile && path == plain) return;
    KaMotion motion;
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaLoadSysVarMotion(motion, plain.c_str()));
    motion.fileType = fileType;
    Save(motion, path);
    unlink(plain.c_str());
}

// ---------------------------------------------------------------------------
// Edits that change nothing must give the take back byte for byte, in every
// form, also when the output replaces the input.

TEST(KinetoolScenarioRoundTrip, EditsThatChangeNothingKeepEveryByte) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"pack", {"pack", "{in}", "{out}"}},
        {"packstart", {"packstart", "{in}", "{out}"}},
        {"setfirstframe 1", {"setfirstframe", "1", "{in}", "{out}"}},
        {"selectframes of all frames", {"selectframes", "1", "5", "{in}", "{out}"}},
        {"eraseotherframes of all frames", {"eraseotherframes", "1-5", "{in}", "{out}"}},
        {"combine with an empty motion", {"combine", "{in}", "{empty}", "{out}"}},
        {"xfertc from itself", {"xfertc", "{in}", "{in}", "{out}"}},
        {"pack in place", {"pack", "{in}", "{in}"}},
    };
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        for (const char* suffix : {"", ".gz", ".Z"}) {
            TempDir dir;
            ASSERT_FALSE(dir.path().empty());
            std::string input = dir.file(std::string("take.sv") + suffix);
            WriteTake(kTake, fileType, dir, input);
            WriteFile(dir.file("empty.sv"), kEmptyThreeVars);
            const std::string original = ContentBytes(input);
            const std::string originalFile = ReadFile(input);
            if (fileType == KaMotion::TextFile) {
                ASSERT_EQ(original, kTake);
            }
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " on " + FormName(fileType) + suffix);
                std::map<std::string, std::string> files = {
                    {"{in}", input},
                    {"{empty}", dir.file("empty.sv")},
                    {"{out}", dir.file(std::string("out.sv") + suffix)}};
                KtToolResult r = KtRunTool(Expand(c.args, files));
                ASSERT_EQ(r.error, "");
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, "");
                const std::string& written = files[c.args.back()];
                EXPECT_EQ(ContentBytes(written), original);
                if (written != input) {
                    EXPECT_EQ(ReadFile(input), originalFile) << "the input file changed";
                    unlink(written.c_str());
                } else {
                    // The next case starts from the original file again.
                    WriteTake(kTake, fileType, dir, input);
                }
            }
        }
    }
}

TEST(KinetoolScenarioRoundTrip, NamesWithBlanksAndShellCharactersReachTheirFiles) {
    TempDir dir;
    const std::string names[] = {
        "take 1; touch hacked.sv",
        "$(touch hacked) `touch hacked` 'q' \"dq\".sv.gz",
        "-9 & | > < *.sv.Z",
        "back\\slash\nnewline.sv",
    };
    WriteFile(dir.file(names[0]), kTake);
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    for (size_t i = 1; i < sizeof names / sizeof names[0]; ++i) {
        SCOPED_TRACE(names[i]);
        KtToolResult r = KtRunTool({"pack", names[i - 1], names[i]}, inDir);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ContentBytes(dir.file(names[i])), kTake);
    }
    EXPECT_FALSE(FileExists(dir.file("hacked")));
    EXPECT_FALSE(FileExists(dir.file("hacked.sv")));
}

// ---------------------------------------------------------------------------
// A motion without frames goes through every editing operation unchanged,
// header tags included, in both forms.

TEST(KinetoolScenarioEmptyMotion, EveryEditKeepsTheEmptyMotion) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"selectframes", "1", "5", "{in}", "{out}"}, ""},
        {{"deleteoddframes", "{in}", "{out}"}, ""},
        {{"deleteevenframes", "{in}", "{out}"}, ""},
        {{"packstart", "{in}", "{out}"}, ""},
        {{"pack", "{in}", "{out}"}, ""},
        {{"smoothvars", "1", "{in}", "{out}"}, "..."},
        {{"stripetc", "-timecode_fps", "30", "{in}", "{out}"}, ""},
        {{"stripetc", "-timecode_fps", "30", "-start_tc", "01:00:00:00", "-check_close", "0", "{in}",
          "{out}"},
         ""},
        {{"shifttc", "1", "{in}", "{out}"}, ""},
        {{"adjusttc", "-3", "{in}", "{out}"}, ""},
        {{"setfirstframe", "5", "{in}", "{out}"}, ""},
        {{"xfertc", "{in}", "{in}", "{out}"}, ""},
        {{"combine", "{in}", "{in}", "{out}"}, ""},
    };
    for (int fileType : {KaMotion::TextFile, KaMotion::BinaryFile}) {
        TempDir dir;
        std::string input = dir.file("empty.sv");
        WriteTake(kEmptyThreeVars, fileType, dir, input);
        const std::string original = ReadFile(input);
        std::map<std::string, std::string> files = {{"{in}", input}, {"{out}", dir.file("out.sv")}};
        for (const Case& c : cases) {
            SCOPED_TRACE(Joined(c.args) + " on " + FormName(fileType));
            KtToolResult r = KtRunTool(Expand(c.args, files));
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(ReadFile(files["{out}"]), original);
            unlink(files["{out}"].c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// Writes that cannot succeed end the run with status 1 and say why.

// A folder "bin" holding a `gzip` whose compression (the option -9 is how
// the compressed writer starts it) runs the shell text `compress` instead,
// and which hands decompression to the real program. Empty when the machine
// has no gzip.
std::string GzipFolder(const TempDir& dir, const std::string& compress) {
    std::string real = KtFindProgram("gzip");
    if (real.empty()) return "";
    std::string folder = dir.file("bin");
    mkdir(folder.c_str(), 0755);
    std::string script = folder + "/gzip";
    WriteFile(script,
              "#!/bin/sh\nif [ \"$1\" = -9 ]; then " + compress + "; fi\nexec '" + real + "' \"$@\"\n");
    chmod(script.c_str(), 0755);
    return folder;
}

// A gzip that fails every compression and writes nothing.
std::string FailingGzipFolder(const TempDir& dir) { return GzipFolder(dir, "cat >/dev/null; exit 1"); }

// A gzip that writes 500 bytes of its file and then fails.
std::string CutGzipFolder(const TempDir& dir) {
    return GzipFolder(dir, "head -c 500 /dev/zero; cat >/dev/null; exit 1");
}

std::string PathWith(const std::string& folder) {
    const char* path = std::getenv("PATH");
    return "PATH=" + folder + ":" + (path ? path : "");
}

TEST(KinetoolScenarioOutput, FailingCompressorFailsTheRun) {
    TempDir dir;
    std::string bin = FailingGzipFolder(dir);
    if (bin.empty()) GTEST_SKIP() << "no gzip on PATH";
    WriteFile(dir.file("take.sv"), kTake);
    KtToolOptions options;
    options.workDir = dir.path();
    options.env.push_back(PathWith(bin));
    KtToolResult r = KtRunTool({"pack", "take.sv", "out.sv.gz"}, options);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Report("Unable to save file \"out.sv.gz\".\n"
                            "       Unable to compress file.\n"
                            "       Command 'gzip' failed with exit status 1 while compressing\n"
                            "       'out.sv.gz'."));
    EXPECT_EQ(ReadFile(dir.file("take.sv")), kTake);
}

TEST(KinetoolScenarioOutput, UnwritablePlacesLeaveEverythingAsItWas) {
    // Run as the unprivileged user nobody inside a folder it may read but
    // not change; only root can switch to it.
    std::string setpriv = KtFindProgram("setpriv");
    if (geteuid() != 0 || setpriv.empty()) GTEST_SKIP() << "needs root and setpriv";
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    WriteFile(dir.file("take.sv"), kTake);
    chmod(dir.file("take.sv").c_str(), 0644);
    KtToolOptions options;
    options.workDir = dir.path();
    const std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                               KtToolPath()};
    std::vector<std::string> probe = asNobody;
    probe.insert(probe.end(), {"framerange", "./take.sv"});
    KtToolResult canRun = KtRunProgram(setpriv, probe, options);
    if (canRun.status != 0 || canRun.out != "1 5\n")
        GTEST_SKIP() << "nobody cannot run the tool here: " << canRun.err;

    struct Case {
        const char* output;
        std::string err;
    };
    const Case cases[] = {
        {"./out.sv", Report("File \"./out.sv\" is unwritable.\n"
                            "       Insufficient access to create file in \".\".  Check permissions.")},
        {"./out.sv.gz", Report("File \"./out.sv.gz\" is unwritable.\n"
                               "       Insufficient access to create file in \".\".  Check permissions.")},
        {"./take.sv", Report("File \"./take.sv\" is unwritable.\n"
                             "       Insufficient access to write to existing file.  Check permissions.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = asNobody;
        args.insert(args.end(), {"pack", "./take.sv", c.output});
        KtToolResult r = KtRunProgram(setpriv, args, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadFile(dir.file("take.sv")), kTake);
        if (std::string(c.output) != "./take.sv") {
            EXPECT_FALSE(FileExists(dir.file(c.output)));
        }
    }
}

// A take edited in place (output name = input name) must survive a write
// that fails: truncating the input first and then rewriting it only partly
// would lose the take although the run reports the failure.
TEST(KinetoolScenarioOutput, FailedWriteInPlaceKeepsTheInput) {
    TempDir dir;
    // 300 frames: far more than the 4 KB the file-size limit lets through.
    KaMotion take = MakeMotion(FramesFromTo(1, 300));
    Save(take, dir.file("take.sv"));
    const std::string plain = ReadFile(dir.file("take.sv"));
    ASSERT_GT(plain.size(), 8192u);

    KtToolOptions inDir;
    inDir.workDir = dir.path();
    KtToolResult limited = RunToolUnder(kFileSizeLimit, {"pack", "take.sv", "take.sv"}, inDir);
    ASSERT_EQ(limited.error, "");
    EXPECT_EQ(limited.status, 1);
    // Compared as a whole but reported by size: the take is long.
    std::string left = ReadFile(dir.file("take.sv"));
    EXPECT_TRUE(left == plain) << "the take was lost: " << left.size() << " of " << plain.size()
                               << " bytes left";

    std::string bin = FailingGzipFolder(dir);
    if (bin.empty()) GTEST_SKIP() << "no gzip on PATH";
    Save(take, dir.file("take.sv.gz"));
    const std::string packed = ReadFile(dir.file("take.sv.gz"));
    KtToolOptions failingGzip = inDir;
    failingGzip.env.push_back(PathWith(bin));
    KtToolResult r = KtRunTool({"pack", "take.sv.gz", "take.sv.gz"}, failingGzip);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Report("Unable to save file \"take.sv.gz\".\n"
                            "       Unable to compress file.\n"
                            "       Command 'gzip' failed with exit status 1 while compressing\n"
                            "       'take.sv.gz'."));
    left = ReadFile(dir.file("take.sv.gz"));
    EXPECT_TRUE(left == packed) << "the take was lost: " << left.size() << " of " << packed.size()
                                << " bytes left";
}

// A report that cannot be delivered (standard output on a full disk) is a
// failed run: a script that reads the range from a file must not go on
// with an empty one.
TEST(KinetoolScenarioOutput, ReportThatCannotBeWrittenFailsTheRun) {
    if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    Save(MakeMotion(FramesFromTo(1, 6)), dir.file("take.sv"));
    // The last report is longer than any output buffer, so that its write
    // fails before the end of the report.
    std::string everyOther = "1";
    for (int n = 3; n < 9000; n += 2) everyOther += "," + std::to_string(n);
    const std::vector<std::vector<std::string>> reports = {
        {"firstframe", "take.sv"},          {"framerange", "take.sv"},
        {"timecoderange", "take.sv"},       {"timecodeframerange", "01:00:00:02", "01:00:00:04", "take.sv"},
        {"checkframes", "1-20", "take.sv"}, {"checkframes", everyOther, "take.sv"},
    };
    KtToolOptions inDir;
    inDir.workDir = dir.path();
    for (const std::vector<std::string>& report : reports) {
        SCOPED_TRACE(Joined(report));
        KtToolResult r = RunToolUnder("exec \"$0\" \"$@\" > /dev/full", report, inDir);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Unable to write the report: No space left on device.\n");
    }
}

// ---------------------------------------------------------------------------
// No failed or interrupted save may destroy a file that stood where the
// output goes, nor leave a partial or temporary file behind.

// A large take (well past the 4 KB that the file-size limit lets through)
// saved as `name` in `dir`; its bytes.
std::string SaveLargeTake(const TempDir& dir, const std::string& name) {
    Save(MakeMotion(FramesFromTo(1, 300)), dir.file(name));
    return ReadFile(dir.file(name));
}

// The bytes of every file in a folder but the fake programs' "bin".
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> bytes;
    for (const std::string& name : FolderNames(folder)) {
        if (name != "bin") bytes[name] = ReadFile(folder + "/" + name);
    }
    return bytes;
}

// The first line of a failed run's report.
std::string FirstLine(const std::string& err) {
    const std::string start = "\n\nERROR: ";
    if (err.compare(0, start.size(), start) != 0) return err;
    return err.substr(start.size(), err.find('\n', start.size()) - start.size());
}

// An edit in place in a folder where no new file can be made would have to
// write over the take itself; a compressor that fails after 500 bytes then
// leaves a take that no longer reads. The run is refused instead.
TEST(KinetoolScenarioOutput, InPlaceEditWhereNoNewFileCanBeMadeIsRefused) {
    TempDir dir;
    std::string bin = CutGzipFolder(dir);
    if (bin.empty()) GTEST_SKIP() << "no gzip on PATH";
    std::string folder = dir.file("d");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string gz = SaveLargeTake(dir, "d/take.sv.gz");
    const std::string plain = SaveLargeTake(dir, "d/take.sv");

    // Root may write in any folder: the run is then made as the user nobody,
    // who owns the take but may not change the folder.
    std::vector<std::string> prefix;
    std::string setpriv = KtFindProgram("setpriv");
    if (geteuid() == 0) {
        if (setpriv.empty()) GTEST_SKIP() << "root without setpriv";
        for (const char* f : {"d", "d/take.sv.gz", "d/take.sv"})
            ASSERT_EQ(chown(dir.file(f).c_str(), 65534, 65534), 0);
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", KtToolPath()};
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"eraseframes", "1-3", "d/take.sv.gz", "d/take.sv.gz"},
         Report("Unable to save file \"d/take.sv.gz\".\n"
                "       Unable to create a temporary file in folder \"d\"; \"d/take.sv.gz\" is\n"
                "       left as it was.\n"
                "       Permission denied")},
        {{"pack", "d/take.sv", "d/take.sv"},
         Report("Unable to save file \"d/take.sv\".\n"
                "       Unable to create a temporary file in folder \"d\"; \"d/take.sv\" is left\n"
                "       as it was.\n"
                "       Permission denied")},
    };
    KtToolOptions options;
    options.workDir = dir.path();
    options.env.push_back(PathWith(bin));
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = prefix;
        args.insert(args.end(), c.args.begin(), c.args.end());
        KtToolResult r = prefix.empty() ? KtRunTool(args, options) : KtRunProgram(setpriv, args, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"take.sv", "take.sv.gz"}));
        EXPECT_TRUE(ReadFile(dir.file("d/take.sv.gz")) == gz) << "the compressed take changed";
        EXPECT_TRUE(ReadFile(dir.file("d/take.sv")) == plain) << "the take changed";
    }
    chmod(folder.c_str(), 0755);
}

// Whatever the output names (the input, a second input, the raw file, any
// other file, or nothing yet), a failed write leaves every file as it was
// and adds none; the message chain says why.
TEST(KinetoolScenarioOutput, FailedWriteKeepsEveryFileThatStoodThere) {
    TempDir probe;
    if (CutGzipFolder(probe).empty()) GTEST_SKIP() << "no gzip on PATH";
    enum Failure { CutCompressor, SizeLimit };
    struct Case {
        const char* name;
        Failure failure;
        std::vector<std::string> args;
        const char* output;
        const char* cause;  // a line of the message chain
    };
    const char* const compressorFailed =
        "       Command 'gzip' failed with exit status 1 while compressing\n";
    const char* const tooLarge = "       File too large\n";
    const Case cases[] = {
        {"combine over its second input",
         CutCompressor,
         {"combine", "A.sv.gz", "B.sv.gz", "B.sv.gz"},
         "B.sv.gz",
         compressorFailed},
        {"xfertc over its timecode motion",
         CutCompressor,
         {"xfertc", "T.sv.gz", "A.sv.gz", "T.sv.gz"},
         "T.sv.gz",
         compressorFailed},
        {"xferrawtc over its raw file",
         SizeLimit,
         {"xferrawtc", "cam.raw", "A.sv", "cam.raw"},
         "cam.raw",
         tooLarge},
        {"pack over another file, compressed",
         CutCompressor,
         {"pack", "A.sv.gz", "B.sv.gz"},
         "B.sv.gz",
         compressorFailed},
        {"pack over another file", SizeLimit, {"pack", "A.sv", "B.sv"}, "B.sv", tooLarge},
        {"pack in place", SizeLimit, {"pack", "A.sv", "A.sv"}, "A.sv", tooLarge},
        {"pack to a new name", SizeLimit, {"pack", "A.sv", "new.sv"}, "new.sv", tooLarge},
        {"pack to a new compressed name",
         CutCompressor,
         {"pack", "A.sv", "new.sv.gz"},
         "new.sv.gz",
         compressorFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string bin = CutGzipFolder(dir);
        for (const char* name : {"A.sv", "A.sv.gz", "B.sv", "B.sv.gz", "T.sv.gz"}) SaveLargeTake(dir, name);
        KhRDData raw;
        for (int id : {2, 3, 7}) {
            KhRDFrame frame;
            frame.id = id;
            frame.timecode = KtPackTimecode(2, 0, 0, id, 30);
            raw.addFrame(frame);
        }
        KtGlobalStatus.clear();
        ASSERT_TRUE(KhWriteRawDataFile(raw, dir.file("cam.raw").c_str()));
        const std::map<std::string, std::string> before = FolderBytes(dir.path());

        KtToolOptions options;
        options.workDir = dir.path();
        KtToolResult r;
        if (c.failure == CutCompressor) {
            options.env.push_back(PathWith(bin));
            r = KtRunTool(c.args, options);
        } else {
            r = RunToolUnder(kFileSizeLimit, c.args, options);
        }
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FirstLine(r.err), std::string("Unable to save file \"") + c.output + "\".");
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        std::map<std::string, std::string> after = FolderBytes(dir.path());
        EXPECT_EQ(after.size(), before.size()) << "a file was added or removed";
        for (const auto& f : before) {
            EXPECT_TRUE(after[f.first] == f.second) << f.first << " changed: " << after[f.first].size()
                                                    << " of " << f.second.size() << " bytes left";
        }
    }
}

// The file-size limit's signal, left at its default, would end the run in
// the middle of the write with the new file half done; the run instead
// fails the write, says why and removes it.
TEST(KinetoolScenarioOutput, FileSizeLimitSignalFailsTheSaveCleanly) {
    const char* const limitOnly = "ulimit -f 8 && exec \"$0\" \"$@\"";
    for (const char* output : {"take.sv", "other.sv", "new.sv"}) {
        SCOPED_TRACE(output);
        TempDir dir;
        SaveLargeTake(dir, "take.sv");
        SaveLargeTake(dir, "other.sv");
        const std::map<std::string, std::string> before = FolderBytes(dir.path());
        KtToolOptions options;
        options.workDir = dir.path();
        KtToolResult r = RunToolUnder(limitOnly, {"pack", "take.sv", output}, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 1);
        const std::string start =
            std::string("\n\nERROR: Unable to save file \"") + output + "\".\n       File too large\n";
        EXPECT_EQ(r.err.substr(0, start.size()), start);
        EXPECT_TRUE(FolderBytes(dir.path()) == before) << "a file changed, or one was left";
    }
}

// A run ended by a signal while its output is being written leaves the take
// whole and no temporary file beside it. The compressor stands in for a
// slow disk: it sends the signal after taking part of the data, so the run
// is in the middle of its save.
TEST(KinetoolScenarioSignals, SignalDuringASaveLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        int signal;
    };
    if (KtFindProgram("gzip").empty()) GTEST_SKIP() << "no gzip on PATH";
    const Case signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
    for (const Case& s : signals) {
        // A run started in the background of a script inherits an ignored
        // interrupt, which the tool rightly keeps; the tool gets the default.
        struct sigaction deflt = {}, previous;
        deflt.sa_handler = SIG_DFL;
        sigemptyset(&deflt.sa_mask);
        sigaction(s.signal, &deflt, &previous);
        for (const char* output : {"take.sv.gz", "other.sv.gz", "new.sv.gz"}) {
            SCOPED_TRACE(std::string(s.name) + " while writing " + output);
            TempDir dir;
            std::string bin = GzipFolder(
                dir, std::string("head -c 2000 >/dev/null; kill -") + s.name + " $PPID; cat >/dev/null");
            ASSERT_FALSE(bin.empty());
            SaveLargeTake(dir, "take.sv.gz");
            SaveLargeTake(dir, "other.sv.gz");
            const std::map<std::string, std::string> before = FolderBytes(dir.path());
            KtToolOptions options;
            options.workDir = dir.path();
            options.env.push_back(PathWith(bin));
            KtToolResult r = KtRunTool({"pack", "take.sv.gz", output}, options);
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(r.status, 128 + s.signal) << r.err;
            EXPECT_TRUE(FolderBytes(dir.path()) == before) << "a file changed, or one was left";
        }
        sigaction(s.signal, &previous, nullptr);
    }
}

// A replaced output that was reached through a symbolic link stays reached
// through it, and keeps its permission bits; a device is written directly.
TEST(KinetoolScenarioOutput, ReplacedOutputsKeepLinksAndPermissions) {
    TempDir dir;
    WriteFile(dir.file("take.sv"), kTake);
    WriteFile(dir.file("old.sv"), "old");
    ASSERT_EQ(chmod(dir.file("old.sv").c_str(), 0604), 0);
    ASSERT_EQ(symlink("old.sv", dir.file("link.sv").c_str()), 0);
    KtToolOptions options;
    options.workDir = dir.path();
    KtToolResult r = KtRunTool({"pack", "take.sv", "link.sv"}, options);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.sv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.file("old.sv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(dir.file("old.sv")), kTake);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"link.sv", "old.sv", "take.sv"}));

    KtToolResult device = KtRunTool({"pack", "take.sv", "/dev/null"}, options);
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.err, "");
}

// ---------------------------------------------------------------------------
// Timecode reports.

// timecodeframerange must name frames that lie inside the range. A range
// that falls between two frames' timecodes, or runs backwards, is covered
// by no frame: a backwards frame range ("2-1") with status 0 would be a
// wrong result reported as success.
TEST(KinetoolScenarioTimecode, TimecodeFrameRangeThatNoFrameCovers) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> frames;
        const char* start;
        const char* end;
        int status;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"between two frames",
         {{1, "01:00:00:00"}, {2, "01:00:00:10"}},
         "01:00:00:03",
         "01:00:00:05",
         1,
         "",
         "Motion does not contain timecode range 01:00:00:03-01:00:00:05\n"},
        {"backwards",
         {{1, "01:00:00:00"}, {2, "01:00:00:01"}, {3, "01:00:00:02"}, {4, "01:00:00:03"}},
         "01:00:00:03",
         "01:00:00:00",
         1,
         "",
         "Motion does not contain timecode range 01:00:00:03-01:00:00:00\n"},
        {"one frame inside",
         {{1, "01:00:00:00"}, {2, "01:00:00:10"}},
         "01:00:00:00",
         "01:00:00:05",
         0,
         "1-1\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.file("in.sv"), OneVarText(c.frames));
        KtToolResult r = KtRunTool({"timecodeframerange", c.start, c.end, dir.file("in.sv")});
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// ---------------------------------------------------------------------------
// Frame operations.

// Values that lie on a straight line in the frame number are what any
// amount of smoothing must keep (a line has no curvature to take away),
// up to the largest smoothness a float holds; a fit that breaks down in
// float moves the values by units, sets them near 0 or to NaN.
TEST(KinetoolScenarioFrames, HugeSmoothnessKeepsALine) {
    for (const char* smoothness : {"1e4", "1e7", "1e8", "1e12", "1e20", "3.4e38"}) {
        SCOPED_TRACE(smoothness);
        TempDir dir;
        // Values key + 0.125 * id with key = the frame number.
        KaMotion input = MakeMotion(FramesNumbered({1, 2, 3, 5, 6, 9, 10, 11}), 2);
        Save(input, dir.file("in.sv"));
        KtToolResult r = KtRunTool({"smoothvars", smoothness, dir.file("in.sv"), dir.file("out.sv")});
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "..");
        KaMotion output;
        KtGlobalStatus.clear();
        ASSERT_TRUE(KaLoadSysVarMotion(output, dir.file("out.sv").c_str()));
        ASSERT_EQ(output.frames.count(), input.frames.count());
        for (int i = 0; i < input.frames.count(); ++i) {
            for (int v = 0; v < 2; ++v) {
                // Values up to 11.25 through a float fit and 8 printed digits;
                // 0.01 is far above that rounding and far below the failures.
                EXPECT_NEAR(output.frames[i]->values[v].value, input.frames[i]->values[v].value, 0.01f)
                    << "frame " << input.frames[i]->number << " variable " << v + 1;
            }
        }
    }
}

}  // namespace
