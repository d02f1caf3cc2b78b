// model/KaRecordHead.h
//
// The head that the polygon and mesh records share: body id, material id
// and vertex count, read by the record readers. Used only inside model/.
//
// Failure: the first field that does not read adds its message ("Unable to
// read body id.", "Unable to read material id." or the record's own count
// message) to the global status and gives false; a count below 0 fails with
// the count message, so no record sizes anything by a negative count.
#pragma once

class KtNumberScan;

bool KaReadRecordHead(KtNumberScan& in, int& bodyId, int& materialId, int& count, const char* countFailure);
