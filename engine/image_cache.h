// The two caches behind network images: downloaded bytes on disk (hashed names, bounded in size,
// oldest first out) and decoded pictures in memory (least recently used first out, bounded in
// bytes), plus the addresses that failed during this run.
#pragma once

#include <gdkmm/pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace valdora::engine {

// Every method touches files only, so a copy may be used from a worker thread.
class DiskImageCache {
public:
    // `dir` is created on the first write.
    DiskImageCache(std::string dir, std::int64_t maxBytes);

    // $XDG_CACHE_HOME/valdora_iptv_player/images
    static std::string defaultDir();

    const std::string& dir() const { return m_dir; }
    std::int64_t maxBytes() const { return m_maxBytes; }

    // The file that holds the bytes of `url`: a digest, so no address can name a path.
    std::string pathFor(std::string_view url) const;

    // The stored bytes, marked as just used; nothing when not cached.
    [[nodiscard]] std::optional<std::string> read(std::string_view url) const;
    // Stores the bytes, then removes the least recently used files until the folder fits.
    bool write(std::string_view url, std::string_view bytes) const;
    void remove(std::string_view url) const;
    // Sum of the sizes of the cached files.
    std::int64_t totalBytes() const;

private:
    void evict() const;

    std::string m_dir;
    std::int64_t m_maxBytes;
};

// Decoded pictures by key, bounded by the sum of their pixel bytes. Main loop only.
class MemoryImageCache {
public:
    explicit MemoryImageCache(std::size_t maxBytes);

    // The picture, now the most recently used; null when absent.
    Glib::RefPtr<Gdk::Pixbuf> get(const std::string& key);
    // Keeps the picture (replacing one of the same key) and drops the least recently used
    // ones until the bound holds; a picture larger than the bound is not kept.
    void put(const std::string& key, const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);
    void clear();

    std::size_t bytes() const { return m_bytes; }
    std::size_t size() const { return m_entries.size(); }
    static std::size_t bytesOf(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);

private:
    struct Entry {
        std::string key;
        Glib::RefPtr<Gdk::Pixbuf> pixbuf;
        std::size_t bytes;
    };
    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_entries;
};

// The shared caches of the process and the addresses that failed in this run (not fetched
// again until the program restarts). Main loop only.
class ImageCache {
public:
    static ImageCache& shared();

    DiskImageCache& disk() { return m_disk; }
    MemoryImageCache& memory() { return m_memory; }

    bool hasFailed(const std::string& url) const { return m_failed.count(url) > 0; }
    void markFailed(const std::string& url) { m_failed.insert(url); }

    // For tests: another disk folder and bound, an empty memory cache and no failures.
    void reset(DiskImageCache disk, std::size_t memoryBytes);

private:
    ImageCache();

    DiskImageCache m_disk;
    MemoryImageCache m_memory;
    std::unordered_set<std::string> m_failed;
};

}  // namespace valdora::engine
