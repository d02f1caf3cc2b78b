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

#include "tests/support/KtTestHelpers.h"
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

// Keeps the set-id and sticky bits along with the nine permission bits. Links are followed, and a
// failed stat gives 0, which no expected mode in these tests equals.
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
        // No file of this name exists, so begin() must also work for a destination that is yet to
        // be created.
        ASSERT_TRUE(replacement.begin(dir.file(c.name).c_str(), nullptr));
        EXPECT_FALSE(replacement.isDirect());
        std::string standIn = replacement.writePath().c_str();
        std::string expectedStart = dir.file(c.prefix);
        // The unique part is 6 characters long. For "take.sv.gz" the name is "take.sv.kt", 6
        // characters and ".gz", so 10 + 6 + 3 = 19 characters after the folder.
        ASSERT_EQ(standIn.size(), expectedStart.size() + 6 + std::string(c.suffix).size());
        EXPECT_EQ(standIn.substr(0, expectedStart.size()), expectedStart);
        EXPECT_EQ(standIn.substr(standIn.size() - std::string(c.suffix).size()), c.suffix);
        EXPECT_EQ(ModeOf(standIn), 0600u) << "others may read a half-written file";
        replacement.abandon();
        // The destination was never created, so after abandoning the folder must be empty again.
        // The next case relies on that too.
        EXPECT_EQ(Names(dir.path()), Texts());
    }
}

TEST_F(FileReplacement, CommitPutsTheNewFileInPlace) {
    // A fixed mask makes the expected bits independent of the caller's environment: 0666 without
    // the bits of 027 is 0640. The mask belongs to the whole process, so it is put back at the
    // end.
    mode_t previous = umask(027);
    struct Case {
        const char* name;
        const char* old;  // null: no file yet
        unsigned oldMode;
        unsigned mode;  // after the commit
    };
    // An existing file's bits win over the mask: 0604 stays, though creating a file with it under
    // 027 would give 0600. With 0400 not even the owner has the write bit, and the file is still
    // replaced and stays 0400.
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
            // chmod is not subject to the umask, so the old file gets exactly the bits of the
            // case.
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
        // The next case may need the name to be free, as the first one does.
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
    // "link2.sv" takes two steps, through "link.sv" to "takes/take.sv". "dangling.sv" leads to a
    // file that does not exist in a folder that does.
    for (const char* name : {"link2.sv", "dangling.sv"}) {
        SCOPED_TRACE(name);
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(dir.file(name).c_str(), nullptr));
        EXPECT_EQ(std::string(replacement.writePath().c_str()).rfind(dir.file("takes/"), 0), 0u)
            << replacement.writePath().c_str();
        // Each run writes the name of the link it used, so the reads at the end tell which link
        // led to which file.
        WriteFile(replacement.writePath().c_str(), name);
        EXPECT_TRUE(replacement.commit(nullptr));
    }
    struct stat st;
    for (const char* link : {"link.sv", "link2.sv", "dangling.sv"}) {
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        ASSERT_EQ(lstat(dir.file(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(ReadFile(dir.file("takes/take.sv")), "link2.sv");
    EXPECT_EQ(ReadFile(dir.file("takes/new.sv")), "dangling.sv");
    EXPECT_EQ(Names(dir.file("takes")), (Texts{"new.sv", "take.sv"}));
}

// Makes the symbolic link as user and group 65534; false when that user
// could not be taken on.
bool LinkAsOtherUser(const std::string& text, const std::string& link) {
    // symlink stores its text without checking the target, so the other user can link to a file
    // that he may not read. The child reports by text, and both a skipped child and a refused link
    // give false.
    const kttest::ChildResult child = kttest::RunInChild(
        [&] { return std::string(symlink(text.c_str(), link.c_str()) == 0 ? "made" : "refused"); }, true);
    return !child.skipped && child.output == "made";
}

// Another user plants a link in a sticky folder that everyone may write to:
// root's run follows it only where the kernel's protected-symlinks rule
// would (the link is root's own or the folder's owner's), and otherwise
// writes nothing at all.
TEST_F(FileReplacement, LinksPlantedInASharedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "two users are needed, which only root can be";
    // The other user has to pass through the temporary folder to reach the shared one, which takes
    // the search bit for others.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    struct Case {
        const char* title;
        unsigned folderMode;
        bool folderIsTheOthers;
        bool linkIsTheOthers;
        bool dangling;
        bool followed;
    };
    // In the first row root owns the folder and user 65534 the link, in a sticky folder open to
    // all, so it is refused. The fourth row has the same mode, but 65534 owns both, so the link is
    // followed. The last two rows drop the sticky bit or the write bit for others, and either is
    // enough to follow it.
    const Case cases[] = {
        {"another user's link", 01777, false, true, false, false},
        {"another user's dangling link", 01777, false, true, true, false},
        {"root's own link", 01777, false, false, false, true},
        {"the link of the folder's owner", 01777, true, true, false, true},
        {"a folder without the sticky bit", 0777, false, true, false, true},
        {"a sticky folder only its owner writes to", 01755, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts with clean messages and new files.
        KtGlobalStatus.clear();
        const std::string shared = dir / "shared";
        const std::string secret = dir / "secret";
        // The folder starts closed; its owner and mode are set afterwards by chown and chmod,
        // which the umask does not affect.
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_TRUE(WriteFile(secret, "root's own\n", 0600));
        const std::string link = shared + "/take.sv";
        // The dangling case aims at a name that does not exist, so following the link would show
        // as a new file "created".
        const std::string target = c.dangling ? dir / "created" : secret;
        // The folder's owner gets to make links in it whatever its mode.
        ASSERT_EQ(chown(shared.c_str(), c.folderIsTheOthers ? 65534 : 0, c.folderIsTheOthers ? 65534 : 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.linkIsTheOthers ? 01777 : c.folderMode), 0);
        if (c.linkIsTheOthers) {
            ASSERT_TRUE(LinkAsOtherUser(target, link));
        } else {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }
        // The mode under test is set only after the link exists and before begin() looks at the
        // folder.
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);

        KtFileReplacement replacement;
        // A refusal must already come from begin(), before there is anything to write to.
        EXPECT_EQ(replacement.begin(link.c_str(), &status), c.followed);
        if (c.followed) {
            WriteFile(replacement.writePath().c_str(), "the take\n");
            EXPECT_TRUE(replacement.commit(&status));
            EXPECT_EQ(ReadFile(target), "the take\n");
            EXPECT_EQ(Messages(status), Texts());
        } else {
            EXPECT_EQ(Messages(status),
                      Texts{"Refusing to follow the symbolic link \"" + link +
                            "\" that another user made in the shared folder \"" + shared + "\"."});
            // With no write path the caller has nowhere to put data by mistake.
            EXPECT_TRUE(replacement.writePath().isNull());
            EXPECT_EQ(ReadFile(secret), "root's own\n");
        }
        EXPECT_EQ(Names(shared), Texts{"take.sv"});
        EXPECT_EQ(Names(dir.path()), c.dangling && c.followed ? (Texts{"created", "secret", "shared"})
                                                              : (Texts{"secret", "shared"}));
        status.clear();
        // The next case creates the same names again, and its mkdir would fail on leftovers. The
        // -f lets "created" be absent.
        ASSERT_EQ(kttest::RunProgram({"rm", "-rf", shared, secret, dir / "created"}).status, 0);
    }
}

// A link that leads to another of another user's links is refused at that
// one, even when the first is root's own.
TEST_F(FileReplacement, APlantedLinkFurtherDownAChain) {
    if (geteuid() != 0) GTEST_SKIP() << "two users are needed, which only root can be";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    // The umask may cut the mode given to mkdir, so chmod sets the sticky bit and write permission
    // for all exactly.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(WriteFile(dir / "secret", "root's own\n", 0600));
    ASSERT_TRUE(LinkAsOtherUser(dir / "secret", shared + "/planted"));
    // This first link is root's own and lies outside the shared folder, so it passes by itself.
    // Only a check repeated at each step finds "planted" behind it.
    ASSERT_EQ(symlink((shared + "/planted").c_str(), (dir / "mine.sv").c_str()), 0);
    KtFileReplacement replacement;
    EXPECT_FALSE(replacement.begin((dir / "mine.sv").c_str(), nullptr));
    // begin() was given no status, so its message is read from the global one. It names the
    // refused link, not "mine.sv" where the chain began.
    EXPECT_EQ(Messages(),
              Texts{"Refusing to follow the symbolic link \"" + shared +
                    "/planted\" that another user made in the shared folder \"" + shared + "\"."});
    EXPECT_EQ(ReadFile(dir / "secret"), "root's own\n");
    EXPECT_EQ(Names(shared), Texts{"planted"});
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
    // Nothing has the pipe open for reading, so an ordinary open for writing would wait here.
    // begin() and commit() must get by without one.
    for (const std::string& path : {std::string("/dev/null"), fifo}) {
        SCOPED_TRACE(path);
        KtFileReplacement replacement;
        ASSERT_TRUE(replacement.begin(path.c_str(), nullptr));
        EXPECT_TRUE(replacement.isDirect());
        // A direct destination is its own write path, and the commit has nothing to put in place
        // but still succeeds.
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
    // Clears the first failure's messages, so that the later check for an empty global status
    // speaks only of the commit.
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
    // A caller that passes a status gets the message there alone; the global status stays empty.
    EXPECT_EQ(Messages(), Texts());
    // The failed commit must not have removed or emptied the old file on its way.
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
    // A null target means the global status. The messages are moved, not copied, so the local
    // status must be empty afterwards.
    replacement.takeMessages(local, nullptr);
    EXPECT_FALSE(local.isSet());
    EXPECT_EQ(Messages(), (Texts{"Retried " + path + " twice.", "Cannot write " + path + "."}));
    // The kind of message survives the move as well: the warning was the last one added, and the
    // status still reads as a warning.
    EXPECT_TRUE(KtGlobalStatus.isWarning());
}

}  // namespace
