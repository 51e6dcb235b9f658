// Random playlists made of the pieces that real and broken playlists hold, parsed whole and in
// chunks: the records and the channel cache written from them must be the same either way, and
// the same as the parser gave when this check was made (the digest below).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_cache.h"
#include "app/catalogue/m3u_parser.h"

namespace valdora::catalogue {
namespace {

// The digest covers this many playlists, so another count, seed, piece table or sequence of draws
// needs a new reference value.
constexpr int kPlaylists = 6000;
// FNV-1a of every playlist's guide address and cache text, in order.
constexpr std::uint64_t kReferenceDigest = 7289372828801058551ULL;

// Random pieces from a fixed seed; the engine's output is the same on every platform.
class Pieces {
public:
    explicit Pieces(std::uint32_t seed) : m_rng(seed) {}
    // Takes the remainder of the raw engine output, so below(25) gives 0 to 24; `n` must not be
    // zero. The standard distributions may give different numbers in different libraries, which
    // would alter the playlists.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(m_rng() % n); }
    // Uses one draw whatever the percentage, so adding or removing a call shifts everything
    // generated after it.
    bool chance(std::size_t percent) { return below(100) < percent; }
    template <std::size_t N>
    std::string_view pick(const std::string_view (&options)[N]) {
        // Each position is about equally likely, so an entry repeated in a table is chosen more
        // often.
        return options[below(N)];
    }

private:
    // One engine serves the whole run, which is why the builders below take Pieces by reference: a
    // copy would repeat draws.
    std::mt19937 m_rng;
};

// Put around lines and values: blanks, a tab, a byte order mark, direction marks and a carriage
// return. Four of the eleven entries are empty, so about a third of the edges add nothing.
constexpr std::string_view kEdges[] = {
    "",  "", "", "", " ", "\t", "\xEF\xBB\xBF", "\xE2\x80\x8E", "\xE2\x80\x8F", " \xE2\x80\x8E ",
    "\r"};
constexpr std::string_view kInner[] = {
    "", "", "", "", "", "\r", "\xE2\x80\x8F", "\xEF\xBB\xBF", "\xE2\x80\x99"};
// Some names carry the format's own separators: "a,b,c" has commas, and the quote in x"y closes an
// attribute early when the name is used as a value.
constexpr std::string_view kNames[] = {"TRT 1 HD",
                                       "Aşk S01E02",
                                       "Gece Sezon 2 Bölüm 5",
                                       "Kara 3. Bölüm",
                                       "Show 1x12",
                                       "Deniz - S1 E4",
                                       "İstanbul Bölüm 7",
                                       "Film (2020) 4K",
                                       "a,b,c",
                                       "",
                                       " ",
                                       "Şehir",
                                       "Yıldız ışığı",
                                       "Sezon 1 - Bölüm",
                                       "x\"y",
                                       "Storm S1",
                                       "News 24"};
constexpr std::string_view kCategories[] = {"Ulusal",
                                            "Filmler | Aksiyon",
                                            "Diziler | Yerli",
                                            "tr-dizi",
                                            "TR Sinema",
                                            "Yeşilçam",
                                            "Anime",
                                            "",
                                            " Spor ",
                                            "VOD",
                                            "SERİES",
                                            "Belgesel",
                                            "Boxset",
                                            "Müzik",
                                            "Film",
                                            "tr dizi",
                                            "Çocuk",
                                            "DİZİ"};
constexpr std::string_view kSchemes[] = {"http://", "https://", "HTTP://", "rtsp://",
                                         "rtmp://", "mms://",   "mmsh://", "udp://",
                                         "rtp://",  "ftp://",   "file:/",  ""};
// Holds paths whose signs disagree or hide: "h/8.mkv.ts" has two extensions, and
// "h/x/5.mov?token=1" has a query after its extension.
constexpr std::string_view kPaths[] = {"h/live/u/p/1.ts", "h/movie/u/p/2.mkv", "h/series/u/p/3.mp4",
                                       "h/vod/4.AVI",     "h/x/5.mov?token=1", "h/x/6.m4v?a?b",
                                       "h/Movies/7",      "h/8.mkv.ts",        "h/a b/9.mp4",
                                       "h/10.MKV",        "h/series/11"};
constexpr std::string_view kNoise[] = {"",
                                       "#EXTGRP:Spor",
                                       "# comment",
                                       "   ",
                                       "#EXTVLCOPT:x=y",
                                       "#extinf:-1,lower case",
                                       "not a url",
                                       "#",
                                       "\r"};

std::string edge(Pieces& p) {
    return std::string(p.pick(kEdges));
}

std::string attribute(Pieces& p, std::string_view name, std::string_view value) {
    std::string out = " " + std::string(name) + "=\"" + edge(p) + std::string(value) +
                      std::string(p.pick(kInner)) + edge(p);
    // About one attribute in twenty lacks its closing quote, so its value runs on into whatever
    // follows on the line.
    if (!p.chance(5))
        out += "\"";
    return out;
}

std::string extinfLine(Pieces& p) {
    std::string line = edge(p) + (p.chance(3) ? "#EXTINF" : "#EXTINF:-1");
    // Chosen before the attributes so that tvg-name can repeat it; about half of the tvg-name
    // values do.
    std::string name(p.pick(kNames));
    if (p.chance(70))
        line += attribute(p, "tvg-id", "id" + std::to_string(p.below(50)));
    if (p.chance(70))
        line += attribute(p, "tvg-name", p.chance(50) ? name : p.pick(kNames));
    if (p.chance(60)) {
        line += attribute(p, "tvg-logo", p.chance(30) ? "http://l/a b.png" : "http://l/c.png");
    }
    if (p.chance(80))
        line += attribute(p, "group-title", p.pick(kCategories));
    // Drawn apart from the group-title above, so a line may have both, either one or neither.
    if (p.chance(5))
        line += attribute(p, "group-title", "Second");
    // One line in ten or so ends without the comma and the display name.
    if (p.chance(90))
        line += "," + edge(p) + name + std::string(p.pick(kInner)) + edge(p);
    return line + edge(p);
}

std::string urlLine(Pieces& p) {
    return edge(p) + std::string(p.pick(kSchemes)) + std::string(p.pick(kPaths)) +
           std::string(p.pick(kInner)) + edge(p);
}

std::string headerLine(Pieces& p) {
    std::string line = edge(p) + "#EXTM3U";
    // Half of the headers name no guide address. The url-tvg form has spaces inside its quotes.
    if (p.chance(50))
        line += p.chance(50) ? " url-tvg=\" http://g/1.xml \"" : " x-tvg-url=\"g2\"";
    return line + edge(p);
}

std::string randomPlaylist(Pieces& p) {
    std::vector<std::string> lines;
    if (p.chance(80))
        lines.push_back(headerLine(p));
    // From 0 to 24 entries; with none and no header the playlist is an empty text, which is parsed
    // too.
    std::size_t entries = p.below(25);
    for (std::size_t i = 0; i < entries; ++i) {
        // Of a hundred, 15 are noise, 5 a header in the middle of the list, 5 an address with no
        // info line before it, and 75 an info line with what follows it.
        std::size_t kind = p.below(100);
        if (kind < 15) {
            lines.emplace_back(p.pick(kNoise));
        } else if (kind < 20) {
            lines.push_back(headerLine(p));
        } else if (kind < 25) {
            lines.push_back(urlLine(p));
        } else {
            lines.push_back(extinfLine(p));
            // Puts lines between an info line and its address: up to six in a fifth of the cases,
            // otherwise one at most. Some are info lines themselves, so several can come before
            // one address.
            for (std::size_t n = p.below(p.chance(20) ? 7 : 2); n > 0; --n) {
                lines.push_back(p.chance(30) ? extinfLine(p) : std::string(p.pick(kNoise)));
            }
            // Without an address, the info line is followed directly by the next entry or the end
            // of the text.
            if (p.chance(90))
                lines.push_back(urlLine(p));
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += p.chance(20) ? "\r\n" : "\n";
    }
    // Leaves the last line without its newline, or with a lone "\r" where it ended in "\r\n". The
    // chance comes first in the condition, so the draw is made even for an empty text.
    if (p.chance(30) && !text.empty())
        text.pop_back();
    return text;
}

// Turns a result into one text, the guide address and then a line of JSON for each record, so a
// difference in order, number or content shows up in a plain string comparison.
std::string cacheText(const PlaylistParseResult& result) {
    std::string out = result.epgUrl;
    out.push_back('\n');
    for (const ChannelRecord& record : result.channels) {
        appendRecordJson(out, record);
        out.push_back('\n');
    }
    return out;
}

void addToDigest(std::uint64_t& digest, std::string_view bytes) {
    for (char c : bytes) {
        // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which
        // would flip the upper bits of the digest. The multiplication wraps modulo 2^64, as FNV-1a
        // expects.
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ULL;
    }
}

TEST(M3uParserRandom, MatchesTheReferenceWholeAndInChunks) {
    Pieces pieces(20240611);
    // The FNV-1a starting value. The digest is carried from one playlist to the next, so their
    // order counts as well.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (int i = 0; i < kPlaylists; ++i) {
        std::string text = randomPlaylist(pieces);
        std::string whole = cacheText(_parseM3UIsolate(text));
        addToDigest(digest, whole);
        // Chunks of a byte at least: a cut after nearly every address line.
        std::size_t chunks = 2 + static_cast<std::size_t>(i % 4);
        // Stops at the first playlist that differs and prints its text; the digest is then not
        // compared.
        ASSERT_EQ(cacheText(parseM3UInChunks(text, chunks, 1)), whole)
            << "playlist " << i << " in " << chunks << " chunks:\n"
            << text;
    }
    // Catches a change that alters the whole and the chunked parse in the same way, which the
    // comparison in the loop cannot see.
    EXPECT_EQ(digest, kReferenceDigest);
}

}  // namespace
}  // namespace valdora::catalogue
