/*
 * Checks which variables and defaults decide the toolkit's base, data, plugin and script
 * directories. Process-wide values are tested through RunScenario, which forks and executes this
 * same program with the scenario's environment; the child test feeds the listed steps to RunStep
 * and sends the report back over a pipe. The steps of a scenario share one process, so their order
 * matters, while scenarios cannot affect each other. The remaining tests stay in this process and
 * mostly use a MapEnv, with a KtDirectoryResolver over the strings of an OwnValues where
 * directories are resolved.
 */
#include "toolkit/system/KtDirectoryResolver.h"

#include "toolkit/system/KtEnv.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/system/KtSearchPath.h"
#include "toolkit/system/KtSystem.h"
#include "toolkit/system/KtTclScriptFinder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KtTestHelpers.h"

namespace {

// The directory values are taken from the environment once per process, some
// of them before main. Each scenario therefore runs in a fresh copy of this
// test program, started with exactly the environment of the scenario; the
// copy runs the scenario's steps and writes one line per reporting step to
// file descriptor 3, which the parent compares whole.
const char* const kStepsVariable = "KT_DIRECTORY_SCENARIO_STEPS";
const int kReportFd = 3;

// Gives null a text of its own, so that a report line tells a null result from an empty one.
std::string Text(const KtStr& s) { return s.isNull() ? std::string("(null)") : std::string(s.c_str()); }

// Runs one line of a scenario. A query returns its report line, a step that changes state returns
// an empty string and so adds nothing to the report, and an unknown word returns a text that makes
// the comparison in the parent fail.
std::string RunStep(const std::string& step) {
    std::string word = step.substr(0, step.find(' '));
    // The text after the first space is the argument: "set ORVIK_DIR=/late" gives the word "set"
    // and the argument "ORVIK_DIR=/late". A step without a space is all word, with an empty
    // argument.
    std::string arg = step.size() > word.size() ? step.substr(word.size() + 1) : std::string();
    if (word == "base") return "base=" + Text(KtBaseDirectory());
    if (word == "data") return "data=" + Text(KtDataDirectory());
    if (word == "plugin") return "plugin=" + Text(KtPluginDirectory());
    if (word == "basetext") return std::string("basetext=") + KtBaseDirectoryText();
    if (word == "datavar") return "datavar=" + Text(KtDataDirVariableName());
    if (word == "basevar") return "basevar=" + Text(KtBaseDirVariableName());
    if (word == "mtl") return "mtl=" + Text(KtMaterialLibraryVariableName());
    if (word == "product") return "product=" + Text(KtProductDirName());
    if (word == "dataset") return std::string("dataset=") + (KtDataDirectorySet() ? "1" : "0");
    if (word == "hasbase") return std::string("hasbase=") + (KtHasBaseDirectory() ? "1" : "0");
    if (word == "basevarset") return std::string("basevarset=") + (KtBaseDirVariableSet() ? "1" : "0");
    if (word == "config") return "config=" + Text(KtConfigDirectory());
    if (word == "volume") return "volume=" + Text(KtVolumeDirectory());
    if (word == "bin") return "bin=" + Text(KtBinDirectory());
    if (word == "anim") return "anim=" + Text(KtAnimDirectory());
    if (word == "model") return "model=" + Text(KtModelDirectory());
    if (word == "history") return "history=" + Text(KtDirHistoryFile());
    if (word == "tcllib") return "tcllib=" + Text(KtTclLibDirectory());
    if (word == "home") return "home=" + Text(KtHomeDirectory());
    if (word == "tcl") return "tcl=" + Text(KtTclDirectory());
    if (word == "findtcl") return "findtcl=" + Text(KtFindTclScript(KtStr(arg.c_str()), KtStr("sub"), true));
    if (word == "env") {
        const char* value = std::getenv(arg.c_str());
        // An unset variable reads differently from one set to the empty string, which would give
        // "NAME=".
        return value ? arg + "=" + value : arg + " unset";
    }
    if (word == "set") {
        // Splits at the first equals sign, so the value may itself contain more of them.
        size_t eq = arg.find('=');
        setenv(arg.substr(0, eq).c_str(), arg.substr(eq + 1).c_str(), 1);
    } else if (word == "unset") {
        unsetenv(arg.c_str());
    } else if (word == "sibling") {
        KtEnterSiblingMode();
    } else if (word == "setdata") {
        KtSetDataDirectory(KtStr(arg.c_str()));
    } else if (word == "resetdata") {
        KtResetDataDirectory();
    } else if (word == "setbase") {
        KtSetBaseDirectory(arg.c_str());
    } else if (word == "setplugin") {
        KtSetPluginDirectory(KtStr(arg.c_str()));
    } else if (word == "resetplugin") {
        KtResetPluginDirectory();
    } else {
        return "unknown step " + step;
    }
    return std::string();
}

// The scenario side: runs only when started by RunScenario.
TEST(DirectoryScenario, DISABLED_Child) {
    const char* steps = std::getenv(kStepsVariable);
    // Both the variable and an open descriptor 3 are required, so a run of the disabled tests by
    // hand skips this one. F_GETFD fails on a descriptor that is not open.
    if (!steps || fcntl(kReportFd, F_GETFD) < 0) GTEST_SKIP() << "run by RunScenario only";
    std::string report;
    std::istringstream lines(steps);
    // Steps are separated by newlines; the newline after the last step does not produce an empty
    // step.
    for (std::string step; std::getline(lines, step);) {
        std::string line = RunStep(step);
        if (!line.empty()) report += line + "\n";
    }
    // The report leaves in a single write after the last step. A child that dies on the way
    // therefore delivers an empty report, not a partial one.
    ssize_t written = write(kReportFd, report.data(), report.size());
    EXPECT_EQ(written, static_cast<ssize_t>(report.size()));
}

// What the child left behind. The status stays at -1 when no pipe could be made and no child was
// started.
struct ScenarioResult {
    int exitStatus = -1;
    std::string report;
};

// Starts the child with exactly the given environment plus the variable that carries the steps,
// then collects its report and exit status. Nothing of the parent's own environment is passed on,
// which is what makes a case such as "home unset" possible.
ScenarioResult RunScenario(const std::vector<std::string>& environment, const std::string& steps) {
    ScenarioResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    // These strings must stay alive and unmoved up to execve, because envp points into them.
    std::vector<std::string> envStrings(environment);
    envStrings.push_back(std::string(kStepsVariable) + "=" + steps);

    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], kReportFd);
        // If the write end already has number 3, dup2 changes nothing and closing it here would
        // lose the report channel.
        if (fds[1] != kReportFd) close(fds[1]);
        // The test framework's own output in the child is dropped, so that it does not mix with
        // the parent's. The report has its own descriptor and is not affected.
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        std::vector<char*> envp;
        for (std::string& s : envStrings) envp.push_back(&s[0]);
        // execve finds the end of the environment by this null entry.
        envp.push_back(nullptr);
        // On Linux this path names the running executable, so the child is the same test program
        // wherever it was started from.
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=DirectoryScenario.DISABLED_Child";
        // Without this flag the DISABLED_ prefix would keep the child test from running even
        // though the filter names it.
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, filter, disabled, nullptr};
        execve(self, argv, envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and the buffered output that
        // the fork copied from the parent.
        _exit(127);
    }
    // The parent's copy of the write end has to go first: a pipe reports its end only when no
    // write end is open, so the read below would otherwise wait forever.
    close(fds[1]);
    // Reading comes before waiting, so a child with a report larger than the pipe's buffer could
    // still finish its write.
    result.report = kttest::ReadAll(fds[0]);
    close(fds[0]);
    result.exitStatus = kttest::WaitForExit(pid);
    return result;
}

// One scenario: the complete environment of the child, its steps with one on each line, and the
// exact report expected from them.
struct DirectoryCase {
    const char* name;
    std::vector<std::string> environment;
    const char* steps;
    const char* report;
};

// For the base directory, ORVIK_DIR=/o wins over KEL_DIR=/k and gives "/o/"; without ORVIK_DIR the
// result is "/k/", and with neither it is HOME followed by "Documents/orvik/". Sibling mode reads
// PV_DIR where normal mode reads KEL_DIR. The variable name is a separate question: with both
// ORVIK_DIR and KEL_DIR set, the base comes from the first but "basevar" answers KEL_DIR.
TEST(KtDirectoryRules, PrecedenceInFreshProcesses) {
    // The time of reading matters as much as the name. ORVIK_DATA_DIR set by a step comes too
    // late, while ORVIK_DIR set by a step counts if no base was asked for yet, and is then kept:
    // "/late/" stays although the variable becomes "/later". ORVIK_PLUGINS=/plug gives "/plug"
    // when present at start-up but "/plug/" when set by a step. Falling back to the default data
    // directory also exports it, without its last slash, to three variables, so an "env" step has
    // to follow "data" to see it.
    const DirectoryCase cases[] = {
        {"home default, data default exported",
         {"HOME=/home/u"},
         "datavar\nbase\ndata\nenv KEL_DATA_DIR\nenv ORVIK_DATA_DIR\nenv PV_DATA_DIR\ndatavar\nplugin\n",
         "datavar=ORVIK_DATA_DIR\n"
         "base=/home/u/Documents/orvik/\n"
         "data=/home/u/Documents/orvik/workspace/default/\n"
         "KEL_DATA_DIR=/home/u/Documents/orvik/workspace/default\n"
         "ORVIK_DATA_DIR=/home/u/Documents/orvik/workspace/default\n"
         "PV_DATA_DIR=/home/u/Documents/orvik/workspace/default\n"
         "datavar=ORVIK_DATA_DIR\n"
         "plugin=/home/u/Documents/orvik/lib/plugins/\n"},
        {"home with trailing slash",
         {"HOME=/home/u/"},
         "home\nbase\n",
         "home=/home/u/\nbase=/home/u/Documents/orvik/\n"},
        {"home unset",
         {},
         "home\nbase\ndata\nenv ORVIK_DATA_DIR\n",
         "home=/\n"
         "base=/Documents/orvik/\n"
         "data=/Documents/orvik/workspace/default/\n"
         "ORVIK_DATA_DIR=/Documents/orvik/workspace/default\n"},
        {"ORVIK_DIR before KEL_DIR, PV_DIR ignored",
         {"HOME=/h", "ORVIK_DIR=/o", "KEL_DIR=/k", "PV_DIR=/p"},
         "base\ndata\nbasevar\n",
         "base=/o/\ndata=/o/workspace/default/\nbasevar=KEL_DIR\n"},
        {"KEL_DIR when ORVIK_DIR unset, PV_DIR ignored",
         {"HOME=/h", "KEL_DIR=/k/", "PV_DIR=/p"},
         "base\n",
         "base=/k/\n"},
        {"an empty ORVIK_DIR counts as set", {"HOME=/h", "ORVIK_DIR=", "KEL_DIR=/k"}, "base\n", "base=/\n"},
        {"sibling mode reads PV_DIR after ORVIK_DIR",
         {"HOME=/h", "KEL_DIR=/k", "PV_DIR=/p"},
         "product\nsibling\nbase\ndatavar\nbasevar\nmtl\nproduct\n",
         "product=Undefined\nbase=/p/"
         "\ndatavar=PV_DATA_DIR\nbasevar=PV_DIR\nmtl=PV_MTL_LIB\nproduct=Pevrin\n"},
        {"normal mode names", {"HOME=/h"}, "basevar\nmtl\n", "basevar=ORVIK_DIR\nmtl=WF_MTL_LIB\n"},
        {"ORVIK_DATA_DIR at start-up, nothing exported",
         {"HOME=/h", "ORVIK_DATA_DIR=/d"},
         "data\nenv ORVIK_DATA_DIR\nenv KEL_DATA_DIR\nenv PV_DATA_DIR\ndatavar\n",
         "data=/d/\nORVIK_DATA_DIR=/d\nKEL_DATA_DIR unset\nPV_DATA_DIR unset\ndatavar=ORVIK_DATA_DIR\n"},
        {"ORVIK_DATA_DIR before KEL_DATA_DIR",
         {"HOME=/h", "ORVIK_DATA_DIR=/d", "KEL_DATA_DIR=/k"},
         "data\n",
         "data=/d/\n"},
        {"only KEL_DATA_DIR",
         {"HOME=/h", "KEL_DATA_DIR=/k"},
         "datavar\ndata\nenv ORVIK_DATA_DIR\ndatavar\n",
         "datavar=KEL_DATA_DIR\ndata=/k/\nORVIK_DATA_DIR unset\ndatavar=KEL_DATA_DIR\n"},
        {"PV_DATA_DIR is never read",
         {"HOME=/h", "PV_DATA_DIR=/pv"},
         "data\n",
         "data=/h/Documents/orvik/workspace/default/\n"},
        {"ORVIK_DATA_DIR set after start-up has no effect",
         {"HOME=/h"},
         "set ORVIK_DATA_DIR=/late\ndatavar\ndata\nenv ORVIK_DATA_DIR\n",
         "datavar=ORVIK_DATA_DIR\n"
         "data=/h/Documents/orvik/workspace/default/\n"
         "ORVIK_DATA_DIR=/h/Documents/orvik/workspace/default\n"},
        {"base directory read when first needed, then kept",
         {"HOME=/h"},
         "set ORVIK_DIR=/late\nbase\nset ORVIK_DIR=/later\nbase\n",
         "base=/late/\nbase=/late/\n"},
        {"ORVIK_PLUGINS at start-up is used as it stands",
         {"HOME=/h", "ORVIK_PLUGINS=/plug"},
         "plugin\n",
         "plugin=/plug\n"},
        {"ORVIK_PLUGINS set after start-up is read when first needed",
         {"HOME=/h"},
         "set ORVIK_PLUGINS=/plug\nplugin\n",
         "plugin=/plug/\n"},
        {"set and reset",
         {"HOME=/h"},
         "dataset\nsetdata /x\ndataset\ndata\nresetdata\ndataset\ndata\n"
         "setbase /b\nbase\nsetplugin /pl\nplugin\nresetplugin\nplugin\n",
         "dataset=0\ndataset=1\ndata=/x/\ndataset=0\ndata=/h/Documents/orvik/workspace/default/\n"
         "base=/b/\nplugin=/pl/\nplugin=/b/lib/plugins/\n"},
        {"resetting a start-up ORVIK_DATA_DIR falls back to KEL_DATA_DIR",
         {"HOME=/h", "ORVIK_DATA_DIR=/d", "KEL_DATA_DIR=/k"},
         "resetdata\ndata\n",
         "data=/k/\n"},
        {"looked-up directories",
         {"HOME=/h", "ORVIK_DATA_DIR=/d", "O_VOLUME_DIR=/vol"},
         "config\nvolume\n",
         "config=/d/default/\nvolume=/vol/\n"},
        {"fixed places",
         {"HOME=/h", "ORVIK_DIR=/o", "ORVIK_DATA_DIR=/d"},
         "bin\nanim\nmodel\nhistory\ntcllib\n",
         "bin=/o/bin/\nanim=/d/anim/\nmodel=/d/model/\nhistory=/d/.workspace/dir_history\ntcllib=/o/tcllib/"
         "\n"},
        {"base directory text and variable test",
         {"HOME=/h", "KEL_DIR=/k"},
         "basetext\nhasbase\nbasevarset\n",
         "basetext=/k/\nhasbase=1\nbasevarset=1\n"},
        {"no base variable set",
         {"HOME=/h", "PV_DIR=/p"},
         "basevarset\nhasbase\n",
         "basevarset=0\nhasbase=1\n"},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioResult result = RunScenario(c.environment, c.steps);
        // A skipped child also exits with 0, so the status alone does not prove that the steps
        // ran; the report comparison does.
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.report, c.report);
    }
}

// Script lookup needs directories that exist, so these scenarios are built around a temporary tree
// instead of standing in the table above.
TEST(KtDirectoryRules, ScriptDirectoriesInFreshProcesses) {
    namespace fs = std::filesystem;
    kttest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string root = dir.path();
    const std::string withTcl = root + "/inst";
    fs::create_directories(withTcl + "/lib/tcl");
    // The directory is named SUB while the "findtcl" step asks for "sub": the lookup has to find
    // it in the other case and return the path as it is spelled on disk.
    fs::create_directories(root + "/scripts/SUB");
    std::ofstream(root + "/scripts/SUB/x.tcl").close();
    // Two steps up from the executable: a program at /x/bin/prog gives "/x/lib/tcl/". The parent
    // can work this out for the child because both run the same file.
    const std::string besideExecutable =
        std::string(KtDirName(KtDirName(KtExecutablePath().c_str()).c_str()).c_str()) + "/lib/tcl/";

    // The base directory has a lib/tcl of its own, and that one is used.
    ScenarioResult found = RunScenario({"HOME=/h", "ORVIK_DIR=" + withTcl}, "tcl\n");
    EXPECT_EQ(found.report, "tcl=" + withTcl + "/lib/tcl/\n");
    // This base directory does not exist, so the answer comes from the place beside the
    // executable.
    ScenarioResult fallback = RunScenario({"HOME=/h", "ORVIK_DIR=" + root + "/none"}, "tcl\n");
    EXPECT_EQ(fallback.report, "tcl=" + besideExecutable + "\n");
    // ORVIK_TCL is a list separated by colons. Its first entry does not exist and is passed over,
    // x.tcl is found under the second, and y.tcl, which is nowhere, gives null.
    ScenarioResult script = RunScenario({"HOME=/h", "ORVIK_TCL=/nonexistent-kt:" + root + "/scripts"},
                                        "findtcl x.tcl\nfindtcl y.tcl\n");
    EXPECT_EQ(script.report, "findtcl=" + root + "/scripts/SUB/x.tcl\nfindtcl=(null)\n");
}

// Resolvers over values and an environment of the test's own.
using kttest::MapEnv;

// Storage for the values that a resolver works on. The resolver holds pointers to these members,
// so this object must outlive it, and a test can look here to see what a call has stored.
struct OwnValues {
    KtStr orvikData, kelData, dataDefault, base, plugin, homeDefault;
    uint8_t sibling = 0;
    KtDirectoryResolver resolver(KtAbstractEnv* env) {
        // The members are filled by position. Several are pointers to the same string type, so
        // exchanging two of them would still compile and would make the resolver store its values
        // in the wrong place.
        return KtDirectoryResolver{&orvikData, &kelData, &dataDefault, &base,
                                   &plugin,    env,      &sibling,     &homeDefault};
    }
};

TEST(KtDirectoryResolver, WorksOnItsOwnValuesAndEnvironment) {
    MapEnv env;
    env.values["HOME"] = "/u";
    OwnValues own;
    KtDirectoryResolver resolver = own.resolver(&env);

    // One call on empty values settles the whole chain. HOME=/u gives the home default
    // "/u/Documents/orvik", from it the base with a slash added, then the data default
    // "/u/Documents/orvik/workspace/default", and finally the data directory with its slash.
    EXPECT_STREQ(resolver.dataDirectory().c_str(), "/u/Documents/orvik/workspace/default/");
    EXPECT_STREQ(own.base.c_str(), "/u/Documents/orvik/");
    EXPECT_STREQ(own.homeDefault.c_str(), "/u/Documents/orvik");
    EXPECT_STREQ(own.dataDefault.c_str(), "/u/Documents/orvik/workspace/default");
    EXPECT_STREQ(own.kelData.c_str(), "/u/Documents/orvik/workspace/default/");
    // The default is stored in the KEL value; the ORVIK value stays null although ORVIK_DATA_DIR
    // is exported.
    EXPECT_TRUE(own.orvikData.isNull());
    const std::map<std::string, std::string> exported = {
        {"HOME", "/u"},
        {"KEL_DATA_DIR", "/u/Documents/orvik/workspace/default"},
        {"ORVIK_DATA_DIR", "/u/Documents/orvik/workspace/default"},
        {"PV_DATA_DIR", "/u/Documents/orvik/workspace/default"},
    };
    // Comparing the whole map also catches a variable that should not have been written.
    EXPECT_EQ(env.values, exported);

    // With the variable unset, the given name is appended to the data directory, which itself ends
    // in "default", hence the doubled word.
    EXPECT_STREQ(resolver.lookupDirectory("O_CONFIG_DIR", "default").c_str(),
                 "/u/Documents/orvik/workspace/default/default/");
    // The second lookup sees the new variable, so an earlier result of lookupDirectory is not kept
    // the way the base directory is.
    env.values["O_CONFIG_DIR"] = "/cfg";
    EXPECT_STREQ(resolver.lookupDirectory("O_CONFIG_DIR", "default").c_str(), "/cfg/");
    EXPECT_STREQ(KtConfigDirectory(resolver).c_str(), "/cfg/");
    EXPECT_STREQ(resolver.pluginDirectory().c_str(), "/u/Documents/orvik/lib/plugins/");
}

TEST(KtDirectoryResolver, SiblingModeOfItsOwn) {
    MapEnv env;
    env.values = {{"KEL_DIR", "/k"}, {"PV_DIR", "/p"}};
    OwnValues own;
    own.sibling = 1;
    KtDirectoryResolver resolver = own.resolver(&env);
    // In normal mode the same environment would give "/k/".
    EXPECT_STREQ(resolver.baseDirectory().c_str(), "/p/");
}

TEST(KtDirectoryResolver, HomeDirectory) {
    MapEnv env;
    // Without HOME the root directory is the answer. Otherwise a slash is added if the value lacks
    // one, so "/x" and "/x/" give the same result.
    EXPECT_STREQ(KtHomeDirectory(&env).c_str(), "/");
    env.values["HOME"] = "/x";
    EXPECT_STREQ(KtHomeDirectory(&env).c_str(), "/x/");
    env.values["HOME"] = "/x/";
    EXPECT_STREQ(KtHomeDirectory(&env).c_str(), "/x/");
}

// A starting environment and the one value that both variables must hold afterwards.
struct LivemonCase {
    const char* name;
    std::map<std::string, std::string> before;
    const char* expected;
};

TEST(KtLivemonDirectory, InitialisesBothVariables) {
    // The first case keeps a pointer into this string, so it must live as long as the table.
    const std::string temp = std::string(KtTempDirectory()) + "/livemon";
    const LivemonCase cases[] = {
        {"neither set", {}, temp.c_str()},
        {"ORVIK first", {{"ORVIK_LIVEMON_DIR", "/o/"}, {"KEL_LIVEMON_DIR", "/k"}}, "/o"},
        {"KEL second", {{"KEL_LIVEMON_DIR", "/k//"}}, "/k/"},
    };
    for (const LivemonCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapEnv env;
        env.values = c.before;
        // ORVIK_LIVEMON_DIR is preferred, then KEL_LIVEMON_DIR, then the temporary directory, and
        // the chosen value is written to both. One slash is dropped from the end: "/o/" becomes
        // "/o", but "/k//" becomes "/k/".
        KtInitLivemonDirectory(&env);
        const std::map<std::string, std::string> expected = {{"ORVIK_LIVEMON_DIR", c.expected},
                                                             {"KEL_LIVEMON_DIR", c.expected}};
        EXPECT_EQ(env.values, expected);
    }
}

TEST(KtLivemonDirectory, SetDropsOneTrailingSlash) {
    MapEnv env;
    KtSetEnvDirectory("X_DIR", KtStr("/a/b/"), &env);
    // One call sets both variables, where KtSetEnvDirectory sets the one it is given.
    KtSetLivemonDirectory(KtStr("/l"), &env);
    const std::map<std::string, std::string> expected = {
        {"X_DIR", "/a/b"}, {"ORVIK_LIVEMON_DIR", "/l"}, {"KEL_LIVEMON_DIR", "/l"}};
    EXPECT_EQ(env.values, expected);
}

TEST(KtStoredPath, SetAndRead) {
    // The stored path outlives this test, so the earlier value is put back at the end for whatever
    // runs later in the same process.
    KtStr before = KtStoredPath();
    KtSetStoredPath(KtStr("/kept"));
    EXPECT_STREQ(KtStoredPath().c_str(), "/kept");
    KtSetStoredPath(before);
}

}  // namespace
