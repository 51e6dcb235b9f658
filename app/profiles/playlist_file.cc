/*
 * Judges from the first bytes of a local file whether it may be a playlist, and turns a path into
 * a URI. The file check reads the head and leaves the verdict to the head check, which works on
 * memory alone. Refusal needs a head that decodes to non-empty text and shows neither marker.
 */
#include "app/profiles/playlist_file.h"

#include <glib.h>

#include <fstream>
#include <optional>

#include "platform/text.h"

namespace valdora::profiles {
namespace {

// The length of `bytes` without a UTF-8 sequence left incomplete at its very end.
std::size_t withoutCutCharacter(std::string_view bytes) {
    std::size_t lead = bytes.size();
    // A UTF-8 character has at most 4 bytes, so a cut one has its lead byte among the last 3;
    // continuation bytes (10xxxxxx) are stepped over.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            lead = bytes.size() - back;
            break;
        }
    }
    if (lead == bytes.size()) {
        return bytes.size();
    }
    auto first = static_cast<unsigned char>(bytes[lead]);
    std::size_t length = (first & 0xE0) == 0xC0   ? 2
                         : (first & 0xF0) == 0xE0 ? 3
                         : (first & 0xF8) == 0xF0 ? 4
                                                  : 1;
    // An ending of E2 82 has 2 of the 3 bytes its lead announces, so both are dropped; E2 82 AC is
    // complete and stays.
    return bytes.size() - lead < length ? lead : bytes.size();
}

}  // namespace

bool playlistHeadAccepted(std::string_view head) {
    // Only a full head can have been cut by the size limit; a shorter one goes to the strict
    // decoding unchanged.
    if (head.size() >= kPlaylistHeadBytes) {
        head = head.substr(0, withoutCutCharacter(head.substr(0, kPlaylistHeadBytes)));
    }
    std::optional<std::string> text = platform::text::decodeUtf8Strict(head);
    if (!text || text->empty()) {
        return true;
    }
    std::string_view rest = *text;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (std::size_t mark = rest.find(kByteOrderMark); mark != std::string_view::npos) {
        std::string withoutMark(rest.substr(0, mark));
        withoutMark.append(rest.substr(mark + kByteOrderMark.size()));
        *text = std::move(withoutMark);
        // The view is taken again because the assignment replaced the text it pointed into.
        rest = *text;
    }
    std::string trimmed = platform::text::trim(rest);
    return trimmed.starts_with("#EXTM3U") || trimmed.find("://") != std::string::npos;
}

bool playlistFileAccepted(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return true;
    }
    std::string head(kPlaylistHeadBytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the head sets only the end and fail bits, so bad() singles out real read
    // errors.
    if (file.bad()) {
        return true;
    }
    // Without this a short file would keep its zero padding and count as a full head.
    head.resize(static_cast<std::size_t>(file.gcount()));
    return playlistHeadAccepted(head);
}

std::string fileUriOfPath(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        return {};
    }
    std::string text(uri);
    g_free(uri);
    return text;
}

}  // namespace valdora::profiles
