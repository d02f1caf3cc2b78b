#include "motion/KaSysVarBinary.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "motion/KaSysVarLoad.h"
#include "motion/KaSysVarText.h"
#include "toolkit/core/KtByteOrder.h"
#include "toolkit/core/KtSStream.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/system/KtStreamBlock.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

const char kUnexpectedEnd[] = "Unexpected end of file.";
const char kCannotReadFrames[] = "Unable to read number of frames.";
const char kCannotReadVariables[] = "Unable to read number of system variables.";
const char kCannotReadStats[] = "Unable to read stats.";
const char kCannotReadTimecodeFlag[] = "Unable to read existence of timecode.";
const char kCannotReadFrameSize[] = "Unable to read frame size.";
const char kCannotReadExtraStats[] = "Unable to read extra stats.";
const char kErrorReadingBytes[] = "Error reading %lld bytes.";
const char kCannotReadFrameId[] = "Unable to read frame id.";
const char kInvalidFrameId[] = "Invalid frame id %d.";
const char kCannotReadValues[] = "Unable to read sys var value.";
const char kCannotReadTagCount[] = "Unable to read the number of tag values.";
const char kCannotReadTag[] = "Unable to read the tag.";
const char kCannotReadTagValue[] = "Unable to read the tag value.";
const char* const kCannotReadTimecodeField[5] = {
    "Unable to read timecode (hour).", "Unable to read timecode (minute).",
    "Unable to read timecode (second).", "Unable to read timecode (frame).",
    "Unable to read timecode (frame_rate)."};
const int kTimecodeFieldMax[5] = {23, 59, 59, 156, 157};
const char kCannotWriteFrame[] = "Unable to write frame %d.";
const char kTagsTooLarge[] =
    "The tags of frame %d do not fit a binary record (%d pairs and %lld bytes; at most 255 pairs "
    "and 65535 bytes).";

// What one record's tag block can hold: a one-byte pair count and a
// two-byte length that counts the pair count byte too.
const int kMaxTagPairs = 255;
const long long kMaxTagBlock = 65535;

// Reads and writes go in pieces of about this many bytes: a length taken
// from a file is never allocated before the bytes are there, and a piece,
// four times the file streams' block, goes past their buffer to the system
// in one call.
const size_t kPiece = size_t(1) << 20;
static_assert(kPiece > KtStreamBlockSize, "a piece passes the stream's buffer");

typedef unsigned char Byte;

// Every number of the form is big-endian.
const KtByteOrder kOrder = KtByteOrder::BigEndian;
// Values go through the codec in runs of this many, by way of the stack.
const int kValueRun = 256;

void WriteU32(std::ostream& out, uint32_t v) {
    Byte bytes[4];
    KtPutU32(bytes, v, kOrder);
    out.write(reinterpret_cast<const char*>(bytes), 4);
}

// Reads n bytes into `bytes`, which grows only as they arrive. True when all
// n came.
bool ReadGrowing(std::istream& in, std::vector<Byte>& bytes, uint64_t n) {
    bytes.clear();
    while (bytes.size() < n) {
        size_t have = bytes.size();
        size_t piece = size_t(std::min<uint64_t>(n - have, std::max(kPiece, have)));
        bytes.resize(have + piece);
        in.read(reinterpret_cast<char*>(bytes.data() + have), std::streamsize(piece));
        size_t got = size_t(in.gcount());
        if (got < piece) {
            bytes.resize(have + got);
            return false;
        }
    }
    return true;
}

// The bytes of one frame's tag block after the pair count, and the count.
struct TagSize {
    int pairs = 0;
    long long bytes = 0;
};

TagSize MeasureTags(const KaTagValueList* tags) {
    TagSize size;
    if (!tags) return size;
    for (KtListIterator<KaTagValue> it(*tags); !it.atEnd(); it.next()) {
        ++size.pairs;
        size.bytes += it.data()->tag.length() + 1 + it.data()->value.length() + 1;
    }
    return size;
}

Byte* PutText(Byte* p, const KtStr& text) {
    int n = text.length();
    if (n > 0) std::memcpy(p, text.c_str(), size_t(n));
    p[n] = 0;
    return p + n + 1;
}

// Decodes one record of `length` bytes into the frame; reports and returns
// at the first field that is not there.
void DecodeRecord(KaFrame& frame, const Byte* record, size_t length, int numSysVars, bool withTimecode) {
    if (length < 4) {
        KtAddError(kCannotReadFrameId);
        return;
    }
    uint32_t number = KtGetU32(record, kOrder);
    if (number == 0 || number > uint32_t(KaMaxFrameNumber)) {
        KtAddError(kInvalidFrameId, int(number));
        frame.values.setSize(0);
        frame.masterTimecode = 0;
        frame.noMasterTimecode = true;
        return;
    }
    frame.number = int(number);
    size_t pos = 4;
    if (withTimecode) {
        if (length <= pos) {
            KtAddError(kCannotReadTimecodeFlag);
            return;
        }
        bool has = record[pos++] != 0;
        if (has) {
            int field[5];
            for (int i = 0; i < 5; ++i) {
                if (length <= pos) {
                    KtAddError("%s", kCannotReadTimecodeField[i]);
                    return;
                }
                field[i] = record[pos++];
                // A field beyond what the packed form holds and the text
                // form reads would be saved as another timecode, or as
                // text that no reader takes back.
                if (field[i] > kTimecodeFieldMax[i]) {
                    KtAddError("%s", kCannotReadTimecodeField[i]);
                    return;
                }
            }
            frame.masterTimecode = KtPackTimecode(field[0], field[1], field[2], field[3], field[4]);
            frame.noMasterTimecode = false;
        }
    }
    // Checked before the values are sized, so that the count from the file
    // can only size what the record really holds.
    if (numSysVars < 0 || uint64_t(length - pos) < 4 * uint64_t(numSysVars)) {
        KtAddError(kCannotReadValues);
        return;
    }
    frame.values.setSize(numSysVars);
    KaVar* values = frame.values.data();
    uint32_t bits[kValueRun];
    for (int done = 0; done < numSysVars; done += kValueRun) {
        int n = std::min(kValueRun, numSysVars - done);
        KtGetU32s(bits, record + pos + 4 * size_t(done), n, kOrder);
        for (int i = 0; i < n; ++i) std::memcpy(&values[done + i].value, &bits[i], 4);
    }
    pos += 4 * size_t(numSysVars);
    if (length - pos < 2) return;
    size_t blockLength = KtGetU16(record + pos, kOrder);
    pos += 2;
    if (length - pos < blockLength) return;
    if (blockLength == 0) {
        KtAddError(kCannotReadTagCount);
        return;
    }
    const Byte* p = record + pos;
    const Byte* end = p + blockLength;
    int pairs = *p++;
    for (int i = 0; i < pairs; ++i) {
        const Byte* tagEnd = static_cast<const Byte*>(std::memchr(p, 0, size_t(end - p)));
        if (!tagEnd) {
            KtAddError(kCannotReadTag);
            return;
        }
        const Byte* value = tagEnd + 1;
        const Byte* valueEnd =
            value < end ? static_cast<const Byte*>(std::memchr(value, 0, size_t(end - value))) : nullptr;
        if (!valueEnd) {
            KtAddError(kCannotReadTagValue);
            return;
        }
        KtStr tag(reinterpret_cast<const char*>(p), int(tagEnd - p));
        KtStr text(reinterpret_cast<const char*>(value), int(valueEnd - value));
        if (!frame.tags) frame.tags = new KaTagValueList;
        frame.tags->setTag(tag, text);
        if (frame.tags->count() == 0) {
            delete frame.tags;
            frame.tags = nullptr;
        }
        p = valueEnd + 1;
    }
}

bool StopAfter(int index) { return KtIsError() || ((index + 1) % 20 == 0 && KtCheckCanceled()); }

// Reads the frame records in large pieces and decodes them from memory; the
// frames and messages are those of reading each record by itself. False
// after a reported failure or a cancel.
bool ReadRecords(KaMotion& motion, std::istream& in, int frameCount, bool withTimecode, int frameSize) {
    if (frameSize < 4) {
        // Records too small for a frame number fail one by one.
        for (int i = 0; i < frameCount; ++i) {
            KaReserveFrameSlot(motion, i, frameCount);
            motion.readFrame(in, i, withTimecode, frameSize);
            if (StopAfter(i)) return false;
        }
        return true;
    }
    const size_t recordSize = size_t(frameSize);
    const int perPiece = int(std::max<size_t>(1, kPiece / recordSize));
    // Records that fit a piece share one buffer of at most a piece, read
    // into as it is; a larger record grows as its bytes arrive.
    std::unique_ptr<Byte[]> buffer;
    if (recordSize <= kPiece && frameCount > 0)
        buffer.reset(new Byte[size_t(std::min(frameCount, perPiece)) * recordSize]);
    std::vector<Byte> grown;
    for (int first = 0; first < frameCount;) {
        int wanted = std::min(frameCount - first, perPiece);
        const Byte* piece = buffer.get();
        size_t got = 0;
        if (buffer) {
            in.read(reinterpret_cast<char*>(buffer.get()), std::streamsize(size_t(wanted) * recordSize));
            got = size_t(in.gcount());
        } else {
            ReadGrowing(in, grown, uint64_t(wanted) * recordSize);
            piece = grown.data();
            got = grown.size();
        }
        int complete = int(got / recordSize);
        for (int k = 0; k < complete; ++k) {
            int index = first + k;
            KaReserveFrameSlot(motion, index, frameCount);
            KaFrame* frame = new KaFrame;
            DecodeRecord(*frame, piece + size_t(k) * recordSize, recordSize, motion.numSysVars, withTimecode);
            KaStoreLoadedFrame(motion, index, frame);
            if (StopAfter(index)) return false;
        }
        if (complete < wanted) {
            KtAddError(kErrorReadingBytes, static_cast<long long>(frameSize));
            KaStoreLoadedFrame(motion, first + complete, new KaFrame);
            return false;
        }
        first += wanted;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Blocks

void KaWriteBlockLength(std::ostream& out, const KtByteBuffer& block) {
    WriteU32(out, uint32_t(block.end - block.begin));
}

bool KaReadBytes(std::istream& in, KtByteBuffer& block, int64_t n) {
    block = KtByteBuffer();
    std::vector<Byte> bytes;
    bool ok = n >= 0 && ReadGrowing(in, bytes, uint64_t(n));
    block.begin = new char[bytes.size() + 1];
    block.end = block.begin + bytes.size();
    if (!bytes.empty()) std::memcpy(block.begin, bytes.data(), bytes.size());
    if (!ok) KtAddError(kErrorReadingBytes, static_cast<long long>(n));
    return ok;
}

bool KaReadBlock(std::istream& in, KtByteBuffer& block) {
    block = KtByteBuffer();
    Byte count[4];
    in.read(reinterpret_cast<char*>(count), 4);
    if (in.gcount() != 4) return false;
    return KaReadBytes(in, block, KtGetU32(count, kOrder));
}

namespace {

// One block of the binary header handed to `decode`, which reports what it
// finds wrong and returns false; "Unexpected end of file." when the block
// itself cannot be read, and `context` on top of either failure.
template <typename Decode>
bool DecodeHeaderBlock(std::istream& in, const char* context, Decode decode) {
    KtByteBuffer block;
    bool ok = false;
    if (!KaReadBlock(in, block))
        KtAddError(kUnexpectedEnd);
    else
        ok = decode(block);
    delete[] block.begin;
    if (!ok) KtAddError("%s", context);
    return ok;
}

}  // namespace

bool KaReadSysVarCounts(std::istream& in, int* frames, int* sysVars) {
    return DecodeHeaderBlock(in, kCannotReadStats, [&](const KtByteBuffer& block) {
        const Byte* p = reinterpret_cast<const Byte*>(block.begin);
        size_t size = size_t(block.end - block.begin);
        // Frame counts beyond the int range are no counts this program can
        // hold; variable counts are bounded as in the text form.
        const uint32_t largest = uint32_t(std::numeric_limits<int>::max());
        if (size < 4 || KtGetU32(p, kOrder) > largest) {
            KtAddError(kCannotReadFrames);
            return false;
        }
        if (size < 8 || KtGetU32(p + 4, kOrder) > uint32_t(KaMaxSysVars)) {
            KtAddError(kCannotReadVariables);
            return false;
        }
        if (frames) *frames = int(KtGetU32(p, kOrder));
        if (sysVars) *sysVars = int(KtGetU32(p + 4, kOrder));
        return true;
    });
}

bool KaReadHeaderTagsFromBlock(const char* end, const char* cursor, KaHeaderTags& headerTags) {
    if (!cursor || cursor >= end) return false;
    const char* zero = static_cast<const char*>(std::memchr(cursor, 0, size_t(end - cursor)));
    if (!zero) return false;
    KtISStream text(cursor);
    KaHeaderTags fresh;
    KaReadHeaderTags(fresh, text);
    headerTags.swap(fresh);
    return true;
}

bool KaReadSysVarBinaryExtra(std::istream& in, uint8_t* hasTimecode, int* frameSize,
                             KaHeaderTags& headerTags) {
    return DecodeHeaderBlock(in, kCannotReadExtraStats, [&](const KtByteBuffer& block) {
        const Byte* p = reinterpret_cast<const Byte*>(block.begin);
        size_t size = size_t(block.end - block.begin);
        if (size < 1) {
            KtAddError(kCannotReadTimecodeFlag);
            return false;
        }
        if (size < 5 || KtGetU32(p + 1, kOrder) > uint32_t(std::numeric_limits<int>::max())) {
            KtAddError(kCannotReadFrameSize);
            return false;
        }
        if (hasTimecode) *hasTimecode = p[0];
        if (frameSize) *frameSize = int(KtGetU32(p + 1, kOrder));
        KaReadHeaderTagsFromBlock(block.end, block.begin + 5, headerTags);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Frame records

void KaFrame::readBinary(std::istream& in, int numSysVars, bool withTimecode, int frameSize) {
    values.setSize(0);
    clearMasterTimecode();
    std::vector<Byte> record;
    if (frameSize < 0 || !ReadGrowing(in, record, uint64_t(frameSize))) {
        KtAddError(kErrorReadingBytes, static_cast<long long>(frameSize));
        return;
    }
    DecodeRecord(*this, record.data(), record.size(), numSysVars, withTimecode);
}

namespace {

// Fills the `frameSize` bytes at `record` with the frame's record. False,
// leaving them undefined, when the record cannot hold the frame, or its
// counts cannot describe the tags: such a record would corrupt the file.
bool EncodeRecord(const KaFrame& frame, Byte* record, int frameSize, bool withTimecode) {
    TagSize tagSize = MeasureTags(frame.tags);
    long long needed = 4 + (withTimecode ? 1 : 0) + (withTimecode && !frame.noMasterTimecode ? 5 : 0) +
                       4LL * frame.values.count() + 2 + 1 + tagSize.bytes;
    if (frameSize < 0 || needed > frameSize || tagSize.pairs > kMaxTagPairs ||
        1 + tagSize.bytes > kMaxTagBlock)
        return false;
    Byte* p = record;
    KtPutU32(p, uint32_t(frame.number), kOrder);
    p += 4;
    if (withTimecode) {
        *p++ = frame.noMasterTimecode ? 0 : 1;
        if (!frame.noMasterTimecode) {
            KtTimecode tc;
            KtUnpackTimecode(frame.masterTimecode, tc);
            *p++ = Byte(tc.hours);
            *p++ = Byte(tc.minutes);
            *p++ = Byte(tc.seconds);
            *p++ = Byte(tc.frames);
            *p++ = Byte(tc.rate);
        }
    }
    const int count = frame.values.count();
    uint32_t bits[kValueRun];
    for (int done = 0; done < count; done += kValueRun) {
        int n = std::min(kValueRun, count - done);
        for (int i = 0; i < n; ++i) std::memcpy(&bits[i], &frame.values[done + i].value, 4);
        KtPutU32s(p + 4 * size_t(done), bits, n, kOrder);
    }
    p += 4 * size_t(count);
    KtPutU16(p, uint16_t(1 + tagSize.bytes), kOrder);
    p += 2;
    *p++ = Byte(tagSize.pairs);
    if (frame.tags) {
        for (KtListIterator<KaTagValue> it(*frame.tags); !it.atEnd(); it.next()) {
            p = PutText(p, it.data()->tag);
            p = PutText(p, it.data()->value);
        }
    }
    std::memset(p, 0, size_t(record + frameSize - p));
    return true;
}

// Writes the frame records gathered in pieces, each handed to the stream in
// one write, so the records are copied once. False after "Unable to write
// frame %d." for a frame that does not fit its record, or for the first
// frame of a piece that the stream did not take.
bool WriteRecords(const KaMotion& motion, std::ostream& out, int frameSize, bool withTimecode,
                  KtStatus* status) {
    const int count = motion.frames.count();
    const size_t recordSize = size_t(frameSize);
    const int perPiece = int(std::max<size_t>(1, kPiece / recordSize));
    std::vector<Byte> piece(size_t(std::min(count, perPiece)) * recordSize);
    for (int first = 0; first < count; first += perPiece) {
        const int n = std::min(perPiece, count - first);
        for (int k = 0; k < n; ++k) {
            const KaFrame& frame = *motion.frames[first + k];
            if (!EncodeRecord(frame, piece.data() + size_t(k) * recordSize, frameSize, withTimecode)) {
                out.setstate(std::ios_base::failbit);
                KtAddError(status, kCannotWriteFrame, frame.number);
                return false;
            }
        }
        out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(size_t(n) * recordSize));
        if (out.fail()) {
            KtAddError(status, kCannotWriteFrame, motion.frames[first]->number);
            return false;
        }
    }
    return true;
}

}  // namespace

void KaFrame::writeBinary(std::ostream& out, int frameSize, bool withTimecode) const {
    std::vector<Byte> record(size_t(std::max(frameSize, 0)));
    if (!EncodeRecord(*this, record.data(), frameSize, withTimecode)) {
        out.setstate(std::ios_base::failbit);
        return;
    }
    out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
}

int KaReadBinaryFrameNumber(std::istream& in, int frameSize) {
    Byte bytes[4];
    std::streamsize wanted = std::min(std::max(frameSize, 0), 4);
    in.read(reinterpret_cast<char*>(bytes), wanted);
    if (in.gcount() < 4) {
        KtAddError(kCannotReadFrameId);
        return 0;
    }
    if (frameSize > 4) in.ignore(frameSize - 4);
    return int(KtGetU32(bytes, kOrder));
}

// ---------------------------------------------------------------------------
// Whole binary bodies

void KaReadSysVarBinary(KaMotion& motion, std::istream& in) {
    motion.clear();
    int frameCount = 0;
    int numSysVars = 0;
    if (!KaReadSysVarCounts(in, &frameCount, &numSysVars)) return;
    motion.numSysVars = numSysVars;
    uint8_t hasTimecode = 0;
    int frameSize = 0;
    if (!KaReadSysVarBinaryExtra(in, &hasTimecode, &frameSize, motion.headerTags)) {
        motion.clear();
        return;
    }
    KaBeginFrameLoad(motion, frameCount);
    if (!ReadRecords(motion, in, frameCount, hasTimecode != 0, frameSize)) {
        motion.clear();
        return;
    }
    KaFinishFrameLoad(motion);
}

bool KaWriteSysVarBinary(const KaMotion& motion, std::ostream& out, KtStatus* status) {
    bool hasTimecode = motion.hasTimecodeTrack(KaMasterTrack);
    long long tmax = 0;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const KaFrame* frame = motion.frames[i];
        TagSize size = MeasureTags(frame->tags);
        if (size.pairs > kMaxTagPairs || 1 + size.bytes > kMaxTagBlock) {
            KtAddError(status, kTagsTooLarge, frame->number, size.pairs, 1 + size.bytes);
            KtAddError(status, kCannotWriteFrame, frame->number);
            return false;
        }
        tmax = std::max(tmax, size.bytes);
    }
    if (!KaCheckHeaderTagsWritable(motion.headerTags, ":", status)) return false;
    long long frameSize = 4LL * motion.numSysVars + (hasTimecode ? 11 : 5) + (tmax > 0 ? tmax + 3 : 2);

    WriteU32(out, 8);
    WriteU32(out, uint32_t(motion.frames.count()));
    WriteU32(out, uint32_t(motion.numSysVars));

    std::vector<char> extra;
    extra.push_back(char(hasTimecode ? 1 : 0));
    Byte size[4];
    KtPutU32(size, uint32_t(frameSize), kOrder);
    extra.insert(extra.end(), size, size + 4);
    for (const auto& entry : motion.headerTags) {
        extra.insert(extra.end(), entry.first.c_str(), entry.first.c_str() + entry.first.length());
        extra.push_back(':');
        if (entry.second.length() > 0)
            extra.insert(extra.end(), entry.second.c_str(), entry.second.c_str() + entry.second.length());
        extra.push_back('\n');
    }
    extra.push_back(0);
    KtByteBuffer block;
    block.begin = extra.data();
    block.end = extra.data() + extra.size();
    KaWriteBlockLength(out, block);
    out.write(extra.data(), std::streamsize(extra.size()));

    return WriteRecords(motion, out, int(frameSize), hasTimecode, status);
}
