// tests/support/ContainerTestTypes.h
//
// Element types for the container tests: Counted tallies its default
// constructions, copies, assignments and destructions, and keeps its value on
// the heap so that a missed destruction shows as a leak and a double one as a
// double free under the sanitizers; Shape/Circle are a small polymorphic
// pair whose destructions are tallied by type.
#pragma once

#include <ostream>

struct CountedTally {
    int defaults = 0;
    int values = 0;
    int copies = 0;
    int assigns = 0;
    int destroys = 0;
    int alive() const { return defaults + values + copies - destroys; }
    bool operator==(const CountedTally& o) const {
        return defaults == o.defaults && values == o.values && copies == o.copies && assigns == o.assigns &&
               destroys == o.destroys;
    }
};

inline std::ostream& operator<<(std::ostream& out, const CountedTally& t) {
    return out << "{defaults " << t.defaults << ", values " << t.values << ", copies " << t.copies
               << ", assigns " << t.assigns << ", destroys " << t.destroys << "}";
}

class Counted {
public:
    static CountedTally tally;

    Counted() : value_(new int(-1)) { ++tally.defaults; }
    explicit Counted(int v) : value_(new int(v)) { ++tally.values; }
    Counted(const Counted& o) : value_(new int(*o.value_)) { ++tally.copies; }
    Counted& operator=(const Counted& o) {
        *value_ = *o.value_;
        ++tally.assigns;
        return *this;
    }
    ~Counted() {
        delete value_;
        ++tally.destroys;
    }

    int value() const { return *value_; }
    bool operator==(const Counted& o) const { return *value_ == *o.value_; }

private:
    int* value_;
};

inline CountedTally Counted::tally;

struct ShapeTally {
    int shapes = 0;
    int circles = 0;
};

class Shape {
public:
    static ShapeTally destroyed;

    explicit Shape(int id = -1) : id_(id) {}
    Shape(const Shape& o) = default;
    virtual ~Shape() { ++destroyed.shapes; }
    virtual int sides() const { return 0; }
    int id() const { return id_; }

private:
    int id_;
};

inline ShapeTally Shape::destroyed;

class Circle : public Shape {
public:
    explicit Circle(int id) : Shape(id), radius_(new float(1.5f)) {}
    Circle(const Circle&) = delete;
    Circle& operator=(const Circle&) = delete;
    ~Circle() override {
        delete radius_;
        ++destroyed.circles;
    }
    int sides() const override { return 1; }

private:
    float* radius_;
};
