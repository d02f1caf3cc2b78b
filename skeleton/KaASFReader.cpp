/*
 * Reads an ASF text into a skeleton: the version is checked first, then a loop takes one section
 * keyword after another and hands the tokenizer to that section's reader. Readers report failure
 * through the global status, and their callers notice it with a KtStatusMark taken beforehand, so
 * the mark has to exist before the call it judges. One node index is shared by the bone, root and
 * hierarchy readers for lookups by name. Ids are filled in last, once all explicit ones are known,
 * and a failed read leaves the skeleton empty. The file functions add opening, the base folder for
 * skins and the final stream check.
 */
#include "skeleton/KaASFReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/KaASFFields.h"
#include "skeleton/KaASFNodeIndex.h"
#include "skeleton/KaASFNodeReader.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/text/KtValueParse.h"

namespace {

const int kNameLimit = 50;
// Longest list of bone names put into an error message; a longer one is cut here and gets "[...]"
// appended, so at most 905 characters are printed.
const int kUnattachedListLimit = 900;

// A null base means the current directory. Failure to get that shows only in the global status, so
// callers test their mark before using the result.
KtStr BaseDirectory(const KtStr& baseDir) {
    if (!baseDir.isNull()) return baseDir;
    return KtCurrentDir(&KtGlobalStatus);
}

// A skin file name as stored: "$" references expanded, made absolute
// against the base directory, with its modification time taken now.
KtPath SkinPath(const KtStr& name, const KtStr& base) {
    // Variables are expanded before the name is made absolute, because a reference may itself
    // supply the leading folder.
    KtPath p;
    KtStr expanded = KtExpandEnvPath(name);
    KtStr absolute = KtAbsolutePath(expanded, base);
    // A name that climbs above the root has no absolute form; it is kept
    // as written rather than lost.
    p.path = absolute.isNull() ? expanded : absolute;
    p.updateModTime(true);
    return p;
}

// --------------------------------------------------------------- :name

void ReadNameSection(KaASFTokenizer& tok, KaASFSkeleton& skel) {
    char buf[KaASFTokenSize];
    tok.readTokenSkipNewlines(buf, sizeof buf);
    // Too long a name draws only a warning, and only in the oldest format; the full text is still
    // stored below.
    if (tok.version < KaASFFormat21 && std::strlen(buf) > kNameLimit) {
        KtAddWarning(":name data exceeds limit of 50 characters.");
        tok.addLineToMessage(0);
    }
    skel.header.name = buf;
    skel.header.reverseBoneDofOrder = 0;
    // The name is a single token, so the next word must already end the section. It is not put
    // back here: the section loop asks for its keyword with a fresh read and relies on the
    // tokenizer to deliver it again.
    tok.readTokenSkipNewlines(buf, sizeof buf);
    if (!KaIsEndOfSection(buf))
        KaAddLineError(tok, "Unexpected data '%s' encountered for :name section.", buf);
}

// --------------------------------------------------------------- :units

void ReadUnits11(KaASFTokenizer& tok, KaASFHeader& header) {
    // Keys may come in any order, each at most once. None is required: a unit that is not
    // mentioned keeps the value the header already had, unlike in the 2.x form.
    KtStatusMark mark;
    bool massSeen = false, lengthSeen = false, angleSeen = false;
    char key[KaASFTokenSize];
    char value[KaASFTokenSize];
    for (;;) {
        tok.readTokenSkipNewlines(key, sizeof key);
        if (KaIsEndOfSection(key)) return;
        if (KaTokenIs(key, "mass") || KaTokenIs(key, "length")) {
            bool mass = KaTokenIs(key, "mass");
            bool& seen = mass ? massSeen : lengthSeen;
            if (seen) {
                KaAddLineError(tok, "Duplicate %s specification in :units section.",
                               mass ? "mass" : "length");
                return;
            }
            seen = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            // The parsed number is inverted below: "length 0.5" means half a file unit per inch,
            // so the stored factor is 1 / 0.5 = 2 inches per file unit. A bad number is noticed
            // through the mark, not through the returned value.
            float v = KaParseFloat(value, nullptr);
            if (mark.errorSince()) {
                KaAddLineError(tok, "Unable to read %s data in :units section.", mass ? "mass" : "length");
                return;
            }
            // The number is how many file units make one internal unit.
            if (mass)
                header.mass = KaASFUnit(1.0f / v, 1, KaASFKilogram);
            else
                header.length = KaASFUnit(1.0f / v, 1, KaASFInch);
        } else if (KaTokenIs(key, "angle")) {
            if (angleSeen) {
                KaAddLineError(tok, "Duplicate angle specification in :units section.");
                return;
            }
            angleSeen = true;
            tok.readTokenSkipNewlines(value, sizeof value);
            // 0 stands for "neither word matched", which works because the unit codes themselves
            // are not 0.
            int code = KaTokenIs(value, "rad") ? KaASFRadian : KaTokenIs(value, "deg") ? KaASFDegree : 0;
            if (code == 0) {
                KaAddLineError(tok, "Illegal value for angle.");
                return;
            }
            header.angle = KaASFUnit(1.0f, 1, code);
        } else {
            KaAddLineError(tok, "Unexpected '%s' in :units section.", key);
            return;
        }
    }
}

// Parses into locals whose unit code 0 means "not given", and copies them to the header only when
// all three are present. A section that fails therefore leaves the header's units as they were.
void ReadUnits2x(KaASFTokenizer& tok, KaASFHeader& header) {
    KtStatusMark mark;
    KaASFUnit mass(1.0f, 1, 0), length(1.0f, 1, 0), angle(1.0f, 1, 0);
    KaParseUnitsSection(tok, mass, length, angle);
    if (mark.errorSince()) return;
    // Just the first gap is reported, in the order mass, length, angle.
    const char* missing = mass.unit == 0     ? "No mass units specified."
                          : length.unit == 0 ? "No length units specified."
                          : angle.unit == 0  ? "No angle units specified."
                                             : nullptr;
    if (missing) {
        KaAddLineError(tok, "%s", missing);
        return;
    }
    header.mass = mass;
    header.length = length;
    header.angle = angle;
}

// ------------------------------------------------------- :documentation

// False when the keyword does not stand alone on its line; that error
// carries no section message.
bool ReadDocumentationSection(KaASFTokenizer& tok, KaASFHeader& header) {
    KtStatusMark mark;
    if (!tok.skipBlanks(true)) {
        char buf[KaASFTokenSize];
        // Read only to quote the offending word in the message.
        tok.readToken(buf, sizeof buf);
        KaAddLineError(tok, "Unexpected \"%s\" encountered.", buf);
        return false;
    }
    KtStr text;
    KaReadDocumentation(tok, text);
    if (!mark.errorSince()) header.documentation = text;
    // True even if reading the text failed: the caller finds that error with its own mark and adds
    // the section message, which the false return above is meant to avoid.
    return true;
}

// ----------------------------------------------------------- :hierarchy

void ReadHierarchySection(KaASFTokenizer& tok, KaASFSkeleton& skel, KaASFNodeIndex& index) {
    // Brings the index up to date with bones and roots appended since its last use; the lookups
    // below would miss them otherwise.
    index.update(skel.roots, skel.bones);
    char buf[KaASFTokenSize];
    tok.readTokenSkipNewlines(buf, sizeof buf);
    if (!KaTokenIs(buf, "begin")) {
        KaAddLineError(tok, "Expected 'begin' keyword in :hierarchy section, got '%s'.", buf);
        return;
    }
    // Each line names a parent and then its children. For "r a b" with root r, a and b get root r
    // and no parent. A following "a c d" gives c and d the parent a, and a->firstChild becomes c;
    // d does not replace it.
    KaASFRoot* currentRoot = nullptr;
    KaASFBone* currentParent = nullptr;
    bool firstChild = true;
    int attached = 0;
    for (;;) {
        tok.readToken(buf, sizeof buf);
        if (KaIsEndOfInput(tok, buf)) {
            KaAddLineError(tok, "Unexpected end of input.");
            return;
        }
        if (!KaIsEndOfLine(buf)) {
            KaASFBone* child = index.bone(buf);
            if (!child) {
                KaAddLineError(tok, "Unable to find bone named \"%s\".", buf);
                return;
            }
            // Both links are tested because either may be null on a placed bone: a child directly
            // under a root has no parent, and one placed before any root line has no root. This
            // also catches a name repeated on one line.
            if (child->root || child->parent) {
                KaAddLineError(tok, "Bone \"%s\" has been assigned multiple parents.", buf);
                return;
            }
            child->parent = currentParent;
            child->root = currentRoot;
            if (firstChild && currentParent) currentParent->firstChild = child;
            firstChild = false;
            // Cancellation is polled at every tenth attached bone rather than at each one.
            if (++attached % 10 == 0 && KtCheckCanceled()) return;
            continue;
        }
        // The line has ended, so this word is either the next parent or the closing "end".
        tok.readToken(buf, sizeof buf);
        if (KaIsEndOfInput(tok, buf)) {
            KaAddLineError(tok, "Unexpected end of input.");
            return;
        }
        if (KaTokenIs(buf, "end")) break;
        const KaASFNodeIndex::Key key(buf);
        // Roots are tried first, so a root wins if a name could match both. The parent is cleared
        // because children of a root are linked through their root field alone.
        if (KaASFRoot* root = index.root(key)) {
            currentRoot = root;
            currentParent = nullptr;
        } else if (KaASFBone* bone = index.bone(key)) {
            // currentRoot is deliberately left alone: children of a bone also receive the root
            // named last. Lines for a root's descendants must therefore come before the next
            // root's line for that field to name their own root.
            currentParent = bone;
        } else if (tok.version < KaASFFormat21) {
            KaAddLineError(tok, "Unable to find bone named \"%s\".", buf);
            return;
        } else {
            KaAddLineError(tok, "Unable to find bone or root named \"%s\".", buf);
            return;
        }
        firstChild = true;
    }
    tok.readTokenSkipNewlines(buf, sizeof buf);
    // After "end" only another section or the end of the text may follow.
    if (!KaIsEndOfInput(tok, buf) && !KaIsEndOfSection(buf))
        KaAddLineError(tok, "Unexpected '%s' encountered after :hierarchy section.", buf);
}

// Refuses bones that do not hang from a root: without a root, or below a
// parent that does not (a chain that ends without a root, or a circle).
// Every later use of the skeleton walks from the roots down and relies on
// this. False, with the error, when there is any.
bool CheckBonesAttached(const KaASFSkeleton& skel, KaASFNodeIndex& index) {
    index.update(skel.roots, skel.bones);
    std::string list = index.unattachedBones(skel.bones);
    if (list.empty()) return true;
    // The cut is made by length and may fall inside a bone name.
    if (list.size() > kUnattachedListLimit) list = list.substr(0, kUnattachedListLimit) + "[...]";
    KtAddError("The following bones are not specified in the :hierarchy section: %s", list.c_str());
    return false;
}

// --------------------------------------------------------------- :skin

void ReadSkinFiles(KaASFTokenizer& tok, KaASFSkeleton& skel, const KtStr& baseDir) {
    // The older form of the section: bare file names, spread over any number of lines, until the
    // next section or the end of the text. An empty section adds nothing.
    KtStatusMark mark;
    KtStr base = BaseDirectory(baseDir);
    if (mark.errorSince()) return;
    char buf[KaASFTokenSize];
    for (;;) {
        tok.readTokenSkipNewlines(buf, sizeof buf);
        if (KaIsEndOfInput(tok, buf) || KaIsEndOfSection(buf)) return;
        skel.skinFiles.append(SkinPath(KtStr(buf), base));
    }
}

// ------------------------------------------------------------ id assignment

void AssignIds(KaASFSkeleton& skel) {
    // Gives nodes with id 0 the smallest free positive ids, roots before bones, in list order.
    // With 2 and 3 taken, three such nodes get 1, 4 and 5. Ids that are already set are not
    // changed.
    std::vector<int> used;
    for (int i = 0; i < skel.bones.count(); ++i)
        if (skel.bones[i]->id >= 1) used.push_back(skel.bones[i]->id);
    for (int i = 0; i < skel.roots.count(); ++i)
        if (skel.roots[i]->id >= 1) used.push_back(skel.roots[i]->id);
    std::sort(used.begin(), used.end());
    int candidate = 1;
    size_t p = 0;
    auto give = [&](KaASFNode* node) {
        if (node->id != 0) return;
        // candidate and p only move forward, so one pass over the sorted ids serves all nodes.
        // This needs distinct ids: with 2, 2, 3 taken, p would stick at the second 2 and 3 would
        // be handed out again.
        while (p < used.size() && candidate == used[p]) {
            ++candidate;
            ++p;
        }
        node->id = candidate++;
    };
    for (int i = 0; i < skel.roots.count(); ++i) give(skel.roots[i]);
    for (int i = 0; i < skel.bones.count(); ++i) give(skel.bones[i]);
}

// The sections of one text after :version; false after an error.
bool ReadSections(KaASFTokenizer& tok, KaASFSkeleton& skel, const KtStr& baseDir, KaASFNodeIndex& index) {
    // One mark serves the whole loop, since the first error from any section ends it. Sections may
    // repeat and their order is not enforced here, but it matters: :units affects the bones read
    // after it, and :hierarchy can name only bones already read.
    KtStatusMark mark;
    char key[KaASFTokenSize];
    for (;;) {
        tok.readTokenSkipNewlines(key, sizeof key);
        if (KaIsEndOfInput(tok, key)) return true;
        if (KaTokenIs(key, ":name")) {
            ReadNameSection(tok, skel);
            if (mark.errorSince()) {
                KtAddError("Unable to read :name section.");
                return false;
            }
        } else if (KaTokenIs(key, ":units")) {
            if (tok.version < KaASFFormat21)
                ReadUnits11(tok, skel.header);
            else
                ReadUnits2x(tok, skel.header);
            if (mark.errorSince()) {
                KtAddError("Unable to read :units section.");
                return false;
            }
        } else if (KaTokenIs(key, ":documentation")) {
            if (!ReadDocumentationSection(tok, skel.header)) return false;
            if (mark.errorSince()) {
                KtAddError("Unable to read :documentation section.");
                return false;
            }
        } else if (KaTokenIs(key, ":root")) {
            KaParseRootSection(tok, skel, index);
            // No section message is added here because the root reader supplies its own.
            if (mark.errorSince()) return false;
        } else if (KaTokenIs(key, ":bonedata")) {
            KaParseBoneData(tok, skel.roots, skel.bones, skel.header, index);
            if (mark.errorSince()) {
                KtAddError("Unable to read :bonedata section.");
                return false;
            }
        } else if (KaTokenIs(key, ":hierarchy")) {
            ReadHierarchySection(tok, skel, index);
            if (mark.errorSince()) {
                KtAddError("Unable to read :hierarchy section.");
                return false;
            }
            if (!CheckBonesAttached(skel, index)) return false;
        } else if (KaTokenIs(key, ":skin")) {
            if (tok.version < KaASFFormat21)
                ReadSkinFiles(tok, skel, baseDir);
            else
                KaParseSkinSection(tok, skel.skinEntries, baseDir);
            if (mark.errorSince()) {
                KtAddError("Unable to read :skin section.");
                return false;
            }
        } else if (tok.version >= KaASFFormat21 && KaTokenIs(key, ":asf-reference-end")) {
            // Stops before the end of the stream, leaving whatever follows the marker unparsed. In
            // the oldest format the word is an unknown keyword.
            return true;
        } else {
            KaAddLineError(tok, "Unknown keyword '%s' encountered.", key);
            return false;
        }
    }
}

}  // namespace

void KaReadASF(KaASFSkeleton& skel, std::istream& in, const KtStr& baseDir) {
    skel.clear();
    KaASFTokenizer tok(in);
    float version = 0.0f;
    if (!KaReadVersionSection(tok, &version)) {
        skel.clear();
        return;
    }
    // The match is exact: a version lying between two known ones is refused, not read as its
    // neighbour.
    if (version == KaASFFormat11)
        skel.header.version = KaASFVersion11;
    else if (version == KaASFFormat21)
        skel.header.version = KaASFVersion21;
    else if (version == KaASFFormat22)
        skel.header.version = KaASFVersion22;
    else {
        KtAddError("ASF version %.2f is not supported.", version);
        return;
    }
    // A text with bones but no :hierarchy, or bones after the last one,
    // leaves bones without a root: refused as well.
    KaASFNodeIndex index;
    if (!ReadSections(tok, skel, baseDir, index) || !CheckBonesAttached(skel, index)) {
        skel.clear();
        return;
    }
    // Must follow all sections, since an explicit id in a late section could otherwise collide
    // with one handed out earlier.
    AssignIds(skel);
}

void KaReadASFFile(KaASFSkeleton& skel, const char* path) {
    KtCompIFStream in;
    // Taken before open() so that an error raised there is seen; the general message below is
    // added only when open() gave none of its own.
    KtStatusMark mark;
    in.open(path, &KtGlobalStatus);
    if (mark.errorSince() || !in.is_open() || in.fail()) {
        if (!mark.errorSince()) KtAddError("Unable to open '%s'.", path ? path : "");
        skel.clear();
        return;
    }
    KtStr baseDir;
    // Relative skin names are resolved against the folder of the ASF file, not the current
    // directory. Without that folder nothing is parsed.
    if (KtAbsoluteFolder(path, baseDir)) KaReadASF(skel, in, baseDir);
    // Finishing judges a decompressor: a cut or corrupt file fails here even
    // when the text that came through parsed. After the read's own error
    // only the file is closed.
    bool failed = mark.errorSince();
    if (failed)
        in.close();
    else if (!in.finish())
        failed = true;
    if (failed) {
        skel.clear();
        KtAddError("Unable to read '%s'.", path);
    }
}

// Reads no section beyond the version and does not judge whether that version is supported.
bool KaReadASFVersion(std::istream& in, float* version) {
    KaASFTokenizer tok(in);
    return KaReadVersionSection(tok, version);
}

bool KaReadASFVersionFile(const char* path, float* version) {
    KtCompIFStream in;
    in.open(path, &KtGlobalStatus);
    if (!in.is_open() || in.fail()) {
        KtAddError("Unable to open '%s'.", path ? path : "");
        return false;
    }
    KaASFTokenizer tok(in);
    // A local takes the value so that the caller's variable is written only on full success;
    // `version` may be null when just the result matters.
    float value = 0.0f;
    bool ok = KaReadVersionSection(tok, &value);
    // A corrupt compressed file is not taken for one whose version is known.
    if (!in.finish()) ok = false;
    if (!ok)
        KtAddError("Unable to read \"%s\".", path);
    else if (version)
        *version = value;
    return ok;
}

// -------------------------------------------------------------- skin entries

namespace {

// The value after a key, read up to the line's end; false (with the
// message) when the line ends first.
bool ReadSkinValue(KaASFTokenizer& tok, char* buf, const char* what) {
    // Newlines are not skipped, so the value must stand on the key's own line. `buf` must hold
    // KaASFTokenSize bytes.
    tok.readToken(buf, KaASFTokenSize);
    if (KaIsEndOfLine(buf) || KaIsEndOfInput(tok, buf) || KaIsEndOfSection(buf)) {
        KaAddLineError(tok, "No value specified for %s in :skin section.", what);
        return false;
    }
    return true;
}

// A renaming rule: two double-quoted texts.
bool ReadSkinRule(KaASFTokenizer& tok, const char* kind, KtStr& from, KtStr& to) {
    // Source first, then target: prefix "a_" "b_" stores a_ in `from` and b_ in `to`. If the
    // second text fails, `from` is already set, which does no harm because the caller then
    // discards the whole entry.
    KtStatusMark mark;
    char buf[KaASFTokenSize];
    KtStr* targets[2] = {&from, &to};
    const char* which[2] = {"source", "target"};
    for (int i = 0; i < 2; ++i) {
        KtStr what;
        what.sprintf("%s %s", which[i], kind);
        if (!ReadSkinValue(tok, buf, what.c_str())) return false;
        KtStr text(buf);
        KtStr value;
        if (!KtParseQuotedString(text, value, &KtGlobalStatus) || mark.errorSince()) {
            KaAddLineError(tok, "Expecting double quoted value for %s.", kind);
            return false;
        }
        *targets[i] = value;
    }
    return true;
}

// Keys met so far in the current entry. They expose repeated keys and, at "end", a missing name or
// path; the other keys are optional.
struct SkinFlags {
    bool name = false, link = false, units = false, path = false, prefix = false, suffix = false;
};

// One key inside an entry; false after an error.
bool ReadSkinKey(KaASFTokenizer& tok, const char* key, KaASFSkinEntry& entry, SkinFlags& seen,
                 const KtStr& base, bool& done) {
    KtStatusMark mark;
    char buf[KaASFTokenSize];
    // Only a complete "end" turns this true; a plain true return means that the entry continues.
    done = false;
    if (KaTokenIs(key, "begin")) {
        KaAddLineError(tok, "Unexpected \"begin\" in :skin section.");
        return false;
    }
    if (KaTokenIs(key, "name") || KaTokenIs(key, "link")) {
        bool isName = KaTokenIs(key, "name");
        bool& flag = isName ? seen.name : seen.link;
        if (flag) {
            KaAddLineError(tok, "Multiple %s specified in :skin section.", isName ? "names" : "links");
            return false;
        }
        flag = true;
        if (!ReadSkinValue(tok, buf, isName ? "name" : "link")) return false;
        (isName ? entry.name : entry.link) = buf;
        return true;
    }
    if (KaTokenIs(key, "units")) {
        if (seen.units) {
            KaAddLineError(tok, "Multiple units specified in :skin section.");
            return false;
        }
        seen.units = true;
        // Parsed into a local so that the entry keeps its centimetre default unless the whole unit
        // was read.
        KaASFUnit unit(1.0f, 1, 0);
        KaParseLengthUnit(tok, unit);
        if (mark.errorSince()) {
            KtAddError("Unable to read units from :skin section.");
            return false;
        }
        entry.units = unit;
        return true;
    }
    if (KaTokenIs(key, "path")) {
        if (seen.path) {
            KaAddLineError(tok, "Multiple paths specified in :skin section.");
            return false;
        }
        seen.path = true;
        if (!ReadSkinValue(tok, buf, "path")) return false;
        KtStr value(buf);
        int n = value.length();
        // A quoted path that runs to the end of its line without its closing
        // quote is cut short, and no form writes it back.
        if (value[0] == '"' && (n < 2 || value[n - 1] != '"')) {
            KaAddLineError(tok, "Expected closing '\"'.");
            return false;
        }
        // The quotes must go before SkinPath sees the text, or they would become part of the file
        // name. For "a b.obj" in quotes, n is 9 and substr(1, 7) keeps the inner seven characters.
        if (n > 2 && value[0] == '"' && value[n - 1] == '"') value = value.substr(1, n - 2);
        entry.path = SkinPath(value, base);
        return true;
    }
    if (KaTokenIs(key, "prefix") || KaTokenIs(key, "suffix")) {
        bool isPrefix = KaTokenIs(key, "prefix");
        bool& flag = isPrefix ? seen.prefix : seen.suffix;
        if (flag) {
            KaAddLineError(tok, "Multiple %s specified in :skin section.",
                           isPrefix ? "prefixes" : "suffixes");
            return false;
        }
        flag = true;
        if (isPrefix) return ReadSkinRule(tok, "prefix", entry.prefixFrom, entry.prefixTo);
        return ReadSkinRule(tok, "suffix", entry.suffixFrom, entry.suffixTo);
    }
    if (KaTokenIs(key, "end")) {
        if (!seen.name) {
            KaAddLineError(tok, "No 'name' specified for entry in :skin section.");
            return false;
        }
        if (!seen.path) {
            KaAddLineError(tok, "No 'path' specified for entry in :skin section.");
            return false;
        }
        done = true;
        return true;
    }
    KaAddLineError(tok, "Unexpected '%s' in :skin section.", key);
    return false;
}

}  // namespace

void KaParseSkinSection(KaASFTokenizer& tok, KtList<KaASFSkinEntry*>& entries, const KtStr& baseDir) {
    KtStatusMark mark;
    KtStr base = BaseDirectory(baseDir);
    if (mark.errorSince()) return;
    // Non-null exactly while between "begin" and "end". This function owns the entry during that
    // time; each way out of the loop is a break, so the delete at the bottom is reached.
    KaASFSkinEntry* entry = nullptr;
    SkinFlags seen;
    char key[KaASFTokenSize];
    for (;;) {
        tok.readTokenSkipNewlines(key, sizeof key);
        if (KaIsEndOfInput(tok, key) || KaIsEndOfSection(key)) {
            // Reaching the end of the section is normal between entries and an error inside one.
            if (entry) KtAddError("Missing \"end\" of skin definition.");
            break;
        }
        if (!entry) {
            if (!KaTokenIs(key, "begin")) {
                KaAddLineError(tok, "Unexpected '%s' in :skin section.", key);
                break;
            }
            entry = new KaASFSkinEntry;
            // Default for entries that have no "units" key.
            entry->units = KaASFUnit(1.0f, 1, KaASFCentimeter);
            seen = SkinFlags();
            continue;
        }
        bool done = false;
        if (!ReadSkinKey(tok, key, *entry, seen, base, done)) break;
        if (done) {
            // Ownership passes to the list, and the pointer is cleared so that the final delete
            // does not free a stored entry.
            entries.append(entry);
            entry = nullptr;
        }
    }
    // Frees an entry cut short by an error and does nothing for null. Entries completed earlier
    // stay in the list for the caller to clear.
    delete entry;
}
