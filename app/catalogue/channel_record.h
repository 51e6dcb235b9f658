// ChannelRecord: one playable entry as an ordered map of string keys to string values, held in a
// single shared immutable block so that 300,000 of them stay cheap to keep, copy and hand over.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valdora::catalogue {

// The keys that builders of records use; any other key is kept under Field::Other with its name.
enum class Field : std::uint8_t {
    Name,
    TvgName,
    TvgId,
    Url,
    Logo,
    Category,
    Type,
    ShowTitle,
    EpisodeInfo,
    Season,
    SeriesId,
    Placeholder,
    UrlHash,
    Other,
};

// The key text of a known field ("name", "tvgName", ...); empty for Field::Other.
std::string_view fieldName(Field field);
// The known field named `key`, else Field::Other.
Field fieldOf(std::string_view key);

class ChannelRecord {
public:
    ChannelRecord() = default;
    ChannelRecord(std::initializer_list<std::pair<std::string_view, std::string_view>> members);
    ChannelRecord(const ChannelRecord& other) noexcept;
    ChannelRecord(ChannelRecord&& other) noexcept;
    ChannelRecord& operator=(const ChannelRecord& other) noexcept;
    ChannelRecord& operator=(ChannelRecord&& other) noexcept;
    ~ChannelRecord();

    std::size_t size() const;
    bool empty() const { return size() == 0; }

    bool has(Field field) const;
    bool has(std::string_view key) const;
    // The value, or the empty text when the key is absent.
    std::string_view get(Field field) const;
    std::string_view get(std::string_view key) const;
    std::optional<std::string_view> find(Field field) const;
    std::optional<std::string_view> find(std::string_view key) const;

    // Members in the order in which they were added.
    std::string_view keyAt(std::size_t index) const;
    std::string_view valueAt(std::size_t index) const;

    // A copy with these members set: a present key keeps its place and gets the new value, a
    // missing one is appended, in the order given.
    ChannelRecord with(
        std::initializer_list<std::pair<std::string_view, std::string_view>> set) const;
    ChannelRecord with(std::initializer_list<std::pair<Field, std::string_view>> set) const;

    bool operator==(const ChannelRecord& other) const;

    // One member as a parser holds it: `key` counts only for Field::Other.
    struct MemberView {
        Field field;
        std::string_view key;
        std::string_view value;
    };
    // A record of these members in this order, made in one step without copying them first; a
    // repeated key keeps its first place and takes the later value, as Builder::set does.
    static ChannelRecord fromMembers(std::span<const MemberView> members);

    // Blocks for many records made in one go (a whole playlist or cache read) carved from large
    // slabs instead of one allocation each; a slab is freed with the last record in it. A record
    // in a slab counts its references on the slab, which it finds from its own address, so that
    // dropping a whole catalogue touches the slabs' headers only, not every record's block. One
    // thread fills an arena; its records, like any others, may be copied and dropped on any thread.
    class Arena {
    public:
        Arena() = default;
        // An arena for about `expectedBytes` of blocks: a large one starts with the largest slabs
        // instead of growing through small ones, each of which costs page faults of its own.
        explicit Arena(std::size_t expectedBytes);
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena();

    private:
        friend class ChannelRecord;
        struct Slab;
        // `bytes` (a multiple of the block alignment) from the current slab, or from a new one
        // when it is full, with a reference on that slab; null when no slab can hold them.
        void* take(std::size_t bytes);
        // The next slab, holding at least `bytes`, with the arena as its one user; null when it
        // cannot be mapped.
        Slab* newSlab(std::size_t bytes);
        static Slab* slabOf(const void* block);
        static void retain(Slab* slab) noexcept;
        static void release(Slab* slab) noexcept;
        Slab* m_slab = nullptr;
        std::size_t m_used = 0;
        std::size_t m_nextSize = std::size_t{64} << 10;  // the next slab's size, header included
    };
    // fromMembers, with the record's block taken from `arena`.
    static ChannelRecord fromMembers(std::span<const MemberView> members, Arena& arena);

    // Collects members and makes one record from them; reusable after build().
    class Builder {
    public:
        // Sets a member: a key already added gets the new value in its place.
        Builder& set(Field field, std::string_view value);
        Builder& set(std::string_view key, std::string_view value);
        ChannelRecord build() const;
        void clear();
        void assign(const ChannelRecord& record);

    private:
        struct Member {
            std::uint32_t valueOff;
            std::uint32_t valueLen;
            std::uint32_t keyOff;
            std::uint16_t keyLen;
            Field field;
        };
        Member* findMember(Field field, std::string_view key);
        std::vector<Member> m_members;
        std::string m_chars;
    };

private:
    struct Rep;
    // Set in m_block when the block lives in an arena slab.
    static constexpr std::uintptr_t kInSlab = 1;
    explicit ChannelRecord(std::uintptr_t block) : m_block(block) {}
    // A record holding a new block for `count` members and `chars` bytes of text, to be filled
    // in; from the arena when one is given and a slab can hold it.
    static ChannelRecord allocate(std::size_t count, std::size_t chars, Arena* arena = nullptr);
    static ChannelRecord fromMembersIn(std::span<const MemberView> members, Arena* arena);
    Rep* rep() const { return reinterpret_cast<Rep*>(m_block & ~kInSlab); }
    std::optional<std::size_t> indexOf(Field field, std::string_view key) const;
    void retain() const noexcept;
    void release() noexcept;
    // The block's address, with kInSlab.
    std::uintptr_t m_block = 0;
};

// The catalogue as handed between the loader, the browser and the player: shared, never copied.
using Catalogue = std::shared_ptr<const std::vector<ChannelRecord>>;

}  // namespace valdora::catalogue
