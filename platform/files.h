// Plain file helpers: whole-file read, streamed and atomic writes, listings, modes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valdora::platform::files {

bool exists(const std::string& path);
bool isRegularFile(const std::string& path);
std::optional<std::string> readWholeFile(const std::string& path);

// A whole regular file mapped read-only: its bytes without zero-filling or copying them, for large
// inputs that are scanned once. The pages come in as they are first touched, so threads that scan
// parts of it share the cost. The bytes are those of the file while it is mapped: a writer that
// changes it in place changes what is seen, and one that cuts it short makes reading past the new
// end fault (writers here replace files by renaming, which leaves a mapping as it was).
class MappedFile {
public:
    // Null when the file cannot be opened or mapped or is not a regular file.
    [[nodiscard]] static std::optional<MappedFile> open(const std::string& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {m_data, m_size}; }

private:
    MappedFile(const char* data, std::size_t size) : m_data(data), m_size(size) {}
    void unmap() noexcept;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Writes `content` to a temporary file beside `path`, syncs it and renames it over `path`:
// on any failure the old content stays and the temporary file is removed.
[[nodiscard]] bool writeFileAtomic(const std::string& path, std::string_view content,
                                   mode_t mode = 0600);

// Writes a file in chunks into a temporary file beside `path`, opened without following links and
// created with `mode` before anything is written; commit() syncs it and renames it over `path`.
// Until commit() succeeds the file at `path` stays as it was (a link planted there is replaced,
// never written through); a writer destroyed without a successful commit() removes its
// temporary file.
class AtomicStreamWriter {
public:
    explicit AtomicStreamWriter(const std::string& path, mode_t mode = 0600);
    ~AtomicStreamWriter();
    AtomicStreamWriter(const AtomicStreamWriter&) = delete;
    AtomicStreamWriter& operator=(const AtomicStreamWriter&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const;
    // False once any write failed; later writes do nothing.
    bool write(std::string_view chunk);
    // True only when every write, the sync, the close and the rename succeeded.
    [[nodiscard]] bool commit();

private:
    void discard();
    std::string m_path;
    std::string m_tmp;
    int m_fd = -1;
    bool m_failed = false;
};

// Whether `name` is the name of an AtomicStreamWriter's temporary file ("<target>.tmp-XXXXXX").
[[nodiscard]] bool isAtomicWriteTemporary(std::string_view name);

// Whether an AtomicStreamWriter, of this process or another, is writing the temporary file at
// `path` now: each holds an exclusive lock on its file until it is renamed or removed.
[[nodiscard]] bool isBeingWritten(const std::string& path);

// Creates or empties a file and writes it in chunks; finish() syncs and closes it.
// A writer destroyed without finish() closes the file as it stands.
class StreamWriter {
public:
    explicit StreamWriter(const std::string& path, mode_t mode = 0600);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // False when the file could not be opened.
    bool isOpen() const;
    // False once any write failed; later writes do nothing.
    bool write(std::string_view chunk);
    // True only when every write, the sync and the close succeeded.
    [[nodiscard]] bool finish();

private:
    int m_fd = -1;
    bool m_failed = false;
};

// Names of the entries in a folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> listDir(const std::string& path);
std::optional<std::int64_t> modifiedTimeMs(const std::string& path);
bool removeFile(const std::string& path);
bool setOwnerOnly(const std::string& path);
// Creates the folder and missing parents; `mode` applies to the folders it creates.
bool ensureDir(const std::string& path, mode_t mode = 0700);

}  // namespace valdora::platform::files
