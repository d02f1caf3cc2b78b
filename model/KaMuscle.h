// model/KaMuscle.h
//
// A muscle: a named element in one material that spans a list of bodies
// (in record order, repeats allowed), with its "m" record: "m", the
// material id and the name on the head line, then the body ids on the next
// line. Reading keeps the first 80 characters of the name (the blanks before
// it not counted) and skips the rest of its line, so the body ids always come from the line after it.
//
// Failure: read adds one error to the global status for the first problem
// and returns false, keeping the body ids read before it; the body-id line
// must end with a line feed ("Error reading muscle data." at the end of
// the input). Write adds no message but one: a name holding a line break
// or a zero byte, which would not read back, is refused before anything is
// written ("Muscle \"<name>\" cannot be written: its name would not read
// back as it is."); otherwise its result says whether the stream took
// everything.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaMuscle {
public:
    // The name's longest kept length.
    static const int kMaxNameLength = 80;

    KaMuscle() : materialId(-1) {}
    KaMuscle(const KaMuscle& other);
    KaMuscle& operator=(const KaMuscle& other);
    virtual ~KaMuscle();

    // 1 when the muscle spans the body.
    int hasBody(int id) const;
    // Every entry `from` becomes `to`.
    void replaceBodyId(int from, int to);

    // The record after its letter.
    bool read(std::istream& in);
    bool write(std::ostream& out) const;

    KtStr name;
    int materialId;
    KtList<int> bodyIds;
};
