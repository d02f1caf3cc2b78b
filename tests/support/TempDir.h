// tests/support/TempDir.h
//
// A private folder for one test: made fresh under /tmp, removed with all it
// holds when the test is done, so that tests may run in parallel and in any
// order without sharing a file name. The folder is world-searchable, so
// that a child that gave up its privileges can still work inside it, and
// folders a test made read-only are still removed.
//
// Failure: when no folder can be made, the test fails at once with the
// reason and path() is empty; names inside the folder then lie under
// /dev/null, where nothing can be made, so no write lands somewhere shared.
#pragma once

#include <string>

namespace kttest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    // The name `name` inside the folder; also written dir / name.
    std::string file(const std::string& name) const {
        return (m_path.empty() ? "/dev/null" : m_path) + "/" + name;
    }
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::string m_path;
};

}  // namespace kttest
