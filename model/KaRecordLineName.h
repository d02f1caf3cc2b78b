// model/KaRecordLineName.h
//
// The names that the body, material and muscle records write as the rest
// of one line. Their readers take the line up to its end and cut the text
// at a zero byte, so a name holding a line break or a zero byte would not
// read back: the line break ends the name early and the rest of it is read
// as the record's next field, the zero byte cuts it short. The writers
// refuse such a name before anything of the record is written. What the
// readers only even out (blanks around the name, blanks inside a body name
// becoming "_", whitespace removed from a material name) still reads back
// and is written as it stands. Used only inside model/. Nothing here
// reports or fails.
#pragma once

class KtStr;

// Whether the name, written on a record's line, reads back as a line of
// the same text; a null name is written as an empty one and fits.
bool KaNameFitsRecordLine(const KtStr& name);

// The name's text for a message, empty for a null name.
const char* KaRecordNameText(const KtStr& name);
