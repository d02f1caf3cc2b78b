// modelfile/KaScalingFile.h
//
// The graphic scaling file, the stored form of a KaScalingSet. Text, lines
// ended by "\n": the line "Kel Graphic Scaling File", the line "v1.00";
// per scaling, in body-id order, a record of seven lines (0, 0 and the body
// id; the weighted body id; the three rows of the rotation; the scaling
// vector; the child count, written as 0); per scaling again, its
// origin-to-origin entry (0 and the body id; the correction vector); then
// one tagged-text block per include record:
//
//     INCLUDE {
//       FILE_NAME: $KEL_DATA_DIR/scalings/arm.scl
//       BODY_ID_OFFSET: 20
//     }
//
// Numbers stand right-aligned in fields of 15 characters, reals with six
// decimals; one too wide for its field gets a blank before it, so it stays
// a number of its own. Only version 1.0 is read ("v1" and "v1.0" alike).
// Body ids lie in 1 to KaMaxBodyId, and a child count decides no
// allocation: ids are stored as they are read. Rotation rows are
// normalised (with a warning) and scale factors below 0.001 in magnitude
// read as 0.001. Include names have their "$" references expanded and are
// taken as they stand (absolute, or relative to the current directory);
// they must name regular files, and a file already being read (the same
// file, by whatever name) is refused as an include cycle. A "$" left in a
// name (its variable was unset when read) is written as it stands, so it
// stays a reference; only one whose variable is set when written, which
// would read back otherwise, is written as the character 127, which the
// expansion turns back into "$". A
// file loaded by its path must be a regular file too ("\"<path>\" is not a
// regular file.", before it is opened). Includes nest to any depth: they are
// followed without a call per level, each file is closed before its includes
// are read, and the scalings of every level move into the set once, so a
// chain costs what its files hold. Files are never compressed.
//
// Every failure adds its messages to KtGlobalStatus, innermost cause first,
// and answers false; the reader stops at the first. Reading clears the set
// once the header has passed. A bad body id or the end of the input inside
// the records leaves the set empty; other failures leave what was read up
// to there. Includes are merged all or nothing: a failed include leaves
// the set as its own file made it. The saver replaces an existing file only
// once the whole new content is written.
#pragma once

#include <iosfwd>

#include "modelfile/KaScalingSet.h"
#include "toolkit/core/KtStr.h"

// "Kel Graphic Scaling File".
extern const KtStr KaScalingFileId;

// The magic line and the version line; the stream is left after the
// version line and the version stored when asked. Errors: "Unable to read
// from file.", "Invalid datafile header id.", "Unable to read version
// identifier.", "Version identifier not found.", "Unable to read datafile
// version number.", "Unsupported datafile version %.2f. Application uses
// version %.2f.".
[[nodiscard]] bool KaCheckScalingHeader(std::istream& in, float* version = nullptr);
// Opens the path ("Unable to open file \"%s\"." when it does not open,
// "\"%s\" is not a regular file." before opening anything else) and checks
// its header.
[[nodiscard]] bool KaCheckScalingFile(const char* path, float* version = nullptr);
