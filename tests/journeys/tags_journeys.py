"""Texts from a stream's own tags: a live channel whose file title and audio-track title are
Latin-1 bytes, not UTF-8, plays in the live preview and in a multi-view slot, and the same file
as a movie plays full screen, where its audio menu lists the track; the program keeps running
and showing the picture."""

import os
import subprocess

from harness import JourneyFailure, step
from catalogue import make_clip, write
from steps import (click_first_channel, dashboard_counts, focus_to, on_list_item,
                   save_and_personalise, see_welcome, type_into, video_box, wait_full_screen)
from multiview_journeys import pick_by_keyboard, wait_slot_plays
from playermenu_journeys import menu_rows, press_action

LATIN = "Latin Tags"
LATIN_MOVIE = "Latin Film"
PLAIN = "Plain Channel"
SECONDS = 120
# The audio menu's row: the language badge, then the title with each byte that is not UTF-8
# replaced.
AUDIO_ROW = "FR Fran\ufffdais \ufffd\ufffd"


def make_latin1_clip(path, seconds):
    """A Matroska clip whose title and first audio-track title are Latin-1 bytes; a second,
    untitled audio track gives the audio menu its choice."""
    subprocess.run(
        [b"ffmpeg", b"-v", b"error", b"-nostdin", b"-y",
         b"-f", b"lavfi", b"-i", b"testsrc2=size=320x180:rate=15:duration=%d" % seconds,
         b"-f", b"lavfi", b"-i", b"sine=frequency=440:sample_rate=44100:duration=%d" % seconds,
         b"-f", b"lavfi", b"-i", b"sine=frequency=660:sample_rate=44100:duration=%d" % seconds,
         b"-map", b"0:v", b"-map", b"1:a", b"-map", b"2:a",
         b"-c:v", b"libx264", b"-preset", b"ultrafast", b"-g", b"15", b"-pix_fmt", b"yuv420p",
         b"-c:a", b"aac", b"-b:a", b"64k",
         b"-metadata", b"title=Cha\xeene fran\xe7aise",
         b"-metadata:s:a:0", b"language=fre",
         b"-metadata:s:a:0", b"title=Fran\xe7ais \xe9\xe8",
         b"-metadata:s:a:1", b"language=eng",
         b"-t", b"%d" % seconds, path.encode()],
        check=True)


def playlist(session):
    """The Latin-1 clip as a live channel and as a movie, beside a plain live channel."""
    clips = os.path.join(session.web, "clips")
    os.makedirs(clips, exist_ok=True)
    latin = os.path.join(clips, "latin.mkv")
    plain = os.path.join(clips, "plain.ts")
    make_latin1_clip(latin, SECONDS)
    make_clip(plain, SECONDS)
    # Served under the names of live streams and movie files (the type follows the name).
    served = ((latin, "live/latin.ts"), (plain, "live/plain.ts"), (latin, "movie/latin.mp4"))
    for clip, name in served:
        target = os.path.join(session.web, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.link(clip, target)
    url = session.url
    lines = ["#EXTM3U"]
    for name, group, path in ((LATIN, "Tags", "live/latin.ts"), (PLAIN, "Tags", "live/plain.ts"),
                              (LATIN_MOVIE, "Movies", "movie/latin.mp4")):
        lines.append('#EXTINF:-1 tvg-name="%s" group-title="%s",%s' % (name, group, name))
        lines.append(url(path))
    write(os.path.join(session.web, "tags.m3u"), "\n".join(lines) + "\n")
    return url("tags.m3u")


def journey_latin1_tags(session):
    url = playlist(session)
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    type_into(session, "Profile Name", "Tags")
    type_into(session, "M3U Link", url)
    save_and_personalise(session)
    counts = {"LIVE": 2, "MOVIE": 1}
    dashboard_counts(session, counts)

    clicked = click_first_channel(session)
    if clicked != LATIN:
        raise JourneyFailure("the first channel is %r, not %r" % (clicked, LATIN))
    preview = tree.find("the preview", name="Preview", timeout=30)
    session.wait_for_motion("the preview to play", tree.box(preview), timeout=40)
    session.assert_app_alive()
    step("the preview plays the channel with Latin-1 tags")
    focus_to(session, "the browser's back button",
             lambda t, n: t.name(n) == "Back" and t.role(n) == "push button", key="Tab")
    session.key("Return")
    dashboard_counts(session, counts)

    session.click_node(tree.find("the Multi-View button", role="push button", name="Multi-View"))
    tree.find("the multi-view's title", contains="Multi-View Media Split", timeout=30)
    session.click_node(tree.find("an empty slot's Add Channel", role="push button",
                                 name="Add Channel"))
    pick_by_keyboard(session, LATIN)
    wait_slot_plays(session, 1)
    session.assert_app_alive()
    step("a multi-view slot plays the channel")
    session.key("Escape")
    dashboard_counts(session, counts)

    focus_to(session, "the movie tile", lambda t, n: t.name(n).upper() == "MOVIE")
    session.key("Return")
    movie = tree.description(focus_to(session, "the movie in the grid", on_list_item))
    if movie != LATIN_MOVIE:
        raise JourneyFailure("the focused item %r is not the playlist's movie" % movie)
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the movie to play", video_box(session), timeout=40)
    press_action(session, "Audio/Dub Language")
    menu_rows(session, AUDIO_ROW)
    step("the audio menu lists %r" % AUDIO_ROW)
    session.key("Escape")
    tree.gone("the audio menu to close", role="push button", name=AUDIO_ROW)
    session.wait_for_motion("the picture to move on", video_box(session), timeout=40)
    session.assert_app_alive()
    step("full screen plays on and the program runs")


JOURNEYS = {
    "latin1_tags": journey_latin1_tags,
}
