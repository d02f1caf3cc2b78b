// modelfile/KaMDOptional.h
//
// An optional value of a model-data record, KaMDOptional<T>, and the colour
// KaMDColor that materials keep in one. A record states with `unset` that
// its file left the value out; an unset optional holds zero, and copying one
// gives zero whatever value stood behind the flag, so no stale number
// travels with a copy. Nothing here allocates, fails or reports.
#pragma once

// An RGB colour of a material record, three floats.
class KaMDColor {
public:
    float r = 0;
    float g = 0;
    float b = 0;
};

template <class T>
class KaMDOptional {
public:
    KaMDOptional() : value(), unset(true) {}
    KaMDOptional(const KaMDOptional& other) : value(other.unset ? T() : other.value), unset(other.unset) {}
    KaMDOptional& operator=(const KaMDOptional& other) {
        value = other.unset ? T() : other.value;
        unset = other.unset;
        return *this;
    }

    T value;
    bool unset;
};
