// skeleton/KaReportedNames.h
//
// The names that a warning of the AMC conversions lists: each name once,
// in plain byte order (as strcmp orders them), however often and in
// whatever order it was met. A take may repeat a few names in every sample
// or bring a great many distinct ones in one line, so a repeat costs one
// probe of a name index and the order is settled once, by a sort, when the
// list is written. Used only inside skeleton/. Nothing here reports.
#pragma once

#include <string>
#include <vector>

#include "skeleton/KaNameIndex.h"
#include "toolkit/core/KtStr.h"

class KaReportedNames {
public:
    // Adds the name (its text up to the first zero byte; a null one counts
    // as empty) unless it is there already.
    void insert(const KtStr& name);
    bool empty() const { return m_names.empty(); }
    // The names in byte order, separated by " ".
    KtStr joined() const;

private:
    std::vector<std::string> m_names;
    KaNameIndex m_index;
};
