// modelfile/KaLoadBodyObjTable.h
//
// Loading the body tree of a graphic model file, of either form (records,
// or the sectioned version 2.0), into a body-object table
// (model/KaBodyObjTable.h): the whole file is read into a model of its own,
// whose bodies the table then copies; the geometry is dropped with the
// model. Texture paths of a file read from a stream are completed against
// the model directory (KtModelDirectory), those of a file read by name
// against its folder.
//
// Failure: the reader's messages stay in the global status, and a file
// that does not read leaves the table untouched; a body whose parent link
// is broken empties the table with the table's own message.
#pragma once

#include <iosfwd>

class KaBodyObjTable;

// Reads a whole graphic model file from `in` and keeps its bodies.
[[nodiscard]] bool KaLoadBodyObjTable(KaBodyObjTable& table, std::istream& in);
// The same from a file by name; "Unable to read '%s'." on top of a failed
// read.
[[nodiscard]] bool KaLoadBodyObjTableFile(KaBodyObjTable& table, const char* path);
