"""What the fake provider serves to the journeys: real H.264/AAC clips made by ffmpeg, an M3U
playlist, an Xtream-codes panel and a programme guide, all written under the provider's root."""

import json
import os
import shutil
import subprocess
import time

LIVE_CHANNELS = [
    ("News One", "News"),
    ("News Two", "News"),
    ("Sport Arena", "Sport"),
]
MOVIES = [("Harbour Lights", "Movies")]
# The panel series' episodes: (season key, episode number, title); episode ids count from 1.
PANEL_SERIES = "Panel Show"
PANEL_EPISODES = [("1", 1, "Pilot"), ("1", 2, "Second"), ("2", 1, "Return")]
LIVE_SECONDS = 90
MOVIE_SECONDS = 75


def make_clip(path, seconds, size="320x180", rate=15):
    """An H.264/AAC clip whose picture moves all the time (a test pattern with a counter)."""
    container = ["-f", "mpegts"] if path.endswith(".ts") else ["-movflags", "+faststart"]
    subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-y",
         "-f", "lavfi", "-i", "testsrc2=size=%s:rate=%d:duration=%d" % (size, rate, seconds),
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % seconds,
         "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", str(rate),
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest"] + container + [path],
        check=True)


def make_fading_hls(folder, clip, served=3, listed=10, seconds=4):
    """An HLS playlist of `listed` segments of `seconds` each whose first `served` exist and
    the rest answer 404: a stream that plays its first segments and then ends. Returns the
    playlist's path under folder."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", clip, "-t", str(served * seconds),
         "-c", "copy", "-f", "hls", "-hls_time", str(seconds), "-hls_list_size", "0",
         "-hls_segment_filename", os.path.join(folder, "seg%d.ts"),
         os.path.join(folder, "made.m3u8")], check=True)
    lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:%d" % seconds,
             "#EXT-X-MEDIA-SEQUENCE:0"]
    for i in range(listed):
        lines += ["#EXTINF:%d.000000," % seconds, "seg%d.ts" % i]
    lines.append("#EXT-X-ENDLIST")
    path = os.path.join(folder, "index.m3u8")
    write(path, "\n".join(lines) + "\n")
    return path


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Catalogue:
    """The provider's files. Clips are made once per session and shared by every channel."""

    def __init__(self, session):
        self.session = session
        self.web = session.web

    def make_clips(self):
        started = time.monotonic()
        live = os.path.join(self.web, "clips", "live.ts")
        movie = os.path.join(self.web, "clips", "movie.mp4")
        os.makedirs(os.path.dirname(live))
        make_clip(live, LIVE_SECONDS)
        make_clip(movie, MOVIE_SECONDS)
        for i in range(len(LIVE_CHANNELS)):
            target = os.path.join(self.web, "live", "%d.ts" % (i + 1))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.link(live, target)
        for i in range(len(MOVIES)):
            target = os.path.join(self.web, "movie", "%d.mp4" % (i + 1))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.link(movie, target)
        # The panel's streams play the same clips under the panel's own paths.
        for kind, clip, count in (("live", live, 4), ("movie", movie, 2),
                                  ("series", movie, len(PANEL_EPISODES))):
            extension = os.path.splitext(clip)[1]
            for i in range(1, count + 1):
                target = os.path.join(self.web, kind, "viewer", "secret", "%d%s" % (i, extension))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                os.link(clip, target)
        print("[journey] clips made in %.1f s" % (time.monotonic() - started), flush=True)

    def playlist(self):
        """An M3U playlist: three live channels in two groups and one movie."""
        url = self.session.url
        lines = ['#EXTM3U url-tvg="%s"' % url("guide.xml")]
        for i, (name, group) in enumerate(LIVE_CHANNELS, 1):
            lines.append('#EXTINF:-1 tvg-id="ch%d" tvg-name="%s" group-title="%s",%s'
                         % (i, name, group, name))
            lines.append(url("live/%d.ts" % i))
        for i, (name, group) in enumerate(MOVIES, 1):
            lines.append('#EXTINF:-1 tvg-name="%s" group-title="%s",%s' % (name, group, name))
            lines.append(url("movie/%d.mp4" % i))
        write(os.path.join(self.web, "playlist.m3u"), "\n".join(lines) + "\n")
        write(os.path.join(self.web, "guide.xml"), self.guide())
        return url("playlist.m3u")

    def guide(self):
        now = time.gmtime()
        start = time.strftime("%Y%m%d%H0000 +0000", now)
        stop = time.strftime("%Y%m%d%H0000 +0000", time.gmtime(time.time() + 7200))
        parts = ['<?xml version="1.0" encoding="UTF-8"?>', "<tv>"]
        for i, (name, _) in enumerate(LIVE_CHANNELS, 1):
            parts.append('<channel id="ch%d"><display-name>%s</display-name></channel>'
                         % (i, name))
            parts.append('<programme start="%s" stop="%s" channel="ch%d">'
                         "<title>%s Today</title></programme>" % (start, stop, i, name))
        parts.append("</tv>")
        return "\n".join(parts) + "\n"

    def panel(self, username="viewer", password="secret"):
        """An Xtream-codes panel with live channels, movies and one series; returns the counts."""
        panel = os.path.join(self.web, "panel")
        os.makedirs(panel, exist_ok=True)
        now = int(time.time())
        account = {
            "user_info": {"username": username, "password": password, "auth": 1,
                          "status": "Active", "exp_date": str(now + 86400 * 30),
                          "is_trial": "0", "active_cons": "0", "max_connections": "2",
                          "created_at": str(now - 86400), "allowed_output_formats": ["ts"]},
            "server_info": {"url": "127.0.0.1", "port": str(self.session.port),
                            "server_protocol": "http", "timezone": "UTC",
                            "timestamp_now": now},
        }
        live_categories = [{"category_id": "1", "category_name": "Panel News", "parent_id": 0},
                           {"category_id": "2", "category_name": "Panel Sport", "parent_id": 0}]
        live_streams = []
        panel_live = [("Panel News A", "1"), ("Panel News B", "1"), ("Panel Sport A", "2"),
                      ("Panel Sport B", "2")]
        for i, (name, category) in enumerate(panel_live, 1):
            live_streams.append({"num": i, "name": name, "stream_type": "live",
                                 "stream_id": i, "stream_icon": "", "epg_channel_id": "",
                                 "added": str(now), "category_id": category,
                                 "tv_archive": 0})
        vod_categories = [{"category_id": "10", "category_name": "Panel Films", "parent_id": 0}]
        vod_streams = [{"num": 1, "name": "Panel Film", "stream_type": "movie", "stream_id": 1,
                        "stream_icon": "", "rating": "7", "added": str(now),
                        "category_id": "10", "container_extension": "mp4"},
                       {"num": 2, "name": "Panel Film Two", "stream_type": "movie",
                        "stream_id": 2, "stream_icon": "", "rating": "6", "added": str(now),
                        "category_id": "10", "container_extension": "mp4"}]
        series_categories = [{"category_id": "20", "category_name": "Panel Shows",
                              "parent_id": 0}]
        series = [{"num": 1, "name": PANEL_SERIES, "series_id": 1, "cover": "",
                   "category_id": "20", "rating": "8", "last_modified": str(now)}]
        files = {
            "account.json": account,
            "get_live_categories.json": live_categories,
            "get_live_streams.json": live_streams,
            "get_vod_categories.json": vod_categories,
            "get_vod_streams.json": vod_streams,
            "get_series_categories.json": series_categories,
            "get_series.json": series,
            "get_series_info_1.json": series_info(),
            "accounts.json": [{"username": username, "password": password}],
        }
        for name, value in files.items():
            write(os.path.join(panel, name), json.dumps(value))
        write(os.path.join(panel, "xmltv.xml"), '<?xml version="1.0"?><tv></tv>\n')
        return {"live": len(live_streams), "movies": len(vod_streams), "series": len(series)}


def series_info():
    """The panel's answer for its one series, each season with its episodes."""
    episodes = {}
    for i, (season, number, title) in enumerate(PANEL_EPISODES, 1):
        episodes.setdefault(season, []).append(
            {"id": str(i), "episode_num": number, "title": title,
             "container_extension": "mp4", "season": int(season)})
    return {"info": {"name": PANEL_SERIES, "cover": ""}, "episodes": episodes}


def have_ffmpeg():
    return shutil.which("ffmpeg") is not None
