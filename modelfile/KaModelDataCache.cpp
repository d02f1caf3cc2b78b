/*
 * Keeps parsed model data by file name and hands it back only while the file's stamp is the one
 * taken when it was stored. find and store both ask the virtual fileStamp, so a derived class
 * decides what counts as a change; the default one uses the modification time. KaCacheModelData
 * goes through a single process-wide pointer that is not owned here.
 */
#include "modelfile/KaModelDataCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

KaModelDataCache* gInstalledCache = nullptr;

}  // namespace

KaModelDataCache::~KaModelDataCache() = default;

void KaModelDataCache::entryStored(const char*) {}

KaModelData* KaModelDataCache::find(const char* name) {
    auto it = entries.find(KtStr(name));
    if (it == entries.end()) return nullptr;
    const FileStamp now = fileStamp(name);
    // Any difference counts, so a file replaced by an older one is dropped too.
    if (now.failed || now.stamp != it->second.stamp) {
        entries.erase(it);
        return nullptr;
    }
    return &it->second.data;
}

void KaModelDataCache::store(const char* name, const KaModelData& data) {
    const FileStamp now = fileStamp(name);
    if (now.failed) {
        std::fprintf(stderr, "Model %s is not on disk\n", name);
        return;
    }
    // Creates the entry or reuses the one of that name; the failure return above comes first so
    // that no empty entry is left behind.
    Entry& entry = entries[KtStr(name)];
    entry.data.copyFrom(data);
    entry.stamp = now.stamp;
    entryStored(name);
}

void KaModelDataCache::clear() { entries.clear(); }

KaModelDataCache::FileStamp KaDefaultModelDataCache::fileStamp(const char* name) {
    FileStamp result;
    if (!name) return result;
    // Readable as well as present: an entry for a file the reader could not
    // open again must not stand in for it.
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return result;
    struct stat st;
    const int statResult = fstat(fd, &st);
    close(fd);
    if (statResult != 0 || st.st_mtime == 0) return result;
    // Seconds 2 and nanoseconds 5 give 2000000005.
    result.stamp =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    result.failed = false;
    return result;
}

KaModelDataCache* KaGetModelDataCache() { return gInstalledCache; }

void KaSetModelDataCache(KaModelDataCache* cache) { gInstalledCache = cache; }

void KaCacheModelData(const KtStr& name, const KaModelData& data) {
    if (gInstalledCache && !name.isNull()) gInstalledCache->store(name.c_str(), data);
}
