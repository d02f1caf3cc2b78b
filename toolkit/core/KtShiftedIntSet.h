// toolkit/core/KtShiftedIntSet.h
//
// A set of integers under a shift that applies to all of them at once, for
// readers that merge many sets, each moved by an offset, into one (the body
// ids of included files): moving a whole set costs one addition, and two
// sets meet or unite by walking the smaller one and pouring it into the
// larger, so that no value is moved more often than the sets double; the
// least and the greatest value are at hand without a walk. Values
// are long long, so an int moved by an int offset never wraps. Nothing here
// fails or reports; running out of memory is the standard library's.
#pragma once

#include <cstddef>
#include <unordered_set>

class KtShiftedIntSet {
public:
    bool holds(long long value) const;
    void insert(long long value);
    size_t size() const { return m_raw.size(); }
    bool empty() const { return m_raw.empty(); }
    // The least and the greatest value, kept as values come in and moving
    // with the shift; only of a set that is not empty.
    long long min() const { return m_min + m_shift; }
    long long max() const { return m_max + m_shift; }
    // Every value moves by `offset`.
    void shift(long long offset);

    // Whether a value of `a` equals one of `b` moved by `offset`.
    static bool meet(const KtShiftedIntSet& a, const KtShiftedIntSet& b, long long offset);
    // The values of `from`, moved by `offset`, join `into`; `from` is left
    // empty.
    static void unite(KtShiftedIntSet& into, KtShiftedIntSet&& from, long long offset);

private:
    std::unordered_set<long long> m_raw;
    long long m_shift = 0;
    long long m_min = 0, m_max = 0;
};
