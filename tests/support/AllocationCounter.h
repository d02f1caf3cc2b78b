// tests/support/AllocationCounter.h
//
// Counts the calls of the global operator new (single and array forms, with
// and without nothrow) so that a test can hold a hot path to the allocations
// it really needs. Replacing operator new is a whole-program choice: include
// this header from exactly one source file of a test executable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kt_test {

inline long& AllocationCalls() {
    static long calls = 0;
    return calls;
}

inline void* CountedAllocation(std::size_t n) {
    ++AllocationCalls();
    return std::malloc(n ? n : 1);
}

// The allocations made since construction.
class AllocationCounter {
public:
    AllocationCounter() : start_(AllocationCalls()) {}
    long count() const { return AllocationCalls() - start_; }

private:
    long start_;
};

}  // namespace kt_test

// These replacements pair malloc with free on purpose; the compiler cannot
// see that every operator new here is the counted malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (void* p = kt_test::CountedAllocation(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = kt_test::CountedAllocation(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return kt_test::CountedAllocation(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return kt_test::CountedAllocation(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
