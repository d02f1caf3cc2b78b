// modelfile/KaModelDataCache.h
//
// An optional process-wide cache of parsed model data, one entry per file
// name (the name exactly as the caller spelt it) with a stamp of the file.
// The sectioned reader looks a file up before parsing it and stores what it
// parsed; saving model data by path stores what was just written. An entry
// whose file has changed, vanished or become unreadable is dropped at its
// next lookup, so a caller then parses the file again. Nothing is installed
// at start: until a program installs a cache every read parses.
//
// Nothing here reports to a message status. A store under a name that has no
// stamp writes "Model <name> is not on disk" to standard error and leaves the
// cache unchanged. There is no locking: like the rest of the system the cache
// is used from one thread.
#pragma once

#include <cstdint>
#include <map>

#include "modelfile/KaModelData.h"
#include "toolkit/core/KtStr.h"

class KaModelDataCache {
public:
    struct Entry {
        KaModelData data;
        uint64_t stamp = 0;
    };
    struct FileStamp {
        uint64_t stamp = 0;
        // True when the file has no stamp; `stamp` is then 0.
        bool failed = true;
    };

    KaModelDataCache() = default;
    KaModelDataCache(const KaModelDataCache&) = delete;
    KaModelDataCache& operator=(const KaModelDataCache&) = delete;
    virtual ~KaModelDataCache();

    // The current stamp of the named file.
    virtual FileStamp fileStamp(const char* name) = 0;
    // Called after each successful store with its name.
    virtual void entryStored(const char* name);

    // The data stored under `name` while its file's stamp is unchanged, else
    // null (a stale or unstampable entry is erased). The data stays owned by
    // the cache: copy it, do not keep the pointer.
    KaModelData* find(const char* name);
    // Stores a deep copy of `data` under `name` (not null) with the file's
    // current stamp, replacing an entry of that name.
    void store(const char* name, const KaModelData& data);
    // Removes every entry.
    void clear();

    std::map<KtStr, Entry> entries;
};

// Stamps a file by its modification time to the nanosecond, so that a file
// rewritten within the second of its entry is seen as changed. A file that
// cannot be opened for reading, or whose modification time is 0, has no
// stamp.
class KaDefaultModelDataCache : public KaModelDataCache {
public:
    FileStamp fileStamp(const char* name) override;
};

// The installed cache, or null.
KaModelDataCache* KaGetModelDataCache();
// Installs `cache` (null uninstalls); the previous one is neither destroyed
// nor cleared: it belongs to whoever installed it.
void KaSetModelDataCache(KaModelDataCache* cache);
// Stores `data` under `name` in the installed cache; nothing without one.
void KaCacheModelData(const KtStr& name, const KaModelData& data);
