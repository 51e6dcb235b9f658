/*
 * Maps anonymous memory on huge-page boundaries and serves it through the standard memory-resource
 * interface. do_allocate() rounds a request up to whole huge pages and passes it to
 * mapHugePageAligned(), which maps too much and cuts off both ends. do_deallocate() has no record
 * of sizes, so it repeats the same rounding to unmap the same range.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace valdora::platform {

namespace {

// `unit` must be a power of two, since the mask clears the low bits: 5000 with unit 4096 gives
// 8192.
std::size_t roundedUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) & ~(unit - 1);
}

std::size_t wholePages(std::size_t bytes) {
    static const auto kPageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return roundedUp(bytes, kPageBytes);
}

}  // namespace

void* mapHugePageAligned(std::size_t bytes) {
    bytes = wholePages(bytes);
    // One huge page more than asked, trimmed to the first boundary inside it.
    void* raw = ::mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    // The surplus left behind the block. If start lies 1 MiB past a boundary, 1 MiB is cut in
    // front and 1 MiB here.
    std::size_t tail = start + bytes + kHugePageBytes - (aligned + bytes);
    if (tail)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    if (bytes >= kHugePageBytes)
        ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void* HugePageMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    // Every mapping starts on a huge-page boundary, which satisfies any smaller alignment.
    void* memory = alignment <= kHugePageBytes
                       ? mapHugePageAligned(roundedUp(bytes, kHugePageBytes))
                       : nullptr;
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void HugePageMemory::do_deallocate(void* pointer, std::size_t bytes, std::size_t) {
    ::munmap(pointer, roundedUp(bytes, kHugePageBytes));
}

bool HugePageMemory::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
    return this == &other;
}

}  // namespace valdora::platform
