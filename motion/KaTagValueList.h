// motion/KaTagValueList.h
//
// Named text tags of a frame or an AMC sample: an ordered list of
// {tag, value} pairs in insertion order, tags compared case-sensitively.
// Tags that begin with "$$" are internal; "$$tc_" + a track name holds the
// timecode text of that track.
//
// Owners hold a list through a pointer (a "holder") that is null when there
// are no tags; the static holder forms below create the list when they add
// pairs and delete it again when they leave it empty, so a holder is either
// null or points at a non-empty list. Only assigning from a list that is
// already empty copies it as an empty list, so that the copy equals it.
//
// The text form is tag/value pairs separated by two spaces, each value in
// double quotes with backslash and double quote escaped; the colon form puts
// ":" before every tag. Parsing reports to the status it is given and ends
// with "Unable to read tag value pair." on top of the cause; the pairs read
// before the error stay in the holder.
#pragma once

#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

struct KaTagValue {
    KtStr tag;
    KtStr value;
};

bool operator==(const KaTagValue& a, const KaTagValue& b);
bool operator!=(const KaTagValue& a, const KaTagValue& b);

// The prefix of the tags that hold a timecode track other than "master".
extern const char* const KaTimecodeTagPrefix;

class KaTagValueList : public KtList<KaTagValue> {
public:
    KaTagValueList() = default;
    // Copies every pair, timecode tags included.
    KaTagValueList(const KaTagValueList& other);
    // Copies the pairs; without timecodes the "$$tc_" tags are left out.
    KaTagValueList(const KaTagValueList& other, bool withTimecodes);
    KaTagValueList& operator=(const KaTagValueList&) = delete;

    // The value of the first pair with that tag; null when there is none.
    KtStr value(const KtStr& tag) const;
    // A non-null value replaces the first such pair's value, or is appended
    // as a new pair; a null value removes the first such pair.
    void setTag(const KtStr& tag, const KtStr& value);
    // Replaces every pair by copies of other's (see the copy constructor).
    void assign(const KaTagValueList& other, bool withTimecodes);
    // setTag for every pair of other, in order.
    void setTags(const KaTagValueList& other);
    // Adds the pairs of other whose tags are not here yet.
    void addMissing(const KaTagValueList& other, bool withTimecodes);
    KtStr format(bool colonForm) const;

    // Holder forms.
    static void assign(KaTagValueList*& dst, KaTagValueList* const& src, bool withTimecodes);
    static void merge(KaTagValueList*& dst, const KaTagValueList* src);
    static void addMissing(KaTagValueList*& dst, const KaTagValueList* src, bool withTimecodes);
    // "" for a null list.
    static KtStr format(const KaTagValueList* list, bool colonForm);
    // Parse the text form into the holder, consuming the text; false when an
    // error was reported.
    static bool parseColonForm(KtStr& text, KaTagValueList*& holder, KtStatus* status);
    static bool parsePlainForm(KtStr& text, KaTagValueList*& holder, KtStatus* status);
    static bool parse(KtStr& text, KaTagValueList*& holder, bool colonForm, KtStatus* status);
    // Both null, the same list, or the same pairs in the same order.
    static bool equal(KaTagValueList* const& a, KaTagValueList* const& b);

private:
    void appendCopies(const KaTagValueList& other, bool withTimecodes);
};

// True when the tag begins with "$$" and holds no blank (space, tab, line
// feed or carriage return).
bool KaIsInternalTag(const KtStr& tag);

// Whether the tag names a timecode track ("$$tc_" + name).
bool KaIsTimecodeTag(const KtStr& tag);
