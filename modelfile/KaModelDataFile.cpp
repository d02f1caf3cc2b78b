/*
 * Reads and writes the sectioned text form of model data. Reading goes from the header check to a
 * loop that takes one entry at a time, matches its key against the top-level words and then the
 * section table, and lets the table's row parse the section; checks across records run once the
 * text has ended. A parsed result is offered to the installed cache before its includes are
 * resolved. Writing sends the header and then walks the section table in order. A failure ends the
 * work at once, so the data or the stream may be left partly filled.
 */
#include "modelfile/KaModelDataFile.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>

#include "modelfile/KaMDSection.h"
#include "modelfile/KaMDSectionTable.h"
#include "modelfile/KaMDSectionsMaterial.h"
#include "modelfile/KaModelDataCache.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtCompIFStream.h"
#include "toolkit/system/KtFileCheck.h"
#include "toolkit/system/KtPathName.h"
#include "toolkit/text/KtNumberScan.h"
#include "toolkit/text/KtValueParse.h"

const char KaModelFileId[] = "Kel Graphic Model File";

namespace {

const float kVersion = 2.0f;
const int kIdLineLimit = 79;
const int kCancelPollEvery = 40;

// Header.
const char kCannotReadLine[] = "Unable to read from file.";
const char kBadType[] = "Invalid datafile type.";
const char kNoVersionLetter[] = "Unable to read version identifier.";
const char kNotVersionLetter[] = "Version identifier not found.";
const char kNoVersion[] = "Unable to read datafile version number.";
const char kBadVersion[] = "Unsupported datafile version %.2f. Application supports version %.2f.";
const char kNotModelFile[] = "File is not a valid %s.";

// Top level.
const char kUnknownKeyPrefix[] = "Unrecognized key word \"";
const char kUnknownKeySuffix[] = "\".";
const char kBadBodies[] = "Invalid value for BODIES section.";
const char kBadMaterials[] = "Invalid value for MATERIALS section.";
const char kBadCombine[] = "Invalid value for COMBINE_VERTEX_NORMALS.";
const char kAfterInclude[] = "%s cannot occur after an INCLUDE section.";
const char kBadSlider[] = "Invalid slider name '%s' used in the blend effects.";
const char kExternal[] = "EXTERNAL";

// Writing.
const char kCannotWrite[] = "Unable to write file.";

// BODIES or MATERIALS: a value entry of exactly "EXTERNAL" sets the flag.
bool ReadExternal(bool isValue, const KtStr& value, bool& flag, const char* failure) {
    // An entry that is not a plain value is refused whatever its text, and the flag then stays as
    // it was.
    if (!isValue || value != kExternal) {
        KtAddError(KtStr(failure));
        return false;
    }
    flag = true;
    return true;
}

bool ReadCombineNormals(KaModelData& data, const KtStr& value) {
    // The parse gets a copy to work on because the value is const, and the data is set only once
    // the parse has succeeded.
    KtStr rest = value;
    bool combine = true;
    if (!KtParseBool(rest, combine, nullptr)) {
        KtAddError(kBadCombine);
        return false;
    }
    data.combineVertexNormals = combine;
    return true;
}

// The checks once the whole text is read; the blend sliders only after
// the geometry passed.
bool CheckParsed(const KaModelData& data) {
    return data.checkGeometryBodies(&KtGlobalStatus) && KaCheckModelBlendSliders(data);
}

}  // namespace

// ------------------------------------------------------------------ header

bool KaReadModelHeaderV2(std::istream& in, float* version, KtStatus* status) {
    // One more than the limit, for the closing null: a line of 79 characters fits, and an 80th
    // makes getline fail.
    char line[kIdLineLimit + 1];
    in.getline(line, sizeof line);
    // A longer line fails as well: it was cut.
    if (in.fail()) {
        KtAddError(status, kCannotReadLine);
        return false;
    }
    // Only the length of the identifier is compared, without its closing null, so further text on
    // the line is accepted.
    if (std::strncmp(line, KaModelFileId, sizeof KaModelFileId - 1) != 0) {
        KtAddError(status, kBadType);
        return false;
    }
    char letter = 0;
    // The extraction skips white space, so blank lines before the letter do no harm.
    if (!(in >> letter)) {
        KtAddError(status, kNoVersionLetter);
        return false;
    }
    if (letter != 'v') {
        KtAddError(status, kNotVersionLetter);
        return false;
    }
    double number = 0.0;
    KtNumberScan(in) >> number;
    if (in.fail()) {
        KtAddError(status, kNoVersion);
        return false;
    }
    const float read = static_cast<float>(number);
    // Only major version 2 up to 2.00 passes: 1.9 has floor 1, 2.5 exceeds 2, and the negated form
    // also turns down a NaN, for which both comparisons are false.
    if (!(read <= kVersion && std::floor(read) == kVersion)) {
        KtAddError(status, kBadVersion, read, kVersion);
        return false;
    }
    if (version) *version = read;
    return true;
}

bool KaCheckModelFileHeaderV2(const char* path, float* version, KtStatus* status) {
    // A device or a named pipe would block the check or never end it.
    if (!KtCheckRegularInput(path, "'%s' is not a regular file.", status)) return false;
    KtCompIFStream in;
    in.open(path, status);
    if (!in.is_open() || in.fail()) return false;
    // The result is kept rather than returned at once, so that finish runs after a bad header too.
    const bool ok = KaReadModelHeaderV2(in, version, status);
    // Finishing reads a decompressor's output to its end before closing, so
    // that the program can finish and is judged on the whole file.
    return in.finish() && ok;
}

KtStr KaModelFileImageFolder(const char* path) {
    KtStr folder = KtDirName(path);
    // WriteSections takes a null folder for a stream, so a path for which KtDirName gives null
    // gets the current folder instead.
    if (folder.isNull()) folder = ".";
    return folder;
}

// ----------------------------------------------------------------- reading

bool KaParseModelText(KaModelData& data, std::istream& in, const KtStr& baseDir) {
    int entries = 0;
    bool afterInclude = false;
    KaMDBodyLookup bodies(data);
    KaMDMaterialLookup materials(data.materials);
    for (;;) {
        KtStr key;
        // A section's text is handed over where the reader left it, so the
        // largest section is not copied before it is read.
        KtTaggedValue value;
        bool isValue = false;
        if (!KaMDNextEntry(in, key, value, isValue)) return false;
        // A null key is the end of the text, so a closing END is optional.
        if (key.isNull() || KaMDKeyIs(key, "END")) break;
        bool mayFollowInclude = false;
        if (KaMDKeyIs(key, "COMMENT")) {
            mayFollowInclude = true;
        } else if (KaMDKeyIs(key, "BODIES")) {
            if (!ReadExternal(isValue, value.str(), data.bodiesExternal, kBadBodies)) return false;
        } else if (KaMDKeyIs(key, "MATERIALS")) {
            if (!ReadExternal(isValue, value.str(), data.materialsExternal, kBadMaterials)) return false;
        } else if (KaMDKeyIs(key, "COMBINE_VERTEX_NORMALS")) {
            if (!ReadCombineNormals(data, value.str())) return false;
        } else if (const KaMDSectionRow* row = KaFindMDSection(key)) {
            KtTaggedValueStream text(value);
            KaMDSectionContext context;
            context.key = key;
            context.baseDir = baseDir;
            context.bodies = &bodies;
            context.materials = &materials;
            if (!row->read(data, text, context)) return false;
            // A row with endsRecords starts the restricted part and lets its own entry through, so
            // several such sections may follow one another; after them only COMMENT and END are
            // accepted besides.
            if (row->endsRecords) afterInclude = mayFollowInclude = true;
        } else {
            KtAddError(KtStr(kUnknownKeyPrefix) + key + kUnknownKeySuffix);
            return false;
        }
        // Counts each entry, comments included, so cancelling is looked for after entries 40, 80,
        // 120 and so on.
        if (++entries % kCancelPollEvery == 0 && KtCheckCanceled()) return false;
        // Tested after the entry was read, so a forbidden section may already have changed the
        // data when the parse fails.
        if (afterInclude && !mayFollowInclude) {
            KtAddError(kAfterInclude, key.c_str());
            return false;
        }
    }
    return CheckParsed(data);
}

bool KaReadModelData(KaModelData& data, std::istream& in, const KtStr& baseDir, bool resolveIncludes,
                     const KtStr& cacheKey) {
    KaModelDataCache* cache = KaGetModelDataCache();
    const KaModelData* cached = cache && !cacheKey.isNull() ? cache->find(cacheKey.c_str()) : nullptr;
    if (cached) {
        // On a hit nothing more is read from the stream, and whatever the data held before is
        // replaced.
        data.copyFrom(*cached);
    } else {
        if (!KaParseModelText(data, in, baseDir)) return false;
        // Stored before the includes are resolved, so the entry holds the include records as
        // parsed and a later hit resolves them anew when asked to.
        KaCacheModelData(cacheKey, data);
    }
    if (!resolveIncludes) return true;
    // The resolver's outcome is read from the status: the mark set before it tells whether an
    // error was added since, leaving older errors out of account.
    const KtStatusMark resolving;
    KaResolveModelIncludes(data);
    return !resolving.errorSince();
}

bool KaReadModelData(KaModelData& data, std::istream& in, const KtStr& baseDir, bool resolveIncludes) {
    return KaReadModelData(data, in, baseDir, resolveIncludes, KtStr());
}

bool KaReadModelDataWithHeader(KaModelData& data, std::istream& in, const KtStr& baseDir,
                               bool resolveIncludes, const KtStr& cacheKey) {
    if (!KaReadModelHeaderV2(in, nullptr, &KtGlobalStatus)) {
        KtAddError(kNotModelFile, KaModelFileId);
        return false;
    }
    return KaReadModelData(data, in, baseDir, resolveIncludes, cacheKey);
}

bool KaReadModelDataWithHeader(KaModelData& data, std::istream& in, const KtStr& baseDir,
                               bool resolveIncludes) {
    return KaReadModelDataWithHeader(data, in, baseDir, resolveIncludes, KtStr());
}

bool KaCheckModelBlendSliders(const KaModelData& data, KtStatus* status) {
    // The first group of each name, so that many effects are checked in
    // time linear in their number.
    std::unordered_map<std::string, const KaMDSliderGroup*> groups;
    const KaMDSliderGroup* unnamed = nullptr;
    // Going backwards lets a plain assignment leave the first group of a name in place: with
    // groups 0 and 3 both named "a", 3 is stored and then replaced by 0.
    for (int g = data.sliderGroups.count() - 1; g >= 0; --g) {
        const KaMDSliderGroup* group = data.sliderGroups[g];
        if (!group) continue;
        if (group->name.isNull())
            unnamed = group;
        else
            groups[std::string(group->name.c_str(), static_cast<size_t>(group->name.length()))] = group;
    }
    for (int i = 0; i < data.vertices.count(); ++i) {
        if (!data.vertices[i]) continue;
        for (KtListIterator<KaMDBlendVEffects*> it(data.vertices[i]->effects.blendEffects); !it.atEnd();
             it.next()) {
            const KaMDBlendVEffects* blend = *it.data();
            if (!blend) continue;
            const KtStr& name = blend->sliderGroupName;
            // An effect with a null group name is matched to the first unnamed group; when there
            // is none the pointer is null and the test below fails.
            const KaMDSliderGroup* group = unnamed;
            if (!name.isNull()) {
                const auto found = groups.find(std::string(name.c_str(), static_cast<size_t>(name.length())));
                group = found == groups.end() ? nullptr : found->second;
            }
            if (!group || group->findSlider(blend->sliderName) < 0) {
                KtAddError(status, kBadSlider, KaMDText(blend->sliderName));
                return false;
            }
        }
    }
    return true;
}

// ----------------------------------------------------------------- writing

namespace {

// The sections in table order; with `bulk`, it writes the vertex sets and
// geometry in place of the data's own. The materials' image names are
// written for a file in `imageFolder` (null: a stream).
bool WriteSections(const KaModelData& data, std::ostream& out, KtStatus* status, const KaMDRecordWriter* bulk,
                   const KtStr& imageFolder) {
    // The three flags are written only when they differ from the defaults of a new object, so a
    // line left out reads back the same there.
    if (data.bodiesExternal) out << "BODIES: EXTERNAL\n";
    if (data.materialsExternal) out << "MATERIALS: EXTERNAL\n";
    if (!data.combineVertexNormals) out << "COMBINE_VERTEX_NORMALS: false\n";
    int count = 0;
    const KaMDSectionRow* rows = KaMDSectionRows(count);
    for (int i = 0; i < count; ++i) {
        const bool vertices = KaMDKeyIs(KtStr(rows[i].key), "VERTICES");
        // The one callback writes both kinds at the VERTICES row; the GEOMETRY row is then passed
        // over, as calling it there too would write everything twice.
        if (bulk && (vertices || KaMDKeyIs(KtStr(rows[i].key), "GEOMETRY"))) {
            if (vertices && !(*bulk)(out, status)) return false;
        } else if (!imageFolder.isNull() && KaMDKeyIs(KtStr(rows[i].key), "MATERIAL")) {
            if (!KaMDWriteMaterialSectionsIn(data, imageFolder, out, status)) return false;
        } else if (!rows[i].write(data, out, status)) {
            return false;
        }
    }
    // The last sections' writers leave the stream to be judged here, so
    // that a write that failed at the end never passes for a whole file.
    out.flush();
    if (out.fail()) {
        KtAddError(status, kCannotWrite);
        return false;
    }
    return true;
}

bool WriteText(const KaModelData& data, std::ostream& out, const KaMDRecordWriter* bulk,
               const KtStr& imageFolder) {
    // This version line is one the header check accepts: the letter v, then 2.00.
    out << KaModelFileId << "\nv2.00\n";
    if (out.fail()) {
        KtAddError(kCannotWrite);
        return false;
    }
    return WriteSections(data, out, &KtGlobalStatus, bulk, imageFolder);
}

}  // namespace

bool KaWriteModelText(const KaModelData& data, std::ostream& out) {
    return WriteText(data, out, nullptr, KtStr());
}

bool KaWriteModelText(const KaModelData& data, std::ostream& out, const KtStr& imageFolder) {
    return WriteText(data, out, nullptr, imageFolder);
}

bool KaWriteModelTextWith(const KaModelData& data, std::ostream& out, const KtStr& imageFolder,
                          const KaMDRecordWriter& verticesAndGeometry) {
    return WriteText(data, out, &verticesAndGeometry, imageFolder);
}

// No header comes first, so the result suits KaReadModelData rather than
// KaReadModelDataWithHeader. With the null folder, the table's own writer handles the materials.
bool KaWriteModelSections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    return WriteSections(data, out, status, nullptr, KtStr());
}

bool KaWriteModelVerticesAndGeometry(const KaModelData& data, std::ostream& out, KtStatus* status) {
    // VERTICES goes first. The stream is not flushed or tested afterwards as in WriteSections, so
    // that is left to the caller.
    for (const char* key : {"VERTICES", "GEOMETRY"}) {
        const KaMDSectionRow* row = KaFindMDSection(KtStr(key));
        if (row && !row->write(data, out, status)) return false;
    }
    return true;
}
