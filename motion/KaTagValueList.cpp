#include "motion/KaTagValueList.h"

#include <functional>
#include <string_view>
#include <vector>

#include "toolkit/core/KtStatus.h"
#include "toolkit/text/KtValueParse.h"

const char* const KaTimecodeTagPrefix = "$$tc_";

namespace {

const char* const kBlanks = " \t\n\r";

const char* const kUnableToReadTag = "Unable to read tag.";
const char* const kInvalidTag = "Invalid tag: \"%s\"";
const char* const kNoValueForTag = "No value exists for tag: \"%s\"";
const char* const kUnableToReadValue = "Unable to read value for tag \"%s\".";
const char* const kUnableToReadPair = "Unable to read tag value pair.";

const KaTagValue& ItemOf(const KtDLListNode* node) { return *static_cast<const KaTagValue*>(node->item); }

KaTagValue& ItemOf(KtDLListNode* node) { return *static_cast<KaTagValue*>(node->item); }

// The first live node whose tag equals `tag`, or null.
KtDLListNode* FindNode(const KtDoubleLinkedList& list, const KtStr& tag) {
    for (KtDLListNode* n = list.head(); n; n = n->next) {
        if (!n->deleted && ItemOf(n).tag == tag) return n;
    }
    return nullptr;
}

void DeleteIfEmpty(KaTagValueList*& holder) {
    if (holder && holder->count() == 0) {
        delete holder;
        holder = nullptr;
    }
}

// The value text with backslashes and double quotes escaped, in quotes.
KtStr QuotedValue(const KtStr& value) {
    KtStr copy(value.isNull() ? "" : value.c_str());
    copy.replaceAll("\\", "\\\\");
    copy.replaceAll("\"", "\\\"");
    KtStr quoted("\"");
    quoted += copy;
    quoted += "\"";
    return quoted;
}

bool NothingLeft(const KtStr& text) { return text.isNull() || text.length() == 0; }

// Read through c_str so that looking does not unshare the text.
char FirstChar(const KtStr& text) { return text.c_str()[0]; }

// The pairs of one parsed text, with the effect of setTag for each in turn
// (a repeated tag takes the later value in the first one's place) but found
// through a hash instead of a search of the list, which a line of many tags
// would make quadratic. The table holds only hashes and positions, in one
// block, so a look-up touches a tag's text only when the hashes agree.
class ParsedPairs {
public:
    void add(const KtStr& tag, const KtStr& value) {
        size_t hash = HashOf(tag);
        Slot& slot = find(tag, hash);
        if (slot.position != 0) {
            m_pairs[slot.position - 1].value = value;
            return;
        }
        m_pairs.push_back(KaTagValue{tag, value});
        slot = Slot{hash, m_pairs.size()};
        if (2 * m_pairs.size() >= m_slots.size()) grow();
    }

    // setTag of every pair on the holder, which is created when there is a
    // pair to store.
    void storeIn(KaTagValueList*& holder) {
        if (m_pairs.empty()) return;
        if (!holder) holder = new KaTagValueList;
        std::vector<bool> stored(m_pairs.size(), false);
        for (KtDLListNode* n = holder->head(); n; n = n->next) {
            if (n->deleted) continue;
            KtStr& tag = ItemOf(n).tag;
            size_t position = find(tag, HashOf(tag)).position;
            if (position == 0 || stored[position - 1]) continue;
            ItemOf(n).value = m_pairs[position - 1].value;
            stored[position - 1] = true;
        }
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            if (!stored[i]) holder->append(m_pairs[i]);
        }
    }

private:
    struct Slot {
        size_t hash;
        // 1 + the pair's index; 0 for a free slot.
        size_t position;
    };

    // Tags compare as C strings, so they hash as C strings.
    static size_t HashOf(const KtStr& tag) {
        const char* text = tag.isNull() ? "" : tag.c_str();
        return std::hash<std::string_view>()(std::string_view(text));
    }

    // The slot of the tag, or the free slot where it belongs.
    Slot& find(const KtStr& tag, size_t hash) {
        if (m_slots.empty()) m_slots.resize(16);
        size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.position == 0) return slot;
            if (slot.hash == hash && m_pairs[slot.position - 1].tag == tag) return slot;
        }
    }

    void grow() {
        std::vector<Slot> old(2 * m_slots.size());
        old.swap(m_slots);
        size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == 0) continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].position != 0) i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<KaTagValue> m_pairs;
    // A power of two in size, at most half full.
    std::vector<Slot> m_slots;
};

}  // namespace

bool operator==(const KaTagValue& a, const KaTagValue& b) { return a.tag == b.tag && a.value == b.value; }

bool operator!=(const KaTagValue& a, const KaTagValue& b) { return !(a == b); }

bool KaIsTimecodeTag(const KtStr& tag) {
    return !tag.isNull() && tag.comparePrefix(KaTimecodeTagPrefix) == 0;
}

bool KaIsInternalTag(const KtStr& tag) {
    if (tag.isNull() || tag.comparePrefix("$$") != 0) return false;
    return tag.nextToken(kBlanks) == tag;
}

// ---------------------------------------------------------------------------

KaTagValueList::KaTagValueList(const KaTagValueList& other) : KtList<KaTagValue>() {
    appendCopies(other, true);
}

KaTagValueList::KaTagValueList(const KaTagValueList& other, bool withTimecodes) : KtList<KaTagValue>() {
    appendCopies(other, withTimecodes);
}

void KaTagValueList::appendCopies(const KaTagValueList& other, bool withTimecodes) {
    for (const KtDLListNode* n = other.head(); n; n = n->next) {
        if (n->deleted) continue;
        const KaTagValue& pair = ItemOf(n);
        if (!withTimecodes && KaIsTimecodeTag(pair.tag)) continue;
        append(pair);
    }
}

KtStr KaTagValueList::value(const KtStr& tag) const {
    KtDLListNode* n = FindNode(*this, tag);
    return n ? ItemOf(n).value : KtStr();
}

void KaTagValueList::setTag(const KtStr& tag, const KtStr& value) {
    KtDLListNode* n = FindNode(*this, tag);
    if (n) {
        if (value.isNull())
            delete static_cast<KaTagValue*>(remove(n));
        else
            ItemOf(n).value = value;
        return;
    }
    if (value.isNull()) return;
    KaTagValue pair;
    pair.tag = tag;
    pair.value = value;
    append(pair);
}

void KaTagValueList::assign(const KaTagValueList& other, bool withTimecodes) {
    if (&other == this) return;
    removeAll();
    appendCopies(other, withTimecodes);
}

void KaTagValueList::setTags(const KaTagValueList& other) {
    if (&other == this) return;
    for (const KtDLListNode* n = other.head(); n; n = n->next) {
        if (!n->deleted) setTag(ItemOf(n).tag, ItemOf(n).value);
    }
}

void KaTagValueList::addMissing(const KaTagValueList& other, bool withTimecodes) {
    if (&other == this) return;
    for (const KtDLListNode* n = other.head(); n; n = n->next) {
        if (n->deleted) continue;
        const KaTagValue& pair = ItemOf(n);
        if (!withTimecodes && KaIsTimecodeTag(pair.tag)) continue;
        if (value(pair.tag).isNull()) setTag(pair.tag, pair.value);
    }
}

KtStr KaTagValueList::format(bool colonForm) const {
    KtStr text("");
    bool firstPair = true;
    for (const KtDLListNode* n = head(); n; n = n->next) {
        if (n->deleted) continue;
        const KaTagValue& pair = ItemOf(n);
        if (!firstPair) text += "  ";
        firstPair = false;
        if (colonForm) text += ":";
        text += pair.tag;
        text += " ";
        text += QuotedValue(pair.value);
    }
    return text;
}

// ---------------------------------------------------------------------------
// Holder forms

void KaTagValueList::assign(KaTagValueList*& dst, KaTagValueList* const& src, bool withTimecodes) {
    if (&dst == &src || dst == src) return;
    if (!src) {
        delete dst;
        dst = nullptr;
        return;
    }
    if (!dst)
        dst = new KaTagValueList(*src, withTimecodes);
    else
        dst->assign(*src, withTimecodes);
    // Leaving out the timecode tags may leave nothing; keep "no tags" null.
    // An empty source is copied as it is, so that a frame assigned from one
    // still compares equal to it.
    if (src->count() > 0) DeleteIfEmpty(dst);
}

void KaTagValueList::merge(KaTagValueList*& dst, const KaTagValueList* src) {
    if (!src) return;
    if (!dst) {
        dst = new KaTagValueList(*src);
        DeleteIfEmpty(dst);
        return;
    }
    dst->setTags(*src);
}

void KaTagValueList::addMissing(KaTagValueList*& dst, const KaTagValueList* src, bool withTimecodes) {
    if (!src) return;
    if (!dst)
        dst = new KaTagValueList(*src, withTimecodes);
    else
        dst->addMissing(*src, withTimecodes);
    DeleteIfEmpty(dst);
}

KtStr KaTagValueList::format(const KaTagValueList* list, bool colonForm) {
    return list ? list->format(colonForm) : KtStr("");
}

bool KaTagValueList::equal(KaTagValueList* const& a, KaTagValueList* const& b) {
    if (&a == &b || a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

// ---------------------------------------------------------------------------
// Parsing

bool KaTagValueList::parseColonForm(KtStr& text, KaTagValueList*& holder, KtStatus* status) {
    return parse(text, holder, true, status);
}

bool KaTagValueList::parsePlainForm(KtStr& text, KaTagValueList*& holder, KtStatus* status) {
    return parse(text, holder, false, status);
}

bool KaTagValueList::parse(KtStr& text, KaTagValueList*& holder, bool colonForm, KtStatus* status) {
    if (!status) status = &KtGlobalStatus;
    bool failed = false;
    ParsedPairs parsed;
    while (!NothingLeft(text)) {
        text.trimLeft(false);
        // Blanks after the last pair end the text like its end does.
        if (NothingLeft(text)) break;
        if (colonForm) {
            if (FirstChar(text) != ':') break;
            text.erase(0, 1);
        }
        KtStr tag;
        if (!KtParseToken(text, kBlanks, tag, status) || tag.isNull()) {
            KtAddError(status, kUnableToReadTag);
            failed = true;
            break;
        }
        if (FirstChar(tag) == '"') {
            KtAddError(status, kInvalidTag, tag.c_str());
            failed = true;
            break;
        }
        if (!text.isNull()) text.trimLeft(false);
        if (NothingLeft(text)) {
            if (!colonForm) {
                KtAddError(status, kNoValueForTag, tag.c_str());
                failed = true;
            }
            break;
        }
        if (colonForm && FirstChar(text) == ':') break;
        KtStr value;
        bool ok = FirstChar(text) == '"' ? KtParseQuotedString(text, value, status) != 0
                                         : KtParseToken(text, kBlanks, value, status) != 0;
        if (!ok) {
            KtAddError(status, kUnableToReadValue, tag.c_str());
            failed = true;
            break;
        }
        if (!value.isNull()) parsed.add(tag, value);
    }
    parsed.storeIn(holder);
    if (failed) KtAddError(status, kUnableToReadPair);
    return !failed;
}
