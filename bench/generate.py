#!/usr/bin/env python3
"""Writes the large benchmark fixtures into the folder given as the first argument.

Deterministic (fixed seeds): playlist_100k.m3u and playlist_300k.m3u (live, movie and series
entries with tvg-id, tvg-name, tvg-logo and Turkish/Latin group titles, a few malformed
entries), and panel_live_streams.json, panel_vod_streams.json, panel_series.json (tens of
thousands of objects each). Channel cache files are not written here: make them from a
playlist with `valdora_bench m3u-cache FILE OUT --ts MS`.
"""
import json
import os
import random
import sys

LIVE_GROUPS = ["TR | Ulusal", "TR | Haber", "TR | Spor", "TR | Çocuk", "TR | Belgesel",
               "DE | Allgemein", "UK | Entertainment", "FR | Général", "TR Dizi", "Müzik"]
MOVIE_GROUPS = ["Filmler | Aksiyon", "Filmler | Komedi", "Yeşilçam", "Sinema 4K",
                "Movies | Drama", "VOD | Belgesel"]
SERIES_GROUPS = ["Diziler | Yerli", "Series | English", "Anime", "Dizi Arşivi"]
WORDS = ["Aşk", "Gece", "Kara", "Deniz", "Yol", "Şehir", "Güneş", "Öfke", "Hızlı", "İstanbul",
         "Night", "River", "Shadow", "Storm", "Kingdom", "Ölüm", "Çiçek", "Yıldız", "Ev", "Sır"]


def title(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def playlist(path, entries, seed):
    rng = random.Random(seed)
    host = "http://panel.example-iptv.net:8080"
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write('#EXTM3U url-tvg="%s/xmltv.php?username=user&password=pass"\n' % host)
        for i in range(entries):
            kind = rng.random()
            if kind < 0.5:
                group = rng.choice(LIVE_GROUPS)
                name = "%s %s %d HD" % (group.split(" ")[0], title(rng, 2), i)
                url = "%s/live/user/pass/%d.ts" % (host, 100000 + i)
            elif kind < 0.75:
                group = rng.choice(MOVIE_GROUPS)
                name = "%s (%d) %s" % (title(rng, 3), rng.randint(1950, 2024),
                                       rng.choice(["1080p", "4K", "", "HD"]))
                url = "%s/movie/user/pass/%d.%s" % (host, 200000 + i, rng.choice(["mkv", "mp4"]))
            else:
                group = rng.choice(SERIES_GROUPS)
                show = title(rng, 2)
                name = "%s S%02d E%02d" % (show, rng.randint(1, 9), rng.randint(1, 40))
                url = "%s/series/user/pass/%d.mkv" % (host, 300000 + i)
            logo = "http://logo.example-cdn.net/picons/%s/%d.png" % (group.split(" ")[0].lower(), i)
            if i % 5000 == 17:
                out.write("#EXTINF:-1 tvg-name=\"Broken %d\" group-title=\"%s\n" % (i, group))
                out.write("# no address for this one\n\n")
                continue
            if i % 7000 == 3:
                out.write("#EXTINF:-1,Bad scheme %d\nftp://example.net/%d\n" % (i, i))
                continue
            out.write('#EXTINF:-1 tvg-id="ch%d.tr" tvg-name="%s" tvg-logo="%s" group-title="%s",%s\n'
                      % (i, name, logo, group, name))
            out.write(url + "\n")


def panel(path, count, seed, kind):
    rng = random.Random(seed)
    items = []
    for i in range(count):
        item = {"num": i + 1, "name": title(rng, 3), "stream_type": kind, "added": "1700000000",
                "category_id": str(rng.randint(1, 60)), "stream_icon":
                "http://logo.example-cdn.net/%s/%d.jpg" % (kind, i)}
        if kind == "series":
            item["series_id"] = 50000 + i
            item["rating"] = round(rng.uniform(1, 10), 1)
        else:
            item["stream_id"] = 10000 + i
            if kind == "movie":
                item["container_extension"] = rng.choice(["mkv", "mp4"])
                item["rating"] = rng.choice([None, 7, 6.5])
            else:
                item["epg_channel_id"] = "ch%d.tr" % i
                item["tv_archive"] = 0
        items.append(item)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(items, out, ensure_ascii=False, separators=(",", ":"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "bench/data"
    os.makedirs(folder, exist_ok=True)
    playlist(os.path.join(folder, "playlist_100k.m3u"), 100_000, 100)
    playlist(os.path.join(folder, "playlist_300k.m3u"), 300_000, 300)
    panel(os.path.join(folder, "panel_live_streams.json"), 40_000, 1, "live")
    panel(os.path.join(folder, "panel_vod_streams.json"), 60_000, 2, "movie")
    panel(os.path.join(folder, "panel_series.json"), 20_000, 3, "series")


if __name__ == "__main__":
    main()
