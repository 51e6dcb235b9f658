#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace valdora::platform {

void* mapHugePageAligned(std::size_t bytes) {
    static const auto kPageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    bytes = (bytes + kPageBytes - 1) & ~(kPageBytes - 1);
    // One huge page more than asked, trimmed to the first boundary inside it.
    void* raw = ::mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    std::size_t tail = start + bytes + kHugePageBytes - (aligned + bytes);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    if (bytes >= kHugePageBytes) ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace valdora::platform
