"""The main road: first start to playback and back, error view, panel profile, resume."""

import re
import time

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import (click_first_channel, close_player_by_keys, dashboard_counts, find_while,
                   focus_to, new_m3u_profile, new_xtream_profile, on_list_item,
                   save_and_personalise, see_welcome, shown_seconds, type_into, video_box,
                   wait_full_screen, wiggle)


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

    close_player_by_keys(session)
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
    focus_to(session, "the editor's back button",
             lambda t, n: t.name(n) == "Back" and t.role(n) == "push button")
    session.key("Return")
    # Back from the editor of a stored profile leads to the profile manager.
    tree.find("the profile manager's title", role="label", name="My Profiles", timeout=30)
    step("back from the editor on the profile manager")


def journey_xtream_profile(session):
    catalogue = Catalogue(session)
    session.start_app()
    new_xtream_profile(session, catalogue)


def journey_xtream_wrong_password(session):
    """A panel account with a wrong password: the dashboard says the credentials are wrong, not
    that the channel list could not be read."""
    catalogue = Catalogue(session)
    catalogue.panel()
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    focus_to(session, "the Xtream tab", lambda t, n: t.name(n) == "Xtream API")
    session.key("Return")
    type_into(session, "Profile Name", "Wrong Password")
    type_into(session, "Server URL", session.url(""))
    type_into(session, "Username", "viewer")
    type_into(session, "Password", "not-the-secret")
    save_and_personalise(session)
    tree.find("the error view's retry button", role="push button", name="Try Again", timeout=60)
    tree.find("the wrong-credentials text", role="label",
              name="Invalid Xtream credentials. Please check and retry.", timeout=10)
    if tree.find_all(role="label",
                     name="Could not retrieve channel list from server. Please try again."):
        raise JourneyFailure("the error view calls a refused account a failed channel list")
    step("the error view says the credentials are wrong")


def player_back_arrow(session):
    """The full-screen player's back arrow, brought up with a tap on the picture as a user
    would: a tap shows the overlays, or hides them when they were up."""
    tree = session.atspi
    x, y, w, h = video_box(session)
    for _ in range(3):
        try:
            return tree.find("the back arrow", role="push button", name="Back", timeout=4)
        except JourneyFailure:
            session.click(x + w // 2, y + h // 2)
    return tree.find("the back arrow", role="push button", name="Back", timeout=8)


def journey_pointer_preview(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    click_first_channel(session)
    preview = tree.find("the preview", name="Preview", timeout=30)
    px, py, pw, ph = tree.box(preview)
    if abs(pw / max(1, ph) - 16 / 9) > 0.05:
        raise JourneyFailure("the preview box is %dx%d, not 16:9" % (pw, ph))
    session.wait_for_motion("the preview to play", (px, py, pw, ph), timeout=40)
    step("the preview plays")
    # The controls come up over the picture showing where it plays, though nothing filled them
    # while they were hidden.
    shown = tree.name(find_while(session, "the preview's playing time",
                                 wiggle(session, px + pw // 2, py + ph // 2),
                                 role="label", contains=" / "))
    if not re.fullmatch(r"\d+:\d{2}(:\d{2})? / \d+:\d{2}(:\d{2})?", shown):
        raise JourneyFailure("the preview's controls read %r" % shown)
    step("the preview's controls show its time")
    session.click_node(tree.find("the full-screen button", role="push button",
                                 name="FULL SCREEN", timeout=20))
    wait_full_screen(session)
    session.wait_for_motion("the full-screen picture to move", video_box(session), timeout=40)
    step("full screen plays")
    session.click_node(player_back_arrow(session))
    preview = tree.find("the preview again", name="Preview", timeout=30)
    session.wait_for_motion("the preview to play again", tree.box(preview), timeout=40)
    step("the preview plays again")


def wait_resumed(session, opened, failure):
    """Waits, once the player opened at `opened`, for its seek bar to show a position a movie
    started from its beginning could not have reached; returns what the bar read."""
    tree = session.atspi
    wait_full_screen(session)
    x, y, w, h = video_box(session)
    seen = []

    def resumed():
        # The bar shows what plays; until the resume seek lands it may read 0.
        bar = find_while(session, "the controls bar's seek bar",
                         wiggle(session, x + w // 2, y + h // 2), role="slider")
        seen.append(tree.name(bar))
        # From its beginning the movie would be no further than the time since it opened.
        return shown_seconds(seen[-1]) - (time.monotonic() - opened) >= 25 or None
    try:
        wait_until("the movie resumed past 30 s", resumed, timeout=40)
    except JourneyFailure:
        raise JourneyFailure("%s; the bar read %s" % (failure, seen))
    return seen[-1]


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
    close_player_by_keys(session)
    tree.find("the movie grid again", role="list", timeout=30)
    step("the movie closed after 33 s")
    session.stop_app()
    session.start_app()
    row = tree.find("the recently watched row", role="label", name="Recently Watched",
                    timeout=60)
    del row
    item = tree.find("the movie in the recently watched row", role="push button",
                     name=MOVIES[0][0], timeout=20)
    session.click_node(item)
    opened = time.monotonic()
    shown = wait_resumed(session, opened, "the movie never showed a resumed position")
    step("the movie resumed at its position (%s)" % shown)


def preview_movie_by_pointer(session, what):
    """A click on the movie's poster, and its preview playing."""
    tree = session.atspi
    grid = wait_until("the movie grid", lambda: [
        n for n in tree.find_all(role="list") if tree.description(n) == MOVIES[0][0]],
        timeout=30)[0]
    x, y, w, h = tree.box(grid)
    session.click(x + 50, y + 70)
    preview = tree.find("the preview", name="Preview", timeout=30)
    session.wait_for_motion(what, tree.box(preview), timeout=40)


def journey_resume_after_full_screen(session):
    """Movies, a movie's preview, FULL SCREEN, some seconds watched, back; the same movie's
    preview and FULL SCREEN again go on from where it was left, not from its beginning."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.click_node(tree.find("the movie tile", role="push button", name="MOVIE"))
    preview_movie_by_pointer(session, "the movie to play in the preview")
    session.click_node(tree.find("the full-screen button", role="push button",
                                 name="FULL SCREEN", timeout=20))
    wait_full_screen(session)
    session.wait_for_motion("the movie to play full screen", video_box(session), timeout=40)
    started = time.monotonic()
    while time.monotonic() - started < 36:
        session.assert_app_alive()
        time.sleep(1)
    close_player_by_keys(session)
    step("the movie closed after 36 s full screen")

    preview_movie_by_pointer(session, "the movie to play in the preview again")
    session.click_node(tree.find("the full-screen button", role="push button",
                                 name="FULL SCREEN", timeout=20))
    opened = time.monotonic()
    shown = wait_resumed(session, opened, "the movie started again from its beginning")
    step("FULL SCREEN went on from the movie's resume point (%s)" % shown)


def journey_single_stream(session):
    """A first start, keyboard only: the single-stream sheet takes the typed address at once and
    plays it without a profile."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    focus_to(session, "the single-stream button",
             lambda t, n: t.name(n) == "Play Single Stream", limit=40)
    session.key("Return")
    tree.find("the single-stream sheet", role="label", name="Play Single Stream", timeout=20)
    field = tree.wait_focus("the sheet's address field", lambda n: tree.role(n) == "text")
    step("the sheet opens with the focus in its address field")
    address = session.url("/live/1.ts")
    session.type_text(address)
    wait_until("the typed address in the field", lambda: tree.text(field) == address)
    step("the typed address lands in the field")
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the single stream to play", video_box(session), timeout=40)
    step("the single stream plays")
    close_player_by_keys(session)
    see_welcome(session)


JOURNEYS = {
    "first_start": journey_first_start,
    "single_stream": journey_single_stream,
    "broken_address": journey_broken_address,
    "xtream_profile": journey_xtream_profile,
    "xtream_wrong_password": journey_xtream_wrong_password,
    "pointer_preview": journey_pointer_preview,
    "movie_resume": journey_movie_resume,
    "resume_after_full_screen": journey_resume_after_full_screen,
}
