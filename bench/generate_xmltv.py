#!/usr/bin/env python3
"""Writes a deterministic XMLTV guide for the guide benchmarks.

Usage: generate_xmltv.py FOLDER

Writes FOLDER/guide.xml (about 50 MB: 1,500 channels, about 100,000 programmes) and
FOLDER/guide.xml.gz (the same bytes, gzip). The same run always gives the same bytes.
Programmes start at 2024-06-01 00:00 UTC and cover about two days per channel; measure with
--now 2024-06-01T03:00:00Z so that the 51-hour window keeps nearly all of them.
"""

import gzip
import os
import random
import sys
from datetime import datetime, timedelta, timezone

CHANNELS = 1500
PROGRAMMES = 100_000
TARGET_BYTES = 50 * 1024 * 1024
START = datetime(2024, 6, 1, 0, 0, 0, tzinfo=timezone.utc)
OFFSET = timedelta(hours=3)

WORDS = (
    "haber gündem spor film dizi belgesel çocuk müzik yarışma şov canlı özel program "
    "akşam sabah öğle gece hafta sonu maç özet analiz röportaj sinema tarih doğa bilim "
    "teknoloji yemek gezi sağlık ekonomi dünya türkiye istanbul ankara izmir şampiyonlar "
    "ligi süper kupa final yarı çeyrek Ümit Çağrı Şule Öykü İlker Ğ ı ç ş ö ü ğ"
).split()
CATEGORIES = ["Haber", "Spor", "Film", "Dizi", "Belgesel", "Çocuk", "Müzik", "Eğlence"]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xmltv_time(moment):
    local = moment + OFFSET
    return local.strftime("%Y%m%d%H%M%S") + " +0300"


def sentence(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words))


def build():
    rng = random.Random(20240601)
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<!DOCTYPE tv SYSTEM "xmltv.dtd">\n',
           '<tv generator-info-name="valdora-bench">\n']
    ids = ["ch%04d.tr" % i for i in range(CHANNELS)]
    for i, cid in enumerate(ids):
        out.append('  <channel id="%s">\n    <display-name lang="tr">Kanal %d &amp; HD</display-name>\n'
                   '    <icon src="http://127.0.0.1/logo/%d.png"/>\n  </channel>\n' % (cid, i, i))
    size = sum(len(part.encode("utf-8")) for part in out)
    per_channel = [PROGRAMMES // CHANNELS + (1 if i < PROGRAMMES % CHANNELS else 0)
                   for i in range(CHANNELS)]
    # Description length chosen so that the whole file lands near the target size.
    budget = (TARGET_BYTES - size) / PROGRAMMES
    desc_words = max(4, int((budget - 330) / 7.5))
    for cid, count in zip(ids, per_channel):
        moment = START
        for n in range(count):
            length = timedelta(minutes=rng.choice((15, 20, 30, 30, 45, 45, 60, 90)))
            stop = moment + length
            title = escape(sentence(rng, rng.randint(2, 5)).capitalize())
            out.append(
                '  <programme start="%s" stop="%s" channel="%s">\n'
                '    <title lang="tr">%s</title>\n'
                '    <sub-title lang="tr">Bölüm %d</sub-title>\n'
                '    <desc lang="tr">%s.</desc>\n'
                '    <category lang="tr">%s</category>\n'
                '    <episode-num system="xmltv_ns">%d.%d.</episode-num>\n'
                '  </programme>\n'
                % (xmltv_time(moment), xmltv_time(stop), cid, title, n + 1,
                   escape(sentence(rng, desc_words + rng.randint(-3, 3)).capitalize()),
                   rng.choice(CATEGORIES), n // 20, n % 20))
            moment = stop
    out.append("</tv>\n")
    return "".join(out).encode("utf-8")


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    data = build()
    with open(os.path.join(folder, "guide.xml"), "wb") as f:
        f.write(data)
    with open(os.path.join(folder, "guide.xml.gz"), "wb") as raw:
        with gzip.GzipFile(fileobj=raw, mode="wb", mtime=0, filename="") as z:
            z.write(data)
    print("guide.xml: %d bytes, %d channels, %d programmes" % (len(data), CHANNELS, PROGRAMMES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
