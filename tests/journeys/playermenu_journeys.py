"""The full-screen player's menus, controls bar and settings: tracks, speed, sleep timer and
favourite chosen from the action row, a movie sought with the controls bar, and a playback
setting that the next player follows."""

import os
import sqlite3
import subprocess
import time

import pyatspi

from harness import JourneyFailure, difference, step, wait_until
from catalogue import write
from steps import (dashboard_counts, find_while, focus_movie_in_grid, focus_to, menu_rows,
                   move_pointer, on_list_item, press_action, save_and_personalise, see_welcome,
                   shown_seconds, type_into, video_box, wait_full_screen, wiggle)

MOVIE = "Two Voices"
LIVE = "Menu News"
MOVIE_SECONDS = 200


def make_tracks_clip(path, seconds, subtitle_language="tur", subtitle_default=False):
    """An H.264 clip with two audio tracks (German titled, English untitled) and a subtitle
    track, Turkish unless told; a default subtitle track shows from the start."""
    srt = path + ".srt"
    # A line every two seconds: a track chosen mid-way shows its next line at once.
    cues = []
    for i in range(seconds // 2):
        start, end = 2 * i, 2 * i + 2
        cues.append("%d\n00:%02d:%02d,000 --> 00:%02d:%02d,000\nMerhaba\n"
                    % (i + 1, start // 60, start % 60, end // 60, end % 60))
    write(srt, "\n".join(cues))
    subprocess.run(
        ["ffmpeg", "-v", "error", "-nostdin", "-y",
         "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=15:duration=%d" % seconds,
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % seconds,
         "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=%d" % seconds,
         "-i", srt, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-b:a", "64k", "-c:s", "srt",
         "-metadata:s:a:0", "language=ger", "-metadata:s:a:0", "title=Deutsch",
         "-metadata:s:a:1", "language=eng", "-metadata:s:s:0", "language=" + subtitle_language]
        + (["-disposition:s:0", "default"] if subtitle_default else [])
        + ["-t", str(seconds), path],
        check=True)


def playlist(session, **subtitles):
    """One live channel and one movie, both playing the clip with its tracks."""
    clip = os.path.join(session.web, "clips", "tracks.mkv")
    os.makedirs(os.path.dirname(clip), exist_ok=True)
    make_tracks_clip(clip, MOVIE_SECONDS, **subtitles)
    # Served under the names a live stream and a movie file have (the type follows the name).
    for name in ("live/menus.ts", "movie/menus.mp4"):
        target = os.path.join(session.web, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.link(clip, target)
    url = session.url
    lines = ["#EXTM3U",
             '#EXTINF:-1 tvg-name="%s" group-title="News",%s' % (LIVE, LIVE),
             url("live/menus.ts"),
             '#EXTINF:-1 tvg-name="%s" group-title="Movies",%s' % (MOVIE, MOVIE),
             url("movie/menus.mp4")]
    write(os.path.join(session.web, "menus.m3u"), "\n".join(lines) + "\n")
    return url("menus.m3u")


def to_dashboard(session, **subtitles):
    url = playlist(session, **subtitles)
    session.start_app()
    see_welcome(session)
    type_into(session, "Profile Name", "Menus")
    type_into(session, "M3U Link", url)
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": 1, "MOVIE": 1})


def open_movie(session):
    focus_movie_in_grid(session, MOVIE)
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the movie to play", video_box(session), timeout=40)
    step("the movie plays full screen")


def shown_box(session, what, node, near):
    """The area of `node`, a control of the controls bar, read while a pointer move near it shows
    the bar (the controls of a faded bar have none)."""
    for _ in range(8):
        wiggle(session, *near)()
        try:
            box = session.atspi.box(node)
        except Exception:  # gone from the tree meanwhile
            continue
        if box[2] > 0 and box[3] > 0 and box[1] >= 0:
            return box
    raise JourneyFailure("%s has no area to click" % what)


def click_in_bar(session, x, y, before=None):
    """A click on the controls bar at (x, y): a pointer move over the picture shows the bar, and
    the pointer goes straight on to the spot and clicks. Answers what `before()` gives just
    before the click."""
    video = video_box(session)
    wiggle(session, video[0] + video[2] // 2, video[1] + video[3] // 2)()
    seen = before() if before else None
    session.click(x, y)
    return seen


def press_in_bar(session, what, seek_bar, before=None, **query):
    """Presses a button of the controls bar, looked for beside its seek bar: a walk of the bar
    alone is quick enough to end before the bar fades again. The bar keeps its place, so the
    spot read while it showed stays right."""
    x, y, w, h = video_box(session)
    near = (x + w // 2, y + h // 2)
    node = find_while(session, what, wiggle(session, *near), node=seek_bar.parent, **query)
    bx, by, bw, bh = shown_box(session, what, node, near)
    return click_in_bar(session, bx + bw // 2, by + bh // 2, before)


def choose_by_keys(session, what, row, downs):
    """Moves down `downs` rows from the first and picks it with Enter. While video renders in
    software the focus may be slow to read; what was chosen is checked on screen afterwards."""
    tree = session.atspi
    for _ in range(downs):
        session.key("Down")
    try:
        tree.wait_focus("the row %r" % row, lambda n: tree.name(n) == row, timeout=5)
    except JourneyFailure:
        step("the focus could not be read; %r is checked once chosen" % row)
    session.key("Return")
    tree.gone("the menu to close", role="push button", name=row)
    step("chose %s: %s" % (what, row))


def checked_row(session, button, first, row):
    """Opens the menu of `button` again and checks that `row` is marked as the one in use."""
    tree = session.atspi
    press_action(session, button)
    menu_rows(session, first)
    node = tree.find("the row %r" % row, role="push button", name=row, timeout=10)
    if tree.description(node) != "✓":
        raise JourneyFailure("%r is not marked in use in the %s menu" % (row, button))
    session.key("Escape")
    tree.gone("the menu to close", role="push button", name=row)


def journey_tracks_and_speed(session):
    to_dashboard(session)
    open_movie(session)
    tree = session.atspi

    # Before anything is chosen the menu marks what the stream shows by itself: no subtitle.
    checked_row(session, "Subtitles", "Subtitles Off", "Subtitles Off")
    step("the subtitle menu marks Subtitles Off as in use")
    press_action(session, "Audio/Dub Language")
    menu_rows(session, "DE Deutsch")
    choose_by_keys(session, "the audio track", "EN eng", 1)
    checked_row(session, "Audio/Dub Language", "DE Deutsch", "EN eng")

    press_action(session, "Subtitles")
    menu_rows(session, "Subtitles Off")
    choose_by_keys(session, "the subtitle track", "TR tur", 1)
    tree.find("the subtitle on the picture", role="label", name="Merhaba", timeout=20)
    step("the subtitle shows")

    press_action(session, "Playback Speed")
    menu_rows(session, "Normal (1x)")
    choose_by_keys(session, "the speed", "1.50x", 2)
    checked_row(session, "Playback Speed", "Normal (1x)", "1.50x")

    press_action(session, "Back")
    tree.find("the movie grid again", role="list", timeout=30)


def journey_controls_bar(session):
    to_dashboard(session)
    open_movie(session)
    tree = session.atspi
    x, y, w, h = video_box(session)
    move_pointer(session, x + w // 2, y + h // 2)
    move_pointer(session, x + w // 2 + 20, y + h // 2)
    bar = find_while(session, "the controls bar's seek bar",
                     wiggle(session, x + w // 2, y + h // 2), role="slider")
    step("the controls bar shows on pointer motion")
    bx, by, bw, bh = shown_box(session, "the seek bar", bar, (x + w // 2, y + h // 2))
    started_at = shown_seconds(tree.name(bar))
    click_in_bar(session, bx + int(bw * 0.8), by + bh // 2)
    # The movie plays on from there (to its end, where it stays).
    wait_until("the position past 75 per cent (it was %d s)" % started_at,
               lambda: shown_seconds(tree.name(bar)) >= 0.75 * MOVIE_SECONDS, timeout=15)
    step("the seek bar sought to %s" % tree.name(bar))
    reached = press_in_bar(session, "the 30 s back button", bar,
                           before=lambda: shown_seconds(tree.name(bar)),
                           role="push button", name="30s geri")
    wait_until("the position 30 s earlier",
               lambda: shown_seconds(tree.name(bar)) < reached - 20, timeout=15)
    step("30 s back to %s" % tree.name(bar))
    # Left alone, the bar fades 3 s after the last move.
    move_pointer(session, x + w // 2, y + h // 2)
    time.sleep(1)
    tree.gone("the bar to hide", role="slider", timeout=10)
    step("the controls bar hid again")

    press_action(session, "Sleep Timer")
    menu_rows(session, "15 min")
    choose_by_keys(session, "the sleep timer", "15 min", 0)
    tree.find("the sleep badge", role="push button", name="15min", timeout=10)
    step("the sleep badge counts 15 minutes")
    press_action(session, "Sleep Timer")
    menu_rows(session, "Cancel")
    session.click_node(tree.find("the cancel row", role="push button", name="Cancel"))
    tree.gone("the sleep badge", role="push button", name="15min")
    step("the sleep timer was cancelled")

    press_action(session, "Favorites")
    db = os.path.join(session.env["XDG_DATA_HOME"], "valdora_iptv_player", "settings.db")
    wait_until("the movie stored as a favourite", lambda: MOVIE in favourites_text(db),
               timeout=10)
    step("the favourite button stored the movie")


def close_menu(session, row):
    session.key("Escape")
    session.atspi.gone("the menu to close", role="push button", name=row)


def save_screen(session, name):
    path = os.path.join(session.artifacts, "%s-%s.png" % (session.name, name))
    session.grab().save_png(path)
    step("screen saved: " + path)


def journey_subtitle_menu_and_rate(session):
    """A movie whose English subtitle shows from the start: its subtitle menu opens by the
    action row's button, the S key and the controls bar's button, and the bar carries the rate
    button between the position and the subtitle button."""
    to_dashboard(session, subtitle_language="eng", subtitle_default=True)
    open_movie(session)
    tree = session.atspi
    tree.find("the subtitle on the picture", role="label", name="Merhaba", timeout=30)
    step("the subtitle shows on the picture")

    press_action(session, "Subtitles")
    menu_rows(session, "Subtitles Off")
    english = tree.find("the English track", role="push button", name="EN eng", timeout=10)
    if tree.description(english) != "✓":
        raise JourneyFailure("the subtitle on the picture is not marked in use in its menu")
    step("the action row's button opened the subtitle menu, the shown track marked")
    close_menu(session, "EN eng")

    session.key("s")
    menu_rows(session, "Subtitles Off")
    step("S opened the subtitle menu")
    close_menu(session, "Subtitles Off")

    x, y, w, h = video_box(session)
    bar = find_while(session, "the controls bar's seek bar",
                     wiggle(session, x + w // 2, y + h // 2), role="slider")
    save_screen(session, "movie-controls")
    press_in_bar(session, "the bar's subtitle button", bar, role="push button", name="Altyazı")
    menu_rows(session, "Subtitles Off")
    step("the controls bar's button opened the subtitle menu")
    close_menu(session, "Subtitles Off")

    near = (x + w // 2, y + h // 2)
    rate = find_while(session, "the bar's rate button", wiggle(session, *near),
                      node=bar.parent, role="push button", name="1x")
    rate_box = shown_box(session, "the rate button", rate, near)
    subtitle = find_while(session, "the bar's subtitle button", wiggle(session, *near),
                          node=bar.parent, role="push button", name="Altyazı")
    subtitle_box = shown_box(session, "the subtitle button", subtitle, near)
    if not (rate_box[0] + rate_box[2] <= subtitle_box[0] and
            rate_box[0] + rate_box[2] <= x + w and rate_box[1] + rate_box[3] <= y + h):
        raise JourneyFailure("the rate button %r is not whole, left of the subtitle button %r"
                             % (rate_box, subtitle_box))
    # Its text is drawn: along a line across the button, points of it stand out lighter than
    # the picture and the bar's gradient (which changes only upwards) behind it.
    wiggle(session, *near)()
    points = session.grab().samples(rate_box, 16)
    lines = [points[i:i + 15] for i in range(0, len(points), 15)]
    if not any(max(map(sum, line)) - min(map(sum, line)) > 120 for line in lines):
        raise JourneyFailure("the rate button at %r shows no text" % (rate_box,))
    save_screen(session, "movie-rate")
    step("the rate button shows 1x between the position and the subtitle button")
    click_in_bar(session, rate_box[0] + rate_box[2] // 2, rate_box[1] + rate_box[3] // 2)
    find_while(session, "the rate button at 2x", wiggle(session, *near), node=bar.parent,
               role="push button", name="2x")
    step("the rate button runs fast-forward at 2x")


def stored_value(db, key):
    with sqlite3.connect(db) as connection:
        found = connection.execute("SELECT value FROM settings WHERE key = ?", (key,)).fetchone()
    return found[0] if found else None


def favourites_text(db):
    return str(stored_value(db, "iptv_favorites") or "")


def journey_player_settings(session):
    to_dashboard(session)
    tree = session.atspi
    session.click_node(tree.find("the settings button", role="push button", name="Settings",
                                 timeout=20))
    hub = tree.find_all(role="push button", name="Advanced Settings")
    if hub:
        session.click_node(hub[0])
    tree.find("the player settings title", role="label", name="Advanced Settings", timeout=20)
    step("the player settings show")

    focus_to(session, "the buffer size row", lambda t, n: t.name(n) == "Buffer Size")
    session.key("Return")
    choose_by_keys(session, "the buffer size", "64 MB", 1)
    row = tree.find("the buffer size row", role="push button", name="Buffer Size")
    wait_until("the row to show 64 MB", lambda: tree.description(row) == "64 MB", timeout=10)
    step("the buffer size shows 64 MB")

    auto_play = tree.find("the auto play switch", role="toggle button", name="Auto Play")
    session.click_node(auto_play)
    wait_until("auto play off",
               lambda: not tree.states(auto_play).contains(pyatspi.STATE_CHECKED), timeout=10)
    db = os.path.join(session.env["XDG_DATA_HOME"], "valdora_iptv_player", "settings.db")
    wait_until("auto play stored as off", lambda: stored_value(db, "auto_play") in (0, "0"),
               timeout=10)
    step("auto play turned off")
    focus_to(session, "the back button", lambda t, n: t.name(n) == "Back")
    session.key("Return")
    if hub:
        tree.find("the settings hub again", role="push button", name="Advanced Settings")
        session.key("Escape")
    dashboard_counts(session, {"LIVE": 1, "MOVIE": 1})

    # The next player opens paused: its picture stays still and its bar offers Play.
    focus_to(session, "the movie tile", lambda t, n: t.name(n).upper() == "MOVIE")
    session.key("Return")
    focus_to(session, "the movie in the grid", on_list_item)
    session.key("Return")
    wait_full_screen(session)
    x, y, w, h = video_box(session)
    time.sleep(4)
    # The middle of the picture, clear of the overlays, the bar and the subtitle line, which
    # fade or move in their own time while the movie stands still.
    middle = (x + w // 4, y + h // 4, w // 2, h // 2)

    def held_still():
        first = session.grab().samples(middle)
        time.sleep(1.5)
        return difference(first, session.grab().samples(middle)) <= 0.02

    try:
        # A first frame decoded late under load may land between two grabs; a playing movie
        # never holds still.
        wait_until("a still picture", held_still, timeout=12)
    except JourneyFailure:
        raise JourneyFailure("the movie plays although auto play is off")
    bar = find_while(session, "the bar's seek bar", wiggle(session, x + w // 2, y + h // 2),
                     role="slider")
    if shown_seconds(session.atspi.name(bar)) != 0:
        raise JourneyFailure("the paused movie moved on to %s" % session.atspi.name(bar))
    step("the movie opened paused")
    press_in_bar(session, "the bar's play button", bar, role="push button", name="Play")
    session.wait_for_motion("the movie to play after Play", video_box(session), timeout=30)
    step("Play started it")


JOURNEYS = {
    "playermenu_tracks_and_speed": journey_tracks_and_speed,
    "playermenu_controls_bar": journey_controls_bar,
    "playermenu_player_settings": journey_player_settings,
    "playermenu_subtitle_menu_and_rate": journey_subtitle_menu_and_rate,
}
