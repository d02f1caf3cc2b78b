// The chain of files being read: a file already on it is refused under any
// spelling of its name, a file left may be entered again, and files that
// cannot be examined never match.
#include "toolkit/system/KtIncludeGuard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/TestFiles.h"

namespace {

using kttest::WriteFile;

class IncludeGuard : public kttest::DirTest {
protected:
    void SetUp() override {
        DirTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteFile(dir / "a.map", "a"));
        ASSERT_TRUE(WriteFile(dir / "b.map", "b"));
        ASSERT_EQ(symlink("a.map", (dir / "link.map").c_str()), 0);
        ASSERT_EQ(link((dir / "b.map").c_str(), (dir / "hard.map").c_str()), 0);
    }
};

// Each step enters (a name) or leaves (null); the expected answers of the
// entries are given in order.
TEST_F(IncludeGuard, RefusesAFileAlreadyOnTheChain) {
    struct Step {
        const char* name;  // null: leave
        bool entered;
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
        int depth;  // at the end
    };
    const Case cases[] = {
        {"a file inside itself", {{"a.map", true}, {"a.map", false}}, 1},
        {"through another file", {{"a.map", true}, {"b.map", true}, {"a.map", false}}, 2},
        {"another spelling of the path", {{"a.map", true}, {"./a.map", false}}, 1},
        {"through a symbolic link", {{"a.map", true}, {"b.map", true}, {"link.map", false}}, 2},
        {"through a hard link", {{"hard.map", true}, {"b.map", false}}, 1},
        {"one file twice side by side",
         {{"a.map", true}, {"b.map", true}, {nullptr, true}, {"b.map", true}},
         2},
        {"a refused entry leaves nothing to leave",
         {{"a.map", true}, {"b.map", true}, {"a.map", false}, {nullptr, true}, {"b.map", true}},
         2},
        {"left all the way and entered again", {{"a.map", true}, {nullptr, true}, {"a.map", true}}, 1},
        {"missing files match nothing, not even themselves",
         {{"missing.map", true}, {"missing.map", true}, {"a.map", true}},
         3},
        {"leaving an empty chain", {{nullptr, true}, {"a.map", true}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        KtIncludeGuard guard;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            if (!step.name) {
                guard.leave();
                continue;
            }
            const std::string path = step.name[0] == '.' ? dir.path() + "/" + step.name : dir / step.name;
            EXPECT_EQ(guard.enter(path.c_str()), step.entered);
        }
        EXPECT_EQ(guard.depth(), c.depth);
    }
}

// A chain thousands of files deep costs no more per file than a short one.
TEST_F(IncludeGuard, DeepChainsOfDistinctFiles) {
    const int kFiles = 2000;
    KtIncludeGuard guard;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = dir / ("f" + std::to_string(i));
        ASSERT_TRUE(WriteFile(path, ""));
        ASSERT_TRUE(guard.enter(path.c_str())) << i;
    }
    EXPECT_FALSE(guard.enter((dir / "f0").c_str()));
    EXPECT_FALSE(guard.enter((dir / "f1999").c_str()));
    for (int i = 0; i < kFiles; ++i) guard.leave();
    EXPECT_EQ(guard.depth(), 0);
    EXPECT_TRUE(guard.enter((dir / "f0").c_str()));
}

}  // namespace
