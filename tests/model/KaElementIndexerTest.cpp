/*
 * Checks two ways of finding an element's position in a pointer list, once for each of two element
 * types. The map kind copies positions when it is built and from then on changes just through
 * remove and setIndex; the search kind holds a pointer to the list and looks through it at every
 * call. The fixture supplies five listed pointers and one unlisted, and the tests mostly ask for
 * positions through the common base, where -1 means not found.
 */
#include "model/KaElementIndexer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"

namespace {

// Both element kinds behave alike; the elements are only told apart by
// their addresses.
template <class T>
class ElementIndexerTest : public ::testing::Test {
protected:
    // The six elements are allocated at once and the vector must not grow afterwards, since a
    // reallocation would leave the pointers in list dangling.
    ElementIndexerTest() : storage(6) {
        for (T& e : storage) list.push_back(&e);
        list.pop_back();  // storage[5] is never listed
    }
    T* unknown() { return &storage[5]; }

    std::vector<T> storage;
    std::vector<T*> list;
};

using ElementKinds = ::testing::Types<KaPolygon, KaTexturedPolygon>;
TYPED_TEST_SUITE(ElementIndexerTest, ElementKinds);

TYPED_TEST(ElementIndexerTest, MapIndexerStartsFromTheListAndFollowsItsUpkeep) {
    KaElementMapIndexer<TypeParam> map(this->list);
    KaElementIndexer<TypeParam>& indexer = map;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(indexer.indexOf(this->list[i]), i);
    EXPECT_EQ(indexer.indexOf(this->unknown()), -1);
    EXPECT_EQ(indexer.indexOf(nullptr), -1);

    // Removal forgets one pointer and does not close the gap: element 2 still answers 2, so a
    // caller that moves elements has to report each move through setIndex.
    indexer.remove(this->list[1]);
    EXPECT_EQ(indexer.indexOf(this->list[1]), -1);
    EXPECT_EQ(indexer.indexOf(this->list[2]), 2);

    indexer.setIndex(this->list[4], 3);
    EXPECT_EQ(indexer.indexOf(this->list[4]), 3);
    // setIndex also takes in a pointer the map has not seen. Element 4 and this one now both
    // answer 3; positions are not checked for being unique.
    indexer.setIndex(this->unknown(), 3);
    EXPECT_EQ(indexer.indexOf(this->unknown()), 3);
}

TYPED_TEST(ElementIndexerTest, MapIndexerRemovingAnUnknownPointerChangesNothing) {
    KaElementMapIndexer<TypeParam> indexer(this->list);
    indexer.remove(this->unknown());
    indexer.remove(nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(indexer.indexOf(this->list[i]), i);
    indexer.remove(this->list[0]);
    indexer.remove(this->list[0]);
    EXPECT_EQ(indexer.indexOf(this->list[0]), -1);
    EXPECT_EQ(indexer.indexOf(this->list[1]), 1);
}

TYPED_TEST(ElementIndexerTest, MapIndexerKeepsTheLastPositionOfAPointerListedTwice) {
    // Element 0 stands at 0 and at 2, and the later position wins.
    std::vector<TypeParam*> twice = {this->list[0], this->list[1], this->list[0], this->list[2]};
    KaElementMapIndexer<TypeParam> indexer(twice);
    EXPECT_EQ(indexer.indexOf(this->list[0]), 2);
    EXPECT_EQ(indexer.indexOf(this->list[2]), 3);
    KaElementMapIndexer<TypeParam> empty;
    EXPECT_EQ(empty.indexOf(this->list[0]), -1);
}

TYPED_TEST(ElementIndexerTest, SearchIndexerIgnoresUpkeepAndFollowsTheLiveList) {
    KaElementSearchIndexer<TypeParam> search(&this->list);
    KaElementIndexer<TypeParam>& indexer = search;
    EXPECT_EQ(indexer.indexOf(this->list[3]), 3);
    indexer.remove(this->list[3]);
    indexer.setIndex(this->list[4], 0);
    EXPECT_EQ(indexer.indexOf(this->list[3]), 3);
    EXPECT_EQ(indexer.indexOf(this->list[4]), 4);
    EXPECT_EQ(indexer.indexOf(this->unknown()), -1);

    // The list changes under the indexer: the last element moves into 1.
    TypeParam* moved = this->list[4];
    // The list is briefly 0 4 2 3 4, then 0 4 2 3 once the tail is popped.
    this->list[1] = moved;
    this->list.pop_back();
    EXPECT_EQ(indexer.indexOf(moved), 1);
    // The first of two equal entries.
    this->list.push_back(moved);
    EXPECT_EQ(indexer.indexOf(moved), 1);
    this->list.clear();
    EXPECT_EQ(indexer.indexOf(moved), -1);
}

TYPED_TEST(ElementIndexerTest, SearchIndexerFindsTheFrontOfTheList) {
    KaElementSearchIndexer<TypeParam> indexer(&this->list);
    TypeParam* front = this->list[0];
    EXPECT_EQ(indexer.indexOf(front), 0);
    // Listed again further on: the front still comes first.
    this->list.push_back(front);
    EXPECT_EQ(indexer.indexOf(front), 0);
    // A list of one element.
    this->list.assign(1, this->unknown());
    EXPECT_EQ(indexer.indexOf(this->unknown()), 0);
    EXPECT_EQ(indexer.indexOf(front), -1);
}

TYPED_TEST(ElementIndexerTest, IndexersAreDeletedThroughTheBase) {
    // Deleting through a base pointer needs a virtual destructor in the base.
    std::unique_ptr<KaElementIndexer<TypeParam>> map(new KaElementMapIndexer<TypeParam>(this->list));
    std::unique_ptr<KaElementIndexer<TypeParam>> search(new KaElementSearchIndexer<TypeParam>(&this->list));
    EXPECT_EQ(map->indexOf(this->list[2]), search->indexOf(this->list[2]));
}

}  // namespace
