/*
 * Turns the text of a material block into a record and a record back into text. The table row
 * passes the stream to the material reader, which walks the entries and gives each nested texture
 * block to the texture reader as a stream of its own. Errors go to the global status, and a mark
 * set before a nested read tells the outer level whether that read failed. The data receives a
 * material only after a read without errors and a check that its name is new. Image paths are
 * completed on reading and shortened on writing, so the two steps must stay exact inverses.
 */
#include "modelfile/KaMDSectionsMaterial.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"
#include "toolkit/system/KtDirectoryResolver.h"
#include "toolkit/system/KtEnvPath.h"
#include "toolkit/system/KtPathName.h"

namespace {

const char kUnknownKey[] = "Unrecognized key word \"%s\".";
const char kWriteFailed[] = "Unable to write file.";

// MATERIAL.
const char kBadMaterialName[] = "Invalid value for NAME in MATERIAL section.";
const char kMaterialBlank[] = "Material names cannot contain spaces.";
// Filled with the key from the tables below, while the unknown-key message shows the key as the
// file spells it.
const char kBadValue[] = "Unable to read value for %s.";
const char kBadTexture[] = "Unable to read TEXTURE section.";
const char kNoMaterialName[] = "No NAME specified in MATERIAL section.";

// TEXTURE.
const char kBadTextureName[] = "Invalid value for NAME in TEXTURE section.";
const char kTextureBlank[] = "TEXTURE names cannot contain spaces.";
const char kBadAlphaImage[] = "Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.";
const char kBadType[] = "Invalid value for TYPE in TEXTURE section.";
const char kBadUnit[] = "Invalid value for UNIT in TEXTURE section.";
const char kUnreadableUnit[] = "Unable to read value for UNIT in TEXTURE section.";
const char kNoTextureName[] = "No NAME specified in TEXTURE section.";

// Top level.
const char kCannotReadMaterial[] = "Unable to read MATERIAL section.";
const char kRepeatedMaterial[] = "Multiple materials have name \"%s\".";
const char kCannotWriteMaterial[] = "Unable to write MATERIAL section.";

// The colour keys in writing order, with the record member each fills.
struct ColorKey {
    const char* key;
    // A pointer to member lets one loop reach the right field through `material.*member`, both
    // when reading and when writing.
    KaMDOptional<KaMDColor> KaMDMaterial::*member;
};
const ColorKey kColors[] = {
    {"EMISSION", &KaMDMaterial::emission},
    {"AMBIENT", &KaMDMaterial::ambient},
    {"DIFFUSE", &KaMDMaterial::diffuse},
    {"SPECULAR", &KaMDMaterial::specular},
};

struct FloatKey {
    const char* key;
    KaMDOptional<float> KaMDMaterial::*member;
};
// A row added here is both read and written without further code; its place decides where its line
// stands in the file.
const FloatKey kFloats[] = {
    {"SHININESS", &KaMDMaterial::shininess},
    {"ALPHA", &KaMDMaterial::alpha},
};

// An image name as stored: "$" references expanded, a relative name put
// below the base directory.
KtStr ImagePath(KtStr name, const KtStr& baseDir) {
    // Expansion must come first: a name that starts with "$" may turn out absolute only
    // afterwards, and must then not be joined to the base directory.
    KtExpandEnvPathInPlace(name);
    // With the base "/models/car", "skin.rgb" becomes "/models/car/skin.rgb", while
    // "/tex/skin.rgb" stays as it is. The length test keeps name[0] from being read in an empty
    // name.
    if (!baseDir.isNull() && !(name.length() > 0 && name[0] == '/')) name = KtJoinPath(baseDir, name);
    return name;
}

// An image name as written to a file in `folder` (null: a stream). A name
// inside the folder is written as the rest of it, which its reader
// completes against that same folder: written in full, it would be
// completed once more and move one folder deeper with each save. Only a
// rest that reads back as the very name is taken: not one the expansion
// would change, nor one that starts with a blank, which the value's reader
// trims.
KtStr WrittenPath(const KtStr& name, const KtStr& folder) {
    // A null folder or null name gives 0, which skips the shortening and leads to the full form at
    // the end.
    const int inside = folder.isNull() || name.isNull() ? 0 : folder.length();
    // The name must be longer than the folder, or no rest would be left to write. A matching
    // prefix is not yet proof of being inside, see the next step.
    if (inside > 0 && name.length() > inside &&
        std::memcmp(name.c_str(), folder.c_str(), static_cast<size_t>(inside)) == 0) {
        // The rest starts behind the "/" that KtJoinPath puts between.
        const int rest = folder.lastChar() == '/' ? inside : name[inside] == '/' ? inside + 1 : 0;
        // For the folder "/models/car" (11 characters), "/models/car/skin.rgb" has "/" at index
        // 11, so rest is 12 and "skin.rgb" is left. "/models/car2/a.rgb" has "2" there, so rest is
        // 0 and the name counts as outside.
        if (rest > 0 && rest < name.length()) {
            const KtStr relative = name.fromIndex(rest);
            KtStr trimmed = relative;
            trimmed.trimLeft();
            if (relative[0] != '/' && trimmed.length() == relative.length() &&
                ImagePath(relative, folder) == name)
                return relative;
        }
    }
    // Reached by names outside the folder and by those whose rest failed the round trip above.
    return KtCollapsedEnvPath(name.isNull() ? KtStr("") : name, KtDataDirVariableName());
}

// Reads one colour or number entry of `key`; false when `key` is none.
bool ReadValueKey(KaMDMaterial& material, const KtStr& key, KtStr value, bool& failed) {
    // True means that the key was recognised, even if its numbers could not be read; `failed`
    // tells the two apart. Otherwise a bad number would also be reported as an unknown key.
    for (const ColorKey& c : kColors) {
        if (!KaMDKeyIs(key, c.key)) continue;
        // Parsed into a local first, so a value that cannot be read leaves the record's colour and
        // its unset flag as they were.
        float rgb[3] = {0, 0, 0};
        if (!KaMDParsePoint(value, rgb)) {
            KtAddError(kBadValue, c.key);
            failed = true;
            return true;
        }
        KaMDOptional<KaMDColor>& color = material.*c.member;
        color.value.r = rgb[0];
        color.value.g = rgb[1];
        color.value.b = rgb[2];
        // The writer skips a colour that is still unset, so without this the value would be lost
        // on the next save.
        color.unset = false;
        return true;
    }
    for (const FloatKey& f : kFloats) {
        if (!KaMDKeyIs(key, f.key)) continue;
        float number = 0;
        if (!KaMDParseFloat(value, number)) {
            KtAddError(kBadValue, f.key);
            failed = true;
            return true;
        }
        (material.*f.member).value = number;
        (material.*f.member).unset = false;
        return true;
    }
    return false;
}

}  // namespace

void KaReadMDTexture(KaMDTexture& texture, std::istream& text, const KtStr& baseDir) {
    // A false from KaMDNextEntry leaves at once, and only a null key leads to the name check
    // below. Entries may come in any order, and a repeated key replaces the earlier value.
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        if (KaMDKeyIs(key, "NAME")) {
            if (!isValue) {
                KtAddError(kBadTextureName);
                return;
            }
            if (KaMDHasBlank(value)) {
                KtAddError(kTextureBlank);
                KtAddError(kBadTextureName);
                return;
            }
            texture.imageName = ImagePath(value, baseDir);
        } else if (KaMDKeyIs(key, "ALPHA_OVERRIDE_IMAGE")) {
            // Blanks are not tested here, unlike for NAME.
            if (!isValue) {
                KtAddError(kBadAlphaImage);
                return;
            }
            texture.alphaOverrideImageName = ImagePath(value, baseDir);
        } else if (KaMDKeyIs(key, "TYPE")) {
            if (!isValue) {
                KtAddError(kBadType);
                return;
            }
            if (KaMDKeyIs(value, "2D_DECAL")) {
                texture.type = KaMDTexture::kDecal2D;
            } else if (KaMDKeyIs(value, "CUBE_ENV")) {
                texture.type = KaMDTexture::kCubeEnvironment;
            } else if (KaMDKeyIs(value, "2D_ENV")) {
                texture.type = KaMDTexture::kEnvironment2D;
            } else {
                // The section has failed, but its other entries are still
                // read.
                KtAddError(kBadType);
            }
        } else if (KaMDKeyIs(key, "UNIT")) {
            if (!isValue) {
                KtAddError(kBadUnit);
                return;
            }
            int unit = 0;
            if (!KaMDParseInt(value, unit)) {
                KtAddError(kUnreadableUnit);
                return;
            }
            texture.unit = unit;
        } else if (KaMDKeyIs(key, "S_ATTRIBUTES") || KaMDKeyIs(key, "T_ATTRIBUTES")) {
            // The last entry to set the type wins: TYPE CUBE_ENV followed by S_ATTRIBUTES ends as
            // 2D_ENV, and in the opposite order as CUBE_ENV.
            texture.type = KaMDTexture::kEnvironment2D;
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    // Can only be judged after the last entry, since NAME need not come first.
    if (texture.imageName.isNull()) KtAddError(kNoTextureName);
}

void KaReadMDMaterial(KaMDMaterial& material, std::istream& text, const KtStr& baseDir) {
    for (;;) {
        KtStr key, value;
        bool isValue = false;
        if (!KaMDNextEntry(text, key, value, isValue)) return;
        if (key.isNull()) break;
        bool failed = false;
        if (KaMDKeyIs(key, "NAME")) {
            if (!isValue) {
                KtAddError(kBadMaterialName);
                return;
            }
            if (KaMDHasBlank(value)) {
                KtAddError(kMaterialBlank);
                KtAddError(kBadMaterialName);
                return;
            }
            material.name = value;
        } else if (ReadValueKey(material, key, value, failed)) {
            // ReadValueKey has already added the message, so nothing more is reported here.
            if (failed) return;
        } else if (KaMDKeyIs(key, "TEXTURE")) {
            KaMDTexture texture;
            // Has to be set before the nested read: the global status may hold older errors, and
            // only those added from here on belong to this block.
            const KtStatusMark reading;
            KtISStream block(value.c_str());
            KaReadMDTexture(texture, block, baseDir);
            // This also catches an unknown TYPE word, after which the texture reader went on to
            // the end of its block.
            if (reading.errorSince()) {
                KtAddError(kBadTexture);
                return;
            }
            // TEXTURE blocks add up in file order, whereas a repeated colour or number replaces
            // the one before.
            material.textures.append(texture);
        } else if (KaMDKeyIs(key, "VERTEX_SHADER") || KaMDKeyIs(key, "FRAGMENT_SHADER")) {
            // Accepted and not kept.
        } else {
            KtAddError(kUnknownKey, key.c_str());
            return;
        }
    }
    if (material.name.isNull()) KtAddError(kNoMaterialName);
}

namespace {

// The field of a texture whose written path would not read back as it is.
const char* UnwritableTextureField(const KaMDTexture& texture, const KtStr& imageFolder) {
    // The path is judged in its written form, since that is what the reader will meet. A null
    // override image is passed over because no line is written for it.
    if (!KaMDWritableValue(WrittenPath(texture.imageName, imageFolder))) return "NAME";
    if (!texture.alphaOverrideImageName.isNull() &&
        !KaMDWritableValue(WrittenPath(texture.alphaOverrideImageName, imageFolder)))
        return "ALPHA_OVERRIDE_IMAGE";
    return nullptr;
}

}  // namespace

// The check is made here as well because this writer can be called alone; within a material the
// same fields have already passed with the same folder.
void KaWriteMDTexture(const KaMDTexture& texture, std::ostream& out, KtStatus* status,
                      const KtStr& imageFolder) {
    if (const char* field = UnwritableTextureField(texture, imageFolder)) {
        KaMDRefuse(status, "TEXTURE", texture.imageName, field);
        return;
    }
    out << "  TEXTURE {\n    NAME: " << KaMDValue{WrittenPath(texture.imageName, imageFolder)} << '\n';
    if (!texture.alphaOverrideImageName.isNull())
        out << "    ALPHA_OVERRIDE_IMAGE: "
            << KaMDValue{WrittenPath(texture.alphaOverrideImageName, imageFolder)} << '\n';
    if (texture.unit > 0) out << "    UNIT: " << texture.unit << '\n';
    if (texture.type == KaMDTexture::kEnvironment2D) out << "    TYPE: 2D_ENV\n";
    if (texture.type == KaMDTexture::kCubeEnvironment) out << "    TYPE: CUBE_ENV\n";
    out << "  }\n";
}

void KaWriteMDMaterial(const KaMDMaterial& material, std::ostream& out, KtStatus* status,
                       const KtStr& imageFolder) {
    // Every name is judged before any of the section is written.
    if (!KaMDCheckWritable(status, material.name, "MATERIAL", material.name, "NAME")) return;
    for (int i = 0; i < material.textures.count(); ++i) {
        if (const char* field = UnwritableTextureField(material.textures[i], imageFolder)) {
            // The message names the material, not the image. Returning before the first output
            // keeps a refused material from leaving half a block in the stream.
            KaMDRefuseInner(status, "TEXTURE", "MATERIAL", material.name, field);
            return;
        }
    }
    out << "MATERIAL {\n  NAME: " << KaMDValue{material.name} << '\n';
    for (const ColorKey& c : kColors) {
        const KaMDOptional<KaMDColor>& color = material.*c.member;
        // No line is written for an unset colour, so it is still unset when the file is read back.
        if (color.unset) continue;
        out << "  " << c.key << ": ";
        KtWriteFloat(out, color.value.r) << ' ';
        KtWriteFloat(out, color.value.g) << ' ';
        KtWriteFloat(out, color.value.b) << '\n';
    }
    for (const FloatKey& f : kFloats) {
        const KaMDOptional<float>& number = material.*f.member;
        if (number.unset) continue;
        out << "  " << f.key << ": ";
        KtWriteFloat(out, number.value) << '\n';
    }
    for (int i = 0; i < material.textures.count(); ++i)
        KaWriteMDTexture(material.textures[i], out, status, imageFolder);
    out << "}\n";
    // One test at the end is enough: a stream keeps its failed state, so a failure in any write
    // above, nested textures included, still shows here.
    if (out.fail()) KtAddError(status, kWriteFailed);
}

bool KaMDReadMaterialSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context) {
    KaMDMaterial material;
    const KtStatusMark reading;
    KaReadMDMaterial(material, text, context.baseDir);
    if (reading.errorSince()) {
        KtAddError(kCannotReadMaterial);
        return false;
    }
    // When the context carries a set of material names, the lookup goes there; without one, the
    // data itself is searched.
    const bool repeated = context.materials ? context.materials->hasName(material.name)
                                            : data.findMaterial(material.name) != nullptr;
    if (repeated) {
        KtAddError(kRepeatedMaterial, KaMDText(material.name));
        return false;
    }
    data.addMaterial(material);
    // The set must follow the data, or a later material of the same name in this file would pass
    // the check above.
    if (context.materials) context.materials->add(material);
    return true;
}

bool KaMDWriteMaterialSections(const KaModelData& data, std::ostream& out, KtStatus* status) {
    // The null folder makes WrittenPath skip the shortening, so each image name is written in
    // full.
    return KaMDWriteMaterialSectionsIn(data, KtStr(), out, status);
}

bool KaMDWriteMaterialSectionsIn(const KaModelData& data, const KtStr& imageFolder, std::ostream& out,
                                 KtStatus* status) {
    // Having nothing to write counts as success, so the caller can go on with the next section.
    if (data.materialsExternal) return true;
    return KaMDWriteEach(data.materials, status, kCannotWriteMaterial, [&](const KaMDMaterial& material) {
        KaWriteMDMaterial(material, out, status, imageFolder);
    });
}
