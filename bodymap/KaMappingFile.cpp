#include "bodymap/KaMappingFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "toolkit/core/KtProgrammingError.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtShiftedIntSet.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/core/KtTreeTeardown.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
#include "toolkit/system/KtIncludeGuard.h"
#include "toolkit/text/KtTaggedText.h"
#include "toolkit/text/KtValueParse.h"

const KtStr KaGraphicMappingFileId("Kel Graphic Mapping File");

namespace {

const double kVersion = 1.0;

// Header.
const char kCannotReadCFile[] = "Unable to read file.";
const char kCannotReadStream[] = "Error reading file.";
const char kBadId[] = "Invalid datafile header id.";
const char kNoVersion[] = "Unable to read datafile version number.";
const char kBadVersion[] = "Unsupported datafile version %.2f.  Application uses version %.2f.";
const char kCannotOpenPath[] = "Unable to open file '%s'.";
const char kCannotValidate[] = "Unable to validate datafile header.";
const char kInvalidDatafile[] = "Invalid datafile.";

// Body of the file.
const char kCannotOpenStream[] = "Unable to open file.";
const char kCannotReadFile[] = "Unable to read file.";
const char kNoVariableCount[] = "Error reading number of variables\n";
const char kNoBodyCount[] = "Error reading number of bodies\n";
const char kBadBodyMap[] = "Unable to read Body Map.  Last successfully read body map was for body %d.";
const char kRepeatedBody[] = "The mapping for body %d is specified multiple times.";
const char kBeforeImport[] = "%s must be specified before IMPORT.";
const char kBadMaterialMaps[] = "Unable to read material texture index maps.";
const char kBadBlendMap[] = "Unable to blend effect map.";
const char kBadInclude[] = "Unable to read include.";
const char kBadTag[] = "Invalid tag '%s' in mapping file.";
const char kCountDiffers[] = "Mapping file specifies %d variables, but actually uses %d variables.";
const char kCannotReadPath[] = "Unable to read file '%s'.";

// Sections.
const char kBadMaterialNumber[] = "Invalid number '%s' in MATERIAL_TEXTURE_INDEX_MAPS section.";
const char kBadMaterialId[] = "Invalid material id '%d' specified.";
const char kBadSysVarId[] = "Invalid sysvar id '%d' specified.";
const char kBadGroupValue[] = "Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.";
const char kGroupWithSpaces[] = "Slider group names cannot contain spaces.";
const char kNoSliderName[] = "Unable to read slider name from SLIDERS section.";
const char kNoSliderId[] = "Unable to read sysvar id from SLIDERS section.";
const char kRepeatedSlider[] = "Slider %s appears multiple times with different mappings.";
const char kNoGroup[] = "No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.";
const char kBlendKeyword[] = "Unrecognized key word \"%s\" in BLEND_EFFECT_MAP section.";
const char kBadOffset[] = "Invalid value for %s.";
const char kIncludeKeyword[] = "Unrecognized key word \"%s\".";
const char kNoFileName[] = "No FILE_NAME specified.";
const char kCannotInclude[] = "Unable to include sub-mapping.";
const char kIncludeCycle[] = "The mapping file '%s' includes itself, directly or through other files.";
const char kNotRegular[] = "'%s' is not a regular file.";

// Saving.
const char kCannotOpenForWriting[] = "Unable to open '%s'.";
const char kCannotWrite[] = "Unable to write '%s'.";

const char kMaterialMapsKey[] = "MATERIAL_TEXTURE_INDEX_MAPS";
const char kBlendEffectMapKey[] = "BLEND_EFFECT_MAP";
const char kIncludeKey[] = "INCLUDE";
const char kEndKey[] = "END";

bool ReadFileAlone(KaMapping& mapping, const KtStr& path, KtIncludeGuard& guard);

bool VersionAccepted(double version) {
    if (std::floor(version) == kVersion) return true;
    KtAddError(kBadVersion, version, kVersion);
    return false;
}

bool IdMatches(const char* line) {
    return std::strncmp(line, KaGraphicMappingFileId.c_str(), KaGraphicMappingFileId.length()) == 0;
}

// Reads one tagged entry. False after a syntax error (reported); true
// otherwise, with `tag` null when the input ended before an entry. An
// entry read whole is taken even when its last line has no line end.
bool NextEntry(std::istream& in, KtStr& tag, KtStr& value, bool* isSimple = nullptr) {
    tag = KtStr();
    value = KtStr();
    return KtReadTaggedEntry(in, tag, value, isSimple) != 0;
}

// The whitespace-separated words of a text.
std::vector<std::string> Words(std::istream& text) {
    std::vector<std::string> words;
    std::string word;
    while (text >> word) words.push_back(word);
    return words;
}

bool ToInt(const std::string& word, int& value) { return KtStr(word.c_str()).toInt(value); }

}  // namespace

// ------------------------------------------------------------------ header

bool KaCheckDatafileHeader(FILE* file) {
    char line[32];
    if (!std::fgets(line, 31, file)) {
        KtAddError(kCannotReadCFile);
        return false;
    }
    if (!IdMatches(line)) {
        KtAddError(kBadId);
        return false;
    }
    float version = 0.0f;
    if (std::fscanf(file, "%*c%f", &version) != 1) {
        KtAddError(kNoVersion);
        return false;
    }
    return VersionAccepted(version);
}

bool KaCheckDatafileHeader(std::istream& in) {
    char line[81];
    in.getline(line, sizeof line);
    if (in.fail() || (in.eof() && line[0] == '\0')) {
        KtAddError(kCannotReadStream);
        return false;
    }
    if (!IdMatches(line)) {
        KtAddError(kBadId);
        return false;
    }
    double version = 0.0;
    in.get();
    if (!(in >> version)) {
        KtAddError(kNoVersion);
        return false;
    }
    return VersionAccepted(version);
}

bool KaCheckDatafileHeader(const KtStr& path) {
    // A device or a named pipe would block the check or never end it.
    if (KtExistsButNotRegular(path.c_str())) {
        KtAddError(kNotRegular, path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        KtAddError(kCannotOpenPath, path.c_str());
        return false;
    }
    const bool ok = KaCheckDatafileHeader(file);
    std::fclose(file);
    if (!ok) {
        KtAddError(kCannotValidate);
        KtAddError(kInvalidDatafile);
    }
    return ok;
}

// --------------------------------------------------------------- sections

bool KaReadMaterialTextureIndexMaps(KaMapping& mapping, std::istream& text) {
    const std::vector<std::string> words = Words(text);
    // A last material id without its variable id is dropped.
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        KaMapping::MaterialTextureIndexMap map;
        for (size_t j = i; j < i + 2; ++j) {
            if (!ToInt(words[j], j == i ? map.materialId : map.sysVarId)) {
                KtAddError(kBadMaterialNumber, words[j].c_str());
                return false;
            }
        }
        if (map.materialId < 1) {
            KtAddError(kBadMaterialId, map.materialId);
            return false;
        }
        if (map.sysVarId < 1) {
            KtAddError(kBadSysVarId, map.sysVarId);
            return false;
        }
        mapping.materialTextureIndexMaps.append(map);
    }
    return true;
}

namespace {

// The sliders of one SLIDERS text, appended as a group under `group`.
bool ReadSliders(KaMapping& mapping, const KtStr& text, const KtStr& group) {
    KtISStream in(text.c_str());
    KaMapping::SliderGroup read;
    for (;;) {
        std::string name;
        if (!(in >> name)) {
            if (in.eof()) break;
            KtAddError(kNoSliderName);
            return false;
        }
        std::string idWord;
        int id = 0;
        if (!(in >> idWord) || !ToInt(idWord, id)) {
            KtAddError(kNoSliderId);
            return false;
        }
        if (id < 1) {
            KtAddError(kBadSysVarId, id);
            return false;
        }
        read.sliders.push_back({KtStr(name.c_str()), id});
    }
    // The names stay in `read` while the set looks at them.
    std::unordered_set<std::string_view> names;
    names.reserve(read.sliders.size());
    for (const KaMapping::Slider& slider : read.sliders) {
        if (!names.insert(std::string_view(slider.name.c_str(), slider.name.length())).second) {
            KtAddError(kRepeatedSlider, slider.name.c_str());
            return false;
        }
    }
    if (group.isNull()) {
        KtAddError(kNoGroup);
        return false;
    }
    read.name = group;
    mapping.sliderGroups.push_back(std::move(read));
    return true;
}

}  // namespace

bool KaParseBlendEffectMap(KaMapping& mapping, std::istream& text) {
    KtStr group;
    bool ok = true;
    for (;;) {
        KtStr tag, value;
        bool simple = false;
        if (!NextEntry(text, tag, value, &simple)) return false;
        if (tag.isNull()) break;
        if (tag.compareNoCase("SLIDER_GROUP") == 0) {
            if (!simple) {
                KtAddError(kBadGroupValue);
                return false;
            }
            if (value.find(' ') || value.find('\t')) {
                // The section has failed, but its other entries are still
                // looked at.
                KtAddError(kGroupWithSpaces);
                KtAddError(kBadGroupValue);
                ok = false;
                continue;
            }
            group = value;
        } else if (tag.compareNoCase("SLIDERS") == 0) {
            if (!ReadSliders(mapping, value, group)) return false;
        } else {
            KtAddError(kBlendKeyword, tag.c_str());
            return false;
        }
    }
    return ok;
}

bool KaReadMappingInclude(KaMapping& mapping, std::istream& text) {
    KtStr fileName;
    int bodyIdOffset = 0;
    int sysVarIdOffset = -1;
    for (;;) {
        KtStr tag, value;
        if (!NextEntry(text, tag, value)) return false;
        if (tag.isNull()) break;
        if (tag.compareNoCase("FILE_NAME") == 0) {
            fileName = KtExpandEnvPath(value);
        } else if (tag.compareNoCase("BODY_ID_OFFSET") == 0 ||
                   tag.compareNoCase("SYSTEM_VARIABLE_ID_OFFSET") == 0) {
            KtStr number = value;
            int parsed = 0;
            if (!KtParseInt(number, parsed)) {
                KtAddError(kBadOffset, tag.c_str());
                return false;
            }
            (tag.compareNoCase("BODY_ID_OFFSET") == 0 ? bodyIdOffset : sysVarIdOffset) = parsed;
        } else {
            KtAddError(kIncludeKeyword, tag.c_str());
            return false;
        }
    }
    if (fileName.isNull()) {
        KtAddError(kNoFileName);
        return false;
    }
    mapping.addInclude(fileName, bodyIdOffset, sysVarIdOffset);
    return true;
}

// ----------------------------------------------------------------- reading

namespace {

// Reads the body records into the cleared mapping.
bool ReadBodyMaps(KaMapping& mapping, std::istream& in, int count) {
    std::set<int> seen;
    int last = 0;
    for (int i = 0; i < count; ++i) {
        KaUnlockedBodyMap* bodyMap = KaNewBodyMapFromStream(in);
        if (!bodyMap) {
            mapping.clear();
            KtAddError(kBadBodyMap, last);
            return false;
        }
        if (!seen.insert(bodyMap->bodyId).second) {
            KtAddError(kRepeatedBody, bodyMap->bodyId);
            delete bodyMap;
            return false;
        }
        last = bodyMap->bodyId;
        mapping.add(bodyMap);
    }
    return true;
}

// The tagged sections up to END or the end of the input.
bool ReadSections(KaMapping& mapping, std::istream& in) {
    bool afterInclude = false;
    for (;;) {
        KtStr tag, value;
        if (!NextEntry(in, tag, value)) return false;
        if (tag.isNull() || tag == kEndKey) return true;
        const bool material = tag == kMaterialMapsKey;
        const bool blend = tag == kBlendEffectMapKey;
        if ((material || blend) && afterInclude) {
            KtAddError(kBeforeImport, tag.c_str());
            return false;
        }
        KtISStream text(value.c_str());
        if (material) {
            if (!KaReadMaterialTextureIndexMaps(mapping, text)) {
                KtAddError(kBadMaterialMaps);
                return false;
            }
        } else if (blend) {
            if (!KaParseBlendEffectMap(mapping, text)) {
                KtAddError(kBadBlendMap);
                return false;
            }
        } else if (tag == kIncludeKey) {
            if (!KaReadMappingInclude(mapping, text)) {
                KtAddError(kBadInclude);
                return false;
            }
            afterInclude = true;
        } else {
            KtAddError(kBadTag, tag.c_str());
            return false;
        }
    }
}

bool ReadBodyAlone(KaMapping& mapping, std::istream& in) {
    if (!in.good()) {
        KtAddError(kCannotOpenStream);
        return false;
    }
    if (!KaCheckDatafileHeader(in)) {
        KtAddError(kCannotValidate);
        KtAddError(kInvalidDatafile);
        KtAddError(kCannotReadFile);
        return false;
    }
    mapping.clear();
    if (!(in >> mapping.numSysVars)) {
        KtAddError(kNoVariableCount);
        return false;
    }
    int count = 0;
    if (!(in >> count)) {
        KtAddError(kNoBodyCount);
        return false;
    }
    if (!ReadBodyMaps(mapping, in, count) || !ReadSections(mapping, in)) {
        KtAddError(kCannotReadFile);
        return false;
    }
    const int declared = mapping.numSysVars;
    mapping.updateNumSysVars();
    if (mapping.numSysVars != declared) KtAddWarning(kCountDiffers, declared, mapping.numSysVars);
    return true;
}

int MaxSliderId(const KaMapping& mapping) {
    int most = 0;
    for (const KaMapping::SliderGroup& group : mapping.sliderGroups)
        for (const KaMapping::Slider& slider : group.sliders) most = std::max(most, slider.sysVarId);
    return most;
}

// A mapping with its includes resolved, held as what a merge of each
// include into a copy of the mapping would give, but without making it: the
// mapping's own content, then each include's resolved mapping with the body
// and variable offsets it was merged at. The body maps of every level are
// moved into the outermost mapping once, at the end; until then each merge
// is judged on the sums it keeps (the variable count, the largest id, the
// body id range and set), so an include chain or a long list of includes
// costs what its body maps do, not that times its depth or length.
class Resolved {
public:
    // `mapping` is the outermost one, which stays the caller's.
    explicit Resolved(KaMapping& mapping) : m_mapping(&mapping) {}
    // An include's own mapping, held here.
    Resolved() : m_owned(new KaMapping), m_mapping(m_owned.get()) {}
    Resolved(const Resolved&) = delete;
    Resolved& operator=(const Resolved&) = delete;
    // The levels below are taken apart one by one: a chain of any depth.
    ~Resolved() {
        KtTearDownChildren(*this, [](Resolved& level, std::vector<std::unique_ptr<Resolved>>& children) {
            for (Part& part : level.m_parts) children.push_back(std::move(part.sub));
            level.m_parts.clear();
        });
    }

    KaMapping& mapping() { return *m_mapping; }

    // Reads every include record's file (its own includes resolved, without
    // a call per level) and merges them in order; false, with "Unable to
    // include sub-mapping." on top of the cause, when one fails. Nothing of
    // the mapping changes here.
    bool resolve(KtIncludeGuard& guard);
    // Puts the merged body maps into the outermost mapping after its own,
    // drops its include records and sets its variable count, as the merges
    // would have left it.
    void finish();

private:
    struct Part {
        std::unique_ptr<Resolved> sub;
        long long bodyIdOffset;
        long long sysVarIdOffset;
    };

    void takeStock();
    bool merge(std::unique_ptr<Resolved> sub, int bodyIdOffset, int sysVarIdOffset);
    void reportClash(Resolved& sub, int bodyIdOffset, int sysVarIdOffset);
    // Moves the body maps of the merged includes (and, with `own`, the
    // mapping's own) into `into`, in the order the merges would have
    // appended them, each moved by the offsets of every level above it.
    void moveBodyMaps(KaMapping& into, bool own);

    std::unique_ptr<KaMapping> m_owned;
    KaMapping* m_mapping;
    std::vector<Part> m_parts;
    bool m_stocked = false;
    bool m_merged = false;
    int m_numSysVars = 0;
    int m_maxSysVarId = 0;
    // Sliders are not merged, so this stays what the mapping's own give.
    int m_maxSliderId = 0;
    long long m_maxMergedBodyId = -1;
    KtShiftedIntSet m_bodyIds;
};

void Resolved::takeStock() {
    if (m_stocked) return;
    m_stocked = true;
    m_numSysVars = m_mapping->numSysVars;
    m_maxSysVarId = m_mapping->maxSysVarId();
    m_maxSliderId = MaxSliderId(*m_mapping);
    for (KtListIterator<KaUnlockedBodyMap*> it(m_mapping->bodyMaps); !it.atEnd(); it.next())
        m_bodyIds.insert((*it.data())->bodyId);
}

bool Resolved::resolve(KtIncludeGuard& guard) {
    // One file whose includes are being read; those read so far wait for
    // the merge until all of them are read.
    struct Level {
        Resolved* resolved;
        // The file, on the chain; null for the outermost mapping.
        KtStr path;
        KtListIterator<KaMapping::Include*> next;
        std::vector<std::unique_ptr<Resolved>> subs;
        std::vector<const KaMapping::Include*> records;
        std::unique_ptr<Resolved> reading;
        const KaMapping::Include* readingRecord = nullptr;

        Level(Resolved* r, const KtStr& p) : resolved(r), path(p), next(r->m_mapping->includes) {}
    };
    std::vector<std::unique_ptr<Level>> levels;
    levels.emplace_back(new Level(this, KtStr()));
    // A level that failed takes every level above it with it, each adding
    // what its own reading adds.
    auto fail = [&levels, &guard]() {
        for (;;) {
            Level& level = *levels.back();
            if (!level.path.isNull()) {
                guard.leave();
                KtAddError(kCannotReadPath, level.path.c_str());
            }
            levels.pop_back();
            if (levels.empty()) return false;
            KtAddError(kCannotInclude);
        }
    };
    while (!levels.empty()) {
        Level& level = *levels.back();
        Resolved& resolved = *level.resolved;
        if (resolved.m_mapping->includes.count() > 0) resolved.takeStock();
        if (!level.next.atEnd()) {
            const KaMapping::Include* record = *level.next.data();
            level.next.next();
            std::unique_ptr<Resolved> sub(new Resolved);
            if (!ReadFileAlone(sub->mapping(), record->fileName, guard)) {
                KtAddError(kCannotInclude);
                return fail();
            }
            Resolved* read = sub.get();
            level.reading = std::move(sub);
            level.readingRecord = record;
            levels.emplace_back(new Level(read, record->fileName));
            continue;
        }
        for (size_t i = 0; i < level.subs.size(); ++i) {
            if (!resolved.merge(std::move(level.subs[i]), level.records[i]->bodyIdOffset,
                                level.records[i]->sysVarIdOffset)) {
                KtAddError(kCannotInclude);
                return fail();
            }
        }
        if (resolved.m_mapping->includes.count() > 0) resolved.m_merged = true;
        if (level.path.isNull()) break;
        guard.leave();
        levels.pop_back();
        Level& above = *levels.back();
        above.subs.push_back(std::move(above.reading));
        above.records.push_back(above.readingRecord);
    }
    return true;
}

// The checks of KaMergeSubMapping, on the sums: they agree with what it
// would find on the mappings themselves.
bool Resolved::merge(std::unique_ptr<Resolved> sub, int bodyIdOffset, int sysVarIdOffset) {
    sub->takeStock();
    const long long offset = sysVarIdOffset < 0 ? m_numSysVars : sysVarIdOffset;
    const int subCount = std::max(sub->m_numSysVars, sub->m_maxSysVarId);
    bool clash = (subCount > 0 && 1 + offset <= m_numSysVars) || subCount + offset > INT_MAX;
    if (!clash && !sub->m_bodyIds.empty())
        clash = sub->m_bodyIds.min() + bodyIdOffset < 1 ||
                sub->m_bodyIds.max() + bodyIdOffset > KaMaxBodyId ||
                KtShiftedIntSet::meet(m_bodyIds, sub->m_bodyIds, bodyIdOffset);
    if (clash) {
        reportClash(*sub, bodyIdOffset, sysVarIdOffset);
        return false;
    }
    // Every id of the include is at most subCount, so all of them move.
    if (sub->m_maxSysVarId >= 1)
        m_maxSysVarId = std::max(m_maxSysVarId, static_cast<int>(sub->m_maxSysVarId + offset));
    if (!sub->m_bodyIds.empty())
        m_maxMergedBodyId = std::max(m_maxMergedBodyId, sub->m_bodyIds.max() + bodyIdOffset);
    KtShiftedIntSet::unite(m_bodyIds, std::move(sub->m_bodyIds), bodyIdOffset);
    m_numSysVars = std::max(m_maxSysVarId, m_maxSliderId);
    m_parts.push_back({std::move(sub), bodyIdOffset, offset});
    return true;
}

// A merge that clashes is made for real, on the mapping as merged so far
// and the include's, so that its message names what the merge itself
// names. What is moved there is lost; the read fails anyway.
void Resolved::reportClash(Resolved& sub, int bodyIdOffset, int sysVarIdOffset) {
    KaMapping merged(*m_mapping);
    merged.clearIncludes();
    moveBodyMaps(merged, false);
    merged.numSysVars = m_numSysVars;
    KaMapping included;
    sub.moveBodyMaps(included, true);
    included.numSysVars = sub.m_numSysVars;
    if (KaMergeSubMapping(merged, included, bodyIdOffset, sysVarIdOffset))
        KtProgrammingError("KaMappingFile: the sums of an include judged a merge that does not clash");
}

// Every body map of `from` goes to the end of `into`, moved by the offsets;
// `from` is left without body maps.
void MoveEveryBodyMap(KaMapping& from, KaMapping& into, long long bodyIdOffset, long long sysVarIdOffset) {
    for (KtListIterator<KaUnlockedBodyMap*> it(from.bodyMaps); !it.atEnd(); it.next()) {
        KaUnlockedBodyMap* bodyMap = *it.data();
        bodyMap->bodyId = static_cast<int>(bodyMap->bodyId + bodyIdOffset);
        if (sysVarIdOffset != 0) KaOffsetSysVarIds(*bodyMap, INT_MAX, sysVarIdOffset);
        into.add(bodyMap);
    }
    from.bodyMaps.removeAll();
    from.bodyMapsById.setSize(0);
}

void Resolved::moveBodyMaps(KaMapping& into, bool own) {
    struct Step {
        Resolved* level;
        long long bodyIdOffset;
        long long sysVarIdOffset;
        bool own;
    };
    // Depth first without recursion: a chain may be as deep as its files
    // are many.
    std::vector<Step> steps{{this, 0, 0, own}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (step.own) MoveEveryBodyMap(*step.level->m_mapping, into, step.bodyIdOffset, step.sysVarIdOffset);
        for (auto part = step.level->m_parts.rbegin(); part != step.level->m_parts.rend(); ++part)
            steps.push_back({part->sub.get(), step.bodyIdOffset + part->bodyIdOffset,
                             step.sysVarIdOffset + part->sysVarIdOffset, true});
    }
}

void Resolved::finish() {
    if (!m_merged) return;
    KaMapping& mapping = *m_mapping;
    // The table of body maps by id grows once, not once per larger id.
    if (m_maxMergedBodyId >= mapping.bodyMapsById.count())
        mapping.bodyMapsById.setSize(static_cast<int>(m_maxMergedBodyId + 1), nullptr);
    moveBodyMaps(mapping, false);
    mapping.clearIncludes();
    mapping.numSysVars = m_numSysVars;
}

// The file alone. Only a regular file is opened: a device or a named pipe
// would block the reading or never end it. The file goes on the chain of
// the files being read, where it stays when this succeeds; the caller takes
// it off once its includes are resolved.
bool ReadFileAlone(KaMapping& mapping, const KtStr& path, KtIncludeGuard& guard) {
    if (!KtCheckRegularInput(path.c_str(), kNotRegular)) return false;
    KtCompIFStream in;
    const KtStatusMark opening;
    in.open(path.c_str(), &KtGlobalStatus);
    if (opening.errorSince()) return false;
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpenPath, path.c_str());
        return false;
    }
    if (!guard.enter(KtCompressedVariant(path.c_str()).c_str())) {
        KtAddError(kIncludeCycle, path.c_str());
        return false;
    }
    bool ok = ReadBodyAlone(mapping, in);
    // Finishing judges the decompressor on the whole file: a cut or corrupt
    // compressed file fails here even when what came through parsed, also
    // past an END line. It is closed before its includes are read, so that
    // a deep chain holds no file open.
    if (!(ok ? in.finish() : in.close())) ok = false;
    if (!ok) {
        guard.leave();
        KtAddError(kCannotReadPath, path.c_str());
    }
    return ok;
}

// With `resolved` (standing for `mapping`) the file's includes are
// resolved into it while the file is still on the chain.
bool ReadFileInChain(KaMapping& mapping, const KtStr& path, KtIncludeGuard& guard, Resolved* resolved) {
    if (!ReadFileAlone(mapping, path, guard)) return false;
    const bool ok = !resolved || resolved->resolve(guard);
    guard.leave();
    if (!ok) KtAddError(kCannotReadPath, path.c_str());
    return ok;
}

bool ResolveOutermost(KaMapping& mapping, KtIncludeGuard& guard) {
    Resolved resolved(mapping);
    if (!resolved.resolve(guard)) return false;
    resolved.finish();
    return true;
}

}  // namespace

bool KaReadMappingBody(KaMapping& mapping, std::istream& in, bool resolveIncludes) {
    if (!ReadBodyAlone(mapping, in)) return false;
    KtIncludeGuard guard;
    return !resolveIncludes || ResolveOutermost(mapping, guard);
}

bool KaReadMappingFile(KaMapping& mapping, const KtStr& path, bool resolveIncludes) {
    KtIncludeGuard guard;
    if (!resolveIncludes) return ReadFileInChain(mapping, path, guard, nullptr);
    Resolved resolved(mapping);
    if (!ReadFileInChain(mapping, path, guard, &resolved)) return false;
    resolved.finish();
    return true;
}

bool KaResolveMappingIncludes(KaMapping& mapping) {
    KtIncludeGuard guard;
    return ResolveOutermost(mapping, guard);
}

// ----------------------------------------------------------------- writing

void KaWriteBodyRecord(std::ostream& out, const KaUnlockedBodyMap& bodyMap) {
    out << bodyMap.bodyId << "\n";
    for (int i = 0; i < bodyMap.count(); ++i) out << (i ? " " : "") << bodyMap[i]->dofCode();
    out << "\n";
    for (int code = 1; code <= 6; ++code) {
        const KaUnlockedTransform* last = nullptr;
        for (int i = 0; i < bodyMap.count(); ++i)
            if (bodyMap[i]->dofCode() == code) last = bodyMap[i];
        const KaSysVarComb* comb = KaSysVarCombOf(last);
        if (!comb) {
            out << (last ? KaSimpleSysVarId(*last) : 0) << "\n";
            continue;
        }
        const int pairs = comb->sysVarIds.count();
        out << -(pairs + 1) << " ";
        KtWriteFloat(out, comb->constant) << " ";
        for (int p = 0; p < pairs; ++p) {
            out << comb->sysVarIds[p] << " ";
            KtWriteFloat(out, p < comb->coefficients.count() ? comb->coefficients[p] : 0.0f) << " ";
        }
        out << "\n";
    }
}

namespace {

// A slider line of a block that starts with '#' or '}' would read as a
// comment or as the block's end, losing the slider; such groups are
// written as one line, which reads back the same.
bool SlidersFitABlock(const KaMapping::SliderGroup& group) {
    for (const KaMapping::Slider& slider : group.sliders) {
        if (slider.name.length() > 0 && (slider.name[0] == '#' || slider.name[0] == '}')) return false;
    }
    return true;
}

}  // namespace

void KaWriteGraphicMappingFile(const KaMapping& mapping, std::ostream& out) {
    char version[16];
    std::snprintf(version, sizeof version, "v%.1f", kVersion);
    out << KaGraphicMappingFileId << "\n" << version << "\n";
    out << mapping.numSysVars << "\n" << mapping.bodyMaps.count() << "\n";
    for (KtListIterator<KaUnlockedBodyMap*> it(mapping.bodyMaps); !it.atEnd(); it.next())
        KaWriteBodyRecord(out, **it.data());
    if (mapping.materialTextureIndexMaps.count() > 0) {
        out << kMaterialMapsKey << " {\n";
        for (KtListIterator<KaMapping::MaterialTextureIndexMap> it(mapping.materialTextureIndexMaps);
             !it.atEnd(); it.next())
            out << "  " << it.data()->materialId << " " << it.data()->sysVarId << "\n";
        out << "}\n";
    }
    for (const KaMapping::SliderGroup& group : mapping.sliderGroups) {
        out << kBlendEffectMapKey << " {\n  SLIDER_GROUP: " << group.name << "\n";
        if (SlidersFitABlock(group)) {
            out << "  SLIDERS {\n";
            for (const KaMapping::Slider& slider : group.sliders)
                out << "    " << slider.name << " " << slider.sysVarId << "\n";
            out << "  }\n";
        } else {
            out << "  SLIDERS:";
            for (const KaMapping::Slider& slider : group.sliders)
                out << " " << slider.name << " " << slider.sysVarId;
            out << "\n";
        }
        out << "}\n";
    }
    for (KtListIterator<KaMapping::Include*> it(mapping.includes); !it.atEnd(); it.next()) {
        const KaMapping::Include& record = **it.data();
        out << kIncludeKey << " {\n";
        out << "  FILE_NAME: " << KtCollapsedEnvPath(record.fileName, KtDataDirVariableName()) << "\n";
        out << "  BODY_ID_OFFSET: " << record.bodyIdOffset << "\n";
        if (record.sysVarIdOffset != -1)
            out << "  SYSTEM_VARIABLE_ID_OFFSET: " << record.sysVarIdOffset << "\n";
        out << "}\n";
    }
    out.flush();
}

std::ostream& operator<<(std::ostream& out, const KaMapping& mapping) {
    KaWriteGraphicMappingFile(mapping, out);
    return out;
}

namespace {

enum SaveResult { Saved, NotOpened, NotWritten };

// Writes and closes, with the reasons of a failure in `status`.
SaveResult WriteAndClose(const KaMapping& mapping, const KtStr& path, KtStatus& status) {
    KtCompOFStream out;
    out.open(path.c_str(), &status);
    if (!out.is_open() || out.fail()) {
        KtAddError(&status, kCannotOpenForWriting, path.c_str());
        return NotOpened;
    }
    errno = 0;
    KaWriteGraphicMappingFile(mapping, out);
    bool ok = !out.fail();
    if (!ok) KtAddSystemError(&status, errno ? errno : EIO);
    // The close finishes the file and judges the compressor, which reports
    // its own failure; a plain close that fails has only errno to tell.
    const KtStatusMark closing(&status);
    errno = 0;
    if (!out.close()) {
        if (ok && !closing.messageSince()) KtAddSystemError(&status, errno ? errno : EIO);
        ok = false;
    }
    return ok ? Saved : NotWritten;
}

}  // namespace

bool KaSaveGraphicMappingFile(const KaMapping& mapping, const char* path) {
    if (!KtCheckWritable(path)) return false;
    // The mapping goes to a new file beside the destination, which takes its
    // place only once whole: a failed save leaves the old file as it was.
    KtFileReplacement replacement;
    if (!replacement.begin(path, &KtGlobalStatus)) {
        KtAddError(kCannotWrite, path);
        return false;
    }
    KtStatus status;
    const SaveResult result = WriteAndClose(mapping, replacement.writePath(), status);
    replacement.takeMessages(status, &KtGlobalStatus);
    if (result == NotOpened) return false;
    if (result == NotWritten || !replacement.commit(&KtGlobalStatus)) {
        KtAddError(kCannotWrite, path);
        return false;
    }
    return true;
}
