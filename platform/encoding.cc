/*
 * Converts bytes to and from Base64, hashes them, inflates gzip and zlib data, and prints numbers
 * without the locale. The one-shot inflate functions run through a streaming Inflater whose sink
 * gathers the output in a string. Its state holds the zlib stream, the output count and a status;
 * once that is not Ok, feeding stops. finish() belongs after the last chunk, because only then
 * does a stream without an end count as truncated.
 */
#include "platform/encoding.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace valdora::platform::encoding {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time: 'A' gives 0, '/' gives 63, and a byte outside the alphabet, '=' among
// them, gives -1.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<int, 256> kDecode = makeDecodeTable();

constexpr std::size_t kChunk = 64 * 1024;

int windowBitsFor(Compression kind) {
    // For zlib, 15 is the largest window, 32 KiB; adding 16 makes it expect a gzip wrapper instead
    // of a zlib one.
    return kind == Compression::Gzip ? 15 + 16 : 15;
}

bool startsWithGzipMagic(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (byteAt(i) << 16) | (byteAt(i + 1) << 8) | byteAt(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One byte fills two characters, the second ending in four zero bits: "M" (0x4d) becomes
    // "TQ==".
    if (rest == 1) {
        std::uint32_t v = byteAt(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t v = (byteAt(i) << 16) | (byteAt(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64DecodeStrict(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two '=' are set aside; a third stays among the data characters, where the table
    // refuses it.
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::size_t dataChars = text.size() - padding;
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        int v = kDecode[static_cast<unsigned char>(text[i])];
        if (v < 0)
            return std::nullopt;  // also a '=' before the end
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // At most 12 bits wait here, so one byte is taken at a time: the 19 and 16 of "TQ==" make
        // 12 bits, the upper eight are 0x4d and the last four are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = hex;
    g_free(hex);
    return out;
}

std::optional<Compression> detectCompression(std::string_view bytes) {
    if (startsWithGzipMagic(bytes))
        return Compression::Gzip;
    if (bytes.size() >= 2) {
        auto cmf = static_cast<unsigned char>(bytes[0]);
        auto flg = static_cast<unsigned char>(bytes[1]);
        // The low four bits must name deflate (8), the high four a window of at most 32 KiB, and
        // the pair must divide by 31: 0x78 0x9c is 30876 = 31 * 996.
        if ((cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0) {
            return Compression::Zlib;
        }
    }
    return std::nullopt;
}

struct Inflater::State {
    enum class Step { Failed, NeedInput, StreamEnd };

    z_stream zs{};
    // Tells the destructor whether zlib has a state to free.
    bool initialised = false;
    Compression kind;
    Sink sink;
    std::size_t maxOutput;
    std::size_t produced = 0;
    Status status = Status::Ok;
    // After a gzip member: whether another one follows is known from its first two bytes,
    // which may arrive in separate chunks.
    bool betweenMembers = false;
    // Never more than one byte: a 0x1f kept until the next byte shows whether a member starts.
    std::string pending;
    // The stream ended; any later input is ignored.
    bool done = false;

    bool emit(const char* data, std::size_t size) {
        // Checked before anything is delivered, so the sink never gets bytes past the cap; a block
        // that would cross it is dropped whole, not cut.
        if (maxOutput != 0 && produced + size > maxOutput) {
            status = Status::TooLarge;
            return false;
        }
        produced += size;
        if (size > 0)
            sink(std::string_view(data, size));
        return true;
    }

    // Inflates from `input` until it is used up or the stream ends; on StreamEnd `input` holds
    // the bytes after the end.
    Step inflateSome(std::string_view& input) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        // The narrowing fits because the public feed() passes on at most 1 GiB at a time.
        zs.avail_in = static_cast<uInt>(input.size());
        std::array<char, kChunk> out;
        Step step = Step::NeedInput;
        while (true) {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            int rc = ::inflate(&zs, Z_NO_FLUSH);
            // A stream that asks for a preset dictionary counts as corrupt too, as none is
            // supplied.
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR ||
                rc == Z_STREAM_ERROR) {
                status = Status::Corrupt;
                return Step::Failed;
            }
            if (!emit(out.data(), out.size() - zs.avail_out))
                return Step::Failed;
            if (rc == Z_STREAM_END) {
                step = Step::StreamEnd;
                break;
            }
            // Room left in the block with no input left means zlib has nothing more to give. A
            // full block may hide more output, so the loop runs again, and Z_BUF_ERROR ends it if
            // there was none.
            if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0))
                break;
        }
        input = input.substr(input.size() - zs.avail_in);
        return step;
    }

    // Another gzip member follows when the next bytes are its magic; other trailing bytes are
    // ignored, as gzip tools do. False when waiting for more input or done.
    bool startNextMember(std::string_view& input) {
        if (pending.size() + input.size() < 2) {
            pending.append(input);
            input = {};
            if (!pending.empty() && pending[0] != '\x1f')
                done = true;
            return false;
        }
        // Only a look ahead: `input` is not advanced, since zlib has to read the header itself.
        std::string head = pending + std::string(input.substr(0, 2 - pending.size()));
        if (!startsWithGzipMagic(head)) {
            done = true;
            return false;
        }
        // From here on, input that stops inside the new member makes finish() report Truncated.
        betweenMembers = false;
        ::inflateReset(&zs);
        // The carried byte came with an earlier chunk and is not in `input`, so zlib gets it
        // first.
        if (!pending.empty()) {
            std::string_view carried = pending;
            Step step = inflateSome(carried);  // one header byte: never ends a stream
            pending.clear();
            if (step == Step::Failed)
                return false;
        }
        return true;
    }

    bool feed(std::string_view input) {
        while (!done) {
            // False can mean waiting, trailing bytes or a failure on the carried byte; the status
            // tells the failure apart.
            if (betweenMembers && !startNextMember(input))
                return status == Status::Ok;
            if (done)
                break;
            Step step = inflateSome(input);
            if (step == Step::Failed)
                return false;
            if (step == Step::NeedInput)
                return true;
            if (kind != Compression::Gzip) {
                done = true;  // bytes after the end of a zlib stream are ignored
                break;
            }
            // The loop goes round again, so a further member in the same chunk is inflated at
            // once.
            betweenMembers = true;
        }
        return true;
    }
};

Inflater::Inflater(Compression kind, Sink sink, std::size_t maxOutput)
    : m_state(std::make_unique<State>()) {
    m_state->kind = kind;
    m_state->sink = std::move(sink);
    m_state->maxOutput = maxOutput;
    // A failed start is kept as Corrupt, so each later feed() returns false without touching zlib.
    m_state->initialised = inflateInit2(&m_state->zs, windowBitsFor(kind)) == Z_OK;
    if (!m_state->initialised)
        m_state->status = Status::Corrupt;
}

Inflater::~Inflater() {
    if (m_state->initialised)
        inflateEnd(&m_state->zs);
}

bool Inflater::feed(std::string_view chunk) {
    // zlib counts input in 32-bit units.
    constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
    // The body runs once even for an empty chunk, which therefore still reports an earlier
    // failure.
    do {
        if (m_state->status != Status::Ok || !m_state->feed(chunk.substr(0, kMaxPiece)))
            return false;
        chunk.remove_prefix(std::min(chunk.size(), kMaxPiece));
    } while (!chunk.empty());
    return true;
}

Inflater::Status Inflater::finish() {
    State& s = *m_state;
    // A gzip stream may stop between members, even after a lone 0x1f, and be Ok; input that
    // reached no end, or no input at all, is Truncated.
    if (s.status == Status::Ok && !s.done && !s.betweenMembers)
        s.status = Status::Truncated;
    return s.status;
}

Inflater::Status Inflater::status() const {
    return m_state->status;
}

std::size_t Inflater::outputSize() const {
    return m_state->produced;
}

namespace {

std::optional<std::string> inflateAll(Compression kind, std::string_view bytes,
                                      std::size_t maxOutput) {
    std::string out;
    // A cap of 0 would mean "no cap" to the Inflater; here it allows only empty output.
    bool capZero = maxOutput == 0;
    Inflater inflater(
        kind, [&](std::string_view chunk) { out.append(chunk); }, capZero ? 1 : maxOutput);
    if (!inflater.feed(bytes))
        return std::nullopt;
    if (inflater.finish() != Inflater::Status::Ok)
        return std::nullopt;
    if (capZero && !out.empty())
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> inflate(std::string_view bytes, std::size_t maxOutput) {
    // The header picks the format here; the two functions below fix it, and zlib refuses data
    // wrapped otherwise.
    auto kind = detectCompression(bytes);
    if (!kind)
        return std::nullopt;
    return inflateAll(*kind, bytes, maxOutput);
}

std::optional<std::string> inflateGzip(std::string_view bytes, std::size_t maxOutput) {
    return inflateAll(Compression::Gzip, bytes, maxOutput);
}

std::optional<std::string> inflateZlib(std::string_view bytes, std::size_t maxOutput) {
    return inflateAll(Compression::Zlib, bytes, maxOutput);
}

std::string formatDouble(double value) {
    // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
    // the conversion cannot run out of room.
    std::array<char, 64> buf;
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

std::string formatInt(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    std::array<char, 24> buf;
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

}  // namespace valdora::platform::encoding
