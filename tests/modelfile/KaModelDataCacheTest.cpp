// Tests of modelfile/KaModelDataCache: lookups, stores and staleness, the
// default file stamp, and the cache's use by the sectioned reader.
#include "modelfile/KaModelDataCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modelfile/KaModelDataFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::TempDir;
using kttest::WriteFile;

const char kHead[] = "Kel Graphic Model File\nv2.00\n";

std::string Body(const std::string& name) {
    return "BODY {\n  NAME: " + name +
           "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
           "  PARENT_NAME: GLOBAL\n}\n";
}

// Names of the bodies of `data`, in order.
std::vector<std::string> BodyNames(const KaModelData& data) {
    std::vector<std::string> names;
    for (int i = 0; i < data.bodies.count(); ++i)
        if (data.bodies[i]) names.push_back(data.bodies[i]->name.c_str());
    return names;
}

KaModelData DataWithBody(const char* name) {
    KaModelData data;
    KaMDBody body;
    body.name = name;
    body.parentName = "GLOBAL";
    data.addBody(body);
    return data;
}

// Sets both times of `path` to `seconds` and `nanoseconds`.
void SetModTime(const std::string& path, time_t seconds, long nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds;
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A cache with stamps set by the test and a record of its stores.
class ScriptedCache : public KaModelDataCache {
public:
    FileStamp fileStamp(const char* name) override {
        FileStamp result;
        auto it = stamps.find(name);
        if (it != stamps.end() && it->second != 0) {
            result.stamp = it->second;
            result.failed = false;
        }
        return result;
    }
    void entryStored(const char* name) override { stored.push_back(name); }

    std::map<std::string, uint64_t> stamps;
    std::vector<std::string> stored;
};

// Installs a cache for the scope of one test.
class Installed {
public:
    explicit Installed(KaModelDataCache* cache) { KaSetModelDataCache(cache); }
    ~Installed() { KaSetModelDataCache(nullptr); }
};

TEST(KaModelDataCache, StoreFindAndStaleness) {
    ScriptedCache cache;
    cache.stamps["a.kel"] = 5;
    cache.store("a.kel", DataWithBody("first"));
    cache.store("a.kel", DataWithBody("second"));
    EXPECT_EQ(cache.stored, (std::vector<std::string>{"a.kel", "a.kel"}));
    ASSERT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(cache.entries.begin()->second.stamp, 5u);

    KaModelData* hit = cache.find("a.kel");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(BodyNames(*hit), std::vector<std::string>{"second"});
    // Keys are the spelling given, not the file.
    EXPECT_EQ(cache.find("./a.kel"), nullptr);

    struct Case {
        const char* name;
        uint64_t newStamp;  // 0: the file has no stamp any more
    };
    const Case cases[] = {{"changed stamp", 6}, {"no stamp (deleted)", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache.stamps["a.kel"] = 5;
        cache.store("a.kel", DataWithBody("x"));
        cache.stamps["a.kel"] = c.newStamp;
        EXPECT_EQ(cache.find("a.kel"), nullptr);
        EXPECT_TRUE(cache.entries.empty());
    }

    cache.stamps["a.kel"] = 5;
    cache.store("a.kel", DataWithBody("x"));
    cache.store("b.kel", DataWithBody("y"));  // no stamp: not stored
    EXPECT_EQ(cache.entries.size(), 1u);
    cache.clear();
    EXPECT_TRUE(cache.entries.empty());
}

TEST(KaModelDataCache, UnstampableStorePrintsNotice) {
    ScriptedCache cache;
    testing::internal::CaptureStderr();
    cache.store("gone.kel", DataWithBody("x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Model gone.kel is not on disk\n");
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_TRUE(cache.stored.empty());
}

TEST(KaModelDataCache, CacheModelDataNeedsInstalledCache) {
    EXPECT_EQ(KaGetModelDataCache(), nullptr);
    KaCacheModelData(KtStr("a.kel"), DataWithBody("x"));  // nothing to do, nothing to crash

    ScriptedCache cache;
    cache.stamps["a.kel"] = 1;
    {
        Installed installed(&cache);
        EXPECT_EQ(KaGetModelDataCache(), &cache);
        KaCacheModelData(KtStr("a.kel"), DataWithBody("x"));
    }
    EXPECT_EQ(KaGetModelDataCache(), nullptr);
    // Uninstalling neither clears nor destroys.
    EXPECT_EQ(cache.entries.size(), 1u);
}

TEST(KaDefaultModelDataCache, StampsToTheNanosecond) {
    TempDir dir;
    const std::string path = dir / "m.kel";
    ASSERT_TRUE(WriteFile(path, "x"));
    KaDefaultModelDataCache cache;

    SetModTime(path, 1000, 250);
    KaModelDataCache::FileStamp stamp = cache.fileStamp(path.c_str());
    EXPECT_FALSE(stamp.failed);
    EXPECT_EQ(stamp.stamp, 1000000000250u);

    cache.store(path.c_str(), DataWithBody("x"));
    ASSERT_NE(cache.find(path.c_str()), nullptr);
    // Rewritten within the same second.
    SetModTime(path, 1000, 900);
    EXPECT_EQ(cache.find(path.c_str()), nullptr);
    EXPECT_TRUE(cache.entries.empty());

    // Modification time 0 counts as no stamp.
    SetModTime(path, 0, 0);
    stamp = cache.fileStamp(path.c_str());
    EXPECT_TRUE(stamp.failed);
    EXPECT_EQ(stamp.stamp, 0u);
    testing::internal::CaptureStderr();
    cache.store(path.c_str(), DataWithBody("x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Model " + path + " is not on disk\n");
    EXPECT_TRUE(cache.entries.empty());

    // Deleted, and never there.
    SetModTime(path, 2000, 0);
    cache.store(path.c_str(), DataWithBody("x"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(cache.find(path.c_str()), nullptr);
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_TRUE(cache.fileStamp((dir / "none.kel").c_str()).failed);
}

TEST(KaModelDataCache, UsedBySectionedReader) {
    TempDir dir;
    const std::string path = dir / "m.kel";
    const std::string other = dir / "o.kel";
    auto rewrite = [&](const std::string& body) {
        // The same stamp each time, so only a parse can see the new text.
        ASSERT_TRUE(WriteFile(path, kHead + Body(body)));
        SetModTime(path, 3000, 7);
    };
    auto read = [&](const std::string& file) {
        KaModelData data;
        EXPECT_TRUE(KaReadModelDataFile(data, file.c_str(), false));
        return BodyNames(data);
    };

    // Without a cache every read parses.
    rewrite("a");
    EXPECT_EQ(read(path), std::vector<std::string>{"a"});
    rewrite("b");
    EXPECT_EQ(read(path), std::vector<std::string>{"b"});

    KaDefaultModelDataCache cache;
    Installed installed(&cache);
    EXPECT_EQ(read(path), std::vector<std::string>{"b"});
    rewrite("c");
    EXPECT_EQ(read(path), std::vector<std::string>{"b"}) << "a hit must not parse";

    // A hit replaces the target whole and is a deep copy.
    KaModelData target = DataWithBody("old");
    ASSERT_TRUE(KaReadModelDataFile(target, path.c_str(), false));
    EXPECT_EQ(BodyNames(target), std::vector<std::string>{"b"});
    target.bodies[0]->name = "changed";
    EXPECT_EQ(BodyNames(*cache.find(path.c_str())), std::vector<std::string>{"b"});

    // A new stamp is a miss and the file is parsed again.
    SetModTime(path, 3000, 8);
    EXPECT_EQ(read(path), std::vector<std::string>{"c"});

    // A failed parse stores nothing.
    ASSERT_TRUE(WriteFile(other, kHead + std::string("NOKEY: 1\n")));
    KaModelData bad;
    EXPECT_FALSE(KaReadModelDataFile(bad, other.c_str(), false));
    KtGlobalStatus.clear();
    EXPECT_EQ(cache.entries.count(KtStr(other.c_str())), 0u);

    // A stream read without a key stores nothing.
    std::istringstream in(kHead + Body("s"));
    KaModelData streamed;
    ASSERT_TRUE(KaReadModelDataWithHeader(streamed, in, KtStr("."), false));
    EXPECT_EQ(cache.entries.size(), 1u);
}

}  // namespace
