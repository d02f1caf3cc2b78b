// skeleton/KaAMCSample.h
//
// One sample of an AMC motion and its parts: the sample (number, meta tags,
// timecode values, one value line per node), the node value line
// (KaAMCDOFGroup), its values (KaAMCChannelValue), timecode values, and the
// node table that a motion owns and every sample refers to (node lookups
// ignore case through its upper-cased index).
//
// The readers are defined in KaAMCSampleReader.cpp and the writers in
// KaAMCSampleWriter.cpp, so that the model carries neither file form. They
// report to KtGlobalStatus unless a status is passed (a null status
// pointer stands for KtGlobalStatus) and return at the first error, adding
// their context ("Unable to read values for ..."); a read has failed when it
// added an error. A sample refers to its motion's table without owning it;
// whatever rebuilds or moves the table rebinds samples.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "motion/KaTagValueList.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaAMCHeader;
struct KaAMCTimecodeSpec;
class KtStatus;

// One value of a node line.
class KaAMCChannelValue {
public:
    // A numbering of its own, not that of body-map attributes.
    enum { Float = 0, Double = 1, Int = 2, Boolean = 3, String = 4, UserDefined = 5 };

    KaAMCChannelValue() = default;
    KaAMCChannelValue(const KaAMCChannelValue&) = default;
    KaAMCChannelValue& operator=(const KaAMCChannelValue&) = default;
    virtual ~KaAMCChannelValue();

    // The value's text. Refuses a NaN float or double, and an infinite
    // double, with an error and writes nothing; false then.
    bool write(std::ostream& out, KtStatus* status) const;
    // The same reporting to KtGlobalStatus; an infinite float is refused too.
    bool write(std::ostream& out) const;
    // A float or double value that is NaN or infinite.
    bool isInvalidNumber() const;

    // The channel name in the by-channel form; null otherwise.
    KtStr channel;
    uint32_t type = Double;
    uint8_t unknown = 0;
    // String and user-defined values.
    KtStr text;
    // Numbers; booleans as 0.0 / non-zero.
    double value = 0.0;
};

// The values of one node in one sample.
class KaAMCDOFGroup {
public:
    // Reads the rest of the current line (backslash-continued lines joined)
    // as the values: by channel ("name=value") for 2.1 and later with data
    // format 1, else by position.
    void readValues(std::istream& in, const KaAMCHeader& header);
    // The node name and the values, without the line end.
    void write(std::ostream& out, const KaAMCHeader& header, KtStatus* status) const;
    // True when it reported a non-finite number.
    bool checkValues(const KaAMCHeader& header, KtStatus* status) const;

    // Points into the motion's node table; null until bound.
    const KtStr* nodeName = nullptr;
    KtDArray<KaAMCChannelValue> values;
};

// One timecode value of a sample.
class KaAMCTimecodeValue {
public:
    // Reads one word as a timecode for `spec`. Frames at or beyond the
    // rate become rate - 1 and set `adjusted`. Errors go to `status`
    // ("Unable to read timecode.", "Invalid value \"%s\" for timecode.").
    bool parse(std::istream& in, const KaAMCTimecodeSpec& spec, bool& adjusted, KtStatus* status);
    void format(KtStr& out) const;
    void write(std::ostream& out) const;

    // 1 = "--:--:--:--".
    uint8_t unknown = 0;
    uint32_t timecode = 0;
    // -1.0 = none, else in [0, 1).
    float fraction = -1.0f;
    uint8_t dropFrame = 0;
};

// The node table of a motion: names in the order of the first sample's
// lines, and upper-cased names mapped to the index of their first
// occurrence.
struct KaAMCNodeNames {
    std::vector<KtStr> names;
    std::map<KtStr, int> indexByUpperName;
    // Per node (by index), the channel names its by-channel lines have
    // given so far, in the order first seen: a later line naming the same
    // channels shares their text rather than holding a string per value.
    std::vector<std::vector<KtStr>> channelNames;

    // Empties all three.
    void clear();
    // Rebuilds the index from the names.
    void rebuildIndex();
    // The index of the name ignoring case, or -1.
    int indexOf(const char* name) const;
};

class KaAMCSample {
public:
    KaAMCSample() = default;
    // Copies tags, table reference, number, timecodes and groups.
    KaAMCSample(const KaAMCSample& other);
    KaAMCSample& operator=(const KaAMCSample& other);
    ~KaAMCSample();

    // Deletes the tag list.
    void destroyMeta();
    // Binds group i to name i of the table, for as many names as the sample
    // has groups, and records the table.
    void bindNames(const KaAMCNodeNames* table);
    void setGroups(const KtDArray<KaAMCDOFGroup>& groups);
    void setGroups(const KtList<KaAMCDOFGroup>& groups);
    void setGroupCount(int n);
    // Gives group i counts[i] new values (for as many groups as both
    // have), all in one block that the sample owns: a take holds millions
    // of values, and a block per node line would double what the allocator
    // does. The groups' earlier values are dropped.
    void setValueCounts(const std::vector<int>& counts);

    // Reads one sample. pendingNumber INT_MIN reads the number from the
    // stream; nextNumber receives the number that ended the sample, or 0.
    // The sample is the first one (its lines define the table) when the
    // table is empty.
    void read(std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& nodes, bool& adjusted,
              int pendingNumber, int* nextNumber);
    // Reads past one sample.
    static void skip(std::istream& in, int pendingNumber, int* nextNumber);
    void write(std::ostream& out, const KaAMCHeader& header, KtStatus* status) const;
    // True when it reported a non-finite number.
    bool checkValues(const KaAMCHeader& header, KtStatus* status) const;

    // The group of that node ignoring case, or null.
    KaAMCDOFGroup* findGroup(const char* name);
    const KaAMCDOFGroup* findGroup(const char* name) const;
    bool hasFractionalTimecode() const;

    KaTagValueList* meta = nullptr;
    const KaAMCNodeNames* nodes = nullptr;
    int32_t number = 0;
    KtList<KaAMCTimecodeValue> timecodes;
    KtDArray<KaAMCDOFGroup> groups;

private:
    friend class KaAMCMotion;
    // Frees the block of setValueCounts; its values must be gone.
    void releaseValueBlock();
    // `first` tells whether the sample's lines define the table. False when
    // the input ended before a sample number.
    bool readSample(std::istream& in, const KaAMCHeader& header, KaAMCNodeNames& nodes, bool& adjusted,
                    int pendingNumber, int* nextNumber, bool first);

    // The slots that the groups' values borrow (setValueCounts); copies of
    // the sample have their own.
    KaAMCChannelValue* m_valueBlock = nullptr;
};

// An optional '-' and then only decimal digits ("-" alone is not); the
// number is stored when `value` is given and it fits an int.
bool KaIsIntegerText(const KtStr& text, int* value);
// -1, 0 or 1 by sample number.
int KaCompareAMCSampleNumbers(const KaAMCSample* a, const KaAMCSample* b);
