// Byte encodings: strict Base64, SHA-256 hex, capped gzip/zlib inflate, locale-free numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace valdora::platform::encoding {

// Standard alphabet with '=' padding.
std::string base64Encode(std::string_view bytes);

// Nothing for malformed text: a length that is not a multiple of four, a character outside the
// alphabet (white space included), or padding that is misplaced or longer than two characters.
[[nodiscard]] std::optional<std::string> base64DecodeStrict(std::string_view text);

// Lower-case hex digest.
std::string sha256Hex(std::string_view bytes);

enum class Compression { Gzip, Zlib };

// The compression named by the first bytes (gzip magic or a valid zlib header), if any.
std::optional<Compression> detectCompression(std::string_view bytes);

// Inflates the whole of `bytes`. Nothing when the data is corrupt or truncated, or when the
// output would pass `maxOutput` bytes.
[[nodiscard]] std::optional<std::string> inflate(std::string_view bytes, std::size_t maxOutput);
[[nodiscard]] std::optional<std::string> inflateGzip(std::string_view bytes, std::size_t maxOutput);
[[nodiscard]] std::optional<std::string> inflateZlib(std::string_view bytes, std::size_t maxOutput);

// Streaming inflate: feed compressed chunks, receive inflated chunks through the callback.
// Concatenated gzip members are inflated one after another.
class Inflater {
public:
    using Sink = std::function<void(std::string_view)>;

    enum class Status { Ok, Corrupt, TooLarge, Truncated };

    // `maxOutput` of 0 means no cap.
    Inflater(Compression kind, Sink sink, std::size_t maxOutput = 0);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // False once the data proved corrupt or passed the cap; later calls do nothing.
    bool feed(std::string_view chunk);
    // Ok only when the stream ended cleanly; Truncated when input stopped mid-stream.
    [[nodiscard]] Status finish();

    Status status() const;
    std::size_t outputSize() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Shortest text that reads back as the same double, always with '.' whatever the locale.
std::string formatDouble(double value);
std::string formatInt(std::int64_t value);

}  // namespace valdora::platform::encoding
