#!/usr/bin/env python3
"""Journeys through the real player: run.py JOURNEY PLAYER_BINARY.

Each journey starts the player in a session of its own (see harness.py), drives it only with
X input events and checks at each step what the screen shows.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import JourneyFailure, Session, step, wait_until  # noqa: E402
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue  # noqa: E402

WELCOME_TITLE = "VALDORA IPTV"
SAVE_AND_START = "SAVE AND START"
PERSONALIZE = "Personalize Profile"


# --- small steps shared by the journeys ---

def name_starts(prefix):
    return lambda tree, node: tree.name(node).startswith(prefix)


def focus_to(session, what, test, key="Tab", limit=30):
    """Presses key until the focused node passes test(tree, node); returns that node."""
    tree = session.atspi
    for _ in range(limit):
        node = tree.focus()
        if node is not None and test(tree, node):
            return node
        session.key(key)
        try:
            return tree.wait_focus(what, lambda n: test(tree, n), timeout=1.5)
        except JourneyFailure:
            continue
    node = tree.focus()
    raise JourneyFailure("%s never took the focus with %s; the focus is on %s" % (
        what, key, tree.describe(node) if node is not None else "nothing"))


def see_welcome(session):
    tree = session.atspi
    tree.find("the welcome title", role="label", name=WELCOME_TITLE, timeout=60)
    tree.find("the save button", role="push button", name=SAVE_AND_START)
    step("the welcome screen shows")


def type_into(session, label, text):
    tree = session.atspi
    field = focus_to(session, "the field " + label, name_starts(label))
    session.type_text(text)
    # A password field shows one bullet per character.
    wait_until("%r in the field %s" % (text, label), lambda: tree.text(field) == text or (
        tree.role(field) == "password text" and len(tree.text(field)) == len(text)))
    step("typed into " + label)


def save_and_personalise(session):
    """Save and start, then the personalisation sheet it opens for a new profile, saved."""
    tree = session.atspi
    focus_to(session, "the save-and-start button",
             lambda t, n: t.name(n) == SAVE_AND_START, limit=40)
    session.key("Return")
    tree.find("the personalisation sheet", role="label", name=PERSONALIZE, timeout=20)
    focus_to(session, "the sheet's save button",
             lambda t, n: t.role(n) == "push button" and t.name(n) == "Save", limit=80)
    session.key("Return")
    tree.gone("the personalisation sheet to close", role="label", name=PERSONALIZE)
    step("the personalisation sheet saved")


def dashboard_counts(session, expected):
    """Waits for the dashboard's tiles to show the expected counts ({"LIVE": 3, ...})."""
    tree = session.atspi

    def counts():
        shown = {}
        for tile in tree.find_all(role="push button"):
            title = tree.name(tile).upper()
            for key in expected:
                if title == key:
                    # The tile's count pill ("3 content") is its description.
                    pill = tree.description(tile)
                    shown[key] = int(pill.split()[0]) if pill.endswith(" content") else 0
        return shown if shown == expected else None
    try:
        wait_until("the dashboard's counts %r" % expected, counts, timeout=60)
    except JourneyFailure:
        raise JourneyFailure("the dashboard does not show %r; labels on the screen: %r" % (
            expected, tree.all_texts()[:40]))
    step("the dashboard shows %r" % expected)


def new_m3u_profile(session, catalogue):
    """From the first start to the dashboard of a playlist profile, keyboard only."""
    url = catalogue.playlist()
    see_welcome(session)
    type_into(session, "Profile Name", "Journey M3U")
    type_into(session, "M3U Link", url)
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})


def focused_list_item(tree):
    """The focused collection's focused item (its accessible description), or None."""
    node = tree.focus()
    if node is None or tree.role(node) != "list":
        return None
    return tree.description(node) or None


def on_list_item(tree, node):
    return tree.role(node) == "list" and bool(tree.description(node))


def video_box(session):
    """The player's picture: the window's client area in full screen."""
    x, y, w, h = session.window_box()
    return (x, y, w, h)


def wait_full_screen(session):
    def full():
        x, y, w, h = session.window_box()
        return w >= 1900 and h >= 1060
    wait_until("the window to fill the screen", full, timeout=30)


# --- the journeys ---

def journey_first_start(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)

    focus_to(session, "the live tile", lambda t, n: t.name(n).upper() == "LIVE", key="Tab")
    session.key("Return")
    tree.find("the channel list", role="list", name="Live Channels", timeout=30)
    step("the live browser shows")
    channel = tree.description(focus_to(session, "a channel in the list", on_list_item))
    if channel not in [name for name, _ in LIVE_CHANNELS]:
        raise JourneyFailure("the focused item %r is not a channel of the playlist" % channel)
    step("channel %r focused" % channel)

    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the full-screen picture to move", video_box(session), timeout=40)
    step("full screen plays")

    back = focus_to(session, "the player's back button",
                    lambda t, n: t.name(n) == "Back" and t.role(n) == "push button",
                    key="Tab", limit=20)
    session.key("Return")
    del back
    tree.find("the channel list again", role="list", name="Live Channels", timeout=30)
    step("the browser shows again")

    focus_to(session, "the browser's back button",
             lambda t, n: t.name(n) == "Back" and t.role(n) == "push button", key="Tab")
    session.key("Return")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})


def journey_broken_address(session):
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    type_into(session, "Profile Name", "Broken")
    type_into(session, "M3U Link", session.url("missing/playlist.m3u"))
    save_and_personalise(session)
    tree.find("the error view's retry button", role="push button", name="Try Again", timeout=60)
    step("the error view shows")
    focus_to(session, "the edit button", lambda t, n: t.name(n) == "Edit")
    session.key("Return")
    field = tree.find("the profile editor's link field", role="text", name="M3U Link",
                      timeout=30)
    if "missing/playlist.m3u" not in tree.text(field):
        raise JourneyFailure("the editor does not show the stored link: %r" % tree.text(field))
    step("the editor shows the stored link")


def journey_xtream_profile(session):
    catalogue = Catalogue(session)
    counts = catalogue.panel()
    session.start_app()
    see_welcome(session)
    focus_to(session, "the Xtream tab", lambda t, n: t.name(n) == "Xtream API")
    session.key("Return")
    type_into(session, "Profile Name", "Journey Panel")
    type_into(session, "Server URL", session.url(""))
    type_into(session, "Username", "viewer")
    type_into(session, "Password", "secret")
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": counts["live"], "MOVIE": counts["movies"],
                               "SERIES": counts["series"]})


def journey_pointer_preview(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.click_node(tree.find("the live tile", role="push button", name="LIVE"))
    channels = tree.find("the channel list", role="list", name="Live Channels", timeout=30)
    x, y, w, h = tree.box(channels)
    session.click(x + w // 2, y + 40)
    wait_until("the clicked channel focused", lambda: focused_list_item(tree), timeout=20)
    preview = tree.find("the preview", name="Preview", timeout=30)
    px, py, pw, ph = tree.box(preview)
    if abs(pw / max(1, ph) - 16 / 9) > 0.05:
        raise JourneyFailure("the preview box is %dx%d, not 16:9" % (pw, ph))
    session.wait_for_motion("the preview to play", (px, py, pw, ph), timeout=40)
    step("the preview plays")
    session.click_node(tree.find("the full-screen button", role="push button",
                                 name="FULL SCREEN", timeout=20))
    wait_full_screen(session)
    session.wait_for_motion("the full-screen picture to move", video_box(session), timeout=40)
    step("full screen plays")
    session.click_node(tree.find("the back arrow", role="push button", name="Back"))
    preview = tree.find("the preview again", name="Preview", timeout=30)
    session.wait_for_motion("the preview to play again", tree.box(preview), timeout=40)
    step("the preview plays again")


def journey_movie_resume(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    focus_to(session, "the movie tile", lambda t, n: t.name(n).upper() == "MOVIE")
    session.key("Return")
    movie = tree.description(focus_to(session, "a movie in the grid", on_list_item))
    if movie != MOVIES[0][0]:
        raise JourneyFailure("the focused item %r is not the playlist's movie" % movie)
    session.key("Return")
    wait_full_screen(session)
    box = video_box(session)
    session.wait_for_motion("the movie to play", box, timeout=40)
    started = time.monotonic()
    while time.monotonic() - started < 33:
        session.assert_app_alive()
        time.sleep(1)
    session.wait_for_motion("the movie still playing after 30 s", box, timeout=20)
    session.key("Escape")
    step("the movie closed after 33 s")
    session.stop_app()
    session.start_app()
    row = tree.find("the recently watched row", role="label", name="Recently Watched",
                    timeout=60)
    del row
    item = tree.find("the movie in the recently watched row", role="push button",
                     name=MOVIES[0][0], timeout=20)
    session.click_node(item)
    wait_full_screen(session)
    tree.wait_text("the position resumed past 30 s",
                   lambda text: text.startswith("00:3") or text.startswith("0:3"), timeout=30)
    step("the movie resumed at its position")


JOURNEYS = {
    "first_start": journey_first_start,
    "broken_address": journey_broken_address,
    "xtream_profile": journey_xtream_profile,
    "pointer_preview": journey_pointer_preview,
    "movie_resume": journey_movie_resume,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in JOURNEYS:
        print("usage: run.py {%s} PLAYER_BINARY" % ",".join(JOURNEYS), file=sys.stderr)
        return 2
    name, binary = sys.argv[1], sys.argv[2]
    started = time.monotonic()
    with Session(name, binary) as session:
        JOURNEYS[name](session)
        session.stop_app()
    step("%s passed in %.0f s" % (name, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
