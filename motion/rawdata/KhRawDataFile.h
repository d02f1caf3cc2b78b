// motion/rawdata/KhRawDataFile.h
//
// The raw camera-data file in its two forms and its whole-file readers and
// writers. The text form (format 1) has no magic line: the camera count and
// the frame count, then every frame's line (id and optional timecode) and
// its cameras. The binary form (format 2) starts with "Kel Raw Data File
// Binary" and "v1.00", then a header record and little-endian records for
// frames, cameras and globs; its coordinates are clamped to 0 .. 511.99 in
// steps of 1/128.
//
// Every message goes to the global status. A reader that fails leaves the
// data empty and returns false; frame ids outside 1 .. 10000000 are refused
// ("Invalid frame number."), and no count from a file makes a reader
// reserve more than it actually reads. Writers test the stream: a failed
// write adds "Unable to write raw data header.", "Unable to write frame %d."
// or "Unable to write raw data." and returns false. A written file carries
// the count of the frames it holds.
#pragma once

#include <iosfwd>

class KhRDData;

// The magic line of the binary form is KhRawDataMagic + KhRawDataBinaryMagic
// + "\n"; the version line "v" + KhRawDataVersion with two decimals.
extern const char* const KhRawDataMagic;
extern const char* const KhRawDataBinaryMagic;
const double KhRawDataVersion = 1.0;

const int KhRawDataTextFormat = 1;
const int KhRawDataBinaryFormat = 2;

// Reads either form, as the first character tells; sets the data's format.
bool KhReadRawData(KhRDData& data, std::istream& in);
// Reads the binary form for format 2 and the text form otherwise; the
// format is not stored.
bool KhReadRawDataStream(KhRDData& data, std::istream& in, int format);
// Opens the file (plain or compressed) and reads it. A failed open leaves
// its reasons and nothing more; a failed read adds "Unable to read raw data
// file \"%s\"." after its cause.
bool KhReadRawDataFile(KhRDData& data, const char* path);
bool KhReadRawDataText(KhRDData& data, std::istream& in);
bool KhReadRawDataBinary(KhRDData& data, std::istream& in);

// Whether the next character starts the binary magic line; it stays in the
// stream.
bool KhIsBinaryRawData(std::istream& in);
// The same for a file: false with the readability check's messages, or with
// "Unable to open raw data file \"%s\"." when the file does not open.
bool KhIsBinaryRawDataFile(const char* path);

// Format 1 text, 2 binary; any other format writes nothing. The form without
// format uses the data's.
bool KhWriteRawData(const KhRDData& data, std::ostream& out, int format);
bool KhWriteRawData(const KhRDData& data, std::ostream& out);
// Checks that the path may be written, opens it (plain or compressed;
// failure "Unable to open \"%s\".") and writes the data in its format; a
// failed write or close adds "Unable to write raw data file \"%s\".".
bool KhWriteRawDataFile(const KhRDData& data, const char* path);
bool KhWriteRawDataText(const KhRDData& data, std::ostream& out);
bool KhWriteRawDataBinary(const KhRDData& data, std::ostream& out);

// The magic and version lines of the binary form: "Invalid datafile header
// id.", "Unable to read datafile version number." or "Unsupported datafile
// version %.2f.  Application uses version %.2f." (the stream is then put in
// the bad state).
bool KhCheckRawDataHeader(std::istream& in);
// The text form has no header lines; always true.
bool KhCheckRawDataHeaderText();

// The counts of the text form: "Unable to read number of cameras." (also
// for a negative count), "Unable to read number of frames." and, only when
// firstFrameId is given, "Unable to read first frame id.".
bool KhReadCountsText(std::istream& in, int& numCameras, int& numFrames, int* firstFrameId = nullptr);
void KhWriteCountsText(std::ostream& out, int numCameras, int numFrames);
// The header record of the binary form: "Unable to read header
// information." or "Invalid header size." (a length of 5 or less).
bool KhReadHeaderBinary(std::istream& in, int& numFrames, int& numCameras);

// "An error occurred while reading the first frame." for maxId 0, else "The
// last successfully read frame was %d.".
void KhReportFrameReadError(int maxId);
