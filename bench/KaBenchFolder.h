// bench/KaBenchFolder.h
//
// A scratch folder under /tmp for the files a benchmark generates, removed
// with them at the end. A folder that cannot be made leaves the path empty,
// so the files land nowhere and the benchmark's reads fail and say so.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace kabench {

class Folder {
public:
    Folder() {
        char name[] = "/tmp/kt-bench-XXXXXX";
        m_path = mkdtemp(name) ? name : "";
    }
    ~Folder() {
        for (const std::string& file : m_files) unlink(file.c_str());
        if (!m_path.empty()) rmdir(m_path.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Writes the file and answers its path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = m_path + "/" + name;
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

}  // namespace kabench
