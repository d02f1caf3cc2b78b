// modelfile/KaMDSectionTable.h
//
// The one table of the record sections of the sectioned model file: one
// row {key, reader, writer} per section kind (modelfile/KaMDSection.h), in
// the order the writer writes the kinds. The top-level reader finds a key's
// row here; a key without a row is not a section of the form. A group of
// sections adds its rows to the table and nothing else. Nothing here fails.
//
// Used only inside modelfile/.
#pragma once

#include "modelfile/KaMDSection.h"
#include "toolkit/core/KtStr.h"

// The rows in writing order, `count` of them.
const KaMDSectionRow* KaMDSectionRows(int& count);

// The row of `key` (matched without regard to case), or null.
const KaMDSectionRow* KaFindMDSection(const KtStr& key);
