/*
 * Drives the script finder against a made-up environment and a checker that records questions
 * instead of touching the disk. A fresh FinderWorld per case supplies the resolver and the program
 * path; find() then puts candidate paths to the RecordingChecker, and the test compares the full
 * list of questions as well as the path returned. Further tests check that a search leaves the
 * environment map unchanged and how the Tcl directory is derived from the program's path.
 */
#include "toolkit/system/KtTclScriptFinder.h"

#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KtTestHelpers.h"

namespace {

using kttest::MapEnv;

class FixedExecutable : public KtTclScriptFinder::ExecutableFinder {
public:
    explicit FixedExecutable(const char* path) : path_(path) {}
    KtStr findExecutable() override { return path_; }

private:
    KtStr path_;
};

// Records every path asked about; answers yes for one of them.
class RecordingChecker : public KtTclScriptFinder::ExistenceChecker {
public:
    std::vector<std::string> asked;
    std::string present;

    bool exists(const KtStr& path) override {
        asked.push_back(path.c_str());
        return asked.back() == present;
    }
};

// The resolver is given the addresses of the members above it, so they must stay declared first:
// members are constructed in declaration order. ORVIK_DIR is set in the constructor body, after
// the resolver exists, so the expected "/o/" paths depend on the variable being looked up later.
struct FinderWorld {
    MapEnv env;
    KtStr orvikData{"/d/"}, kelData, dataDefault, base, plugin, homeDefault;
    uint8_t sibling = 0;
    KtDirectoryResolver resolver{&orvikData, &kelData, &dataDefault, &base,
                                 &plugin,    &env,     &sibling,     &homeDefault};
    FixedExecutable executable{"/inst/bin/prog"};

    FinderWorld() { env.values["ORVIK_DIR"] = "/o/"; }
};

struct FinderCase {
    const char* name;
    const char* orvikTcl;  // null: unset
    bool alsoUpperCase;
    const char* present;
    // Within one directory the order is the "scripts" subdirectory, then "SCRIPTS" if upper case
    // is asked for, then the directory itself. Three default directories with three places each
    // give the nine paths of the first case. A hit ends the search, so the list then ends with the
    // path found.
    std::vector<std::string> asked;
    const char* result;  // null: not found
};

TEST(KtTclScriptFinder, SearchOrderAndResult) {
    const FinderCase cases[] = {
        {"default list, upper case too",
         nullptr,
         true,
         "",
         {"/d/tcl/scripts/x.tcl", "/d/tcl/SCRIPTS/x.tcl", "/d/tcl/x.tcl", "/o/lib/tcl/scripts/x.tcl",
          "/o/lib/tcl/SCRIPTS/x.tcl", "/o/lib/tcl/x.tcl", "/inst/lib/tcl/scripts/x.tcl",
          "/inst/lib/tcl/SCRIPTS/x.tcl", "/inst/lib/tcl/x.tcl"},
         nullptr},
        {"default list, found in the base directory",
         nullptr,
         false,
         "/o/lib/tcl/x.tcl",
         {"/d/tcl/scripts/x.tcl", "/d/tcl/x.tcl", "/o/lib/tcl/scripts/x.tcl", "/o/lib/tcl/x.tcl"},
         "/o/lib/tcl/x.tcl"},
        {"ORVIK_TCL with references and an empty entry",
         "/t1::$ORVIK_DIR/s:$ORVIK_DATA_DIR:$HOME/h",
         false,
         "",
         {"/t1/scripts/x.tcl", "/t1/x.tcl", "/o/s/scripts/x.tcl", "/o/s/x.tcl", "/d/scripts/x.tcl",
          "/d/x.tcl", "/hh/h/scripts/x.tcl", "/hh/h/x.tcl"},
         nullptr},
    };
    for (const FinderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FinderWorld setup;
        // Makes "$HOME/h" come out as "/hh/h". In the same case "$ORVIK_DIR/s" becomes "/o/s" with
        // a single slash, and the empty entry between the two colons adds no lookups.
        setup.env.values["HOME"] = "/hh";
        if (c.orvikTcl) setup.env.values["ORVIK_TCL"] = c.orvikTcl;
        KtTclScriptFinder finder(&setup.resolver, &setup.executable, KtStr("scripts"));
        finder.setAlsoUpperCase(c.alsoUpperCase);
        RecordingChecker checker;
        checker.present = c.present;
        KtStr found = finder.find(KtStr("x.tcl"), checker);
        EXPECT_EQ(checker.asked, c.asked);
        if (c.result) {
            EXPECT_STREQ(found.c_str(), c.result);
        } else {
            EXPECT_TRUE(found.isNull());
        }
    }
}

TEST(KtTclScriptFinder, LooksNothingUpInTheRealEnvironment) {
    FinderWorld setup;
    KtTclScriptFinder finder(&setup.resolver, &setup.executable, KtStr("s"));
    RecordingChecker checker;
    finder.find(KtStr("y"), checker);
    // The resolver's own environment took no exports: the data directory
    // came from its own value.
    const std::map<std::string, std::string> expected = {{"ORVIK_DIR", "/o/"}};
    EXPECT_EQ(setup.env.values, expected);
}

TEST(KtTclDirectoryFromExecutable, LibTclBesideTheProgramsDirectory) {
    EXPECT_STREQ(KtTclDirectoryFromExecutable(KtStr("/inst/bin/prog")).c_str(), "/inst/lib/tcl");
    // The program name and its directory are dropped before "lib/tcl" is added; a program directly
    // in the root has no further directory to drop, so the root itself is used.
    EXPECT_STREQ(KtTclDirectoryFromExecutable(KtStr("/prog")).c_str(), "/lib/tcl");

    testing::internal::CaptureStderr();
    // A null path is reported on stderr and the result falls back to the current directory.
    KtStr fromNull = KtTclDirectoryFromExecutable(KtStr());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not get path of executable\n");
    EXPECT_STREQ(fromNull.c_str(), "./lib/tcl");
}

}  // namespace
