// The folder an AMC file's relative :asf paths are taken against.
#include "skeleton/KaAMCHeaderReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "toolkit/core/KtStatus.h"

namespace {

TEST(KaAMCBaseDirectory, TheFilesFolderMadeAbsolute) {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    const std::string cwd = buf;
    struct Case {
        const char* path;
        const char* folder;  // null: none
    };
    const Case cases[] = {
        {"/data/takes/walk.amc", "/data/takes"},
        {"/data/./takes/../walk.amc", "/data"},
        {"/walk.amc", "/"},
        {"walk.amc", ""},  // the current directory
        {"takes/walk.amc", "/takes"},
        {"/../walk.amc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared before the call, so that the isSet check at the end of the loop speaks for this
        // path alone.
        KtGlobalStatus.clear();
        KtStr folder = KaAMCBaseDirectory(c.path);
        // A null answer is not the same as an empty folder: "/../walk.amc" climbs above the root
        // and has no folder.
        if (!c.folder) {
            EXPECT_TRUE(folder.isNull());
        } else {
            ASSERT_FALSE(folder.isNull());
            // The path is tested as well as the folder because "/takes" also begins with a slash.
            // For "takes/walk.amc" the result is the current directory plus "/takes"; for
            // "/walk.amc" it is "/" itself.
            std::string want =
                c.folder[0] == '/' && std::string(c.path)[0] == '/' ? c.folder : cwd + c.folder;
            EXPECT_EQ(std::string(folder.c_str()), want);
        }
        // Nothing is reported, whatever the answer.
        EXPECT_FALSE(KtGlobalStatus.isSet());
    }
}

}  // namespace
