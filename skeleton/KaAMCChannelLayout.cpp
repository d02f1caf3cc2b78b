/*
 * Compares a line's channel names with a remembered list, so that positions found for that list
 * can be used again; remember() replaces the list that matches() reads.
 */
#include "skeleton/KaAMCChannelLayout.h"

#include <cstring>

#include "skeleton/KaAMCSample.h"

namespace {

bool SameName(const KtStr& a, const KtStr& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    // Names copied from one another share their text.
    const char* textA = a.c_str();
    const char* textB = b.c_str();
    if (textA == textB) return true;
    const int n = a.length();
    return n == b.length() && std::memcmp(textA, textB, size_t(n)) == 0;
}

}  // namespace

bool KaAMCChannelLayout::matches(const KaAMCDOFGroup& group) const {
    // The count test comes first, so the loop stays within both lists. m_known tells a remembered
    // line without channels from no line at all.
    if (!m_known || size_t(group.values.count()) != m_names.size()) return false;
    for (size_t k = 0; k < m_names.size(); ++k)
        if (!SameName(group.values[int(k)].channel, m_names[k])) return false;
    return true;
}

void KaAMCChannelLayout::remember(const KaAMCDOFGroup& group) {
    m_names.clear();
    for (int k = 0; k < group.values.count(); ++k) m_names.push_back(group.values[k].channel);
    m_known = true;
}
