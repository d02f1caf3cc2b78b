/*
 * Moves one camera's globs between memory and the text and binary forms, each a count followed by
 * that many globs that read and write themselves. Both readers empty the list first and append a
 * glob only after it has been read completely. The id takes no part in either form.
 */
#include "motion/rawdata/KhRDCamera.h"

#include <istream>
#include <ostream>

#include "motion/rawdata/KhRDBinaryIO.h"
#include "toolkit/core/KtStatus.h"

namespace {

const int kMaxBinaryGlobs = 65535;

}  // namespace

bool KhRDCamera::operator==(const KhRDCamera& other) const {
    if (globs.count() != other.globs.count()) return false;
    for (int i = 0; i < globs.count(); ++i)
        if (globs[i] != other.globs[i]) return false;
    return true;
}

void KhRDCamera::clear() { globs.setSize(0); }

void KhRDCamera::setGlobs(const KtList<KhRDGlob>& list) {
    globs.setSize(0);
    for (KtListIterator<KhRDGlob> it(list); !it.atEnd(); it.next()) globs.append(*it.data());
}

void KhRDCamera::setGlobs(const KtDArray<KhRDGlob>& array) { globs = array; }

void KhRDCamera::sortGlobs() { KhSortGlobs(globs, 0, 0, globs.count() - 1); }

bool KhRDCamera::readText(std::istream& in) {
    globs.setSize(0);
    int count = 0;
    if (!(in >> count) || count < 0) {
        // A negative count parses without error, so the failure has to be set by hand for callers
        // that test the stream.
        in.setstate(std::ios::failbit);
        KtAddError("Error reading number of globs for camera.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        KhRDGlob glob;
        if (!glob.readText(in)) {
            globs.setSize(0);
            KtAddError("Unable to read data for glob.");
            return false;
        }
        globs.append(glob);
    }
    return true;
}

bool KhRDCamera::readBinary(std::istream& in) {
    globs.setSize(0);
    int count = KhReadU16(in);
    // A count of 0 is valid, so the stream is tested and not the number.
    if (!in) {
        KtAddError("File read error.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        KhRDGlob glob;
        if (!glob.readBinary(in)) {
            globs.setSize(0);
            KtAddError("Unable to read glob %d", i + 1);
            return false;
        }
        globs.append(glob);
    }
    return true;
}

void KhRDCamera::writeText(std::ostream& out) const {
    // No line break follows the last glob or a lone 0, so whoever writes next must supply it.
    out << globs.count();
    if (globs.count() == 0) return;
    out << "\n";
    for (int i = 0; i < globs.count(); ++i) {
        if (i > 0) out << "\n";
        globs[i].writeText(out);
    }
}

void KhRDCamera::writeBinary(std::ostream& out) const {
    // The same capped number is written and drives the loop, so the count matches the globs that
    // follow.
    int count = globs.count() < kMaxBinaryGlobs ? globs.count() : kMaxBinaryGlobs;
    KhWriteU16(out, static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i) globs[i].writeBinary(out);
}

bool KhSkipCameraText(std::istream& in) {
    int count = 0;
    if (!(in >> count)) {
        KtAddError("Unable to read number of globs.");
        return false;
    }
    in.ignore(80, '\n');
    // Reaching the end inside ignore sets only the eof state, so a last line without a line break
    // still counts. With two glob lines, the second unterminated, a count of 2 succeeds, while a
    // count of 3 fails on its third pass.
    for (int i = 0; i < count && in; ++i) {
        // A glob line missing at the end of the stream is a short file, not
        // a skipped camera.
        if (in.eof())
            in.setstate(std::ios::failbit);
        else
            in.ignore(80, '\n');
    }
    if (!in) {
        KtAddError("Unable to read glob data.");
        return false;
    }
    return true;
}
