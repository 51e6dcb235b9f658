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

// A whole regular file read once into memory, for large inputs that another program may rewrite
// while they load (a playlist refreshed by a download tool). A file cut short under the read
// cannot fault as a mapping would; one whose length or change time moved during the read gives
// Changed, so that the bytes never mix two versions of it. A replacement by renaming leaves the
// file being read as it was.
// The bytes live in anonymous memory of their own that `padding` zero bytes follow (for parsers
// that read past the end in wide blocks). The memory is laid out for huge pages and the read
// fills it directly, without a zero fill first: a large file costs a few page faults rather than
// one per small page, and the parts a reader is done with can be handed back while it reads on.
class RegularFileRead {
public:
    enum class Status {
        Read,         // bytes() holds the whole file
        Unavailable,  // it cannot be opened or read, or is not a regular file
        Changed,      // it was shortened, lengthened or rewritten while it was read
    };
    RegularFileRead() = default;
    RegularFileRead(RegularFileRead&& other) noexcept;
    RegularFileRead& operator=(RegularFileRead&& other) noexcept;
    ~RegularFileRead();

    Status status() const { return m_status; }
    // The file's bytes; empty unless the status is Read.
    std::string_view bytes() const { return {m_data, m_size}; }
    // Hands the whole huge pages before `end` (inside bytes()) back to the system; the bytes there
    // read as zero afterwards.
    void releaseBefore(const char* end);

private:
    friend RegularFileRead readRegularFile(const std::string& path, std::size_t padding);
    void unmap() noexcept;
    Status m_status = Status::Unavailable;
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
    std::size_t m_released = 0;
};
[[nodiscard]] RegularFileRead readRegularFile(const std::string& path, std::size_t padding = 0);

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
