// tests/support/TestFiles.h
//
// Whole files for tests: writing a test's bytes to a file, reading a file
// (or what is left of a descriptor or a stream) back as bytes, and asking
// whether a name exists, and listing a folder. Bytes pass through unchanged: no line-end or
// character-set conversion.
//
// Failure: nothing throws. WriteFile says whether every byte was written;
// a file that cannot be read reads as empty, so the test's own comparison
// of its bytes is what fails.
#pragma once

#include <sys/types.h>

#include <istream>
#include <string>
#include <vector>

namespace kttest {

// Makes or truncates `path` and writes `bytes`; a new file gets `mode`
// (less the umask).
bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);

// The bytes of `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Everything that can still be read from `fd`.
std::string ReadAll(int fd);

// All that a stream gives until its end.
std::string Slurp(std::istream& in);

// Whether `path` names something (a link counts by what it points to).
bool FileExists(const std::string& path);

// Paths that exist but name no regular file: a named pipe and a folder
// made in `folder` as `stem` + ".pipe" and `stem` + ".folder", and the
// device "/dev/zero". Empty when the pipe or the folder cannot be made.
std::vector<std::string> NoRegularFiles(const std::string& folder, const std::string& stem);

// The names in `folder`, "." and ".." left out, in the order the system
// lists them; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace kttest
