/*
 * Keeps image bytes as files named by a hash of their address, and decoded pictures in a list
 * ordered by use. On disk the modification time is the record of use: a read renews it, and a
 * successful write ends with a pass that deletes the oldest files while the sum is over the bound.
 * In memory a map of list iterators finds an entry, and moving its node to the front records the
 * use. The shared instance holds both with fixed bounds; passing bytes from one to the other is
 * left to the callers.
 */
#include "engine/image_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace valdora::engine {

namespace {

constexpr std::int64_t kDiskBytes = 256LL * 1024 * 1024;
constexpr std::size_t kMemoryBytes = 96UL * 1024 * 1024;

struct CachedFile {
    std::string path;
    std::int64_t size;
    std::int64_t mtimeNs;
};

std::vector<CachedFile> listCached(const std::string& dir) {
    std::vector<CachedFile> out;
    for (const auto& name : platform::files::listDir(dir)) {
        std::string path = dir + "/" + name;
        struct stat st {};
        // Subfolders, and files that vanished since the listing, are skipped, so neither the sum
        // nor eviction counts them.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        out.push_back(
            {std::move(path), static_cast<std::int64_t>(st.st_size),
             static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return out;
}

}  // namespace

DiskImageCache::DiskImageCache(std::string dir, std::int64_t maxBytes)
    : m_dir(std::move(dir)), m_maxBytes(maxBytes) {}

std::string DiskImageCache::defaultDir() {
    return platform::folders::cacheDir() + "/images";
}

std::string DiskImageCache::pathFor(std::string_view url) const {
    return m_dir + "/" + platform::encoding::sha256Hex(url);
}

std::optional<std::string> DiskImageCache::read(std::string_view url) const {
    const std::string path = pathFor(url);
    auto bytes = platform::files::readWholeFile(path);
    if (bytes) {
        // A hit counts as a use, so eviction drops what has not been shown for longest.
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    }
    return bytes;
}

bool DiskImageCache::write(std::string_view url, std::string_view bytes) const {
    if (!platform::files::ensureDir(m_dir) ||
        !platform::files::writeFileAtomic(pathFor(url), bytes)) {
        return false;
    }
    // Runs once the new file is in place, so the sum includes it.
    evict();
    return true;
}

void DiskImageCache::remove(std::string_view url) const {
    platform::files::removeFile(pathFor(url));
}

std::int64_t DiskImageCache::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& file : listCached(m_dir)) {
        total += file.size;
    }
    return total;
}

void DiskImageCache::evict() const {
    auto files = listCached(m_dir);
    std::int64_t total = 0;
    for (const auto& file : files) {
        total += file.size;
    }
    if (total <= m_maxBytes) {
        return;
    }
    std::sort(files.begin(), files.end(),
              [](const CachedFile& a, const CachedFile& b) { return a.mtimeNs < b.mtimeNs; });
    // With a bound of 100 and files of 50, 40 and 30 from oldest to newest, the sum is 120;
    // deleting the first leaves 70 and the loop stops. A file that could not be deleted stays in
    // the sum, so the next one goes instead.
    for (const auto& file : files) {
        if (total <= m_maxBytes) {
            break;
        }
        if (platform::files::removeFile(file.path)) {
            total -= file.size;
        }
    }
}

MemoryImageCache::MemoryImageCache(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

std::size_t MemoryImageCache::bytesOf(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
    return pixbuf ? static_cast<std::size_t>(pixbuf->get_byte_length()) : 0;
}

Glib::RefPtr<Gdk::Pixbuf> MemoryImageCache::get(const std::string& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return {};
    }
    // Splicing relinks the node without copying it, so the iterator held in the map stays valid.
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->pixbuf;
}

void MemoryImageCache::put(const std::string& key, const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
    // The old entry goes before the new picture is checked, so putting a null or oversized picture
    // still removes the key.
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_bytes -= it->second->bytes;
        m_order.erase(it->second);
        m_entries.erase(it);
    }
    const std::size_t bytes = bytesOf(pixbuf);
    if (!pixbuf || bytes > m_maxBytes) {
        return;
    }
    m_order.push_front(Entry{key, pixbuf, bytes});
    m_entries[key] = m_order.begin();
    m_bytes += bytes;
    // The new entry alone fits the bound, so the list is never empty here. `last` refers into the
    // node, so the map entry must be erased before the node is popped.
    while (m_bytes > m_maxBytes) {
        const Entry& last = m_order.back();
        m_bytes -= last.bytes;
        m_entries.erase(last.key);
        m_order.pop_back();
    }
}

void MemoryImageCache::clear() {
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

ImageCache::ImageCache()
    : m_disk(DiskImageCache::defaultDir(), kDiskBytes), m_memory(kMemoryBytes) {}

ImageCache& ImageCache::shared() {
    // The first call builds the instance and fixes its disk folder until `reset` names another.
    static ImageCache cache;
    return cache;
}

void ImageCache::reset(DiskImageCache disk, std::size_t memoryBytes) {
    m_disk = std::move(disk);
    m_memory = MemoryImageCache(memoryBytes);
    m_failed.clear();
}

}  // namespace valdora::engine
