// skeleton/KaASFNodeReader.h
//
// The readers of the ASF sections that describe nodes: :root (one root per
// section) and :bonedata ("begin" ... "end" blocks, one bone each), with
// what they share: dof lists with their limits, "const" lines and "attr"
// lines. Values are converted into inches and radians with the header's
// units as they stand when read. The ASF reader calls them, and the AMC
// reader reaches them only through it. Used only inside skeleton/.
//
// Failure: the first error ends the section with its message in the global
// status ("Line %d:  " in front where the form calls for it); the node being
// read is deleted, so nothing half-read reaches the skeleton. Bones completed
// before the error stay in `bones` for the caller to clear.
#pragma once

#include "skeleton/KaASFDofList.h"
#include "skeleton/KaASFNode.h"
#include "skeleton/KaASFNodeIndex.h"
#include "skeleton/KaASFSkeleton.h"
#include "skeleton/KaASFTokenizer.h"
#include "toolkit/core/KtArray.h"

// The body of one :root section; appends the root to the skeleton. Adds
// "Unable to read :root section." after an error inside the section.
void KaParseRootSection(KaASFTokenizer& tok, KaASFSkeleton& skel);
// The body of one :bonedata section; appends each completed bone to `bones`.
// Names and ids are checked against the roots and against every bone
// already in `bones`.
void KaParseBoneData(KaASFTokenizer& tok, const KtDArray<KaASFRoot*>& roots, KtDArray<KaASFBone*>& bones,
                     const KaASFHeader& header);
// The same for the ASF reader, which keeps one index of the nodes over all
// sections of a text.
void KaParseRootSection(KaASFTokenizer& tok, KaASFSkeleton& skel, KaASFNodeIndex& index);
void KaParseBoneData(KaASFTokenizer& tok, const KtDArray<KaASFRoot*>& roots, KtDArray<KaASFBone*>& bones,
                     const KaASFHeader& header, KaASFNodeIndex& index);
// Dof names into the list until a word that is not one; on return `buf`
// (KaASFTokenSize bytes) holds that word.
void KaReadDofList(KaASFTokenizer& tok, KaASFDofList& list, char* buf);
// The name and value pairs of the rest of a "const" line.
void KaParseConstants(KaASFTokenizer& tok, KaASFNode& node);
// The names of the rest of an "attr" line.
void KaParseAttributes(KaASFTokenizer& tok, KaASFNode& node);
