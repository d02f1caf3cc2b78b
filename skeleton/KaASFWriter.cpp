#include "skeleton/KaASFWriter.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skeleton/KaASFTokenizer.h"
#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
#include "toolkit/text/KtTextUtil.h"

namespace {

const char kLaterLimitIndent[] = "           ";

// A null text prints as nothing: a null KtStr would set the stream bad.
const char* Text(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

const char* Text(const KaOptionalString& s) { return s.unset ? "" : s.value.c_str(); }

std::ostream& Fixed(std::ostream& out, int decimals, float v) { return KtWriteFixed(out, decimals, v); }

void WriteThree(std::ostream& out, const float v[3]) {
    for (int i = 0; i < 3; ++i) {
        if (i) out << ' ';
        Fixed(out, 9, v[i]);
    }
}

void WriteBound(std::ostream& out, float v, bool isRotation, const KaASFHeader& header) {
    if (v == -FLT_MAX) {
        out << "-inf";
    } else if (v == FLT_MAX) {
        out << "inf";
    } else {
        Fixed(out, 9, isRotation ? header.angle.fromRadians(v) : v);
    }
}

bool Failed(const std::ostream& out) { return out.fail() || out.bad(); }

[[noreturn]] void InvalidCase() { KtProgrammingError("Invalid case."); }

// Whether the scale of a 2.2 root is worth a line.
bool ScaleDiffers(const KaASFRoot& root) {
    if (root.scale.count() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(static_cast<double>(root.scale[i]) - 1.0) > 0.0001) return true;
    return false;
}

void WriteHierarchy(const KaASFSkeleton& skel, std::ostream& out) {
    // The lines of each root name, gathered in one pass over the bones: the
    // bones under the root itself, and (parent, child) pairs in the order of
    // the parents and then of the children.
    struct Lines {
        std::vector<const KaASFBone*> top;
        std::vector<std::pair<int, const KaASFBone*>> children;
    };
    const KtDArray<KaASFBone*>& bones = skel.bones;
    std::unordered_map<const KaASFBone*, int> position;
    for (int i = 0; i < bones.count(); ++i) position.emplace(bones[i], i);
    std::unordered_map<std::string, Lines> byRoot;
    for (int i = 0; i < bones.count(); ++i) {
        const KaASFBone* b = bones[i];
        if (!b->root || b->root->name.unset) continue;
        Lines& lines = byRoot[b->root->name.value];
        if (!b->parent) {
            lines.top.push_back(b);
            continue;
        }
        auto p = position.find(b->parent);
        if (p != position.end()) lines.children.emplace_back(p->second, b);
    }
    for (auto& entry : byRoot)
        std::stable_sort(entry.second.children.begin(), entry.second.children.end(),
                         [](const std::pair<int, const KaASFBone*>& a,
                            const std::pair<int, const KaASFBone*>& b) { return a.first < b.first; });

    out << ":hierarchy\n";
    out << "  begin\n";
    static const Lines none;
    for (int r = 0; r < skel.roots.count(); ++r) {
        const KaASFRoot& root = *skel.roots[r];
        auto found = root.name.unset ? byRoot.end() : byRoot.find(root.name.value);
        const Lines& lines = found == byRoot.end() ? none : found->second;
        // A root whose name would end the section ("end") or be taken for
        // a keyword (":...") at the start of a line can have no bones: its
        // line is left out, as the reader would stop at it.
        bool empty = lines.top.empty() && lines.children.empty();
        if (empty && !root.name.unset &&
            (KaTokenIs(root.name.value.c_str(), "end") || root.name.value[0] == ':'))
            continue;
        out << "    " << Text(root.name);
        for (const KaASFBone* b : lines.top) out << ' ' << Text(b->name);
        out << "\n";
        for (size_t k = 0; k < lines.children.size(); ++k) {
            int parent = lines.children[k].first;
            if (k == 0 || lines.children[k - 1].first != parent) out << "    " << Text(bones[parent]->name);
            out << ' ' << Text(lines.children[k].second->name);
            if (k + 1 == lines.children.size() || lines.children[k + 1].first != parent) out << "\n";
        }
    }
    out << "  end\n";
}

// A renaming rule's text in double quotes, with the escapes the reader
// undoes for a double quote and a backslash.
void WriteQuoted(std::ostream& out, const KtStr& text) {
    out << '"';
    for (const char* c = Text(text); *c; ++c) {
        if (*c == '"' || *c == '\\') out << '\\';
        out << *c;
    }
    out << '"';
}

KtStr CollapsedSkinPath(const KtStr& path) { return KtCollapsedEnvPath(path, KtDataDirVariableName()); }

void WriteSkin(const KaASFSkeleton& skel, std::ostream& out) {
    for (int i = 0; i < skel.skinFiles.count(); ++i)
        out << ":skin " << Text(CollapsedSkinPath(skel.skinFiles[i].path)) << "\n";
    if (skel.skinEntries.count() == 0) return;
    out << ":skin\n";
    for (KtListIterator<KaASFSkinEntry*> it(skel.skinEntries); !it.atEnd(); it.next()) {
        const KaASFSkinEntry* e = *it.data();
        if (!e) continue;
        out << "  begin\n";
        out << "    name " << Text(e->name) << "\n";
        if (!e->link.isNull()) out << "    link " << e->link << "\n";
        out << "    ";
        e->units.writeLength(out, "units");
        out << "\n";
        if (!e->prefixFrom.isNull()) {
            out << "    prefix ";
            WriteQuoted(out, e->prefixFrom);
            out << ' ';
            WriteQuoted(out, e->prefixTo);
            out << "\n";
        }
        if (!e->suffixFrom.isNull()) {
            out << "    suffix ";
            WriteQuoted(out, e->suffixFrom);
            out << ' ';
            WriteQuoted(out, e->suffixTo);
            out << "\n";
        }
        // The reader takes the quotes off a path but undoes no escapes, and a
        // quoted text ends at the byte 255: a path that holds either only
        // reads back bare.
        KtStr path = CollapsedSkinPath(e->path.path);
        if (path.find('"') || path.find('\xff'))
            out << "    path " << Text(path) << "\n";
        else
            out << "    path \"" << Text(path) << "\"\n";
        out << "  end\n";
    }
}

void WriteLimitLines(std::ostream& out, const KaASFDofList& dofs, const KaASFHeader& header) {
    bool first = true;
    for (int i = 0; i < dofs.entries.count(); ++i) {
        const KaASFDofEntry* e = dofs.entries[i];
        if (e->group) continue;
        out << (first ? " " : kLaterLimitIndent);
        first = false;
        KaWriteLimits(&e->lower, out, KaASFIsRotationDof(e->code), header);
    }
}

// Writes the bytes to `path` (through a compressor for a compressed name);
// false, with the system's or the compressor's reason in `status`, when a
// write or the close fails.
bool WriteText(const std::string& bytes, const char* path, KtStatus& status) {
    KtCompOFStream out;
    out.open(path, &status);
    if (status.isError() || !out.is_open() || out.fail()) {
        if (!status.isError()) KtAddError(&status, "Unable to open '%s'.", path);
        return false;
    }
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    int writeError = out.fail() ? errno : 0;
    bool written = !out.fail();
    errno = 0;
    bool closed = out.close();
    int closeError = errno;
    if (written && closed) return !status.isError();
    int error = !written ? writeError : closeError;
    // A failing compressor has given its own reason; a plain file only has
    // the system's.
    if (!status.isError()) {
        if (error != 0)
            KtAddSystemError(&status, error);
        else
            KtAddError(&status, "The data did not reach the file.");
    }
    return false;
}

}  // namespace

void KaWriteASFHeader(const KaASFSkeleton& skel, std::ostream& out) {
    const KaASFHeader& h = skel.header;
    double version = h.version == KaASFVersion11   ? 1.1
                     : h.version == KaASFVersion21 ? 2.1
                     : h.version == KaASFVersion22 ? 2.2
                                                   : 0.0;
    out << ":version ";
    KtWriteFixed(out, 2, version);
    out << "\n";
    if (Failed(out)) {
        KtAddError("Unable to write version.");
        return;
    }
    // A skeleton read from a text without :name has none to write; the
    // reader takes the text back as it was.
    if (!h.name.isNull()) {
        out << ":name " << h.name << "\n";
        if (Failed(out)) {
            KtAddError("Unable to write skeleton name.");
            return;
        }
    }
    out << ":units\n";
    if (Failed(out)) {
        KtAddError("Unable to write units.");
        return;
    }
    if (h.version == KaASFVersion11) {
        out << "  angle " << (h.angle.unit == KaASFRadian ? "rad" : "deg") << "\n";
        if (Failed(out)) {
            KtAddError("Unable to write angle units.");
            return;
        }
        out << "  mass ";
        Fixed(out, 5, h.mass.fromKilograms(1.0f)) << "\n";
        if (Failed(out)) {
            KtAddError("Unable to write mass conversion factor.");
            return;
        }
        out << "  length ";
        Fixed(out, 5, h.length.fromInches(1.0f)) << "\n";
    } else {
        out << "  ";
        h.mass.writeMass(out);
        out << "\n  ";
        h.length.writeLength(out, nullptr);
        out << "\n  ";
        h.angle.writeAngle(out);
        out << "\n";
    }
    if (!h.documentation.isNull()) KaWriteDocumentation(out, h.documentation);
    if (Failed(out)) KtAddError("Unable to write documentation section.");
}

void KaWriteASFRoot(const KaASFRoot& root, std::ostream& out, const KaASFSkeleton& skel) {
    const KaASFHeader& h = skel.header;
    if (h.version == KaASFNoVersion) InvalidCase();
    bool v2 = h.version != KaASFVersion11;
    out << ":root\n";
    if (v2 && root.id >= 1) out << "  id " << root.id << "\n";
    if (v2 && !root.name.unset) out << "  name " << root.name.value << "\n";
    if (root.bodyMass > 0.0f) {
        out << "  bodymass ";
        Fixed(out, 9, root.bodyMass) << "\n";
    }
    if (root.cofMass != -FLT_MAX) {
        out << "  cofmass ";
        Fixed(out, 9, root.cofMass) << "\n";
    }
    out << "  axis ";
    KaWriteAxisOrder(out, root.axisOrder);
    out << "\n";
    if (root.rotationOrder.count() == 3) {
        out << "  rotorder ";
        KaWriteAxisOrder(out, root.rotationOrder);
        out << "\n";
    }
    // Written even when empty: the reader requires the keyword of every
    // root, and a root read with an empty order must read back.
    out << "  order";
    KaWriteDofList(out, root.dofs);
    out << "\n";
    float position[3];
    for (int i = 0; i < 3; ++i) position[i] = h.length.fromInches(root.position[i]);
    out << "  position ";
    WriteThree(out, position);
    out << "\n";
    out << "  orientation ";
    KaWriteAngles(out, root.orientation, h);
    out << "\n";
    if (root.attributes.count() > 0) {
        out << "  ";
        KaWriteAttributes(out, root.attributes, "  ");
        out << "\n";
    }
    if (h.version == KaASFVersion22 && ScaleDiffers(root)) {
        out << "  scale ";
        WriteThree(out, root.scale.data());
        out << "\n";
    }
    if (root.constants.count() > 0) {
        out << "  ";
        KaWriteConstants(out, root.constants);
        out << "\n";
    }
}

void KaWriteASFBone(const KaASFBone& bone, std::ostream& out, const KaASFSkeleton& skel) {
    const KaASFHeader& h = skel.header;
    out << "  begin\n";
    if (bone.id >= 1) out << "    id " << bone.id << "\n";
    out << "    name " << Text(bone.name) << "\n";
    out << "    direction ";
    WriteThree(out, bone.direction);
    out << "\n";
    out << "    length ";
    Fixed(out, 9, h.length.fromInches(bone.length)) << "\n";
    out << "    axis ";
    KaWriteAngles(out, bone.axis, h);
    out << ' ';
    KaWriteAxisOrder(out, bone.axisOrder);
    out << "\n";
    if (bone.bodyMass > 0.0f) {
        out << "    bodymass ";
        Fixed(out, 9, bone.bodyMass) << "\n";
    }
    if (bone.cofMass != -FLT_MAX) {
        out << "    cofmass ";
        Fixed(out, 9, bone.cofMass) << "\n";
    }
    if (bone.rotationOrder.count() == 3) {
        out << "    rotorder ";
        KaWriteAxisOrder(out, bone.rotationOrder);
        out << "\n";
    }
    bool hasParent = bone.parent != nullptr;
    if (!bone.parentScaleCompensateUnset && (bone.parentScaleCompensate != 0) != hasParent)
        out << "    parent-scale-compensate " << (bone.parentScaleCompensate ? "true" : "false") << "\n";
    if (bone.dofs.count() > 0) {
        out << "    dof";
        KaWriteDofList(out, bone.dofs);
        out << "\n";
    }
    if (bone.dofs.hasOwnDofs()) {
        out << "    limits";
        WriteLimitLines(out, bone.dofs, h);
    }
    if (bone.attributes.count() > 0) {
        out << "    ";
        KaWriteAttributes(out, bone.attributes, "    ");
        out << "\n";
    }
    if (bone.constants.count() > 0) {
        out << "    ";
        KaWriteConstants(out, bone.constants);
        out << "\n";
    }
    out << "  end\n";
}

void KaWriteLimits(const float limits[2], std::ostream& out, bool isRotation, const KaASFHeader& header) {
    out << '(';
    WriteBound(out, limits[0], isRotation, header);
    out << ' ';
    WriteBound(out, limits[1], isRotation, header);
    out << ")\n";
}

void KaWriteAngles(std::ostream& out, const KtArray<float>& angles, const KaASFHeader& header) {
    for (int i = 0; i < angles.count(); ++i) {
        if (i) out << ' ';
        Fixed(out, 9, header.angle.fromRadians(angles[i]));
    }
}

void KaWriteAxisOrder(std::ostream& out, const KtArray<int>& order) {
    for (int i = 0; i < order.count() && i < 3; ++i)
        if (order[i] >= 1 && order[i] <= 3) out << "xyz"[order[i] - 1];
}

void KaWriteDofList(std::ostream& out, const KaASFDofList& list) {
    const KtDArray<KaASFDofEntry*>& entries = list.entries;
    for (int i = 0; i < entries.count();) {
        const KaASFDofList* group = entries[i]->group;
        if (!group) {
            out << ' ' << Text(KaASFDofName(entries[i]->code));
            ++i;
            continue;
        }
        int end = i;
        while (end < entries.count() && entries[end]->group == group) ++end;
        // The group's name alone stands for all of its dofs in its order.
        bool whole = end - i == group->count();
        for (int k = 0; whole && k < group->count(); ++k)
            whole = group->entries[k]->code == entries[i + k]->code;
        out << ' ' << Text(group->name);
        if (!whole) {
            out << '<';
            for (int k = i; k < end; ++k) out << (k > i ? " " : "") << Text(KaASFDofName(entries[k]->code));
            out << '>';
        }
        i = end;
    }
}

void KaASFDofList::writeAsGroup(std::ostream& out, const KaASFHeader& header) const {
    out << "  begin\n";
    out << "    name " << (name.isNull() ? "" : name.c_str()) << "\n";
    out << "    dof";
    KaWriteDofList(out, *this);
    out << "\n";
    if (hasOwnDofs()) {
        out << "    limits ";
        bool first = true;
        for (int i = 0; i < entries.count(); ++i) {
            const KaASFDofEntry* e = entries[i];
            if (e->group) continue;
            if (!first) out << "           ";
            first = false;
            KaWriteLimits(&e->lower, out, KaASFIsRotationDof(e->code), header);
        }
    }
    out << "  end\n";
}

void KaWriteDocumentation(std::ostream& out, const KtStr& text) {
    out << ":documentation\n";
    KtDArray<KtStr> lines = KtSplitLines(text);
    bool indent = false;
    for (int i = 0; i < lines.count(); ++i) {
        const KtStr& line = lines[i];
        if (line.length() > 0 && !std::isspace(static_cast<unsigned char>(line[0]))) indent = true;
    }
    for (int i = 0; i < lines.count(); ++i) out << (indent ? "  " : "") << Text(lines[i]) << "\n";
}

void KaWriteConstants(std::ostream& out, const KtList<KaASFConst*>& constants) {
    out << "const";
    for (KtListIterator<KaASFConst*> it(constants); !it.atEnd(); it.next()) {
        const KaASFConst* c = *it.data();
        if (!c) continue;
        out << ' ' << Text(c->name);
        if (c->isString()) {
            out << " \"" << Text(static_cast<const KaASFStrConst*>(c)->value) << '"';
        } else if (c->isBoolean()) {
            out << (static_cast<const KaASFBooleanConst*>(c)->value ? " \"true\"" : " \"false\"");
        } else if (c->isFloat()) {
            out << ' ';
            Fixed(out, 9, static_cast<const KaASFFloatConst*>(c)->value);
        }
    }
}

namespace {

// Whether a name opens a quoted text that it does not close: the reader
// takes such a word, and everything after it on its line, as one text.
bool LeavesQuoteOpen(const KtStr& name) {
    const char* text = Text(name);
    const size_t n = std::strlen(text);
    return n > 0 && text[0] == '"' && !KaASFClosesQuote(text, int(n));
}

}  // namespace

void KaWriteAttributes(std::ostream& out, const KtList<KaASFAttr*>& attributes, const char* indent) {
    out << "attr";
    bool lineOpen = true;
    for (KtListIterator<KaASFAttr*> it(attributes); !it.atEnd(); it.next()) {
        const KaASFAttr* attr = *it.data();
        if (!attr) continue;
        // A name read up to its line's end (or the byte that ends a quoted
        // text) ends its line again, and the names after it go on a line of
        // their own, so that each reads back as it was.
        if (!lineOpen) out << '\n' << indent << "attr";
        out << ' ' << Text(attr->name);
        lineOpen = !LeavesQuoteOpen(attr->name);
    }
}

void KaWriteASF(const KaASFSkeleton& skel, std::ostream& out) {
    KtStatusMark mark;
    KaWriteASFHeader(skel, out);
    if (mark.errorSince()) {
        KtAddError("Unable to write header info.");
        return;
    }
    for (int i = 0; i < skel.roots.count(); ++i) {
        KaWriteASFRoot(*skel.roots[i], out, skel);
        if (mark.errorSince() || Failed(out)) {
            KtAddError("Unable to write root.");
            return;
        }
    }
    if (skel.bones.count() > 0) {
        out << ":bonedata\n";
        for (int i = 0; i < skel.bones.count(); ++i) {
            KaWriteASFBone(*skel.bones[i], out, skel);
            if (mark.errorSince() || Failed(out)) {
                KtAddError("Unable to write bone.");
                return;
            }
        }
    }
    WriteHierarchy(skel, out);
    if (Failed(out)) {
        KtAddError("Unable to write hierarchy.");
        return;
    }
    WriteSkin(skel, out);
    if (Failed(out)) KtAddError("Unable to write skin data.");
}

void KaWriteASFFile(const KaASFSkeleton& skel, const char* path) {
    if (!KtCheckWritable(path, &KtGlobalStatus)) return;
    // The whole text exists before any file is touched, so a skeleton that
    // cannot be written leaves the file as it was.
    std::ostringstream text;
    KtStatusMark mark;
    KaWriteASF(skel, text);
    if (mark.errorSince()) {
        KtAddError("Unable to write '%s'.", path);
        return;
    }
    // The text goes to a new file beside the destination that takes its
    // place only once all of it is there: a full disk or a failing
    // compressor leaves the old file whole and no partial one behind.
    KtFileReplacement replacement;
    if (!replacement.begin(path, &KtGlobalStatus)) {
        KtAddError("Unable to open '%s'.", path);
        return;
    }
    KtStatus status;
    bool written = WriteText(text.str(), replacement.writePath().c_str(), status);
    replacement.takeMessages(status, &KtGlobalStatus);
    if (!written) {
        KtAddError("Unable to write '%s'.", path);
        return;
    }
    if (!replacement.commit(&KtGlobalStatus)) KtAddError("Unable to write '%s'.", path);
}
