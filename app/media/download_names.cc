/*
 * Derives a local file name from a stream address and a title by text work alone, touching neither
 * disk nor network. Both address checks first reduce the address to its path, so dots in the host
 * or query cannot pass for an extension, and then judge the text from the last dot. The name
 * builder takes the extension as given, and a higher copy number yields another name for the same
 * title.
 */
#include "app/media/download_names.h"

#include <cctype>

#include "platform/text.h"

namespace valdora::media {

namespace {

bool isAsciiAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text and be hexadecimal; otherwise the "%" is copied as
        // it stands, so "50%" and "%zz" come through unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = platform::text::hexDigit(text[i + 1]);
            int lo = platform::text::hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// From the last "." of the path to its end, or "" when the path has no dot.
std::string_view lastDotPart(std::string_view path) {
    std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(dot);
}

bool isReplacedInName(unsigned char c) {
    switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

// The longest prefix of `utf8` of at most `bytes` bytes that does not split a character.
std::string_view cutAtBoundary(std::string_view utf8, std::size_t bytes) {
    if (utf8.size() <= bytes) {
        return utf8;
    }
    std::size_t end = bytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a lead byte: a
    // limit of 1 inside a two-byte letter leaves nothing rather than half of it.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return utf8.substr(0, end);
}

}  // namespace

std::string urlPathOf(std::string_view url) {
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    std::size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        std::size_t pathStart = rest.find('/', scheme + 3);
        return pathStart == std::string_view::npos ? std::string()
                                                   : std::string(rest.substr(pathStart));
    }
    return std::string(rest);
}

std::string downloadExtension(std::string_view url) {
    std::string path = urlPathOf(url);
    std::string_view ext = lastDotPart(path);
    // The size includes the dot: ".ts" is 3, ".jpeg" is 5. A dot in a folder name fails in the
    // loop below: "/a.b/c" gives ".b/c", whose slash is refused, so the result is ".mp4".
    bool valid = ext.size() >= 2 && ext.size() <= 5;
    for (std::size_t i = 1; valid && i < ext.size(); ++i) {
        valid = isAsciiAlnum(ext[i]);
    }
    return valid ? std::string(ext) : std::string(kDefaultDownloadExtension);
}

bool isLiveStreamPlaylist(std::string_view url) {
    std::string decoded = percentDecode(urlPathOf(url));
    return platform::text::toLower(lastDotPart(decoded)) == ".m3u8";
}

std::string downloadFileName(std::string_view title, std::string_view extension, int copy) {
    std::string cleaned = platform::text::decodeUtf8Lenient(title);
    for (char& c : cleaned) {
        if (isReplacedInName(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    std::string base = platform::text::trim(cleaned);
    // ".." anywhere is replaced as well, so no part of a name can read as a parent folder.
    for (std::size_t pos = base.find(".."); pos != std::string::npos; pos = base.find("..", pos)) {
        base.replace(pos, 2, "__");
    }
    if (!base.empty() && base.front() == '.') {
        base.front() = '_';
    }
    if (base.empty()) {
        base = "video";
    }
    std::string suffix = copy >= 2 ? " (" + std::to_string(copy) + ")" : std::string();
    // The copy number and the extension are taken off the limit first, so a long title loses its
    // own end and not these: with " (2)" and ".mp4" the title gets 200 - 4 - 4 = 192 bytes.
    std::size_t room = kMaxDownloadNameBytes - suffix.size() - extension.size();
    std::string name(cutAtBoundary(base, room));
    return platform::text::trim(name) + suffix + std::string(extension);
}

}  // namespace valdora::media
