/*
 * Stores each value minus the set's current shift, so moving a set changes m_shift alone and
 * values are converted back when sets are compared or joined.
 */
#include "toolkit/core/KtShiftedIntSet.h"

#include <algorithm>
#include <utility>

bool KtShiftedIntSet::holds(long long value) const { return m_raw.count(value - m_shift) != 0; }

void KtShiftedIntSet::insert(long long value) {
    const long long raw = value - m_shift;
    m_min = m_raw.empty() ? raw : std::min(m_min, raw);
    m_max = m_raw.empty() ? raw : std::max(m_max, raw);
    m_raw.insert(raw);
}

void KtShiftedIntSet::shift(long long offset) { m_shift += offset; }

bool KtShiftedIntSet::meet(const KtShiftedIntSet& a, const KtShiftedIntSet& b, long long offset) {
    if (a.size() <= b.size()) {
        for (long long raw : a.m_raw)
            if (b.holds(raw + a.m_shift - offset)) return true;
        return false;
    }
    for (long long raw : b.m_raw)
        if (a.holds(raw + b.m_shift + offset)) return true;
    return false;
}

void KtShiftedIntSet::unite(KtShiftedIntSet& into, KtShiftedIntSet&& from, long long offset) {
    from.m_shift += offset;
    // The swap exchanges shifts and bounds along with the numbers. Joining {1, 2} moved by 10 to
    // {5} swaps the two and then inserts 5 beside 11 and 12.
    if (into.size() < from.size()) std::swap(into, from);
    for (long long raw : from.m_raw) into.insert(raw + from.m_shift);
    from.m_raw.clear();
}
