#include "toolkit/system/KtFileReplacement.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtSignal.h"

namespace {

const char kNoStandIn[] = "Unable to create a temporary file in folder \"%s\"; \"%s\" is left as it was.";
const char kNoStandInForNew[] = "Unable to create a temporary file in folder \"%s\".";
const char kCannotReplace[] = "Unable to replace file \"%s\" by the new one: %s.";
const char kPlantedLink[] =
    "Refusing to follow the symbolic link \"%s\" that another user made in the shared folder \"%s\".";

// Links are followed at most this many times, as the system itself does.
const int kMaxLinks = 40;

// The folder part of a path, "." for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Whether the kernel's protected-symlinks rule lets a link be followed: in
// a sticky folder that everyone may write to, only a link of the follower
// or of the folder's owner is. The file replacement reads links itself, so
// the kernel never gets to apply that rule for it.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
    struct stat folderInfo;
    if (stat(FolderOf(link).c_str(), &folderInfo) != 0) return true;
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    return !shared || linkInfo.st_uid == geteuid() || linkInfo.st_uid == folderInfo.st_uid;
}

// The file a path stands for: every symbolic link at its end followed, a
// relative link read against the folder of the link. A link that leads
// nowhere gives the name the new file is to get. False, with the link, at
// a link that another user planted in a shared folder.
bool FollowLinks(const std::string& path, std::string& target, std::string& link) {
    target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (!MayFollow(target, st)) {
            link = target;
            return false;
        }
        std::vector<char> text(PATH_MAX + 1);
        ssize_t n = readlink(target.c_str(), text.data(), PATH_MAX);
        if (n <= 0) return true;
        std::string next(text.data(), static_cast<size_t>(n));
        if (next[0] != '/' && target.find('/') != std::string::npos) next = FolderOf(target) + "/" + next;
        target = next;
    }
    return true;
}

// The folder a message names: a bare name's folder is the current one,
// named in full as the writability check names it.
std::string FolderForMessage(const std::string& path) {
    if (path.find('/') != std::string::npos) return FolderOf(path);
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

// The permission bits a plain create gives a new file.
unsigned NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// The owner and group go with the replaced file where the system lets them
// (a take edited by root stays its user's); a user who may not give the
// file away keeps at least its group where allowed. A refusal is no reason
// to fail the save.
bool KeepOwner(const char* path, int owner, int group) {
    return chown(path, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ||
           chown(path, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0;
}

// Holds off the signals whose handlers remove the stand-in while it is
// made and registered, or renamed and unregistered, so that no signal sees
// it half done.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGHUP);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &m_previous);
    }
    ~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

}  // namespace

KtFileReplacement::~KtFileReplacement() { abandon(); }

bool KtFileReplacement::begin(const char* destination, KtStatus* status) {
    abandon();
    m_destination = destination ? destination : "";
    m_writePath = m_destination;
    std::string target, link;
    if (!FollowLinks(m_destination.c_str(), target, link)) {
        const std::string folder = FolderForMessage(link);
        KtAddError(status, kPlantedLink, link.c_str(), folder.c_str());
        m_writePath.release();
        return false;
    }
    struct stat st;
    bool exists = stat(m_destination.c_str(), &st) == 0;
    // Devices and pipes are not files to replace: what is written to them
    // goes where they lead.
    if (exists && !S_ISREG(st.st_mode)) return true;

    m_target = target.c_str();
    m_mode = exists ? static_cast<unsigned>(st.st_mode) & 07777u : NewFileMode();
    m_keepsOwner = exists;
    m_owner = exists ? static_cast<int>(st.st_uid) : -1;
    m_group = exists ? static_cast<int>(st.st_gid) : -1;

    KtStr ext;
    std::string suffix;
    std::string stem = target;
    if (KtCompressedExtension(target.c_str(), &ext)) {
        suffix = std::string(".") + ext.c_str();
        stem = target.substr(0, target.size() - suffix.size());
    }
    std::string pattern = stem + ".ktXXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    CleanupSignalsHeld held;
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        int error = errno;
        KtAddSystemError(status, error);
        std::string folder = FolderForMessage(target);
        if (exists)
            KtAddError(status, kNoStandIn, folder.c_str(), m_destination.c_str());
        else
            KtAddError(status, kNoStandInForNew, folder.c_str());
        m_writePath.release();
        return false;
    }
    close(fd);
    m_standIn = name.data();
    m_writePath = m_standIn;
    // Should every slot be taken, the stand-in is still removed on every
    // path but a signal's.
    KtRemoveOnSignal(m_standIn.c_str());
    return true;
}

bool KtFileReplacement::commit(KtStatus* status) {
    if (isDirect()) return true;
    CleanupSignalsHeld held;
    if (m_keepsOwner) KeepOwner(m_standIn.c_str(), m_owner, m_group);
    int error = 0;
    if (chmod(m_standIn.c_str(), static_cast<mode_t>(m_mode)) != 0 ||
        rename(m_standIn.c_str(), m_target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        KtStr reason = KtErrorNumberText(error);
        unlink(m_standIn.c_str());
        KtKeepOnSignal(m_standIn.c_str());
        m_standIn.release();
        KtAddError(status, kCannotReplace, m_destination.c_str(), reason.c_str());
        return false;
    }
    KtKeepOnSignal(m_standIn.c_str());
    m_standIn.release();
    return true;
}

void KtFileReplacement::abandon() {
    if (isDirect()) return;
    CleanupSignalsHeld held;
    unlink(m_standIn.c_str());
    KtKeepOnSignal(m_standIn.c_str());
    m_standIn.release();
}

void KtFileReplacement::takeMessages(KtStatus& from, KtStatus* to) const {
    if (!to) to = &KtGlobalStatus;
    std::vector<const KtMessage*> newestFirst;
    for (const KtMessage* m = from.newest(); m; m = m->older()) newestFirst.push_back(m);
    for (size_t i = newestFirst.size(); i-- > 0;) {
        KtStr text = newestFirst[i]->text();
        if (!text.isNull() && !m_standIn.isNull()) text.replaceAll(m_standIn.c_str(), m_destination.c_str());
        if (newestFirst[i]->isWarning())
            to->addWarning(text);
        else
            to->addError(text);
    }
    from.clear();
}
