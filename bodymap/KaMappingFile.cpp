#include "bodymap/KaMappingFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtCompOFStream.h"
#include "toolkit/system/KtCompressedName.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtFileReplacement.h"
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

// Saving.
const char kCannotOpenForWriting[] = "Unable to open '%s'.";
const char kCannotWrite[] = "Unable to write '%s'.";

const char kMaterialMapsKey[] = "MATERIAL_TEXTURE_INDEX_MAPS";
const char kBlendEffectMapKey[] = "BLEND_EFFECT_MAP";
const char kIncludeKey[] = "INCLUDE";
const char kEndKey[] = "END";

// The files being read, outermost first, by device and inode: an include
// already among them would recurse without end.
typedef std::vector<std::pair<dev_t, ino_t>> FileChain;

bool ReadFileInChain(KaMapping& mapping, const KtStr& path, bool resolveIncludes, FileChain& chain);
bool ReadBodyInChain(KaMapping& mapping, std::istream& in, bool resolveIncludes, FileChain& chain);
bool ResolveIncludesInChain(KaMapping& mapping, FileChain& chain);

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
    for (size_t i = 0; i < read.sliders.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (read.sliders[j].name == read.sliders[i].name) {
                KtAddError(kRepeatedSlider, read.sliders[i].name.c_str());
                return false;
            }
        }
    }
    if (group.isNull()) {
        KtAddError(kNoGroup);
        return false;
    }
    read.name = group;
    mapping.sliderGroups.push_back(read);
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

bool ReadBodyInChain(KaMapping& mapping, std::istream& in, bool resolveIncludes, FileChain& chain) {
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
    if (resolveIncludes) return ResolveIncludesInChain(mapping, chain);
    return true;
}

bool ReadFileInChain(KaMapping& mapping, const KtStr& path, bool resolveIncludes, FileChain& chain) {
    KtCompIFStream in;
    const KtMessage* before = KtGlobalStatus.newest();
    in.open(path.c_str(), &KtGlobalStatus);
    if (KtGlobalStatus.newest() != before && KtIsError()) return false;
    if (!in.is_open() || in.fail()) {
        KtAddError(kCannotOpenPath, path.c_str());
        return false;
    }
    // The file itself, whatever name reached it: a link or another
    // spelling of the path is still the same file.
    struct stat info;
    const KtStr opened = KtCompressedVariant(path.c_str());
    const bool known = stat(opened.c_str(), &info) == 0;
    if (known) {
        for (const auto& file : chain) {
            if (file.first == info.st_dev && file.second == info.st_ino) {
                KtAddError(kIncludeCycle, path.c_str());
                return false;
            }
        }
        chain.push_back({info.st_dev, info.st_ino});
    }
    bool ok = ReadBodyInChain(mapping, in, resolveIncludes, chain);
    if (known) chain.pop_back();
    // Closing judges the decompressor: a cut or corrupt compressed file
    // fails here even when what came through parsed.
    if (!in.close()) ok = false;
    if (!ok) {
        KtAddError(kCannotReadPath, path.c_str());
        return false;
    }
    return true;
}

bool ResolveIncludesInChain(KaMapping& mapping, FileChain& chain) {
    if (mapping.includes.count() == 0) return true;
    std::vector<std::unique_ptr<KaMapping>> subs;
    std::vector<const KaMapping::Include*> records;
    for (KtListIterator<KaMapping::Include*> it(mapping.includes); !it.atEnd(); it.next()) {
        const KaMapping::Include* record = *it.data();
        std::unique_ptr<KaMapping> sub(new KaMapping);
        if (!ReadFileInChain(*sub, record->fileName, true, chain)) {
            KtAddError(kCannotInclude);
            return false;
        }
        subs.push_back(std::move(sub));
        records.push_back(record);
    }
    // Merged into a copy, so that a failure leaves nothing half-merged.
    KaMapping merged(mapping);
    for (size_t i = 0; i < subs.size(); ++i) {
        if (!ResolveIncludesInChain(*subs[i], chain) ||
            !KaMergeSubMapping(merged, *subs[i], records[i]->bodyIdOffset, records[i]->sysVarIdOffset)) {
            KtAddError(kCannotInclude);
            return false;
        }
    }
    merged.clearIncludes();
    merged.updateNumSysVars();
    mapping.assign(merged);
    return true;
}

}  // namespace

bool KaReadMappingBody(KaMapping& mapping, std::istream& in, bool resolveIncludes) {
    FileChain chain;
    return ReadBodyInChain(mapping, in, resolveIncludes, chain);
}

bool KaReadMappingFile(KaMapping& mapping, const KtStr& path, bool resolveIncludes) {
    FileChain chain;
    return ReadFileInChain(mapping, path, resolveIncludes, chain);
}

bool KaResolveMappingIncludes(KaMapping& mapping) {
    FileChain chain;
    return ResolveIncludesInChain(mapping, chain);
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
    const KtMessage* before = status.newest();
    errno = 0;
    if (!out.close()) {
        if (ok && status.newest() == before) KtAddSystemError(&status, errno ? errno : EIO);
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
