/*
 * Exercises an ordered list of tag and value strings through its setters, copies, merges, text
 * parsing, formatting and comparison. Expected contents are compared as sequences of pairs, so a
 * pair in the wrong place fails a test just as a wrong value does. The static functions work on a
 * holder, a list pointer that may be null: they can create a list in it, change the one there, or
 * free it and leave null. The tests own what remains in a holder and delete it themselves. Parse
 * errors are read back from a status object, newest message first.
 */
#include "motion/KaTagValueList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/motion/SysVarTestSupport.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

namespace {

typedef svtest::TagPairs Pairs;
using svtest::PairsOf;

// The caller owns the returned list. Pairs go in through setTag in the given order, so a repeated
// tag would overwrite the earlier value in its place instead of adding a second entry.
KaTagValueList* MakeList(const Pairs& pairs) {
    KaTagValueList* list = new KaTagValueList;
    for (const auto& p : pairs) list->setTag(p.first.c_str(), p.second.c_str());
    return list;
}

using kttest::Messages;

TEST(KaTagValueList, SetTagAppendsReplacesAndRemoves) {
    KaTagValueList list;
    list.setTag("a", "1");
    list.setTag("b", "2");
    list.setTag("A", "3");  // tags are case-sensitive
    EXPECT_EQ(PairsOf(&list), (Pairs{{"a", "1"}, {"b", "2"}, {"A", "3"}}));

    list.setTag("a", "changed");  // keeps its place
    EXPECT_EQ(PairsOf(&list), (Pairs{{"a", "changed"}, {"b", "2"}, {"A", "3"}}));

    // A null string as value removes the tag, and the tags after it move up: "A" now directly
    // follows "a".
    list.setTag("b", KtStr());
    list.setTag("zz", KtStr());  // a null value for an absent tag does nothing
    EXPECT_EQ(PairsOf(&list), (Pairs{{"a", "changed"}, {"A", "3"}}));

    EXPECT_STREQ(list.value("A").c_str(), "3");
    // Looking up an absent tag gives a null string, which is how a caller tells it from a tag
    // stored with an empty value.
    EXPECT_TRUE(list.value("b").isNull());
    // An empty string is a real value of length 0, so this adds an entry where a null string would
    // have removed one.
    list.setTag("empty", "");
    EXPECT_FALSE(list.value("empty").isNull());
    EXPECT_EQ(list.value("empty").length(), 0);

    list.setTag("a", KtStr());
    list.setTag("A", KtStr());
    list.setTag("empty", KtStr());
    EXPECT_EQ(list.count(), 0);
}

TEST(KaTagValueList, CopiesWithAndWithoutTimecodeTags) {
    std::unique_ptr<KaTagValueList> src(MakeList({{"$$tc_cam", "01:00:00:00"}, {"$$a_x", "1"}, {"n", "v"}}));
    KaTagValueList full(*src);
    EXPECT_EQ(PairsOf(&full), PairsOf(src.get()));
    // Passing false leaves out "$$tc_cam" but keeps "$$a_x", so the filter is narrower than the
    // "$$" prefix that KaIsInternalTag accepts.
    KaTagValueList without(*src, false);
    EXPECT_EQ(PairsOf(&without), (Pairs{{"$$a_x", "1"}, {"n", "v"}}));

    KaTagValueList target;
    target.setTag("old", "x");
    // Assigning replaces the contents instead of merging: "old" is gone afterwards.
    target.assign(*src, false);
    EXPECT_EQ(PairsOf(&target), (Pairs{{"$$a_x", "1"}, {"n", "v"}}));
    // Assigning a list to itself must keep its pairs; clearing the target before reading the
    // source would lose them.
    target.assign(target, true);
    EXPECT_EQ(PairsOf(&target), (Pairs{{"$$a_x", "1"}, {"n", "v"}}));
}

TEST(KaTagValueList, HolderAssign) {
    KaTagValueList* dst = nullptr;
    KaTagValueList* src = MakeList({{"$$tc_cam", "01:00:00:00"}, {"n", "v"}});

    // A null holder receives a list of its own, equal in content but separate from the source, so
    // both need deleting.
    KaTagValueList::assign(dst, src, true);
    ASSERT_NE(dst, nullptr);
    EXPECT_NE(dst, src);
    EXPECT_EQ(PairsOf(dst), PairsOf(src));

    KaTagValueList::assign(dst, src, false);
    EXPECT_EQ(PairsOf(dst), (Pairs{{"n", "v"}}));

    KaTagValueList* same = dst;
    // With the same list on both sides the holder must keep its pointer. Freeing the destination
    // first would destroy the source too.
    KaTagValueList::assign(dst, dst, false);
    EXPECT_EQ(dst, same);

    KaTagValueList* none = nullptr;
    // A null source empties the holder. The old list has to be released inside the call, since the
    // test has no pointer left to delete it with.
    KaTagValueList::assign(dst, none, true);
    EXPECT_EQ(dst, nullptr);

    // A source of timecode tags only, copied without them, leaves no list
    // behind rather than an empty one.
    KaTagValueList* onlyTimecode = MakeList({{"$$tc_cam", "01:00:00:00"}});
    KaTagValueList::assign(dst, onlyTimecode, false);
    EXPECT_EQ(dst, nullptr);
    dst = MakeList({{"x", "1"}});
    KaTagValueList::assign(dst, onlyTimecode, false);
    EXPECT_EQ(dst, nullptr);

    delete onlyTimecode;
    delete src;
}

// What counts is whether the source itself is empty, not whether the filtered copy is. A source
// with no pairs yields an empty list under both flags, while one holding just "$$tc_cam" yields
// null when timecodes are left out. The source here lives on the stack, so the holder must get a
// separate list that can be deleted.
TEST(KaTagValueList, HolderAssignFromAnEmptyListCopiesIt) {
    KaTagValueList empty;
    KaTagValueList* const src = &empty;
    for (bool withTimecodes : {true, false}) {
        SCOPED_TRACE(withTimecodes ? "with timecodes" : "without timecodes");
        KaTagValueList* fresh = nullptr;
        KaTagValueList::assign(fresh, src, withTimecodes);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->count(), 0);
        EXPECT_TRUE(KaTagValueList::equal(fresh, src));
        delete fresh;

        KaTagValueList* tagged = MakeList({{"a", "1"}});
        KaTagValueList::assign(tagged, src, withTimecodes);
        ASSERT_NE(tagged, nullptr);
        EXPECT_EQ(tagged->count(), 0);
        EXPECT_TRUE(KaTagValueList::equal(tagged, src));
        delete tagged;
    }
}

TEST(KaTagValueList, HolderMergeAndAddMissing) {
    std::unique_ptr<KaTagValueList> src(MakeList({{"a", "new"}, {"$$tc_cam", "01:00:00:00"}, {"c", "3"}}));

    KaTagValueList* dst = nullptr;
    // A null source adds nothing and must not create an empty list in a null holder.
    KaTagValueList::merge(dst, nullptr);
    EXPECT_EQ(dst, nullptr);
    KaTagValueList::merge(dst, src.get());
    EXPECT_EQ(PairsOf(dst), PairsOf(src.get()));
    delete dst;

    dst = MakeList({{"b", "2"}, {"a", "old"}});
    // On a clash merge lets the source win: "a" becomes "new" but stays second, and the unknown
    // tags follow in source order.
    KaTagValueList::merge(dst, src.get());
    EXPECT_EQ(PairsOf(dst), (Pairs{{"b", "2"}, {"a", "new"}, {"$$tc_cam", "01:00:00:00"}, {"c", "3"}}));
    delete dst;

    dst = MakeList({{"b", "2"}, {"a", "old"}});
    // Here the destination wins a clash, so "a" stays "old", and the false flag holds back the
    // timecode tag.
    KaTagValueList::addMissing(dst, src.get(), false);
    EXPECT_EQ(PairsOf(dst), (Pairs{{"b", "2"}, {"a", "old"}, {"c", "3"}}));
    // The second call finds "c" already present and adds just "$$tc_cam", which therefore lands
    // after "c" although it comes before it in the source.
    KaTagValueList::addMissing(dst, src.get(), true);
    EXPECT_EQ(PairsOf(dst), (Pairs{{"b", "2"}, {"a", "old"}, {"c", "3"}, {"$$tc_cam", "01:00:00:00"}}));
    delete dst;

    dst = nullptr;
    KaTagValueList::addMissing(dst, src.get(), false);
    EXPECT_EQ(PairsOf(dst), (Pairs{{"a", "new"}, {"c", "3"}}));
    delete dst;
}

TEST(KaTagValueList, FormatEscapesValues) {
    std::unique_ptr<KaTagValueList> list(
        MakeList({{"a", "1"}, {"q", "say \"hi\""}, {"b", "c:\\d\\"}, {"e", ""}}));
    EXPECT_STREQ(list->format(true).c_str(), ":a \"1\"  :q \"say \\\"hi\\\"\"  :b \"c:\\\\d\\\\\"  :e \"\"");
    EXPECT_STREQ(list->format(false).c_str(), "a \"1\"  q \"say \\\"hi\\\"\"  b \"c:\\\\d\\\\\"  e \"\"");
    // A null list formats to an empty string that is not null, so the result can be used without a
    // null check.
    KtStr none = KaTagValueList::format(nullptr, true);
    EXPECT_FALSE(none.isNull());
    EXPECT_STREQ(none.c_str(), "");
}

// One row of the parse table: the input text, the form to read it in, and the expected result,
// list and messages.
struct ParseCase {
    const char* name;
    bool colonForm;
    const char* text;
    bool ok;
    // Empty means that the holder must still be null after the call, not that it holds an empty
    // list.
    Pairs pairs;
    std::vector<std::string> messages;  // newest first
};

TEST(KaTagValueList, ParseTexts) {
    // The forms differ on a tag without a value. The colon form stops quietly and succeeds, so ":a
    // 1 :b" gives a=1, and ":a :b \"2\"" gives nothing because the later pair is not read either.
    // The plain form fails on "a 1 b" but keeps a=1. Repeats update in place: "a 1 b 2 a 3 c 4 b
    // 5" ends as a=3, b=5, c=4. Messages run from the outer context to the root cause.
    const ParseCase cases[] = {
        {"colon pairs", true, ":a \"1\"  :b \"x y\"", true, {{"a", "1"}, {"b", "x y"}}, {}},
        {"colon unquoted", true, ":a 1 :b two", true, {{"a", "1"}, {"b", "two"}}, {}},
        {"colon tag without value at end", true, ":a 1 :b", true, {{"a", "1"}}, {}},
        {"colon tag followed by a tag", true, ":a :b \"2\"", true, {}, {}},
        {"colon text without colon", true, "    Value      #   Description", true, {}, {}},
        {"plain tag without value at end",
         false,
         "a 1 b",
         false,
         {{"a", "1"}},
         {"Unable to read tag value pair.", "No value exists for tag: \"b\""}},
        {"plain pairs", false, "a \"1\"  b \"\"", true, {{"a", "1"}, {"b", ""}}, {}},
        {"escapes undone", true, ":a \"x\\\"y\\\\z\"", true, {{"a", "x\"y\\z"}}, {}},
        {"quoted tag",
         false,
         "\"a\" 1",
         false,
         {},
         {"Unable to read tag value pair.", "Invalid tag: \"\"a\"\""}},
        {"quoted tag colon form",
         true,
         ":a 1 :\"b\" 2",
         false,
         {{"a", "1"}},
         {"Unable to read tag value pair.", "Invalid tag: \"\"b\"\""}},
        {"unclosed quote",
         true,
         ":a \"abc",
         false,
         {},
         {"Unable to read tag value pair.", "Unable to read value for tag \"a\".", "No closing '\"' found."}},
        {"colon alone",
         true,
         ":",
         false,
         {},
         {"Unable to read tag value pair.", "Unable to read tag.", "Expecting token."}},
        {"repeated tag keeps the last value", true, ":a \"1\" :a \"2\"", true, {{"a", "2"}}, {}},
        {"repeated tag keeps its first place",
         false,
         "a 1 b 2 a 3 c 4 b 5",
         true,
         {{"a", "3"}, {"b", "5"}, {"c", "4"}},
         {}},
        {"pairs before an error stay, repeats included",
         false,
         "a 1 b 2 a 3 \"c\" 4",
         false,
         {{"a", "3"}, {"b", "2"}},
         {"Unable to read tag value pair.", "Invalid tag: \"\"c\"\""}},
        {"trailing blanks plain", false, "a 1  \t", true, {{"a", "1"}}, {}},
        {"trailing blanks colon", true, ":a \"1\"  ", true, {{"a", "1"}}, {}},
        {"leading blanks", false, "  \ta 1", true, {{"a", "1"}}, {}},
        {"empty text", false, "", true, {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh status for each row keeps the messages of one case out of the next.
        KtStatus status;
        KtStr text(c.text);
        KaTagValueList* holder = nullptr;
        EXPECT_EQ(KaTagValueList::parse(text, holder, c.colonForm, &status), c.ok);
        if (c.pairs.empty())
            EXPECT_EQ(holder, nullptr);
        else
            EXPECT_EQ(PairsOf(holder), c.pairs);
        EXPECT_EQ(Messages(status), c.messages);
        // Pairs read before an error stay in the holder, so the list must be deleted after a
        // failed parse too. Deleting null is harmless.
        delete holder;
    }
}

TEST(KaTagValueList, ParseIntoAListThatHasPairs) {
    // As setTag pair by pair: a tag already there takes the new value in its
    // place, a new tag goes to the end, a repeat takes the last value.
    KaTagValueList* holder = new KaTagValueList;
    holder->setTag("b", "old b");
    holder->setTag("c", "old c");
    KtStatus status;
    KtStr text(":a \"1\"  :b \"2\"  :a \"3\"  :d \"4\"");
    EXPECT_TRUE(KaTagValueList::parseColonForm(text, holder, &status));
    // "b" takes "2" in first place and "c" is untouched. "a" is appended with "1" and then changed
    // to "3" where it stands, so "d" still comes after it.
    EXPECT_EQ(PairsOf(holder), (Pairs{{"b", "2"}, {"c", "old c"}, {"a", "3"}, {"d", "4"}}));
    EXPECT_EQ(Messages(status), std::vector<std::string>{});
    delete holder;
}

TEST(KaTagValueList, ParseNamedFormsAndNullText) {
    KtStatus status;
    KaTagValueList* holder = nullptr;
    KtStr null;
    // Null text counts as success in both forms and creates no list.
    EXPECT_TRUE(KaTagValueList::parseColonForm(null, holder, &status));
    EXPECT_TRUE(KaTagValueList::parsePlainForm(null, holder, &status));
    EXPECT_EQ(holder, nullptr);

    KtStr colon(":a \"1\"");
    EXPECT_TRUE(KaTagValueList::parseColonForm(colon, holder, &status));
    KtStr plain("b 2");
    EXPECT_TRUE(KaTagValueList::parsePlainForm(plain, holder, &status));
    // Parsing into an existing list adds to it.
    EXPECT_EQ(PairsOf(holder), (Pairs{{"a", "1"}, {"b", "2"}}));
    // The same status went through the four parse calls above, so this shows that none of them
    // left an error in it.
    EXPECT_FALSE(status.isSet());
    delete holder;
}

TEST(KaTagValueList, ParseWithoutStatusReportsGlobally) {
    // With a null status the errors go to the global one. It is cleared first so that leftovers do
    // not spoil the comparison, and again at the end so that later tests do not see these
    // messages.
    KtGlobalStatus.clear();
    KtStr text("a");
    KaTagValueList* holder = nullptr;
    EXPECT_FALSE(KaTagValueList::parsePlainForm(text, holder, nullptr));
    EXPECT_EQ(Messages(KtGlobalStatus),
              (std::vector<std::string>{"Unable to read tag value pair.", "No value exists for tag: \"a\""}));
    KtGlobalStatus.clear();
}

TEST(KaTagValueList, ParseAddsContextOnlyForItsOwnErrors) {
    KtStatus status;
    // The status already holds an error on entry. Parse must judge success by its own outcome, not
    // by whether the status is set, and must not put its context message on top of a failure it
    // did not cause.
    status.addError("Earlier failure.");
    KtStr text(":a \"1\"");
    KaTagValueList* holder = nullptr;
    EXPECT_TRUE(KaTagValueList::parseColonForm(text, holder, &status));
    EXPECT_EQ(Messages(status), (std::vector<std::string>{"Earlier failure."}));
    EXPECT_EQ(PairsOf(holder), (Pairs{{"a", "1"}}));
    delete holder;
}

// Formatting and parsing must be inverses in both forms. The value ending in a backslash is the
// delicate one: written unescaped, that backslash would turn the closing quote into part of the
// value.
TEST(KaTagValueList, FormatParsesBack) {
    std::unique_ptr<KaTagValueList> list(MakeList(
        {{"a", "1"}, {"q", "say \"hi\""}, {"b", "c:\\d\\"}, {"e", ""}, {"$$tc_cam", "01:00:00:00.5000"}}));
    for (bool colonForm : {true, false}) {
        SCOPED_TRACE(colonForm ? "colon" : "plain");
        KtStatus status;
        KtStr text = list->format(colonForm);
        KaTagValueList* back = nullptr;
        EXPECT_TRUE(KaTagValueList::parse(text, back, colonForm, &status));
        EXPECT_EQ(PairsOf(back), PairsOf(list.get()));
        EXPECT_FALSE(status.isSet());
        delete back;
    }
}

// Equality depends on order as well as content, and null equals null but not a list.
TEST(KaTagValueList, Equal) {
    KaTagValueList* a = MakeList({{"a", "1"}, {"b", "2"}});
    KaTagValueList* sameA = MakeList({{"a", "1"}, {"b", "2"}});
    KaTagValueList* reordered = MakeList({{"b", "2"}, {"a", "1"}});
    KaTagValueList* otherValue = MakeList({{"a", "1"}, {"b", "3"}});
    KaTagValueList* shorter = MakeList({{"a", "1"}});
    KaTagValueList* none = nullptr;
    KaTagValueList* none2 = nullptr;
    struct EqualCase {
        const char* name;
        // The references bind to the test's own pointer variables, so the "same holder" row passes
        // one variable for both arguments.
        KaTagValueList* const& x;
        KaTagValueList* const& y;
        bool equal;
    };
    const EqualCase cases[] = {
        {"same holder", a, a, true},          {"both null", none, none2, true},
        {"null and list", none, a, false},    {"same pairs", a, sameA, true},
        {"other order", a, reordered, false}, {"other value", a, otherValue, false},
        {"other count", a, shorter, false},
    };
    for (const EqualCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KaTagValueList::equal(c.x, c.y), c.equal);
        // The swapped call checks symmetry, which also puts the null holder on each side in turn.
        EXPECT_EQ(KaTagValueList::equal(c.y, c.x), c.equal);
    }
    delete a;
    delete sameA;
    delete reordered;
    delete otherValue;
    delete shorter;
}

// A tag is internal when it starts with "$$" and contains no blank, tab or newline. The bare
// prefix "$$" qualifies, while "a$$" does not because the prefix must come first.
TEST(KaTagValueList, InternalTags) {
    struct InternalCase {
        const char* tag;
        bool internal;
    };
    const InternalCase cases[] = {
        {"$$a_weight", true}, {"$$tc_cam1", true}, {"$$", true},     {"$x", false}, {"a$$", false},
        {"$$a b", false},     {"$$a\tb", false},   {"$$a\n", false}, {"", false},
    };
    for (const InternalCase& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(KaIsInternalTag(c.tag), c.internal);
    }
    EXPECT_FALSE(KaIsInternalTag(KtStr()));
}

}  // namespace
