/*
 * Stores catalogue entries as short ordered lists of key and value texts, each list packed into
 * one reference-counted block, so copying a record only raises a count. Text reaches a block by
 * one of two routes: the Builder, which gathers members one at a time, or fromMembers, which packs
 * a ready list directly. Both get memory from allocate, which uses a slab of the given Arena or
 * else the heap. A tag bit in the record's block word remembers which, and retain and release
 * follow it. Nothing here rewrites a finished block; with() builds a new one, and the views handed
 * out point into the block.
 */
#include "app/catalogue/channel_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

#include "platform/huge_pages.h"

namespace valdora::catalogue {

namespace {

// Indexed by the value of Field, so the order must match the enum and Other must come after every
// named field.
constexpr std::array<std::string_view, static_cast<std::size_t>(Field::Other)> kFieldNames = {
    "name",      "tvgName",     "tvgId",  "url",      "logo",        "category", "type",
    "showTitle", "episodeInfo", "season", "seriesId", "placeholder", "urlHash"};

// Whether `key` spells the name of `field`; the caller has checked the length. The name's length
// is a constant here, so the comparison compiles to a few word loads: fieldOf runs for every
// member read.
template <Field field>
bool spells(std::string_view key) {
    // memcmp reads exactly name.size() bytes of the key, which is why each call in fieldOf stands
    // under the case of its own name's length.
    constexpr std::string_view name = kFieldNames[static_cast<std::size_t>(field)];
    return std::memcmp(key.data(), name.data(), name.size()) == 0;
}

// Byte-wise equality, cheaper than a library call for the short keys of members.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

struct Entry {
    // Counted from the first character after the entries, not from the start of the block. Two
    // entries may hold the same offset when their values are equal.
    std::uint32_t valueOff;
    std::uint32_t valueLen;
    std::uint16_t keyLen;  // only for Field::Other: the key's text sits just before the value
    Field field;
};

}  // namespace

// One block: header, then the entries, then every key and value text back to back.
struct ChannelRecord::Rep {
    std::atomic<std::uint32_t> refs;  // only in a block of its own: a slab counts for its blocks
    std::uint32_t count;

    Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }
    // The text starts where the entries end, so count must be set before this is called and must
    // not change afterwards.
    const char* chars() const { return reinterpret_cast<const char*>(entries() + count); }
    char* chars() { return reinterpret_cast<char*>(entries() + count); }
};

std::string_view fieldName(Field field) {
    auto index = static_cast<std::size_t>(field);
    return index < kFieldNames.size() ? kFieldNames[index] : std::string_view{};
}

// The match is exact and case-sensitive: "logo" gives Field::Logo, "Logo" gives Other. A new field
// needs its name in kFieldNames and a test here under that name's length; otherwise its key is
// stored as Other and a lookup by Field misses it.
Field fieldOf(std::string_view key) {
    // Candidates by the length of their names.
    switch (key.size()) {
        case 3:
            if (spells<Field::Url>(key))
                return Field::Url;
            break;
        case 4:
            if (spells<Field::Name>(key))
                return Field::Name;
            if (spells<Field::Logo>(key))
                return Field::Logo;
            if (spells<Field::Type>(key))
                return Field::Type;
            break;
        case 5:
            if (spells<Field::TvgId>(key))
                return Field::TvgId;
            break;
        case 6:
            if (spells<Field::Season>(key))
                return Field::Season;
            break;
        case 7:
            if (spells<Field::TvgName>(key))
                return Field::TvgName;
            if (spells<Field::UrlHash>(key))
                return Field::UrlHash;
            break;
        case 8:
            if (spells<Field::Category>(key))
                return Field::Category;
            if (spells<Field::SeriesId>(key))
                return Field::SeriesId;
            break;
        case 9:
            if (spells<Field::ShowTitle>(key))
                return Field::ShowTitle;
            break;
        case 11:
            if (spells<Field::EpisodeInfo>(key))
                return Field::EpisodeInfo;
            if (spells<Field::Placeholder>(key))
                return Field::Placeholder;
            break;
        default:
            break;
    }
    return Field::Other;
}

// Goes through the Builder, so a repeated key keeps its first position and takes its last value.
ChannelRecord::ChannelRecord(
    std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    Builder builder;
    for (const auto& [key, value] : members) {
        builder.set(key, value);
    }
    *this = builder.build();
}

ChannelRecord::ChannelRecord(const ChannelRecord& other) noexcept : m_block(other.m_block) {
    retain();
}

// Takes over the other record's reference without touching the count, and leaves that record
// empty.
ChannelRecord::ChannelRecord(ChannelRecord&& other) noexcept : m_block(other.m_block) {
    other.m_block = 0;
}

ChannelRecord& ChannelRecord::operator=(const ChannelRecord& other) noexcept {
    other.retain();
    release();
    m_block = other.m_block;
    return *this;
}

ChannelRecord& ChannelRecord::operator=(ChannelRecord&& other) noexcept {
    // Without this test, moving a record onto itself would release its block and leave it empty.
    if (this != &other) {
        release();
        m_block = other.m_block;
        other.m_block = 0;
    }
    return *this;
}

ChannelRecord::~ChannelRecord() {
    release();
}

// Relaxed order is enough because the caller already holds a reference, so the block cannot go
// away during the call. An empty record has nothing to count.
void ChannelRecord::retain() const noexcept {
    if (m_block & kInSlab) {
        Arena::retain(Arena::slabOf(rep()));
    } else if (m_block) {
        rep()->refs.fetch_add(1, std::memory_order_relaxed);
    }
}

// A block in a slab is not freed by itself: its release lowers the slab's count, and the memory
// goes back only with the whole slab. One long-lived record therefore keeps its entire slab
// mapped. For a block of its own, the acquire-release order makes the other holders' last accesses
// happen before the delete.
void ChannelRecord::release() noexcept {
    if (m_block & kInSlab) {
        Arena::release(Arena::slabOf(rep()));
    } else if (Rep* own = rep(); own && own->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        own->refs.~atomic();
        ::operator delete(own);
    }
    m_block = 0;
}

// A slab's header; its blocks follow. `users` counts the live records in it and the arena while
// the arena still fills it. `mapped` is the length of its mapping, header included.
struct ChannelRecord::Arena::Slab {
    std::atomic<std::size_t> users;
    std::size_t mapped;

    std::size_t capacity() const { return mapped - sizeof(Slab); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Slabs start small, so that a short list costs little, and double up to the size of a huge
// page. A large catalogue fills a hundred megabytes of records in one go; slabs of that size are
// offered to the kernel as huge pages, so that touching them takes one page fault per 2 MiB
// instead of one per 4 KiB. Every slab starts on a boundary of that size, so that a block finds
// its slab by rounding its address down.
using platform::kHugePageBytes;

}  // namespace

// Doubles the first slab's size until it reaches the expected bytes or a huge page. From 65,536,
// for example, 300,000 expected bytes would lead to 524,288. The figure is only a hint, since
// take() starts further slabs when needed.
ChannelRecord::Arena::Arena(std::size_t expectedBytes) {
    while (m_nextSize < kHugePageBytes && m_nextSize < expectedBytes) {
        m_nextSize *= 2;
    }
}

// Gives up only the arena's own share of the current slab. Records taken from it may outlive the
// arena, and the last of them unmaps the slab.
ChannelRecord::Arena::~Arena() {
    if (m_slab)
        release(m_slab);
}

// Works only while no slab is longer than kHugePageBytes; a block further in would round down to
// an address that is not the header. With 2 MiB, a block at 0x40212340 belongs to the slab at
// 0x40200000.
ChannelRecord::Arena::Slab* ChannelRecord::Arena::slabOf(const void* block) {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kHugePageBytes - 1));
}

void ChannelRecord::Arena::retain(Slab* slab) noexcept {
    slab->users.fetch_add(1, std::memory_order_relaxed);
}

void ChannelRecord::Arena::release(Slab* slab) noexcept {
    if (slab->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The length is read first because it lies inside the memory being unmapped.
        std::size_t mapped = slab->mapped;
        slab->~Slab();
        ::munmap(slab, mapped);
    }
}

ChannelRecord::Arena::Slab* ChannelRecord::Arena::newSlab(std::size_t bytes) {
    std::size_t size = m_nextSize;
    // The header takes part of the mapping, so the request is compared with what remains. The
    // caller has limited the request to what fits in one huge page, which ends the doubling there
    // at the latest.
    while (size - sizeof(Slab) < bytes)
        size *= 2;
    m_nextSize = std::min(size * 2, kHugePageBytes);
    void* memory = platform::mapHugePageAligned(size);
    // The count starts at 1 for the arena itself, so the slab stays mapped while it is being
    // filled, even if every record in it has already gone.
    return memory ? new (memory) Slab{{1}, size} : nullptr;
}

// Hands out the next bytes of the current slab, or returns null when the request exceeds a slab or
// no memory can be mapped; allocate then uses the heap. m_used and m_slab are plain members, so
// one thread at a time may fill an arena, although records can be released from others.
void* ChannelRecord::Arena::take(std::size_t bytes) {
    if (!m_slab || m_slab->capacity() - m_used < bytes) {
        if (bytes > kHugePageBytes - sizeof(Slab))
            return nullptr;
        Slab* fresh = newSlab(bytes);
        if (!fresh)
            return nullptr;
        // The old slab is let go only once the new one exists, so a failed mapping leaves the
        // arena as it was. The unused end of the old slab is given up.
        if (m_slab)
            release(m_slab);
        m_slab = fresh;
        m_used = 0;
    }
    // This count belongs to the record that will own the block, and ChannelRecord::release gives
    // it back.
    retain(m_slab);
    void* block = m_slab->bytes() + m_used;
    m_used += bytes;
    return block;
}

std::size_t ChannelRecord::size() const {
    return m_block ? rep()->count : 0;
}

// A linear search in member order. For a known field the key is ignored, so callers pass an empty
// one; for Field::Other the key text decides.
std::optional<std::size_t> ChannelRecord::indexOf(Field field, std::string_view key) const {
    if (!m_block) {
        return std::nullopt;
    }
    const Entry* entries = rep()->entries();
    for (std::size_t i = 0; i < rep()->count; ++i) {
        if (entries[i].field != field) {
            continue;
        }
        if (field != Field::Other || keyAt(i) == key) {
            return i;
        }
    }
    return std::nullopt;
}

bool ChannelRecord::has(Field field) const {
    return indexOf(field, {}).has_value();
}

bool ChannelRecord::has(std::string_view key) const {
    return indexOf(fieldOf(key), key).has_value();
}

// An absent member and one with an empty value both give "" here; find or has tells them apart.
// The view stays valid only while some record still holds the block.
std::string_view ChannelRecord::get(Field field) const {
    return find(field).value_or("");
}

std::string_view ChannelRecord::get(std::string_view key) const {
    return find(key).value_or("");
}

std::optional<std::string_view> ChannelRecord::find(Field field) const {
    auto index = indexOf(field, {});
    return index ? std::optional(valueAt(*index)) : std::nullopt;
}

std::optional<std::string_view> ChannelRecord::find(std::string_view key) const {
    auto index = indexOf(fieldOf(key), key);
    return index ? std::optional(valueAt(*index)) : std::nullopt;
}

// The index must be below size(); neither this nor valueAt checks it, and an empty record has no
// block to read.
std::string_view ChannelRecord::keyAt(std::size_t index) const {
    const Entry& entry = rep()->entries()[index];
    if (entry.field != Field::Other) {
        return fieldName(entry.field);
    }
    // The key has no offset of its own: it is found by stepping back keyLen characters from the
    // value. Whoever fills a block must therefore write the value of a Field::Other member
    // directly after its key.
    return {rep()->chars() + entry.valueOff - entry.keyLen, entry.keyLen};
}

std::string_view ChannelRecord::valueAt(std::size_t index) const {
    const Entry& entry = rep()->entries()[index];
    return {rep()->chars() + entry.valueOff, entry.valueLen};
}

// This record stays unchanged. Keys it already has keep their position with the new value, and new
// keys are added at the end in the order given.
ChannelRecord ChannelRecord::with(
    std::initializer_list<std::pair<std::string_view, std::string_view>> set) const {
    Builder builder;
    builder.assign(*this);
    for (const auto& [key, value] : set) {
        builder.set(key, value);
    }
    return builder.build();
}

ChannelRecord ChannelRecord::with(
    std::initializer_list<std::pair<Field, std::string_view>> set) const {
    Builder builder;
    builder.assign(*this);
    for (const auto& [field, value] : set) {
        builder.set(field, value);
    }
    return builder.build();
}

// Member order counts: the same members in another order compare unequal. Texts are compared
// rather than offsets, because equal records can be laid out differently, one sharing repeated
// values and the other holding copies.
bool ChannelRecord::operator==(const ChannelRecord& other) const {
    if (m_block == other.m_block) {
        return true;
    }
    if (size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < size(); ++i) {
        if (keyAt(i) != other.keyAt(i) || valueAt(i) != other.valueAt(i)) {
            return false;
        }
    }
    return true;
}

// Returns a record that owns its block with the count set but the entries and text still
// unwritten; the caller must fill exactly `count` entries and `chars` characters.
ChannelRecord ChannelRecord::allocate(std::size_t count, std::size_t chars, Arena* arena) {
    // Entries hold 32-bit offsets and lengths, so a larger text could not be addressed.
    if (chars > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("ChannelRecord: record too large");
    }
    std::size_t bytes = sizeof(Rep) + count * sizeof(Entry) + chars;
    // Rounded up so that the next block in the slab starts aligned for a Rep.
    constexpr std::size_t kAlign = alignof(Rep);
    // With an alignment of 4, for example, 61 bytes become 64. A null result, from a missing arena
    // or a refused request, leads to the heap block below.
    void* block = arena ? arena->take((bytes + kAlign - 1) & ~(kAlign - 1)) : nullptr;
    std::uintptr_t inSlab = block ? kInSlab : 0;
    if (!block) {
        block = ::operator new(bytes);
        new (&static_cast<Rep*>(block)->refs) std::atomic<std::uint32_t>(1);
    }
    static_cast<Rep*>(block)->count = static_cast<std::uint32_t>(count);
    // The tag is kept in an address bit that the block's alignment leaves at zero, and it must be
    // set for slab blocks only, since release chooses between unmapping and delete by it.
    return ChannelRecord(reinterpret_cast<std::uintptr_t>(block) | inSlab);
}

namespace {
bool sameKey(const ChannelRecord::MemberView& a, const ChannelRecord::MemberView& b) {
    return a.field == b.field && (a.field != Field::Other || sameText(a.key, b.key));
}
}  // namespace

ChannelRecord ChannelRecord::fromMembers(std::span<const MemberView> members) {
    return fromMembersIn(members, nullptr);
}

ChannelRecord ChannelRecord::fromMembers(std::span<const MemberView> members, Arena& arena) {
    return fromMembersIn(members, &arena);
}

// Each member's field must be the one fieldOf gives for its key; a known name passed as
// Field::Other would be missed by a lookup by key. The work has three steps: merge repeated keys,
// find values that can share text, then allocate the exact size and write.
ChannelRecord ChannelRecord::fromMembersIn(std::span<const MemberView> members, Arena* arena) {
    constexpr std::size_t kInline = 32;
    // Longer lists take the Builder, which applies the same rule for repeated keys but copies the
    // text once more and does not use the arena. The limit bounds the searches below and keeps
    // positions within a byte.
    if (members.size() > kInline) {
        Builder builder;
        for (const MemberView& member : members) {
            if (member.field == Field::Other)
                builder.set(member.key, member.value);
            else
                builder.set(member.field, member.value);
        }
        return builder.build();
    }
    // The first member of each key (by position in `members`), each with the value of the key's
    // last member; left uninitialised past `count`, as this runs for every record read.
    std::uint8_t keyAt[kInline];
    std::uint8_t valueAt[kInline];
    std::size_t count = 0;
    std::size_t chars = 0;
    std::uint32_t seen = 0;
    // For name=A, url=U, name=B this ends with count 2, keyAt {0, 1} and valueAt {2, 1}: name
    // stays first but takes B. chars goes 1, 2, then back to 1 and up to 2 as B replaces A.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const MemberView& member = members[i];
        if (member.field == Field::Other &&
            member.key.size() > std::numeric_limits<std::uint16_t>::max()) {
            throw std::length_error("ChannelRecord: key too long");
        }
        // A known field not seen before needs no search.
        const auto bit = static_cast<std::uint32_t>(1u << static_cast<unsigned>(member.field));
        std::size_t slot = count;
        // A field of Other always needs the search, because its bit says nothing about which key
        // was seen.
        if (member.field == Field::Other || (seen & bit)) {
            slot = 0;
            while (slot < count && !sameKey(members[keyAt[slot]], member)) {
                ++slot;
            }
        }
        seen |= bit;
        if (slot == count) {
            keyAt[count++] = static_cast<std::uint8_t>(i);
            chars += member.field == Field::Other ? member.key.size() : 0;
        } else {
            chars -= members[valueAt[slot]].value.size();
        }
        valueAt[slot] = static_cast<std::uint8_t>(i);
        chars += member.value.size();
    }
    if (count == 0)
        return {};
    // A known field whose value repeats an earlier member's (a name that is also the tvg name)
    // points at that member's text instead of holding a copy: a catalogue's records take less
    // memory to fill. A key of Field::Other keeps its value of its own, just after the key.
    std::uint8_t textOf[kInline];
    for (std::size_t i = 0; i < count; ++i) {
        textOf[i] = static_cast<std::uint8_t>(i);
        const std::string_view value = members[valueAt[i]].value;
        if (members[keyAt[i]].field == Field::Other || value.empty())
            continue;
        // The first match always holds its own text: had it borrowed from a still earlier member,
        // that one would have matched here first. For name and tvgName both "News", chars drops
        // from 8 to 4 and both entries get the same offset.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameText(members[valueAt[j]].value, value)) {
                textOf[i] = static_cast<std::uint8_t>(j);
                chars -= value.size();
                break;
            }
        }
    }
    ChannelRecord record = allocate(count, chars, arena);
    Rep* rep = record.rep();
    char* out = rep->chars();
    std::uint32_t offset = 0;
    auto put = [&](std::string_view text) {
        // An empty view may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(out + offset, text.data(), text.size());
        offset += static_cast<std::uint32_t>(text.size());
    };
    for (std::size_t i = 0; i < count; ++i) {
        const MemberView& keyed = members[keyAt[i]];
        std::string_view value = members[valueAt[i]].value;
        const auto valueLen = static_cast<std::uint32_t>(value.size());
        if (textOf[i] != i) {
            // The entry borrowed from has a lower index, so it is already written and its offset
            // is final.
            rep->entries()[i] = Entry{rep->entries()[textOf[i]].valueOff, valueLen, 0, keyed.field};
            continue;
        }
        std::uint16_t keyLen = 0;
        if (keyed.field == Field::Other) {
            put(keyed.key);
            keyLen = static_cast<std::uint16_t>(keyed.key.size());
        }
        // For Field::Other the key has just been written, so offset now marks the value, as keyAt
        // expects.
        rep->entries()[i] = Entry{offset, valueLen, keyLen, keyed.field};
        put(value);
    }
    return record;
}

// The returned pointer leads into m_members, so it must be used before another member is added.
// Keys are compared through offsets because m_chars may move as it grows.
ChannelRecord::Builder::Member* ChannelRecord::Builder::findMember(Field field,
                                                                   std::string_view key) {
    for (auto& member : m_members) {
        if (member.field == field &&
            (field != Field::Other ||
             std::string_view(m_chars).substr(member.keyOff, member.keyLen) == key)) {
            return &member;
        }
    }
    return nullptr;
}

ChannelRecord::Builder& ChannelRecord::Builder::set(Field field, std::string_view value) {
    if (field == Field::Other) {
        throw std::invalid_argument("ChannelRecord: a member needs a key");
    }
    if (Member* member = findMember(field, {})) {
        // The new value goes at the end and the member is pointed at it. The old text stays unused
        // in m_chars until clear(), and build() leaves it out.
        member->valueOff = static_cast<std::uint32_t>(m_chars.size());
        member->valueLen = static_cast<std::uint32_t>(value.size());
        m_chars.append(value);
        return *this;
    }
    m_members.push_back({static_cast<std::uint32_t>(m_chars.size()),
                         static_cast<std::uint32_t>(value.size()), 0, 0, field});
    m_chars.append(value);
    return *this;
}

ChannelRecord::Builder& ChannelRecord::Builder::set(std::string_view key, std::string_view value) {
    Field field = fieldOf(key);
    if (field != Field::Other) {
        return set(field, value);
    }
    if (key.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("ChannelRecord: key too long");
    }
    if (Member* member = findMember(field, key)) {
        member->valueOff = static_cast<std::uint32_t>(m_chars.size());
        member->valueLen = static_cast<std::uint32_t>(value.size());
        m_chars.append(value);
        return *this;
    }
    // The key's offset is stored separately because a later replacement moves the value away from
    // it. Setting "x" to "1" and then "22" leaves "x122", with the key at 0 and the value at 2.
    auto keyOff = static_cast<std::uint32_t>(m_chars.size());
    m_chars.append(key);
    m_members.push_back({static_cast<std::uint32_t>(m_chars.size()),
                         static_cast<std::uint32_t>(value.size()), keyOff,
                         static_cast<std::uint16_t>(key.size()), field});
    m_chars.append(value);
    return *this;
}

// Copies only the text still in use and puts each key directly before its value again, so "x122"
// from such a replacement becomes "x22" with the value at 1. The builder is not changed and can go
// on being filled.
ChannelRecord ChannelRecord::Builder::build() const {
    if (m_members.empty()) {
        return {};
    }
    std::size_t chars = 0;
    for (const auto& member : m_members) {
        chars += member.keyLen + member.valueLen;
    }
    ChannelRecord record = allocate(m_members.size(), chars);
    Entry* entries = record.rep()->entries();
    char* out = record.rep()->chars();
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        // Known fields have a key length of 0, as their names come from kFieldNames and are not
        // stored in the block.
        if (member.keyLen) {
            std::memcpy(out + offset, m_chars.data() + member.keyOff, member.keyLen);
            offset += member.keyLen;
        }
        if (member.valueLen) {
            std::memcpy(out + offset, m_chars.data() + member.valueOff, member.valueLen);
        }
        entries[i] = Entry{offset, member.valueLen, member.keyLen, member.field};
        offset += member.valueLen;
    }
    return record;
}

void ChannelRecord::Builder::clear() {
    m_members.clear();
    m_chars.clear();
}

// Replaces whatever the builder held. Values that shared text in the record are copied out
// separately, so a record rebuilt through with() can take more memory than its source.
void ChannelRecord::Builder::assign(const ChannelRecord& record) {
    clear();
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Passing the stored field on spares a fieldOf call for known names; only Field::Other
        // members need their key text.
        Field field = record.rep()->entries()[i].field;
        if (field == Field::Other) {
            set(record.keyAt(i), record.valueAt(i));
        } else {
            set(field, record.valueAt(i));
        }
    }
}

}  // namespace valdora::catalogue
