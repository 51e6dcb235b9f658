// Anonymous memory laid out for huge pages, for buffers that a large load fills in one go.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace valdora::platform {

// The size of a huge page on the machines the program runs on.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// `bytes` of fresh zeroed memory starting on a huge-page boundary, or null when it cannot be
// mapped. A mapping of at least one huge page is offered to the kernel as huge pages, so that
// touching it takes one page fault per huge page instead of one per small page. Unmapped with
// munmap(pointer, bytes).
[[nodiscard]] void* mapHugePageAligned(std::size_t bytes);

// Memory from mapHugePageAligned in whole huge pages, for a std::pmr::monotonic_buffer_resource
// that fills a few large buffers with many small pieces. Throws std::bad_alloc when a mapping
// fails.
class HugePageMemory final : public std::pmr::memory_resource {
private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
};

}  // namespace valdora::platform
