// skeleton/KaASFWriter.h
//
// Writes a KaASFSkeleton as ASF text in its own version (1.1, 2.1 or 2.2)
// and units, to a stream or to a file (plain or compressed). Lengths are
// converted from inches and angles from radians into the header's units;
// limits of dofs that are not rotations are written as they are held.
// Numbers are written in fixed notation with nine decimals, so a text read
// and written again stays the same (an angle in degrees may move by one
// float step per cycle). A skeleton without a name is written without a
// :name section. The pieces are public for the AMC writer, which embeds a
// skeleton and its units in its own header. KaASFDofList::writeAsGroup is
// defined with these writers.
//
// Failure: messages go to the global status. The stream is checked after
// each part; a failing stream adds the part's message. The file writer
// builds the whole text before it opens the file, and reports a write or
// close that fails (a full disk, a failing compressor) with the system's
// reason and "Unable to write '<path>'.". A skeleton with version code 0 that
// has a root is a programming error: "Invalid case." and abort.
#pragma once

#include <iosfwd>

#include "skeleton/KaASFDofList.h"
#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFSkeleton.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

void KaWriteASF(const KaASFSkeleton& skel, std::ostream& out);
void KaWriteASFFile(const KaASFSkeleton& skel, const char* path);

// The :version, :name, :units and :documentation part.
void KaWriteASFHeader(const KaASFSkeleton& skel, std::ostream& out);
void KaWriteASFRoot(const KaASFRoot& root, std::ostream& out, const KaASFSkeleton& skel);
void KaWriteASFBone(const KaASFBone& bone, std::ostream& out, const KaASFSkeleton& skel);
// "(lower upper)" and a line end; rotation limits are converted to the
// header's angle unit, unbounded ones written "-inf" and "inf".
void KaWriteLimits(const float limits[2], std::ostream& out, bool isRotation, const KaASFHeader& header);
// The angles in the header's angle unit, blank-separated.
void KaWriteAngles(std::ostream& out, const KtArray<float>& angles, const KaASFHeader& header);
// The axis codes as letters ("xyz").
void KaWriteAxisOrder(std::ostream& out, const KtArray<int>& order);
// A blank and the name of each dof; entries of a named group as the group.
void KaWriteDofList(std::ostream& out, const KaASFDofList& list);
// ":documentation" and the lines of the text.
void KaWriteDocumentation(std::ostream& out, const KtStr& text);
// "const" and each constant, "attr" and each name, without indentation or
// line end. A name that opens a quoted text without closing it ends its
// line, and the names after it follow on another "attr" line, indented by
// `indent`.
void KaWriteConstants(std::ostream& out, const KtList<KaASFConst*>& constants);
void KaWriteAttributes(std::ostream& out, const KtList<KaASFAttr*>& attributes, const char* indent = "");
