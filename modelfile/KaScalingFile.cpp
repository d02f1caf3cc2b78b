#include "modelfile/KaScalingFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtShiftedIntSet.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtTreeTeardown.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
#include "toolkit/system/KtIncludeGuard.h"
#include "toolkit/system/KtOFStream.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtTaggedText.h"
#include "toolkit/text/KtValueParse.h"

// The members of KaScalingSet that read and write this form live here, so
// the set itself carries no file form.
const KtStr KaScalingFileId("Kel Graphic Scaling File");

namespace {

// ---- messages
const char kCannotReadFromFile[] = "Unable to read from file.";
const char kBadHeaderId[] = "Invalid datafile header id.";
const char kNoVersionIdentifier[] = "Unable to read version identifier.";
const char kVersionIdentifierNotFound[] = "Version identifier not found.";
const char kNoVersionNumber[] = "Unable to read datafile version number.";
const char kUnsupportedVersion[] = "Unsupported datafile version %.2f. Application uses version %.2f.";
const char kCannotOpenFile[] = "Unable to open file \"%s\".";
const char kCannotValidate[] = "Unable to validate datafile header.";
const char kInvalidDatafile[] = "Invalid datafile.";
const char kUnexpectedEnd[] = "Unexpected end of file.";
const char kErrorReading[] = "Error reading file.";
const char kNoBodyId[] = "Could not read body id.";
const char kNoOtherBodyId[] = "Could not read other body id.";
const char kInvalidBodyId[] = "Invalid body id %d or number of bodies does not match number in mapping.";
const char kNoRotationRow[] = "Unable to read the %s row of the rotation matrix for body %d";
const char kNotNormalized[] =
    "The scaling rotation matrix for body %d was not normalized in the scaling file.";
const char kNoScalingVector[] = "Unable to read scaling vector for body %d.";
const char kNoChildCount[] = "Unable to read number of child bodies for body %d.";
const char kNoChildId[] = "Unable to read child body id for scaling of body %d.";
const char kNoOtoBody[] = "Unable to locate body id %d for origin to origin correction vector.";
const char kNoOtoVector[] = "Unable to read origin to origin correction vector.";
const char kTooFewOto[] = "Expected %d origin to origin correction vectors but there are only %d.";
const char kUnexpectedSection[] = "Unexpected key word %s.";
const char kUnexpectedIncludeKey[] = "Unexpected key word \"%s\".";
const char kInvalidValue[] = "Invalid value for %s.";
const char kNoFileName[] = "No FILE_NAME specified.";
const char kCannotReadSection[] = "Unable to read %s section.";
const char kCannotOpen[] = "Unable to open \"%s\".";
const char kCannotRead[] = "Unable to read \"%s\".";
const char kCannotSave[] = "Unable to save \"%s\".";
const char kCannotInclude[] = "Unable to include sub-scaling.";
const char kIncludeCycle[] = "Include cycle: \"%s\" is already being read.";
const char kNotRegular[] = "\"%s\" is not a regular file.";

const char kIncludeKey[] = "INCLUDE";
const double kVersion = 1.0;
// The header and record lines are read as lines of at most this many
// characters, and rests of lines skipped up to this many.
const int kLineLength = 80;
const int kFieldWidth = 15;
const int kDecimals = 6;
// Scale factors smaller than this in magnitude are taken as this.
const double kSmallestScale = 0.001;
const int kCancelPollInterval = 40;

bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---- reading

// One line of which the first kLineLength - 1 characters are kept in
// `line`; the rest of a longer line is passed over. False when the input
// ended before any character.
bool ReadLine(std::istream& in, char (&line)[kLineLength]) {
    in.getline(line, kLineLength);
    if (!in.fail()) return true;
    if (in.gcount() == 0) {
        line[0] = '\0';
        if (in.eof()) in.clear(std::ios_base::eofbit);
        return false;
    }
    // A longer line: its first characters are the line.
    in.clear(in.rdstate() & ~std::ios_base::failbit);
    if (!in.eof()) in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return true;
}

// The leading integers of a line as "%d%d%d" finds them, at most three;
// one beyond the range of an int is taken as the nearest int.
int LeadingInts(const char* line, int out[3]) {
    const char* end = line + std::strlen(line);
    int found = 0;
    for (const char* p = line; found < 3;) {
        while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-') ++p;
        int value = 0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ptr == p) break;
        if (r.ec == std::errc::result_out_of_range) value = negative ? INT_MIN : INT_MAX;
        out[found++] = value;
        p = r.ptr;
    }
    return found;
}

bool ReadDoubles(KtNumberScan& in, double* values, int n) {
    for (int i = 0; i < n; ++i) in >> values[i];
    return !in.fail();
}

bool ValidBodyId(int id) { return id >= 1 && id <= KaMaxBodyId; }

// A row of the rotation, normalised when its length is not 1.
bool ReadRotationRow(KtNumberScan& in, KaBodyScaling& scaling, int row) {
    static const char* const kRowNames[] = {"first", "second", "third"};
    double v[3];
    if (!ReadDoubles(in, v, 3)) {
        KtAddError(kNoRotationRow, kRowNames[row], scaling.bodyId);
        return false;
    }
    const float length = std::sqrt(static_cast<float>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    if (std::fabs(length - 1.0) >= 0.0001) {
        KtAddWarning(kNotNormalized, scaling.bodyId);
        for (double& x : v) x /= length;
    }
    for (int i = 0; i < 3; ++i) scaling.rotation[row * 3 + i] = static_cast<float>(v[i]);
    return true;
}

bool ReadScalingVector(KtNumberScan& in, KaBodyScaling& scaling) {
    double v[3];
    if (!ReadDoubles(in, v, 3)) {
        KtAddError(kNoScalingVector, scaling.bodyId);
        return false;
    }
    for (int i = 0; i < 3; ++i)
        scaling.scalingVector[i] =
            static_cast<float>(std::fabs(v[i]) < kSmallestScale ? kSmallestScale : v[i]);
    return true;
}

// The child count and the ids; they are kept as they arrive, so a count
// that the input does not back allocates nothing ahead.
bool ReadChildIds(KtNumberScan& in, KaBodyScaling& scaling) {
    int count = 0;
    in >> count;
    if (in.fail()) {
        KtAddError(kNoChildCount, scaling.bodyId);
        return false;
    }
    KtDArray<int> ids;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        in >> id;
        if (in.fail()) {
            KtAddError(kNoChildId, scaling.bodyId);
            return false;
        }
        ids.append(id);
    }
    if (count > 0) *scaling.childBodyIds = ids;
    return true;
}

// Stores the scaling at its body id, discarding one there before; the
// array grows in steps of 50 slots.
void Store(KaScalingSet& set, KaBodyScaling* scaling) {
    const int id = scaling->bodyId;
    KtDArray<KaBodyScaling*>& slots = set.scalings;
    if (id >= slots.count()) slots.setSize(std::max(slots.count() + 50, id + 50), nullptr);
    delete slots[id];
    slots[id] = scaling;
}

// How the records ended.
enum RecordsEnd { RecordsFailed, NoEntries, EntriesFollow };

// The records from the first record line up to the first line of two
// integers, whose second one goes to `firstOtoId`; `count` is the number
// of records read and `maxId` the highest body id.
RecordsEnd ReadRecords(KaScalingSet& set, KtNumberScan& in, int& count, int& maxId, int& firstOtoId) {
    char line[kLineLength];
    for (;;) {
        if (!ReadLine(in.stream(), line)) {
            if (count > 0) {
                KtAddError(kUnexpectedEnd);
                set.clear();
                return RecordsFailed;
            }
            return NoEntries;
        }
        int ints[3];
        const int found = LeadingInts(line, ints);
        if (found == 2) {
            firstOtoId = ints[1];
            return EntriesFollow;
        }
        if (found < 2) {
            KtAddError(kErrorReading);
            KtAddError(kNoBodyId);
            return RecordsFailed;
        }
        const int id = ints[2];
        int weighted = 0;
        in >> weighted;
        if (in.fail()) {
            KtAddError(kErrorReading);
            KtAddError(kNoOtherBodyId);
            return RecordsFailed;
        }
        if (!ValidBodyId(id)) {
            set.clear();
            KtAddError(kInvalidBodyId, id);
            return RecordsFailed;
        }
        std::unique_ptr<KaBodyScaling> scaling(new KaBodyScaling);
        scaling->bodyId = id;
        scaling->weightedBodyId = weighted;
        for (int row = 0; row < 3; ++row)
            if (!ReadRotationRow(in, *scaling, row)) return RecordsFailed;
        if (!ReadScalingVector(in, *scaling)) return RecordsFailed;
        KaBodyScaling* stored = scaling.release();
        Store(set, stored);
        maxId = std::max(maxId, id);
        if (!ReadChildIds(in, *stored)) return RecordsFailed;
        in.skipRestOfLine(kLineLength);
        ++count;
        if (count % kCancelPollInterval == 0 && KtCheckCanceled()) return RecordsFailed;
    }
}

// The scaling an origin-to-origin entry names; null, with the set cleared
// and the message added, when there is none.
KaBodyScaling* OtoTarget(KaScalingSet& set, int id) {
    if (id < 0 || !set.hasScaling(id)) {
        set.clear();
        KtAddError(kNoOtoBody, id);
        return nullptr;
    }
    return set.scalings[id];
}

// The origin-to-origin entries, the first one's body id already read.
bool ReadOtoEntries(KaScalingSet& set, KtNumberScan& in, int id) {
    KaBodyScaling* target = OtoTarget(set, id);
    if (!target) return false;
    for (int k = 0;;) {
        double v[3];
        if (!ReadDoubles(in, v, 3)) {
            KtAddError(kNoOtoVector);
            return false;
        }
        for (int i = 0; i < 3; ++i) target->otoCorrection[i] = static_cast<float>(v[i]);
        if (++k == set.numScalings) return true;
        int ignored = 0;
        in >> ignored >> id;
        if (in.fail() || in.stream().eof()) {
            KtAddError(kTooFewOto, set.numScalings, k);
            KtAddError(kUnexpectedEnd);
            return false;
        }
        target = OtoTarget(set, id);
        if (!target) return false;
    }
}

// The entries of one INCLUDE block, appended as an include record.
bool ReadInclude(KaScalingSet& set, const KtStr& block) {
    KtISStream text(block.c_str());
    KtStr fileName;
    int offset = 0;
    for (;;) {
        KtStr key, value;
        if (!KtReadTaggedEntry(text, key, value)) return false;
        if (key.isNull()) break;
        if (key.compareNoCase("FILE_NAME") == 0) {
            fileName = KtExpandEnvPath(value);
        } else if (key.compareNoCase("BODY_ID_OFFSET") == 0) {
            KtStr number = value;
            // An offset is added to body ids, which must stay within the
            // limit; a negative one means "after the last".
            if (!KtParseInt(number, offset) || offset > KaMaxBodyId) {
                KtAddError(kInvalidValue, key.c_str());
                return false;
            }
        } else {
            KtAddError(kUnexpectedIncludeKey, key.c_str());
            return false;
        }
    }
    if (fileName.isNull()) {
        KtAddError(kNoFileName);
        return false;
    }
    set.addInclude(fileName, offset);
    return true;
}

// The INCLUDE blocks up to the end of the input.
bool ReadSections(KaScalingSet& set, std::istream& in) {
    for (int entries = 1;; ++entries) {
        KtStr key, value;
        if (!KtReadTaggedEntry(in, key, value)) return false;
        // The key, not the stream's end-of-file state, tells the end: a
        // last block without a line end after its brace still counts.
        if (key.isNull()) return true;
        if (key.compareNoCase(kIncludeKey) != 0) {
            KtAddError(kUnexpectedSection, key.c_str());
            return false;
        }
        if (!ReadInclude(set, value)) {
            KtAddError(kCannotReadSection, key.c_str());
            return false;
        }
        if (entries % kCancelPollInterval == 0 && KtCheckCanceled()) return false;
    }
}

// The file alone, its includes left as records.
bool ReadSet(KaScalingSet& set, std::istream& in) {
    if (!KaCheckScalingHeader(in)) {
        KtAddError(kCannotValidate);
        KtAddError(kInvalidDatafile);
        return false;
    }
    set.clear();
    set.scalings.setSize(50, nullptr);
    std::streambuf* buf = in.rdbuf();
    int c = buf->sgetc();
    while (IsSpace(c)) c = buf->snextc();
    int count = 0;
    int maxId = -1;
    int otoId = 0;
    RecordsEnd end = NoEntries;
    // The words the writer prints for values that are not finite are
    // numbers too, so that every written value reads back.
    KtNumberScan numbers(in, KtNumberScan::kWithNonFinite);
    if (c >= '0' && c <= '9') {
        end = ReadRecords(set, numbers, count, maxId, otoId);
        if (end == RecordsFailed) return false;
    } else if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios_base::eofbit);
    }
    set.scalings.setSize(maxId + 1);
    set.numScalings = end == EntriesFollow ? count : 0;
    if (end == EntriesFollow && count > 0 && !ReadOtoEntries(set, numbers, otoId)) return false;
    return ReadSections(set, in);
}

// The file at `path` alone. Only a regular file is opened: a folder, a
// device or a named pipe would block the reading or never end it. The
// file, whatever name reached it, goes on the chain of the files being
// read, where it stays when this succeeds (LeaveFile takes it off): met
// again there, it would be read without end. It is closed before its
// includes are read, so a deep chain holds no file open.
bool LoadAlone(KaScalingSet& set, const char* path, KtIncludeGuard& chain) {
    if (KtExistsButNotRegular(path)) {
        KtAddError(kNotRegular, path);
        return false;
    }
    if (!KtCheckReadable(path)) return false;
    if (!chain.enter(path)) {
        KtAddError(kIncludeCycle, path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        KtAddError(kCannotOpen, path);
        chain.leave();
        return false;
    }
    if (!ReadSet(set, in)) {
        KtAddError(kCannotRead, path);
        chain.leave();
        return false;
    }
    return true;
}

bool LeaveFile(const char* path, bool ok, KtIncludeGuard& chain) {
    if (!ok) KtAddError(kCannotRead, path);
    chain.leave();
    return ok;
}

// A set with its includes combined into it so far, held as the set's own
// scalings and the nodes of its includes with the offsets they were
// combined at; the scalings of every level move into the outermost set
// once, at the end. Until then each combination is judged on the ids each
// node keeps (under a pending shift; the smaller side walked and poured
// into the larger), so a chain or a long list of includes costs what its
// scalings do, not that times its depth or length.
class Node {
public:
    explicit Node(KaScalingSet& set) : m_set(&set) {}
    Node() : m_owned(new KaScalingSet), m_set(m_owned.get()) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The nodes below are taken apart one by one: a chain of any depth.
    ~Node() {
        KtTearDownChildren(*this, [](Node& node, std::vector<std::unique_ptr<Node>>& children) {
            for (Part& part : node.m_parts) children.push_back(std::move(part.node));
            node.m_parts.clear();
        });
    }

    KaScalingSet& set() { return *m_set; }

    // What KaScalingSet::combine of this set as combined so far and the
    // include would do: false, with its message, where it would fail.
    bool combine(std::unique_ptr<Node> sub, int offset);
    // Moves the scalings of every include into the set and drops its
    // include records, as the combinations would have left it.
    void finish();
    // Moves the scalings of the includes, and with `own` the node's own,
    // into `set`, each at its body id there.
    void moveInto(KaScalingSet& set, bool own);

private:
    struct Part {
        std::unique_ptr<Node> node;
        long long offset;
    };

    void takeStock();

    std::unique_ptr<KaScalingSet> m_owned;
    KaScalingSet* m_set;
    std::vector<Part> m_parts;
    KtShiftedIntSet m_ids;
    long long m_addedCount = 0;
    long long m_highestSlot = -1;
    bool m_stocked = false;
};

void Node::takeStock() {
    if (m_stocked) return;
    m_stocked = true;
    const KtDArray<KaBodyScaling*>& scalings = m_set->scalings;
    for (int i = 0; i < scalings.count(); ++i) {
        if (scalings[i]) m_ids.insert(i);
    }
}

bool Node::combine(std::unique_ptr<Node> sub, int bodyIdOffset) {
    takeStock();
    sub->takeStock();
    // lastBodyId: index 0 is never looked at.
    const long long offset =
        bodyIdOffset >= 0 ? bodyIdOffset : (!m_ids.empty() && m_ids.max() >= 1 ? m_ids.max() : 0);
    if (!sub->m_ids.empty()) {
        const bool clash = sub->m_ids.min() + offset < 0 || sub->m_ids.max() + offset > KaMaxBodyId ||
                           KtShiftedIntSet::meet(m_ids, sub->m_ids, offset);
        if (clash) {
            // The combination is made for real, on the scalings as combined
            // so far and the include's, so that its message is its own.
            // What is moved there is lost; the read fails anyway.
            KaScalingSet merged;
            merged.assign(*m_set);
            moveInto(merged, false);
            KaScalingSet included;
            sub->moveInto(included, true);
            if (merged.combine(merged, included, bodyIdOffset))
                KtProgrammingError(
                    "KaScalingFile: the ids of an include judged a combination that does not clash");
            return false;
        }
        m_highestSlot = std::max(m_highestSlot, sub->m_ids.max() + offset);
        m_addedCount += static_cast<long long>(sub->m_ids.size());
        KtShiftedIntSet::unite(m_ids, std::move(sub->m_ids), offset);
    }
    m_parts.push_back({std::move(sub), offset});
    return true;
}

void Node::moveInto(KaScalingSet& set, bool own) {
    const long long highest = std::max<long long>(m_highestSlot, own ? m_set->scalings.count() - 1 : -1);
    if (highest >= set.scalings.count()) set.scalings.setSize(static_cast<int>(highest + 1), nullptr);
    struct Step {
        Node* node;
        long long offset;
        bool own;
    };
    // Depth first without recursion: a chain may be as deep as its files
    // are many.
    std::vector<Step> steps{{this, 0, own}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        KtDArray<KaBodyScaling*>& from = step.node->m_set->scalings;
        for (int i = 0; step.own && i < from.count(); ++i) {
            if (!from[i]) continue;
            const int id = static_cast<int>(i + step.offset);
            from[i]->bodyId = id;
            set.scalings[id] = from[i];
            from[i] = nullptr;
        }
        for (Part& part : step.node->m_parts)
            steps.push_back({part.node.get(), step.offset + part.offset, true});
    }
}

void Node::finish() {
    m_set->clearIncludes();
    moveInto(*m_set, false);
    m_set->numScalings += static_cast<int>(m_addedCount);
}

// One file whose includes are being read; those read so far wait for the
// combination until all of them are read.
struct Level {
    Level(Node* n, const char* p) : node(n), path(p) {}

    Node* node;
    // The file, on the chain; null for the caller's own set.
    const char* path;
    KtListIterator<KaScalingInclude*> next{node->set().includes};
    std::vector<std::pair<std::unique_ptr<Node>, int>> read;
    std::unique_ptr<Node> reading;
    int readingOffset = 0;
};

// Loads every included file (its own includes first, without a call per
// level) and combines them in, all or nothing.
bool ResolveIncludes(KaScalingSet& set, KtIncludeGuard& chain) {
    if (set.includes.count() == 0) return true;
    Node root(set);
    std::vector<std::unique_ptr<Level>> levels;
    levels.emplace_back(new Level(&root, nullptr));
    // A level that failed takes every level above it with it, each adding
    // what its own reading adds.
    auto fail = [&levels, &chain]() {
        for (;;) {
            Level& level = *levels.back();
            if (level.path) LeaveFile(level.path, false, chain);
            levels.pop_back();
            if (levels.empty()) return false;
            KtAddError(kCannotInclude);
        }
    };
    while (!levels.empty()) {
        Level& level = *levels.back();
        if (!level.next.atEnd()) {
            const KaScalingInclude* record = *level.next.data();
            level.next.next();
            if (!record) continue;
            const char* path = record->fileName.isNull() ? "" : record->fileName.c_str();
            std::unique_ptr<Node> sub(new Node);
            if (!LoadAlone(sub->set(), path, chain)) {
                KtAddError(kCannotInclude);
                return fail();
            }
            sub->set().bodyIdOffset = record->bodyIdOffset;
            Node* node = sub.get();
            level.reading = std::move(sub);
            level.readingOffset = record->bodyIdOffset;
            levels.emplace_back(new Level(node, path));
            continue;
        }
        // Combined aside, so that a failure leaves the set as it was.
        for (auto& sub : level.read) {
            if (!level.node->combine(std::move(sub.first), sub.second)) {
                KtAddError(kCannotInclude);
                return fail();
            }
        }
        level.read.clear();
        if (!level.path) break;
        LeaveFile(level.path, true, chain);
        levels.pop_back();
        Level& above = *levels.back();
        above.read.emplace_back(std::move(above.reading), above.readingOffset);
    }
    root.finish();
    return true;
}

bool LoadSet(KaScalingSet& set, const char* path, bool resolveIncludes, KtIncludeGuard& chain) {
    if (!LoadAlone(set, path, chain)) return false;
    return LeaveFile(path, !resolveIncludes || ResolveIncludes(set, chain), chain);
}

// ---- writing

// The text of a file formed in a block and handed to the stream in large
// pieces; every number right-aligned in its field.
class FieldWriter {
public:
    explicit FieldWriter(std::ostream& out) : m_out(out), m_used(0) {}
    ~FieldWriter() { flush(); }
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;

    void field(int value) {
        char text[16];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
        put(text, static_cast<int>(r.ptr - text));
    }
    void field(float value) {
        // Room for the widest fixed text of a float: 39 digits, sign, point
        // and decimals.
        char text[64];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                                     std::chars_format::fixed, kDecimals);
        put(text, static_cast<int>(r.ptr - text));
    }
    void endLine() {
        room(1);
        m_block[m_used++] = '\n';
    }
    void flush() {
        if (m_used > 0 && m_out.good()) {
            if (m_out.rdbuf()->sputn(m_block, m_used) != m_used) m_out.setstate(std::ios_base::badbit);
        } else if (m_used > 0) {
            m_out.setstate(std::ios_base::failbit);
        }
        m_used = 0;
    }

private:
    void room(int n) {
        if (m_used + n > static_cast<int>(sizeof m_block)) flush();
    }
    // A text that fills its field gets a blank first, so that it never
    // runs into the number before it.
    void put(const char* text, int length) {
        const int pad = length < kFieldWidth ? kFieldWidth - length : 1;
        room(pad + length);
        std::memset(m_block + m_used, ' ', pad);
        std::memcpy(m_block + m_used + pad, text, length);
        m_used += pad + length;
    }

    std::ostream& m_out;
    int m_used;
    char m_block[16384];
};

void WriteRecord(FieldWriter& w, const KaBodyScaling& s) {
    w.field(0);
    w.field(0);
    w.field(s.bodyId);
    w.endLine();
    w.field(s.weightedBodyId);
    w.endLine();
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 3; ++i) w.field(s.rotation[row * 3 + i]);
        w.endLine();
    }
    for (float v : s.scalingVector) w.field(v);
    w.endLine();
    // Child ids are not stored.
    w.field(0);
    w.endLine();
}

void WriteOtoEntry(FieldWriter& w, const KaBodyScaling& s) {
    w.field(0);
    w.field(s.bodyId);
    w.endLine();
    for (float v : s.otoCorrection) w.field(v);
    w.endLine();
}

enum SaveResult { Saved, NotOpened, NotWritten };

// Writes and closes, with the reasons of a failure in `status`.
SaveResult WriteAndClose(const KaScalingSet& set, const KtStr& path, KtStatus& status) {
    KtOFStream out;
    out.open(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        KtAddError(&status, kCannotOpen, path.c_str());
        return NotOpened;
    }
    errno = 0;
    set.write(out);
    out.flush();
    bool ok = !out.fail();
    if (!ok) KtAddSystemError(&status, errno ? errno : EIO);
    errno = 0;
    out.close();
    if (ok && out.fail()) {
        KtAddSystemError(&status, errno ? errno : EIO);
        ok = false;
    }
    return ok ? Saved : NotWritten;
}

}  // namespace

bool KaCheckScalingHeader(std::istream& in, float* version) {
    char line[kLineLength];
    if (!in.getline(line, kLineLength)) {
        KtAddError(kCannotReadFromFile);
        return false;
    }
    if (std::strncmp(line, KaScalingFileId.c_str(), KaScalingFileId.length()) != 0) {
        KtAddError(kBadHeaderId);
        return false;
    }
    char letter = 0;
    if (!(in >> letter)) {
        KtAddError(kNoVersionIdentifier);
        return false;
    }
    if (letter != 'v') {
        KtAddError(kVersionIdentifierNotFound);
        return false;
    }
    double number = 0.0;
    KtNumberScan numbers(in, KtNumberScan::kWithNonFinite);
    numbers >> number;
    if (numbers.fail()) {
        KtAddError(kNoVersionNumber);
        return false;
    }
    if (!(number <= kVersion) || std::floor(number) != kVersion) {
        KtAddError(kUnsupportedVersion, number, kVersion);
        return false;
    }
    if (version) *version = static_cast<float>(number);
    numbers.skipRestOfLine(kLineLength);
    return true;
}

bool KaCheckScalingFile(const char* path, float* version) {
    // A device or a named pipe would block the check or never end it.
    if (KtExistsButNotRegular(path)) {
        KtAddError(kNotRegular, path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        KtAddError(kCannotOpenFile, path);
        return false;
    }
    return KaCheckScalingHeader(in, version);
}

bool KaScalingSet::read(std::istream& in, bool resolve) {
    KtIncludeGuard chain;
    return ReadSet(*this, in) && (!resolve || ResolveIncludes(*this, chain));
}

bool KaScalingSet::load(const char* path, bool resolve) {
    KtIncludeGuard chain;
    return LoadSet(*this, path, resolve, chain);
}

bool KaScalingSet::resolveIncludes() {
    KtIncludeGuard chain;
    return ResolveIncludes(*this, chain);
}

void KaScalingSet::write(std::ostream& out) const {
    out << KaScalingFileId.c_str() << "\nv1.00" << std::endl;
    {
        FieldWriter w(out);
        for (int i = 0; i < scalings.count(); ++i)
            if (scalings[i]) WriteRecord(w, *scalings[i]);
        for (int i = 0; i < scalings.count(); ++i)
            if (scalings[i]) WriteOtoEntry(w, *scalings[i]);
    }
    for (KtListIterator<KaScalingInclude*> it(includes); !it.atEnd(); it.next()) {
        const KaScalingInclude* record = *it.data();
        if (!record) continue;
        // A "$" the name holds was left by the expansion that read it: its
        // variable was unset then, and it stays a reference. Only one whose
        // variable is set now would read back otherwise; that one is
        // written as character 127, which the expansion gives back as "$".
        const KtStr name = KtUnexpandedEnvText(record->fileName.isNull() ? KtStr("") : record->fileName);
        out << kIncludeKey << " {\n  FILE_NAME: " << KtCollapsedEnvPath(name, KtDataDirVariableName())
            << "\n  BODY_ID_OFFSET: " << record->bodyIdOffset << "\n}\n";
    }
}

bool KaScalingSet::save(const char* path) const {
    if (!KtCheckWritable(path)) return false;
    // The set goes to a new file beside the destination, which takes its
    // place only once whole: a failed save leaves the old file as it was.
    KtFileReplacement replacement;
    if (!replacement.begin(path, &KtGlobalStatus)) {
        KtAddError(kCannotSave, path);
        return false;
    }
    KtStatus status;
    const SaveResult result = WriteAndClose(*this, replacement.writePath(), status);
    replacement.takeMessages(status, &KtGlobalStatus);
    if (result == NotOpened) return false;
    if (result == NotWritten || !replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotSave, path);
        return false;
    }
    return true;
}
