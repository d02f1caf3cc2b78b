#include "skeleton/KaReportedNames.h"

#include <algorithm>
#include <cstring>

void KaReportedNames::insert(const KtStr& name) {
    const char* text = name.isNull() ? "" : name.c_str();
    const size_t length = std::strlen(text);
    const uint32_t hash = KaNameIndex::hash(text, length);
    auto same = [&](uint32_t place) {
        const std::string& other = m_names[place];
        return other.size() == length && std::memcmp(other.data(), text, length) == 0;
    };
    if (m_index.findOrAdd(hash, uint32_t(m_names.size()), same) < 0) m_names.emplace_back(text, length);
}

KtStr KaReportedNames::joined() const {
    // Short names sit inside their strings, so the sort compares them
    // without a trip to the heap; a merge sort keeps to its runs where
    // quicksort may fall back on a heap of many names.
    std::vector<std::string> sorted(m_names);
    std::stable_sort(sorted.begin(), sorted.end());
    std::string out;
    for (const std::string& name : sorted) {
        if (!out.empty()) out += ' ';
        out += name;
    }
    return KtStr(out.c_str());
}
