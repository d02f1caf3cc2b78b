/*
 * Moves whole files as bytes, mostly through POSIX calls, so that no text conversion comes
 * between. An interrupted read or write is repeated, while another error ends the loop: WriteFile
 * then returns false and ReadAll returns what it has so far. ReadAll leaves its descriptor open
 * for the caller.
 */
#include "tests/support/TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace kttest {

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than it was offered, so the next round goes on from `done`.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close can report a write error that surfaced late, so its result counts too; it also runs
    // after a failed write.
    bool closed = close(fd) == 0;
    return done == bytes.size() && closed;
}

std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

std::string ReadFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string bytes = ReadAll(fd);
    close(fd);
    return bytes;
}

std::string Slurp(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

std::vector<std::string> NoRegularFiles(const std::string& folder, const std::string& stem) {
    const std::string pipe = folder + "/" + stem + ".pipe", dir = folder + "/" + stem + ".folder";
    // Both calls fail on a name that exists, so a second call with the same folder and stem gives
    // an empty list.
    if (mkfifo(pipe.c_str(), 0600) != 0 || mkdir(dir.c_str(), 0700) != 0) return {};
    return {pipe, dir, "/dev/zero"};
}

}  // namespace kttest
