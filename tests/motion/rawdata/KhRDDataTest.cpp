/*
 * Pins down the in-memory raw data model: a table of frame pointers where the frame with id n sits
 * in slot n - 1 and a missing id is a null slot, cameras owned by their frame, and globs held by
 * value in each camera. The builders at the top make small sets whose glob values encode the frame
 * id and camera index, so a check can tell where a glob came from after copying, growing or
 * appending. The tests go from single frames and cameras up to whole sets. Many of them fix what
 * equality ignores, which matters because the file tests lean on the same operators.
 */
#include "motion/rawdata/KhRDData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/timecode/KtTimecode.h"

namespace {

using kttest::MessagesOldestFirst;

// A frame whose camera c (from 1) holds the globs listed for it.
KhRDFrame MakeFrame(int id, const std::vector<std::vector<KhRDGlob>>& cameras) {
    // The timecode fields keep their defaults, so a frame built here has noTimecode set until a
    // test changes it. An empty inner list still makes a camera, one without globs, which is not
    // the same as a null camera slot.
    KhRDFrame frame;
    frame.id = id;
    for (size_t c = 0; c < cameras.size(); ++c) {
        // Camera ids count from 1 while the array counts from 0, so cameras[1] has id 2. The
        // pointer goes into the frame and is not deleted here, which leaves the frame to release
        // it.
        KhRDCamera* camera = new KhRDCamera(static_cast<int>(c) + 1);
        for (const KhRDGlob& g : cameras[c]) camera->globs.append(g);
        frame.cameras.append(camera);
    }
    return frame;
}

// With ids {1, 3} and one camera the table gets three slots, slot 1 null. Each camera has one
// glob: pixels and y are the frame id and x is the camera index, so camera 2 of frame 4 holds (4,
// 1, 4).
KhRDData MakeData(const std::vector<int>& ids, int numCameras) {
    KhRDData data;
    for (int id : ids) {
        std::vector<std::vector<KhRDGlob>> cameras(numCameras);
        for (int c = 0; c < numCameras; ++c) cameras[c].push_back(KhRDGlob(id, float(c), float(id)));
        data.addFrame(MakeFrame(id, cameras));
    }
    return data;
}

// Walks the table by slot, so the ids come out in slot order and gaps are dropped. It reads the id
// stored in the frame rather than slot + 1, which shows whether an append also renumbered the
// frames it moved.
std::vector<int> PresentIds(const KhRDData& data) {
    std::vector<int> ids;
    for (int i = 0; i < data.frames.count(); ++i)
        if (data.frames[i]) ids.push_back(data.frames[i]->id);
    return ids;
}

std::vector<float> Ys(const KtDArray<KhRDGlob>& globs) {
    std::vector<float> ys;
    for (int i = 0; i < globs.count(); ++i) ys.push_back(globs[i].y);
    return ys;
}

class KhRDDataTest : public kttest::StatusTest {};

TEST_F(KhRDDataTest, NewFrameAndDefaults) {
    KhRDFrame* frame = KhNewFrame();
    EXPECT_EQ(frame->id, 0);
    EXPECT_EQ(frame->timecode, 0u);
    EXPECT_TRUE(frame->noTimecode);
    EXPECT_EQ(frame->cameras.count(), 0);
    // The pointer is passed by reference and set to null, which is what makes the second call
    // below harmless.
    KhDeleteFrame(frame);
    EXPECT_EQ(frame, nullptr);
    KhDeleteFrame(frame);  // a null pointer is left alone
    EXPECT_EQ(frame, nullptr);

    KhRDData data;
    EXPECT_EQ(data.frames.count(), 0);
    EXPECT_EQ(data.numFrames, 0);
    EXPECT_EQ(data.numCameras, 0);
    EXPECT_EQ(data.format, 1);

    KtDArray<KhRDGlob> globs;
    // Growing the array must give elements with zeroed members, since no glob is ever assigned
    // here.
    globs.setSize(2);
    EXPECT_EQ(globs[1].pixels, 0);
    EXPECT_EQ(globs[1].x, 0.0f);
    EXPECT_EQ(globs[1].y, 0.0f);
}

TEST_F(KhRDDataTest, FrameCopyAssignAndCompare) {
    KhRDFrame source = MakeFrame(7, {{KhRDGlob(3, 1.5f, 2.5f)}, {}});
    source.timecode = KtPackTimecode(1, 0, 0, 0, 30);
    source.noTimecode = false;

    KhRDFrame* copy = KhCopyFrame(source);
    EXPECT_EQ(copy->id, 7);
    EXPECT_FALSE(copy->noTimecode);
    EXPECT_EQ(copy->timecode, source.timecode);
    ASSERT_EQ(copy->cameras.count(), 2);
    // Different pointers with equal content: if the camera were shared, the edits to the copy
    // below would also change the source and both would be freed twice.
    EXPECT_NE(copy->cameras[0], source.cameras[0]);  // deep copy
    EXPECT_EQ(copy->cameras[1]->id, 2);
    EXPECT_TRUE(*copy == source);

    // The id is not compared; globs, camera count and timecode are.
    copy->id = 8;
    EXPECT_TRUE(*copy == source);
    copy->cameras[0]->globs[0].x = 1.75f;
    EXPECT_FALSE(*copy == source);
    copy->cameras[0]->globs[0].x = 1.5f;
    // Cutting the count from 2 to 1 drops the second camera. Only the number of cameras differs
    // now, as the x value was put back before.
    copy->setNumCameras(1);
    EXPECT_FALSE(*copy == source);
    KhDeleteFrame(copy);

    // A source without timecode sets noTimecode and leaves the value; more
    // cameras in the target are deleted.
    KhRDFrame target = MakeFrame(1, {{}, {}, {KhRDGlob(1, 0, 0)}});
    // Gives the target a timecode the source lacks, so the assignment has something to leave in
    // place.
    target.timecode = 1234;
    target.noTimecode = false;
    KhRDFrame plain = MakeFrame(4, {{KhRDGlob(2, 4.0f, 5.0f)}});
    target = plain;
    EXPECT_EQ(target.id, 4);
    EXPECT_TRUE(target.noTimecode);
    EXPECT_EQ(target.timecode, 1234u);
    // Equal although the values are 1234 and the source's default 0, because both frames say they
    // have no timecode.
    EXPECT_TRUE(target == plain);
    target = *&target;  // self-assignment, on purpose
    EXPECT_TRUE(target == plain);

    // Timecodes matter only when present.
    KhRDFrame a = MakeFrame(1, {{}});
    KhRDFrame b = MakeFrame(1, {{}});
    // Both frames still have noTimecode set here, so the differing value is not looked at.
    a.timecode = 5;
    EXPECT_TRUE(a == b);
    // Now one frame has a timecode and the other has none. That alone makes them unequal, whatever
    // the values are.
    a.noTimecode = false;
    EXPECT_FALSE(a == b);
    b.noTimecode = false;
    b.timecode = 5;
    EXPECT_TRUE(a == b);
}

TEST_F(KhRDDataTest, GlobAndCameraEquality) {
    EXPECT_TRUE(KhRDGlob(1, 2, 3) == KhRDGlob(1, 2, 3));
    EXPECT_FALSE(KhRDGlob(2, 2, 3) == KhRDGlob(1, 2, 3));
    // Globs compare their floats with the usual rules, so a NaN coordinate makes a glob unequal to
    // itself. A set holding one can't be checked for a round trip with ==.
    KhRDGlob nan(1, std::nanf(""), 0);
    EXPECT_FALSE(nan == nan);

    KhRDCamera one(1);
    KhRDCamera two(2);
    one.globs.append(KhRDGlob(1, 2, 3));
    two.globs.append(KhRDGlob(1, 2, 3));
    // The cameras have ids 1 and 2, so the camera id takes no part in the comparison, just like
    // the frame id.
    EXPECT_TRUE(one == two);
    two.globs.append(KhRDGlob(1, 2, 3));
    EXPECT_FALSE(one == two);
    // Clearing empties the globs but keeps the id, so the camera can be filled again in its place.
    two.clear();
    EXPECT_EQ(two.globs.count(), 0);
    EXPECT_EQ(two.id, 2);

    KhRDCamera copy(one);
    EXPECT_EQ(copy.id, 1);
    EXPECT_TRUE(copy == one);
}

TEST_F(KhRDDataTest, SetGlobsFromListAndArray) {
    KtList<KhRDGlob> list;
    list.append(KhRDGlob(1, 1, 10));
    list.append(KhRDGlob(2, 2, 20));
    KhRDCamera camera(1);
    camera.globs.append(KhRDGlob(9, 9, 9));
    // The glob added before must be gone afterwards: setGlobs replaces the content and does not
    // append to it.
    camera.setGlobs(list);
    EXPECT_EQ(Ys(camera.globs), (std::vector<float>{10, 20}));
    EXPECT_EQ(camera.globs[1].pixels, 2);

    KtDArray<KhRDGlob> array;
    array.append(KhRDGlob(3, 3, 30));
    camera.setGlobs(array);
    EXPECT_EQ(Ys(camera.globs), (std::vector<float>{30}));
}

TEST_F(KhRDDataTest, SortGlobsByY) {
    struct Case {
        const char* name;
        int order;
        int lo;
        int hi;
        std::vector<float> expected;
    };
    // The value 1 occurs twice, so the sort has to cope with equal keys.
    const std::vector<float> input = {3, 1, 4, 1, 5, 9, 2, 6};
    // Both bounds are inclusive indices. The range 2 to 5 covers 4, 1, 5, 9 and becomes 1, 4, 5, 9
    // while the rest stays put; a high index of 100 is cut to the last element, 7. With equal
    // bounds there is one element and nothing to do.
    const Case cases[] = {
        {"rising", 0, 0, 7, {1, 1, 2, 3, 4, 5, 6, 9}},
        {"falling", 1, 0, 7, {9, 6, 5, 4, 3, 2, 1, 1}},
        {"other order moves nothing", 2, 0, 7, input},
        {"sub-range", 0, 2, 5, {3, 1, 1, 4, 5, 9, 2, 6}},
        {"high index past the end", 0, 0, 100, {1, 1, 2, 3, 4, 5, 6, 9}},
        {"empty range", 0, 5, 5, input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<KhRDGlob> globs;
        for (size_t i = 0; i < input.size(); ++i) globs.append(KhRDGlob(int(i), 0, input[i]));
        KhSortGlobs(globs, c.order, c.lo, c.hi);
        EXPECT_EQ(Ys(globs), c.expected);
    }

    KhRDCamera camera(1);
    for (float y : input) camera.globs.append(KhRDGlob(1, 0, y));
    // Without arguments the whole array is sorted in rising order.
    camera.sortGlobs();
    EXPECT_EQ(Ys(camera.globs), (std::vector<float>{1, 1, 2, 3, 4, 5, 6, 9}));
}

TEST_F(KhRDDataTest, SetNumCamerasAndGlobCount) {
    KhRDFrame frame = MakeFrame(1, {{KhRDGlob(), KhRDGlob()}, {KhRDGlob()}, {}});
    EXPECT_EQ(frame.globCount(), 3);
    // The count is already 3, so this must leave the cameras as they are.
    frame.setNumCameras(3);
    EXPECT_EQ(frame.cameras.count(), 3);
    frame.setNumCameras(1);
    ASSERT_EQ(frame.cameras.count(), 1);
    EXPECT_EQ(frame.globCount(), 2);
    // Growing adds null slots, not cameras, so code that walks the cameras of a frame has to
    // expect null. globCount skips them and still finds the 2 globs of camera 1.
    frame.setNumCameras(3);
    ASSERT_EQ(frame.cameras.count(), 3);
    EXPECT_EQ(frame.cameras[1], nullptr);
    EXPECT_EQ(frame.cameras[2], nullptr);
    EXPECT_EQ(frame.globCount(), 2);

    // Empty slots compare without being read: equal to empty slots only.
    KhRDFrame other = MakeFrame(1, {{KhRDGlob(), KhRDGlob()}});
    other.setNumCameras(3);
    EXPECT_TRUE(frame == other);
    // A camera without globs is not equal to an empty slot. Both directions are compared because
    // the null may be on either side.
    other.cameras[2] = new KhRDCamera(3);
    EXPECT_FALSE(frame == other);
    EXPECT_FALSE(other == frame);
    frame.clearCameras();
    EXPECT_EQ(frame.cameras.count(), 0);
}

TEST_F(KhRDDataTest, AddFrameGrowsTableAndCounts) {
    KhRDData data;
    // Id 3 needs slots 0 to 2, so the table grows to 3 with two null slots in front. The return
    // value is the new frame count, not the table length.
    EXPECT_EQ(data.addFrame(MakeFrame(3, {{}, {}})), 1);
    EXPECT_EQ(data.frames.count(), 3);
    EXPECT_EQ(data.frames[0], nullptr);
    EXPECT_EQ(data.frames[1], nullptr);
    EXPECT_EQ(data.numCameras, 2);
    // Later frames do not change the camera count.
    EXPECT_EQ(data.addFrame(MakeFrame(1, {{}})), 2);
    EXPECT_EQ(data.numCameras, 2);
    EXPECT_EQ(data.frames.count(), 3);
    // A frame already in the slot is replaced; the count still goes up.
    KhRDFrame replacement = MakeFrame(3, {{KhRDGlob(5, 5, 5)}, {}});
    EXPECT_EQ(data.addFrame(replacement), 3);
    EXPECT_TRUE(*data.frames[2] == replacement);
    EXPECT_EQ(PresentIds(data), (std::vector<int>{1, 3}));

    KhRDFrame changed = MakeFrame(3, {{}, {KhRDGlob(1, 1, 1)}});
    // Swaps the content of an existing slot; the table keeps its length.
    data.setFrame(changed);
    EXPECT_TRUE(*data.frames[2] == changed);
}

TEST_F(KhRDDataTest, AddCameras) {
    // Ids 1 and 3 leave slot 1 null, so adding cameras has to step over a gap.
    KhRDData data = MakeData({1, 3}, 1);
    data.addCameras(0);
    EXPECT_EQ(data.numCameras, 1);
    // Unlike setNumCameras, this makes real cameras: one existing plus two new gives ids 1, 2, 3,
    // and the new ones have no globs.
    data.addCameras(2);
    EXPECT_EQ(data.numCameras, 3);
    for (int slot : {0, 2}) {
        const KhRDFrame& frame = *data.frames[slot];
        ASSERT_EQ(frame.cameras.count(), 3);
        EXPECT_EQ(frame.cameras[0]->globs.count(), 1);
        EXPECT_EQ(frame.cameras[1]->id, 2);
        EXPECT_EQ(frame.cameras[2]->id, 3);
        EXPECT_EQ(frame.cameras[2]->globs.count(), 0);
    }
    EXPECT_EQ(data.frames[1], nullptr);
}

TEST_F(KhRDDataTest, FrameIdQueries) {
    const KhRDData data = MakeData({2, 5, 9}, 1);
    EXPECT_EQ(data.firstFrameId(), 2);
    struct Case {
        int id;
        int previous;
        int next;
    };
    // The id asked for need not be present: 6 and 8 both lie in the gap between 5 and 9. An answer
    // of 0 means there is no such frame, which works because ids start at 1.
    const Case cases[] = {
        {9, 5, 0}, {5, 2, 9}, {2, 0, 5}, {1, 0, 2}, {6, 5, 9}, {8, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(data.previousFrameId(c.id), c.previous);
        EXPECT_EQ(data.nextFrameId(c.id), c.next);
    }

    const KhRDData empty;
    EXPECT_EQ(empty.firstFrameId(), 0);
    // The table is empty, so 3 lies past its end and the search has to cope with that.
    EXPECT_EQ(empty.previousFrameId(3), 0);
    EXPECT_EQ(empty.nextFrameId(1), 0);
}

TEST_F(KhRDDataTest, CopyAssignCompareAndClear) {
    KhRDData data = MakeData({1, 4}, 2);
    data.format = 2;
    KhRDData copy(data);
    EXPECT_TRUE(copy == data);
    EXPECT_EQ(copy.numFrames, 2);
    EXPECT_EQ(copy.numCameras, 2);
    EXPECT_EQ(copy.format, 2);
    EXPECT_EQ(copy.frames.count(), 4);
    EXPECT_EQ(copy.frames[1], nullptr);
    EXPECT_NE(copy.frames[0], data.frames[0]);

    // Counts and format are not compared; table length and frames are.
    copy.numFrames = 9;
    copy.format = 1;
    EXPECT_TRUE(copy == data);
    // Changes the last frame's second camera in the copy only. The comparison has to reach that
    // deep to see it.
    copy.frames[3]->cameras[1]->globs[0].y = -1;
    EXPECT_FALSE(copy == data);

    KhRDData assigned;
    assigned = data;
    EXPECT_TRUE(assigned == data);
    assigned = *&assigned;  // self-assignment, on purpose
    EXPECT_TRUE(assigned == data);
    // The table lengths already differ here, 4 slots against 5 and then against 3, whatever the
    // frames hold.
    EXPECT_FALSE(assigned == MakeData({1, 4, 5}, 2));
    EXPECT_FALSE(assigned == MakeData({1, 3}, 2));

    // The format survives a clear, unlike the counts and the table.
    assigned.clear();
    EXPECT_EQ(assigned.frames.count(), 0);
    EXPECT_EQ(assigned.numFrames, 0);
    EXPECT_EQ(assigned.numCameras, 0);
    EXPECT_EQ(assigned.format, 2);
}

TEST_F(KhRDDataTest, AppendRawData) {
    // Frames of the other set follow the last frame, ids moved on by it.
    KhRDData data = MakeData({1, 2, 3}, 1);
    KhRDData other = MakeData({1, 2}, 1);
    // The last id is 3, so the ids 1 and 2 become 4 and 5.
    KhAppendRawData(data, other);
    EXPECT_EQ(PresentIds(data), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(data.numFrames, 5);
    EXPECT_EQ(data.frames.count(), 5);
    EXPECT_EQ(data.frames[4]->cameras[0]->globs[0].pixels, 2);  // other's frame 2
    EXPECT_TRUE(MessagesOldestFirst().empty());

    // Gaps of the other set stay gaps.
    KhRDData gapped = MakeData({1, 3}, 1);
    KhRDData withGap = MakeData({2}, 1);
    // Here the last id is 2: 1 becomes 3, 3 becomes 5, and the missing 2 leaves id 4 as a null
    // slot. The count grows by the 2 frames present, not by the 3 slots.
    KhAppendRawData(withGap, gapped);
    EXPECT_EQ(PresentIds(withGap), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(withGap.frames[3], nullptr);
    EXPECT_EQ(withGap.numFrames, 3);

    // An empty set receives a copy; an empty other changes nothing.
    KhRDData empty;
    KhAppendRawData(empty, other);
    EXPECT_TRUE(empty == other);
    EXPECT_EQ(empty.numFrames, 2);
    KhRDData unchanged = MakeData({1}, 1);
    KhAppendRawData(unchanged, KhRDData());
    EXPECT_EQ(PresentIds(unchanged), (std::vector<int>{1}));

    // Appending a set to itself doubles it.
    KhRDData twice = MakeData({1, 2}, 1);
    // Source and target are one object, so the number of frames to copy must be settled before the
    // table grows.
    KhAppendRawData(twice, twice);
    EXPECT_EQ(PresentIds(twice), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(twice.numFrames, 4);

    // Differing camera counts are refused.
    KhRDData three = MakeData({1}, 3);
    KhAppendRawData(three, other);
    // The whole list is compared, so the appends above may not have left a message either,
    // although an empty set has 0 cameras and the other set 1.
    EXPECT_EQ(MessagesOldestFirst(),
              (std::vector<std::string>{"Cannot append raw data with differing number of cameras."}));
    EXPECT_EQ(PresentIds(three), (std::vector<int>{1}));
    EXPECT_EQ(three.numFrames, 1);
}

}  // namespace
