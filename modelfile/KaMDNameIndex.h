// modelfile/KaMDNameIndex.h
//
// The first entry of each name, for the conversions between model data and
// the runtime model, which would otherwise scan a whole list for every name
// they resolve. Names compare as the string type compares them, byte by
// byte, a null name equal only to a null one and never to an empty one.
// Used only inside modelfile/. Nothing here fails or reports.
#pragma once

#include <cstring>
#include <map>

#include "toolkit/core/KtStr.h"

// Orders null before every text, texts byte-wise.
class KaMDNameLess {
public:
    bool operator()(const KtStr& a, const KtStr& b) const {
        if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};

template <class T>
class KaMDNameIndex {
public:
    // Keeps the value already held for the name.
    void addFirst(const KtStr& name, const T& value) { m_entries.emplace(name, value); }
    // Replaces the value held for the name.
    void set(const KtStr& name, const T& value) { m_entries[name] = value; }
    // The value for the name, or null.
    const T* find(const KtStr& name) const {
        auto it = m_entries.find(name);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    bool holds(const KtStr& name) const { return m_entries.count(name) != 0; }

private:
    std::map<KtStr, T, KaMDNameLess> m_entries;
};
