// model/KaRecordFinite.h
//
// The numbers of the record-form model file. Every reader of a record takes
// its values as plain numbers: an infinity or a NaN, written as "inf" or
// "nan", would not read back, and the file would be lost for the whole
// model. The writers therefore look at every value they are about to write
// before any of the record is written and refuse the record instead, with
// an error saying which record and which value. Used only inside model/.
#pragma once

#include <string>

class KtStatus;

// Whether each of the `count` values is a finite number.
bool KaAllFinite(const float* values, int count);

// Adds "<record> cannot be written: <what> holds a value that is not a
// finite number." to `status` (null: the global one).
void KaAddNotFiniteError(KtStatus* status, const std::string& record, const std::string& what);

// A geometry element's record in such a message: "<kind> of body <bodyId>
// (material <materialId>)".
std::string KaElementRecordName(const char* kind, int bodyId, int materialId);

// For the vertex records: `what` of the vertex at `index` (from 0), as in
// "vertex 3", said of the element's record.
void KaAddNotFiniteVertexError(const char* kind, int bodyId, int materialId, const char* what, int index);
