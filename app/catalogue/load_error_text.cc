// The texts a failed load shows: the localised message for an error's kind, and the detail of
// a server's error page.
#include "app/catalogue/load_error_text.h"

#include <glib.h>

#include <string>
#include <string_view>

#include "app/base/localisation.h"
#include "app/base/log_sanitiser.h"
#include "platform/text.h"

namespace valdora::catalogue {

using platform::HttpError;
using platform::HttpErrorKind;

namespace {

constexpr std::size_t kDetailChars = 160;
constexpr std::size_t kErrorLineChars = 120;

// The length of the tag name at `at` (ASCII letters and digits), 0 when none starts there.
std::size_t tagNameLength(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && g_ascii_isalnum(text[end])) {
        ++end;
    }
    return end - at;
}

bool sameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The page without the elements a browser does not show as page text: its head (with the
// title, which error pages repeat as their heading), scripts and styles. An element left open
// stays as it is.
std::string withoutHiddenElements(std::string_view text) {
    static constexpr std::string_view kHidden[] = {"head", "title", "script", "style"};
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        if (at < copied) {
            continue;
        }
        const std::string_view name = text.substr(at + 1, tagNameLength(text, at + 1));
        const bool hidden = std::any_of(std::begin(kHidden), std::end(kHidden),
                                        [&](std::string_view h) { return sameAscii(name, h); });
        if (!hidden) {
            continue;
        }
        std::optional<std::size_t> end;
        for (std::size_t close = text.find("</", at); close != std::string_view::npos;
             close = text.find("</", close + 2)) {
            if (sameAscii(text.substr(close + 2, name.size()), name)) {
                std::size_t gt = text.find('>', close);
                if (gt != std::string_view::npos) {
                    end = gt + 1;
                }
                break;
            }
        }
        if (!end) {
            continue;
        }
        out.append(text.substr(copied, at - copied));
        out += ' ';
        copied = *end;
    }
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}

}  // namespace

std::string serverErrorDetail(std::string_view body) {
    std::string text =
        withoutHiddenElements(base::sanitizeUrlForLog(platform::text::decodeUtf8Lenient(body)));
    // Every tag becomes one space.
    std::string untagged;
    untagged.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            std::size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                untagged += ' ';
                i = close + 1;
                continue;
            }
        }
        untagged += text[i++];
    }
    // Every run of white space becomes one space.
    std::string spaced;
    spaced.reserve(untagged.size());
    bool inRun = false;
    for (const char* p = untagged.c_str(); *p;) {
        gunichar c = g_utf8_get_char(p);
        const char* next = g_utf8_next_char(p);
        if (platform::text::isPatternSpace(c)) {
            if (!inRun) {
                spaced += ' ';
            }
            inRun = true;
        } else {
            spaced.append(p, next);
            inRun = false;
        }
        p = next;
    }
    return platform::text::cutWithEllipsis(platform::text::trim(spaced), kDetailChars);
}

std::string _buildErrorMsg(const HttpError& error) {
    switch (error.kind) {
        case HttpErrorKind::Tls:
            return base::t("ssl_error");
        case HttpErrorKind::Timeout:
            return base::t("timeout_error");
        case HttpErrorKind::Network:
            return base::t("socket_error");
        case HttpErrorKind::BadUrl:
            return base::t("format_error");
        case HttpErrorKind::Http:
        case HttpErrorKind::Other:
        case HttpErrorKind::TooLarge:
            break;
    }
    std::string text = base::sanitizeUrlForLog(error.text);
    std::string line = platform::text::trim(std::string_view(text).substr(0, text.find('\n')));
    if (line.empty()) {
        return base::t("connection_error");
    }
    return base::t("connection_error") + "\n(" +
           platform::text::cutWithEllipsis(line, kErrorLineChars) + ")";
}

}  // namespace valdora::catalogue
