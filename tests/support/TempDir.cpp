#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kttest {

namespace {

// Folders that a test made read-only must become writable before what they
// hold can go.
int MakeFolderWritable(const char* path, const struct stat* st, int type, FTW*) {
    if (type == FTW_D) chmod(path, (st->st_mode & 07777) | 0700);
    return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
    remove(path);
    return 0;
}

}  // namespace

// /tmp rather than $TMPDIR: every user can reach it, which the tests that
// run a child as an unprivileged user rely on.
TempDir::TempDir() {
    char name[] = "/tmp/kt-test-XXXXXX";
    if (!mkdtemp(name)) {
        ADD_FAILURE() << "cannot make a temporary folder: " << std::strerror(errno);
        return;
    }
    m_path = name;
    chmod(name, 0755);
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
    nftw(m_path.c_str(), MakeFolderWritable, 16, FTW_PHYS);
    nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace kttest
