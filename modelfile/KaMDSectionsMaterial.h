// modelfile/KaMDSectionsMaterial.h
//
// The MATERIAL section of the sectioned model file, with its nested TEXTURE
// blocks: a named surface material with up to four colours, shininess,
// alpha and its textures; with the rows of the section table that read and
// write materials.
//
// The section readers take the text of one block (a stream over it), fill
// one record and report to KtGlobalStatus: each failure adds its message,
// innermost cause first, and ends the section, except an unknown TYPE word,
// which records its error and lets the reading go on. They return nothing;
// their caller asks a KtStatusMark whether an error came. Keys are matched
// without regard to case; the entry whose read reaches the end of the text
// counts. Texture image names get their "$" references expanded and, when
// relative, the base directory put in front (a null base directory leaves
// them as written). VERTEX_SHADER and FRAGMENT_SHADER are accepted and
// dropped.
//
// The writers write with two spaces of indent per nesting level, floats
// with nine significant digits, image names with the data folder written
// as its variable; a UNIT of 0 or less and a TYPE of 2D_DECAL are not
// written. Given the folder of the file they write to (the base directory
// its reader will complete names against), they write an image name inside
// that folder without it, so that the file reads back with the names it
// was written from; a null folder (a stream) writes every name in full.
// The material writer reports a failed stream ("Unable to write file.") to
// the status it is given (null: KtGlobalStatus).
//
// Used only inside modelfile/.
#pragma once

#include <iosfwd>

#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtStr.h"

class KaMDMaterial;
class KaMDTexture;
class KaModelData;
class KtStatus;

// NAME (without blanks), EMISSION, AMBIENT, DIFFUSE, SPECULAR (three
// numbers each), SHININESS, ALPHA (one number), TEXTURE blocks. Messages:
// "Invalid value for NAME in MATERIAL section.", "Material names cannot
// contain spaces.", "Unable to read value for <KEY>." after the number's
// own, "Unable to read TEXTURE section.", "Unrecognized key word
// \"<key>\".", "No NAME specified in MATERIAL section.".
void KaReadMDMaterial(KaMDMaterial& material, std::istream& text, const KtStr& baseDir);
// NAME (without blanks), ALPHA_OVERRIDE_IMAGE, TYPE (2D_DECAL, 2D_ENV,
// CUBE_ENV), UNIT, S_ATTRIBUTES and T_ATTRIBUTES (2D_ENV whatever their
// value). Messages: "Invalid value for NAME in TEXTURE section.", "TEXTURE
// names cannot contain spaces.", "Invalid value for ALPHA_OVERRIDE_IMAGE in
// TEXTURE section.", "Invalid value for TYPE in TEXTURE section.",
// "Invalid value for UNIT in TEXTURE section.", "Unable to read value for
// UNIT in TEXTURE section.", "Unrecognized key word \"<key>\".", "No NAME
// specified in TEXTURE section.".
void KaReadMDTexture(KaMDTexture& texture, std::istream& text, const KtStr& baseDir);

// A NAME, or a texture's NAME or ALPHA_OVERRIDE_IMAGE as written, that
// would not read back as it is (see KaMDWritableValue) is refused before
// anything is written: "MATERIAL \"<name>\" cannot be written: its NAME
// would not read back as it is.", "A TEXTURE of MATERIAL \"<name>\" cannot
// be written: its NAME would not read back as it is." (or its
// ALPHA_OVERRIDE_IMAGE).
void KaWriteMDMaterial(const KaMDMaterial& material, std::ostream& out, KtStatus* status = nullptr,
                       const KtStr& imageFolder = KtStr());
// The nested form; the caller looks at the stream. Refuses as the material
// does: "TEXTURE \"<image name>\" cannot be written: its NAME would not
// read back as it is.".
void KaWriteMDTexture(const KaMDTexture& texture, std::ostream& out, KtStatus* status = nullptr,
                      const KtStr& imageFolder = KtStr());

// --- The rows of the section table (see modelfile/KaMDSection.h).

// A second material of one name gives "Multiple materials have name
// \"<name>\".".
bool KaMDReadMaterialSection(KaModelData& data, std::istream& text, const KaMDSectionContext& context);
// Nothing when materials are external.
bool KaMDWriteMaterialSections(const KaModelData& data, std::ostream& out, KtStatus* status);
// The same for a file in `imageFolder` (see above).
bool KaMDWriteMaterialSectionsIn(const KaModelData& data, const KtStr& imageFolder, std::ostream& out,
                                 KtStatus* status);
