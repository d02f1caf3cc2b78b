// motion/rawdata/KhRDCamera.h
//
// What one camera saw in one frame: its number within the frame and its
// globs in file order, with the camera's part of the text and binary file
// forms.
//
// The readers add their messages to the global status, leave the stream
// failed and return false; a camera whose globs could not all be read is
// left without globs. The glob list grows with what is actually read, so a
// count in a file never makes the reader reserve more than the data it
// finds. Writers report nothing: a failed write shows in the stream state.
#pragma once

#include <iosfwd>

#include "motion/rawdata/KhRDGlob.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"

class KhRDCamera {
public:
    KhRDCamera() = default;
    explicit KhRDCamera(int id_) : id(id_) {}
    KhRDCamera(const KhRDCamera& other) = default;
    // Id and globs.
    KhRDCamera& operator=(const KhRDCamera& other) = default;
    ~KhRDCamera() = default;

    // Equal glob counts and pairwise equal globs; the id is not compared.
    bool operator==(const KhRDCamera& other) const;
    bool operator!=(const KhRDCamera& other) const { return !(*this == other); }

    // No globs.
    void clear();
    // The globs become the elements in order.
    void setGlobs(const KtList<KhRDGlob>& list);
    void setGlobs(const KtDArray<KhRDGlob>& array);
    // By rising y.
    void sortGlobs();

    // The glob count, then the globs. "Error reading number of globs for
    // camera." (also for a negative count); a failed glob adds "Unable to
    // read data for glob." after the glob's own message.
    bool readText(std::istream& in);
    // The u16 glob count ("File read error." after the reason), then the
    // globs; a failed glob adds "Unable to read glob " + its number from 1.
    bool readBinary(std::istream& in);
    // The glob count and, when it is not 0, "\n" and the glob lines joined by
    // "\n".
    void writeText(std::ostream& out) const;
    // The glob count as u16 and the globs. A u16 holds at most 65535 globs,
    // so only the first 65535 are written and the record stays readable.
    void writeBinary(std::ostream& out) const;

    int id = 0;
    KtDArray<KhRDGlob> globs;
};

// Skips one camera of the text form: its glob count ("Unable to read number
// of globs."), the rest of that line and one line per glob (each at most 80
// characters); a stream that fails or ends before the last glob line adds
// "Unable to read glob data.". False on failure.
bool KhSkipCameraText(std::istream& in);
