// toolkit/core/KtCounterLock.h
//
// An optional lock around the counters that number the compressed streams of
// a process. The streams call `lock` before reading their class's counter and
// `unlock` after incrementing it when a lock is installed; nothing in the
// toolkit installs one. The interface itself does nothing and cannot fail.
#pragma once

class KtCounterLock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~KtCounterLock() = default;
};
