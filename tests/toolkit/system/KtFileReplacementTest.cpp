// Replacing a file whole: the stand-in beside the destination, what a
// commit leaves (content, permission bits, links), what an abandoned or
// failed replacement leaves (the old file and nothing else), and the
// destinations that are written directly.
#include "toolkit/system/KtFileReplacement.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::Messages;
using kttest::ReadFile;
using kttest::WriteFile;
using Texts = std::vector<std::string>;

class FileReplacement : public kttest::DirTest {};

Texts Names(const std::string& folder) {
    Texts names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) & 07777u : 0u;
}

// The stand-in keeps the compressed ending after its unique part, and lies
// in the folder of the file that is replaced.
TEST_F(FileReplacement, StandInLiesBesideTheFileWithItsCompressedEnding) {
    struct Case {
        const char* name;
        const char* prefix;  // of the stand-in's name
        const char* suffix;
    };
    const Case cases[] = {
        {"take.sv", "take.sv.kt", ""},
        {"take.sv.gz", "take.sv.kt", ".gz"},
        {"take.Z", "take.kt", ".Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(dir.file(c.name).c_str(), nullptr));
        EXPECT_FALSE(replacement.isDirect());
        std::string standIn = replacement.writePath().c_str();
        std::string expectedStart = dir.file(c.prefix);
        ASSERT_EQ(standIn.size(), expectedStart.size() + 6 + std::string(c.suffix).size());
        EXPECT_EQ(standIn.substr(0, expectedStart.size()), expectedStart);
        EXPECT_EQ(standIn.substr(standIn.size() - std::string(c.suffix).size()), c.suffix);
        EXPECT_EQ(ModeOf(standIn), 0600u) << "others may read a half-written file";
        replacement.abandon();
        EXPECT_EQ(Names(dir.path()), Texts());
    }
}

TEST_F(FileReplacement, CommitPutsTheNewFileInPlace) {
    mode_t previous = umask(027);
    struct Case {
        const char* name;
        const char* old;  // null: no file yet
        unsigned oldMode;
        unsigned mode;  // after the commit
    };
    const Case cases[] = {
        {"a new file gets the bits a create gives it", nullptr, 0, 0640},
        {"an existing file keeps its bits", "old", 0604, 0604},
        {"also when they are narrow", "old", 0400, 0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.sv");
        if (c.old) {
            WriteFile(path, c.old);
            chmod(path.c_str(), c.oldMode);
        }
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
        WriteFile(replacement.writePath().c_str(), "new");
        if (c.old) {
            EXPECT_EQ(ReadFile(path), c.old) << "the old file changed before the commit";
        }
        EXPECT_TRUE(replacement.commit(nullptr));
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(ModeOf(path), c.mode);
        EXPECT_EQ(Names(dir.path()), Texts{"out.sv"});
        unlink(path.c_str());
    }
    umask(previous);
}

// Root edits a user's take: it stays the user's.
TEST_F(FileReplacement, ReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    const std::string path = dir.file("take.sv");
    WriteFile(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    KtFileReplacement replacement;
    ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
    WriteFile(replacement.writePath().c_str(), "new");
    ASSERT_TRUE(replacement.commit(nullptr));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// A link stays a link; the file it leads to is replaced, also when it does
// not exist yet.
TEST_F(FileReplacement, LinksKeepPointingAtTheReplacedFile) {
    ASSERT_EQ(mkdir(dir.file("takes").c_str(), 0755), 0);
    WriteFile(dir.file("takes/take.sv"), "old");
    ASSERT_EQ(symlink("takes/take.sv", dir.file("link.sv").c_str()), 0);
    ASSERT_EQ(symlink("link.sv", dir.file("link2.sv").c_str()), 0);
    ASSERT_EQ(symlink("takes/new.sv", dir.file("dangling.sv").c_str()), 0);
    for (const char* name : {"link2.sv", "dangling.sv"}) {
        SCOPED_TRACE(name);
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(dir.file(name).c_str(), nullptr));
        EXPECT_EQ(std::string(replacement.writePath().c_str()).rfind(dir.file("takes/"), 0), 0u)
            << replacement.writePath().c_str();
        WriteFile(replacement.writePath().c_str(), name);
        EXPECT_TRUE(replacement.commit(nullptr));
    }
    struct stat st;
    for (const char* link : {"link.sv", "link2.sv", "dangling.sv"}) {
        ASSERT_EQ(lstat(dir.file(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(ReadFile(dir.file("takes/take.sv")), "link2.sv");
    EXPECT_EQ(ReadFile(dir.file("takes/new.sv")), "dangling.sv");
    EXPECT_EQ(Names(dir.file("takes")), (Texts{"new.sv", "take.sv"}));
}

TEST_F(FileReplacement, AbandonedReplacementLeavesTheOldFileAlone) {
    const std::string path = dir.file("take.sv");
    WriteFile(path, "old");
    {
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
        WriteFile(replacement.writePath().c_str(), "half");
        // Destroyed without a commit.
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir.path()), Texts{"take.sv"});
}

TEST_F(FileReplacement, DevicesAndPipesAreWrittenDirectly) {
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/null"), fifo}) {
        SCOPED_TRACE(path);
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
        EXPECT_TRUE(replacement.isDirect());
        EXPECT_STREQ(replacement.writePath().c_str(), path.c_str());
        EXPECT_TRUE(replacement.commit(nullptr));
    }
    EXPECT_EQ(Names(dir.path()), Texts{"pipe"});
}

TEST_F(FileReplacement, FailuresSayWhyAndTouchNothing) {
    const std::string missing = dir.file("no/such/out.sv");
    KtFileReplacement noFolder;
    EXPECT_FALSE(noFolder.begin(missing.c_str(), nullptr));
    EXPECT_EQ(Messages(),
              (Texts{"Unable to create a temporary file in folder \"" + dir.file("no/such") + "\".",
                     "No such file or directory"}));
    KtGlobalStatus.clear();

    // The stand-in vanished before the commit (someone removed it).
    const std::string path = dir.file("take.sv");
    WriteFile(path, "old");
    KtFileReplacement replacement;
    ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
    unlink(replacement.writePath().c_str());
    KtStatus status;
    EXPECT_FALSE(replacement.commit(&status));
    EXPECT_EQ(Messages(status),
              Texts{"Unable to replace file \"" + path + "\" by the new one: No such file or directory."});
    EXPECT_EQ(Messages(), Texts());
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(dir.path()), Texts{"take.sv"});
}

}  // namespace

namespace {

// Messages about the stand-in reach the caller in their order, naming the
// destination instead.
TEST_F(FileReplacement, MessagesNameTheDestination) {
    std::string path = dir / "take.sv";
    ASSERT_TRUE(WriteFile(path, "old"));
    KtFileReplacement replacement;
    ASSERT_TRUE(replacement.begin(path.c_str(), &status));
    KtStatus local;
    KtAddError(&local, "Cannot write %s.", replacement.writePath().c_str());
    KtAddWarning(&local, "Retried %s twice.", replacement.writePath().c_str());
    replacement.takeMessages(local, nullptr);
    EXPECT_FALSE(local.isSet());
    EXPECT_EQ(Messages(), (Texts{"Retried " + path + " twice.", "Cannot write " + path + "."}));
    EXPECT_TRUE(KtGlobalStatus.isWarning());
}

}  // namespace
