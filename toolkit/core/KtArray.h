// toolkit/core/KtArray.h
//
// The toolkit's growable arrays. KtArray<T> holds `count` elements in one
// block from the C allocator (or in slots a caller lends it, so that many
// small arrays can share one allocation); KtDArray<T> adds appending,
// inserting, removing adjacent duplicates and sorting; KtIntArray and
// KtFloatArray add element-wise arithmetic. Elements follow the block by a byte copy when it
// moves, so an element type must not point into itself. Trivial element
// types (numbers, pointers, plain records) get new slots left unset; other
// types are constructed, copied, assigned and destroyed with their own
// operations. The arrays never own what pointer elements point to.
//
// Failure: when memory cannot be had, the attempted element count and size
// go to standard error and the process aborts. Nothing else reports errors;
// indices are not checked.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

// Writes the allocation-failure message for `count` elements of
// `elementSize` bytes to standard error and aborts.
[[noreturn]] void Kt_ArrayAllocationFailed(long long count, long long elementSize);

template <class T>
class KtArray {
public:
    KtArray() = default;
    KtArray(const KtArray& other);
    virtual ~KtArray();

    // Equal counts assign element by element; a shorter source first
    // destroys the surplus; a longer one empties this array and
    // copy-constructs every element.
    KtArray& operator=(const KtArray& other);

    int count() const { return count_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }

    // Resizes to `n`; new slots are default-constructed (left unset for
    // trivial types), surplus elements destroyed. 0 frees the block.
    void setSize(int n);
    // As setSize (n), with each added slot copied from `fill`.
    void setSize(int n, const T& fill);
    // Destroys every element and frees the block: data null, count 0.
    void freeElements();
    // Makes the `slots` raw slots at `block` this array's block, which must
    // be empty: the caller owns them and keeps them until the array lets
    // them go. Many small arrays can so share one allocation. Growing beyond
    // the slots moves the elements into a block of the array's own; emptying
    // or destroying the array destroys the elements but never frees the
    // slots. Copies of the array have blocks of their own.
    void borrowStorage(T* block, int slots);

protected:
    // Sets the count to `n` and makes the block hold at least that many
    // slots; new slots are raw memory. The only place that obtains memory.
    void reallocate(int n);
    // Resizes, destroying surplus elements and leaving new slots raw.
    void resizeStorage(int n);
    // Destroys the elements with indices first .. end - 1 (slots stay).
    void destroyRange(int first, int end);
    // True when `p` points at one of this array's elements.
    bool holds(const T* p) const;

    T* data_ = nullptr;
    int count_ = 0;

private:
    // Slots in the block; hidden so that appending one at a time stays
    // linear while the count remains exact. Negative for a borrowed block
    // of -capacity_ slots.
    int capacity_ = 0;
};

// KtArray with appending, inserting, removing adjacent duplicates and sorting.
template <class T>
class KtDArray : public KtArray<T> {
public:
    KtDArray() = default;
    KtDArray(const KtDArray& other) = default;
    ~KtDArray() override = default;
    KtDArray& operator=(const KtDArray& other) = default;

    // Adds a copy of `value` at the end; `value` may be one of this
    // array's own elements.
    void append(const T& value);
    // Adds `n` default-constructed elements at the end.
    void extend(int n);
    // Makes room for `n` elements at `index` (moving the later ones up) and
    // stores `value` in each; an index beyond the end inserts at the end.
    void insert(int index, int n, const T& value);
    // Drops every element equal to its predecessor.
    void unique();
    // Quicksort of indices lo .. hi (inclusive, clipped to the array):
    // order 0 ascending, 1 descending by `compare`; not stable. Any other
    // order leaves the array unchanged. Every swap of two elements also
    // swaps the same two entries of `parallel`, when given, which must be
    // at least as long as this array.
    void sort(int (*compare)(const T*, const T*), int order, int lo, int hi,
              KtArray<int>* parallel = nullptr);

private:
    void swapSlots(int a, int b, KtArray<int>* parallel);
    void sortRange(int (*compare)(const T*, const T*), int order, int lo, int hi, KtArray<int>* parallel);
};

// Whether two arrays of pointers have the same count and, slot by slot,
// equal objects (operator==), a null slot equalling only another null one.
template <class T>
bool KtPointeesEqual(const KtArray<T*>& a, const KtArray<T*>& b);

// Int array with element-wise arithmetic. Operations with another array
// combine the elements both arrays have; equality needs equal counts.
class KtIntArray : public KtArray<int> {
public:
    KtIntArray() = default;
    // `count` elements first, first + step, first + 2 step, ...
    KtIntArray(int count, int first, int step);

    KtIntArray& operator+=(int v);
    KtIntArray& operator-=(int v);
    KtIntArray& operator*=(int v);
    // The caller must not divide by 0.
    KtIntArray& operator/=(int v);
    KtIntArray& operator+=(const KtIntArray& o);
    KtIntArray& operator-=(const KtIntArray& o);
    KtIntArray& operator*=(const KtIntArray& o);
    KtIntArray& operator/=(const KtIntArray& o);

    KtIntArray operator+(int v) const;
    KtIntArray operator-(int v) const;
    KtIntArray operator*(int v) const;
    KtIntArray operator/(int v) const;
    KtIntArray operator+(const KtIntArray& o) const;
    KtIntArray operator-(const KtIntArray& o) const;
    KtIntArray operator*(const KtIntArray& o) const;
    KtIntArray operator/(const KtIntArray& o) const;

    // True when every element equals `v` (an empty array does).
    bool operator==(int v) const;
    bool operator==(const KtIntArray& o) const;
};

// Float array with element-wise arithmetic, as KtIntArray.
class KtFloatArray : public KtArray<float> {
public:
    KtFloatArray() = default;
    // `count` elements first, first + step, ... summed in a float.
    KtFloatArray(int count, float first, float step);

    KtFloatArray& operator+=(float v);
    KtFloatArray& operator-=(float v);
    KtFloatArray& operator*=(float v);
    KtFloatArray& operator/=(float v);
    KtFloatArray& operator+=(const KtFloatArray& o);
    KtFloatArray& operator-=(const KtFloatArray& o);
    KtFloatArray& operator*=(const KtFloatArray& o);
    KtFloatArray& operator/=(const KtFloatArray& o);

    KtFloatArray operator+(float v) const;
    KtFloatArray operator-(float v) const;
    KtFloatArray operator*(float v) const;
    KtFloatArray operator/(float v) const;
    KtFloatArray operator+(const KtFloatArray& o) const;
    KtFloatArray operator-(const KtFloatArray& o) const;
    KtFloatArray operator*(const KtFloatArray& o) const;
    KtFloatArray operator/(const KtFloatArray& o) const;

    bool operator==(float v) const;
    bool operator==(const KtFloatArray& o) const;
};

// ---------------------------------------------------------------------------
// KtArray

template <class T>
KtArray<T>::KtArray(const KtArray& other) {
    resizeStorage(other.count_);
    for (int i = 0; i < count_; ++i) ::new (static_cast<void*>(data_ + i)) T(other.data_[i]);
}

template <class T>
KtArray<T>::~KtArray() {
    freeElements();
}

template <class T>
KtArray<T>& KtArray<T>::operator=(const KtArray& other) {
    if (this == &other) return *this;
    if (other.count_ <= count_) {
        resizeStorage(other.count_);
        for (int i = 0; i < count_; ++i) data_[i] = other.data_[i];
    } else {
        resizeStorage(0);
        resizeStorage(other.count_);
        for (int i = 0; i < count_; ++i) ::new (static_cast<void*>(data_ + i)) T(other.data_[i]);
    }
    return *this;
}

template <class T>
bool KtArray<T>::holds(const T* p) const {
    std::less<const T*> before;
    return data_ && !before(p, data_) && before(p, data_ + count_);
}

template <class T>
void KtArray<T>::reallocate(int n) {
    count_ = n;
    if (n < 0) Kt_ArrayAllocationFailed(n, static_cast<long long>(sizeof(T)));
    if (n == 0) {
        if (capacity_ >= 0) std::free(static_cast<void*>(data_));
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (capacity_ < 0) {
        // A borrowed block is kept while it is large enough, and otherwise
        // left to its owner once its slots are copied into a block of ours.
        const int slots = -capacity_;
        if (n <= slots) return;
        T* borrowed = data_;
        data_ = nullptr;
        capacity_ = 0;
        reallocate(n);
        std::memcpy(static_cast<void*>(data_), static_cast<const void*>(borrowed),
                    static_cast<size_t>(slots) * sizeof(T));
        return;
    }
    long long wanted;
    if (n > capacity_) {
        long long grown = static_cast<long long>(capacity_) * 2;
        wanted = grown > n ? grown : n;
        // A first block holds exactly what was asked for: millions of small
        // arrays sized once would otherwise each carry unused slots; only
        // growing blocks get room to spare.
        if (wanted < 4 && capacity_ > 0) wanted = 4;
        if (wanted > 0x7fffffffLL) wanted = n;
    } else if (n <= capacity_ / 4) {
        wanted = n;
    } else {
        return;
    }
    // Ask for the roomy block first; when that fails the exact one may not.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            if (wanted == n) break;
            wanted = n;
        }
        if (static_cast<unsigned long long>(wanted) > static_cast<size_t>(-1) / sizeof(T)) continue;
        void* block = std::realloc(static_cast<void*>(data_), static_cast<size_t>(wanted) * sizeof(T));
        if (block) {
            data_ = static_cast<T*>(block);
            capacity_ = static_cast<int>(wanted);
            return;
        }
    }
    Kt_ArrayAllocationFailed(n, static_cast<long long>(sizeof(T)));
}

template <class T>
void KtArray<T>::destroyRange(int first, int end) {
    if (std::is_trivially_destructible<T>::value) return;
    for (int i = first; i < end; ++i) data_[i].~T();
}

template <class T>
void KtArray<T>::resizeStorage(int n) {
    if (n == count_) return;
    if (n == 0) {
        freeElements();
        return;
    }
    if (n > 0 && n < count_) destroyRange(n, count_);
    reallocate(n);
}

template <class T>
void KtArray<T>::setSize(int n) {
    int old = count_;
    resizeStorage(n);
    for (int i = old; i < count_; ++i) ::new (static_cast<void*>(data_ + i)) T;
}

template <class T>
void KtArray<T>::setSize(int n, const T& fill) {
    if (holds(&fill)) {
        T copy(fill);
        setSize(n, copy);
        return;
    }
    int old = count_;
    resizeStorage(n);
    for (int i = old; i < count_; ++i) ::new (static_cast<void*>(data_ + i)) T(fill);
}

template <class T>
void KtArray<T>::freeElements() {
    if (!data_) return;
    destroyRange(0, count_);
    if (capacity_ >= 0) std::free(static_cast<void*>(data_));
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

template <class T>
void KtArray<T>::borrowStorage(T* block, int slots) {
    freeElements();
    if (!block || slots <= 0) return;
    data_ = block;
    capacity_ = -slots;
}

// ---------------------------------------------------------------------------
// KtDArray

template <class T>
void KtDArray<T>::append(const T& value) {
    if (this->holds(&value)) {
        T copy(value);
        append(copy);
        return;
    }
    this->reallocate(this->count_ + 1);
    ::new (static_cast<void*>(this->data_ + this->count_ - 1)) T(value);
}

template <class T>
void KtDArray<T>::extend(int n) {
    if (n == 0) return;
    int old = this->count_;
    this->reallocate(old + n);
    for (int i = old; i < this->count_; ++i) ::new (static_cast<void*>(this->data_ + i)) T;
}

template <class T>
void KtDArray<T>::insert(int index, int n, const T& value) {
    if (n <= 0) return;
    if (this->holds(&value)) {
        T copy(value);
        insert(index, n, copy);
        return;
    }
    int old = this->count_;
    if (index < 0) index = 0;
    if (index > old) index = old;
    this->setSize(old + n);
    T* d = this->data_;
    for (int i = old + n - 1; i >= index + n; --i) d[i] = d[i - n];
    for (int i = index; i < index + n; ++i) d[i] = value;
}

template <class T>
void KtDArray<T>::unique() {
    if (this->count_ < 2) return;
    T* d = this->data_;
    int kept = 1;
    for (int i = 1; i < this->count_; ++i) {
        if (d[i] == d[kept - 1]) continue;
        if (i != kept) d[kept] = d[i];
        ++kept;
    }
    this->setSize(kept);
}

template <class T>
void KtDArray<T>::swapSlots(int a, int b, KtArray<int>* parallel) {
    if (a == b) return;
    if (parallel) {
        const int kept = (*parallel)[a];
        (*parallel)[a] = (*parallel)[b];
        (*parallel)[b] = kept;
    }
    alignas(T) unsigned char tmp[sizeof(T)];
    void* pa = static_cast<void*>(this->data_ + a);
    void* pb = static_cast<void*>(this->data_ + b);
    std::memcpy(tmp, pa, sizeof(T));
    std::memcpy(pa, pb, sizeof(T));
    std::memcpy(pb, tmp, sizeof(T));
}

template <class T>
void KtDArray<T>::sort(int (*compare)(const T*, const T*), int order, int lo, int hi,
                       KtArray<int>* parallel) {
    if (order != 0 && order != 1) return;
    if (lo < 0) lo = 0;
    if (hi > this->count_ - 1) hi = this->count_ - 1;
    sortRange(compare, order, lo, hi, parallel);
}

template <class T>
void KtDArray<T>::sortRange(int (*compare)(const T*, const T*), int order, int lo, int hi,
                            KtArray<int>* parallel) {
    // The two parts are independent, so recursing into the smaller one and
    // looping over the larger keeps the stack shallow on any input.
    while (hi >= 0 && lo < this->count_ && lo < hi) {
        swapSlots(lo, lo + (hi - lo) / 2, parallel);
        const T* pivot = this->data_ + lo;
        int last = lo;
        for (int i = lo + 1; i <= hi; ++i) {
            int c = compare(this->data_ + i, pivot);
            if ((order == 0 && c < 0) || (order == 1 && c > 0)) swapSlots(++last, i, parallel);
        }
        swapSlots(lo, last, parallel);
        if (last - lo < hi - last) {
            sortRange(compare, order, lo, last - 1, parallel);
            lo = last + 1;
        } else {
            sortRange(compare, order, last + 1, hi, parallel);
            hi = last - 1;
        }
    }
}

// ---------------------------------------------------------------------------

template <class T>
bool KtPointeesEqual(const KtArray<T*>& a, const KtArray<T*>& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i) {
        const T* x = a[i];
        const T* y = b[i];
        if (!x || !y) {
            if (x || y) return false;
        } else if (!(*x == *y)) {
            return false;
        }
    }
    return true;
}
