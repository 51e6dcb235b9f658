#include "platform/files.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/huge_pages.h"

namespace valdora::platform::files {

namespace {

bool writeAllTo(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes a rename inside `dir` survive a crash.
void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string parentOf(const std::string& path) {
    char* dir = g_path_get_dirname(path.c_str());
    std::string out = dir;
    g_free(dir);
    return out;
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return std::nullopt;
    std::string out(contents, length);
    g_free(contents);
    return out;
}

namespace {

bool sameVersion(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads up to `size` bytes at `out`; the count read, or -1 on an error.
ssize_t readUpTo(int fd, char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Within this long after the moment a read began, a change of the file may not show in its
// times: the kernel stamps files from a clock that moves in ticks, and a write call stamps the
// file when it begins, not when its last byte lands.
constexpr std::int64_t kRacyChangeNs = 1'000'000'000;

std::int64_t nanosOf(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether the file's last change, as `info` tells it, came too near `readStart` for its times to
// prove that nothing was written while it was read.
bool changedNear(const struct stat& info, std::int64_t readStart) {
    const std::int64_t last = std::max(nanosOf(info.st_mtim), nanosOf(info.st_ctim));
    return last >= readStart - kRacyChangeNs;
}

// Whether the file open at `fd` still holds the `size` bytes at `bytes`, read a block at a time.
bool stillHolds(int fd, const char* bytes, std::size_t size) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string block(std::min(size, kBlock), '\0');
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    for (std::size_t at = 0; at < size; at += kBlock) {
        const std::size_t want = std::min(kBlock, size - at);
        if (readUpTo(fd, block.data(), want) != static_cast<ssize_t>(want) ||
            std::memcmp(block.data(), bytes + at, want) != 0)
            return false;
    }
    return true;
}

// Reads the whole regular file open at `fd` into the memory that `place(size)` gives for its
// size (null when it cannot): Read, or Changed when it moved during the read. A file changed just
// before or during the read, which its times alone cannot clear, is read a second time and
// compared.
template <class Place>
RegularFileRead::Status readOpenedInto(int fd, Place place) {
    using Status = RegularFileRead::Status;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t readStart = nanosOf(now);
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode))
        return Status::Unavailable;
    const auto size = static_cast<std::size_t>(before.st_size);
    char* out = place(size);
    if (!out)
        return Status::Unavailable;
    const ssize_t got = readUpTo(fd, out, size);
    if (got < 0)
        return Status::Unavailable;
    // One byte more tells a file that grew; the second look, one rewritten or cut short.
    char extra = 0;
    const ssize_t more = readUpTo(fd, &extra, 1);
    struct stat after {};
    if (more < 0 || ::fstat(fd, &after) != 0)
        return Status::Unavailable;
    if (static_cast<std::size_t>(got) != size || more != 0 || !sameVersion(before, after))
        return Status::Changed;
    if (changedNear(after, readStart)) {
        struct stat again {};
        if (!stillHolds(fd, out, size) || ::fstat(fd, &again) != 0 || !sameVersion(after, again))
            return Status::Changed;
    }
    return Status::Read;
}

}  // namespace

RegularFileRead::RegularFileRead(RegularFileRead&& other) noexcept
    : m_status(other.m_status),
      m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)),
      m_released(std::exchange(other.m_released, 0)) {
    other.m_status = Status::Unavailable;
}

RegularFileRead& RegularFileRead::operator=(RegularFileRead&& other) noexcept {
    if (this != &other) {
        unmap();
        m_status = std::exchange(other.m_status, Status::Unavailable);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_released = std::exchange(other.m_released, 0);
    }
    return *this;
}

RegularFileRead::~RegularFileRead() {
    unmap();
}

void RegularFileRead::unmap() noexcept {
    if (m_data)
        ::munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_mapped = m_released = 0;
}

void RegularFileRead::releaseBefore(const char* end) {
    if (!m_data || end < m_data || end > m_data + m_size)
        return;
    const std::size_t upTo =
        static_cast<std::size_t>(end - m_data) / kHugePageBytes * kHugePageBytes;
    if (upTo <= m_released)
        return;
    ::madvise(m_data + m_released, upTo - m_released, MADV_DONTNEED);
    m_released = upTo;
}

RegularFileRead readRegularFile(const std::string& path, std::size_t padding) {
    RegularFileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    out.m_status = readOpenedInto(fd, [&](std::size_t size) -> char* {
        // At least one page, so that an empty file's bytes still point into a mapping.
        const std::size_t bytes = std::max<std::size_t>(size + padding, 1);
        void* memory = mapHugePageAligned(bytes);
        if (!memory)
            return nullptr;
        // Faulted in all at once: the read would otherwise take its pages one fault at a time.
        ::madvise(memory, bytes, MADV_POPULATE_WRITE);
        out.m_data = static_cast<char*>(memory);
        out.m_size = size;
        out.m_mapped = bytes;
        return out.m_data;
    });
    ::close(fd);
    if (out.m_status != RegularFileRead::Status::Read)
        out.unmap();
    return out;
}

bool writeFileAtomic(const std::string& path, std::string_view content, mode_t mode) {
    AtomicStreamWriter writer(path, mode);
    return writer.write(content) && writer.commit();
}

AtomicStreamWriter::AtomicStreamWriter(const std::string& path, mode_t mode)
    : m_path(path), m_tmp(path + ".tmp-XXXXXX") {
    // g_mkstemp_full adds O_CREAT | O_EXCL: a fresh file of its own, never an existing one.
    m_fd = g_mkstemp_full(m_tmp.data(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW, static_cast<int>(mode));
    if (m_fd < 0) {
        m_tmp.clear();
        return;
    }
    // Held until the file is renamed or removed: a clean-up of temporary files left by a killed
    // write tells this one, being written now, from those.
    (void)::flock(m_fd, LOCK_EX | LOCK_NB);
    // The umask may have narrowed the mode on creation; set the one asked for.
    if (::fchmod(m_fd, mode) != 0)
        m_failed = true;
}

bool isAtomicWriteTemporary(std::string_view name) {
    constexpr std::string_view kMarker = ".tmp-";
    const std::size_t at = name.rfind(kMarker);
    return at != std::string_view::npos && at > 0 && name.size() - at == kMarker.size() + 6;
}

bool isBeingWritten(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

AtomicStreamWriter::~AtomicStreamWriter() {
    discard();
}

bool AtomicStreamWriter::isOpen() const {
    return m_fd >= 0;
}

bool AtomicStreamWriter::write(std::string_view chunk) {
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeAllTo(m_fd, chunk))
        m_failed = true;
    return !m_failed;
}

bool AtomicStreamWriter::commit() {
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    if (!ok || ::rename(m_tmp.c_str(), m_path.c_str()) != 0) {
        discard();
        return false;
    }
    m_tmp.clear();
    syncDir(parentOf(m_path));
    return true;
}

void AtomicStreamWriter::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tmp.empty())
        ::unlink(m_tmp.c_str());
    m_tmp.clear();
}

StreamWriter::StreamWriter(const std::string& path, mode_t mode) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // An existing file keeps its old mode through O_CREAT; set the one asked for.
    if (m_fd >= 0 && ::fchmod(m_fd, mode) != 0)
        m_failed = true;
}

StreamWriter::~StreamWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StreamWriter::isOpen() const {
    return m_fd >= 0;
}

bool StreamWriter::write(std::string_view chunk) {
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeAllTo(m_fd, chunk))
        m_failed = true;
    return !m_failed;
}

bool StreamWriter::finish() {
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    return ok;
}

std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
    if (!dir)
        return names;
    while (const char* name = g_dir_read_name(dir))
        names.emplace_back(name);
    g_dir_close(dir);
    return names;
}

std::optional<std::int64_t> modifiedTimeMs(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool setOwnerOnly(const std::string& path) {
    return ::chmod(path.c_str(), 0600) == 0;
}

bool ensureDir(const std::string& path, mode_t mode) {
    return g_mkdir_with_parents(path.c_str(), static_cast<int>(mode)) == 0;
}

}  // namespace valdora::platform::files
