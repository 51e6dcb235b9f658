"""The content browser's own lists: continue watching, favourites and the recommendations of a
liked movie, by keyboard and pointer; a movie's summary looked up on TMDB with the key given at
start; the poster grid's highlight after quick arrow moves."""

import json
import os
import subprocess
import time

import pyatspi

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, PANEL_SERIES, Catalogue, write
from steps import click_first_channel, close_player_by_keys, focus_movie_in_grid, focus_to, \
    focused_list_item, inside, move_pointer, new_m3u_profile, new_xtream_profile, video_box, \
    wait_full_screen

MOVIE = MOVIES[0][0]
MOVIE_CATEGORY = MOVIES[0][1]
CONTINUE = "Continue Watching"
FAVOURITES = "Favorites"


def is_continue_tile(tree, node):
    return (tree.role(node) == "push button" and tree.name(node) == MOVIE
            and tree.description(node) == CONTINUE)


def continue_tiles(tree):
    return [n for n in tree.find_all(role="push button", name=MOVIE)
            if tree.description(n) == CONTINUE]


def leave_full_screen(session):
    def windowed():
        x, y, w, h = session.window_box()
        return w < 1900
    wait_until("the window to leave full screen", windowed, timeout=30)


def back_to_dashboard(session):
    focus_to(session, "the browser's back button",
             lambda t, n: t.name(n) == "Back" and t.role(n) == "push button", key="Tab")
    session.key("Return")
    session.atspi.find("the dashboard's live tile", role="push button", name="LIVE", timeout=30)
    step("back on the dashboard")


def grid_shows_movie(tree):
    """The poster grid (a list whose description is its current item) at the movie."""
    return any(tree.description(n) == MOVIE for n in tree.find_all(role="list"))


def open_movies(session):
    tree = session.atspi
    session.click_node(tree.find("the movie tile", role="push button", name="MOVIE"))
    wait_until("the movie grid with the movie", lambda: grid_shows_movie(tree), timeout=30)
    step("the movie browser shows")


def journey_continue_watching(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    focus_movie_in_grid(session, MOVIE)
    if continue_tiles(tree):
        raise JourneyFailure("the strip shows before anything was watched")
    session.key("Return")
    wait_full_screen(session)
    box = video_box(session)
    session.wait_for_motion("the movie to play", box, timeout=40)
    started = time.monotonic()
    while time.monotonic() - started < 34:
        session.assert_app_alive()
        time.sleep(1)
    close_player_by_keys(session)
    leave_full_screen(session)
    step("the movie closed after 34 s")

    tree.find("the movie in the continue-watching strip", role="push button", name=MOVIE,
              timeout=30)
    tree.find("the strip's clear button", role="push button", name="Clear All")
    step("the strip lists the movie")
    focus_to(session, "the strip's tile", is_continue_tile, key="Tab", limit=40)
    session.key("Return")
    wait_full_screen(session)
    box = video_box(session)
    session.wait_for_motion("the movie to play again", box, timeout=40)
    step("the movie plays again from the strip")
    close_player_by_keys(session)
    leave_full_screen(session)

    tile = focus_to(session, "the strip's tile again", is_continue_tile, key="Tab", limit=40)
    del tile
    session.key("Delete")
    tree.find("the remove question", role="label", name="Remove this item from the list?",
              timeout=20)
    session.click_node(tree.find("the dialog's yes button", role="push button", name="Yes"))
    wait_until("the strip to empty", lambda: not continue_tiles(tree), timeout=20)
    tree.gone("the strip's clear button", role="push button", name="Clear All")
    step("Delete removed the movie from the strip")


def journey_favourite_from_dashboard(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    open_movies(session)
    focus_to(session, "the movie category", lambda t, n: t.name(n) == MOVIE_CATEGORY,
             key="Tab", limit=40)
    session.key("Menu")
    tree.find("the favourites row", name=FAVOURITES, timeout=20)
    step("the category's movie is a favourite")
    back_to_dashboard(session)

    for run in ("now", "after a restart"):
        session.click_node(tree.find("the dashboard's favourites button", role="push button",
                                     name=FAVOURITES, timeout=60))
        wait_until("the favourites grid with the movie", lambda: grid_shows_movie(tree),
                   timeout=30)
        tree.find("the favourites category", name="Tüm Favoriler", timeout=20)
        step("Favs mode shows the movie %s" % run)
        if run == "now":
            session.stop_app()
            session.start_app()


PANEL_FILM = "Panel Film"
PANEL_FILM_TWO = "Panel Film Two"
FOR_YOU = "For You"
SEARCH_HINT = "Search in this list..."


def grid_at(tree, title):
    """The poster grid whose current item is title, or None."""
    for node in tree.find_all(role="list"):
        if tree.description(node) == title:
            return node
    return None


def like_button(tree):
    return tree.find("the information panel's like button", role="toggle button", name="Like",
                     timeout=30)


def lit(tree, node):
    return tree.states(node).contains(pyatspi.STATE_CHECKED)


def open_panel_movies(session):
    tree = session.atspi
    session.click_node(tree.find("the movie tile", role="push button", name="MOVIE", timeout=60))
    return wait_until("the movie grid", lambda: grid_at(tree, PANEL_FILM), timeout=30)


def journey_like_for_you(session):
    """A liked movie (pointer) offers the recommendations row, chosen by keys, which lists the
    other film of its category; after a restart the like and the row are still there."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_xtream_profile(session, catalogue)
    x, y, w, h = tree.box(open_panel_movies(session))
    session.click(x + 50, y + 70)
    tree.find("the movie in the information panel", role="label", name=PANEL_FILM, timeout=30)
    if lit(tree, like_button(tree)):
        raise JourneyFailure("the like button is lit before anything was liked")
    if tree.find_all(name=FOR_YOU):
        raise JourneyFailure("the recommendations row shows before a like")
    session.click_node(like_button(tree))
    wait_until("the like button lit", lambda: lit(tree, like_button(tree)), timeout=30)
    step("the movie is liked")

    # Keys: from the search field Down goes to the first category row, the recommendations, and
    # Enter chooses it. The keys are not checked one by one: while the preview plays the
    # accessibility bus can take longer to report the focus than the program takes to move it.
    session.click_node(tree.find("the search field", role="text", name=SEARCH_HINT))
    session.key("Down", "Return")
    wait_until("the recommendations in the grid", lambda: grid_at(tree, PANEL_FILM_TWO),
               timeout=30)
    step("For You lists %r" % PANEL_FILM_TWO)

    session.stop_app()
    session.start_app()
    x, y, w, h = tree.box(open_panel_movies(session))
    tree.find("the recommendations row after a restart", name=FOR_YOU, timeout=30)
    session.click(x + 50, y + 70)
    tree.find("the movie in the information panel", role="label", name=PANEL_FILM, timeout=30)
    wait_until("the like still lit", lambda: lit(tree, like_button(tree)), timeout=30)
    step("the like and its recommendations are kept across a restart")


TMDB_KEY = "0123456789abcdef0123456789abcdef"
TMDB_SUMMARY = "Two detectives and the harbour town that keeps its secrets."


def journey_browser_tmdb_summary(session):
    """The TMDB key and addresses given as environment variables at start: the opened series
    shows the summary the (loopback) TMDB answers with."""
    catalogue = Catalogue(session)
    tmdb = os.path.join(session.web, "tmdb")
    write(os.path.join(tmdb, "api_key"), TMDB_KEY)
    write(os.path.join(tmdb, "search_tv", PANEL_SERIES.replace(" ", "_") + ".json"),
          json.dumps({"results": [{"id": 7, "poster_path": None, "backdrop_path": None,
                                   "overview": TMDB_SUMMARY}]}))
    session.env["VALDORA_TMDB_API_KEY"] = TMDB_KEY
    session.env["VALDORA_TMDB_API_ENDPOINT"] = session.url("")
    session.env["VALDORA_TMDB_IMAGE_ENDPOINT"] = session.url("")
    session.start_app()
    tree = session.atspi
    new_xtream_profile(session, catalogue)
    session.click_node(tree.find("the series tile", role="push button", name="SERIES"))
    grid = wait_until("the series grid", lambda: next(
        (n for n in tree.find_all(role="list") if tree.description(n) == PANEL_SERIES), None),
        timeout=30)
    x, y, w, h = tree.box(grid)
    session.click(x + 50, y + 70)
    tree.find("the series' summary", role="label", name=TMDB_SUMMARY, timeout=30)
    with open(os.path.join(tmdb, "requests.log"), encoding="utf-8") as log:
        asked = log.read()
    if "/3/search/tv?api_key=***&query=" not in asked:
        raise JourneyFailure("TMDB was not asked for the series: %r" % asked)
    step("the series shows its TMDB summary")


DEAD_CHANNEL = "Dead Channel"
PREVIEW_ERROR = "Connection error. Check your internet."
# From one row of the channel list to the next: a row and the gap below it.
ROW_STEP = 92


class DeadChannelCatalogue(Catalogue):
    """The playlist with, first of all, a channel whose stream answers 404."""

    def playlist(self):
        url = super().playlist()
        path = os.path.join(self.web, "playlist.m3u")
        with open(path, encoding="utf-8") as f:
            head, rest = f.read().split("\n", 1)
        dead = '#EXTINF:-1 tvg-name="%s" group-title="%s",%s\n%s\n' % (
            DEAD_CHANNEL, LIVE_CHANNELS[0][1], DEAD_CHANNEL, self.session.url("missing/dead.ts"))
        write(path, head + "\n" + dead + rest)
        return url


def apart(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax + aw <= bx or bx + bw <= ax or ay + ah <= by or by + bh <= ay


def red_share(session, box):
    """The share of the box's samples that are the error icon's red."""
    samples = session.grab().samples(box)
    red = [p for p in samples if p[0] > 180 and p[1] < 110 and p[2] < 110]
    return len(red) / max(1, len(samples))


def preview_error_in_layout(session, size):
    """The preview's error icon shows red inside the window, and the information panel's
    full-screen button lies inside the window beside it; the screen is kept as evidence."""
    tree = session.atspi
    icon = tree.find("the preview's error icon", name=PREVIEW_ERROR, timeout=30)
    wait_until("the error icon drawn red", lambda: red_share(session, tree.box(icon)) > 0.02,
               timeout=20)
    window = session.window_box()
    button = tree.find("the full-screen button", role="push button", name="FULL SCREEN")
    for what, node in (("the error icon", icon), ("the full-screen button", button)):
        if not inside(tree.box(node), window):
            raise JourneyFailure("%s at %r is cut off by the window %r at %s"
                                 % (what, tree.box(node), window, size))
    if not apart(tree.box(icon), tree.box(button)):
        raise JourneyFailure("the error icon %r and the full-screen button %r overlap at %s"
                             % (tree.box(icon), tree.box(button), size))
    path = os.path.join(session.artifacts, "%s-preview-%s.png" % (session.name, size))
    session.grab().save_png(path)
    step("the preview shows the error icon at %s (%s)" % (size, path))


def journey_preview_dead_channel(session):
    """A channel whose stream answers 404 shows the red error icon in the preview, at the
    window's size and in full screen, and a working channel plays there next."""
    catalogue = DeadChannelCatalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue, {"LIVE": len(LIVE_CHANNELS) + 1, "MOVIE": len(MOVIES)})
    channel = click_first_channel(session)
    if channel != DEAD_CHANNEL:
        raise JourneyFailure("the first channel is %r, not %r" % (channel, DEAD_CHANNEL))
    preview_error_in_layout(session, "1280x720")
    session.key("F11")
    wait_full_screen(session)
    preview_error_in_layout(session, "1920x1080")
    session.key("F11")
    leave_full_screen(session)

    channels = tree.find("the channel list", role="list", name="Live Channels")
    x, y, w, h = tree.box(channels)
    session.click(x + w // 2, y + 40 + ROW_STEP)
    preview = tree.find("the preview", name="Preview", timeout=30)
    session.wait_for_motion("the next channel to play in the preview", tree.box(preview),
                            timeout=40)
    tree.gone("the error icon", name=PREVIEW_ERROR)
    step("a working channel plays in the preview after the dead one")


class ManyMoviesCatalogue(Catalogue):
    """The playlist with eleven more movies in the movies' group, so that the poster grid shows
    two rows of two posters at the window's size."""

    EXTRA = ["Film %d" % n for n in range(2, 13)]

    def playlist(self):
        url = super().playlist()
        path = os.path.join(self.web, "playlist.m3u")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for name in self.EXTRA:
            text += '#EXTINF:-1 tvg-name="%s" group-title="%s",%s\n%s\n' % (
                name, MOVIE_CATEGORY, name, self.session.url("movie/1.mp4"))
        write(path, text)
        return url


def amber_pixels(session, box):
    """How many pixels inside box are the focus highlight's amber, also part faded in over the
    dark poster (not the red of a badge)."""
    picture = session.grab()
    x, y, w, h = box
    count = 0
    for py in range(y, y + h, 2):
        for px in range(x, x + w):
            r, g, b = picture.pixel(px, py)
            if r - b > 40 and g > r * 0.55:
                count += 1
    return count


def journey_grid_quick_moves(session):
    """Arrow keys pressed while the last move's highlight still fades leave amber on the focused
    poster only: each poster the focus passed shows its plain look again."""
    catalogue = ManyMoviesCatalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue, {"MOVIE": len(MOVIES) + len(ManyMoviesCatalogue.EXTRA)})
    focus_movie_in_grid(session, MOVIE)
    box = tree.box(tree.focus())
    # The pointer out of the window, so that no poster shows a hover look.
    move_pointer(session, 1, 1)
    time.sleep(1.0)
    one_poster = amber_pixels(session, box)
    if one_poster == 0:
        raise JourneyFailure("the focused poster shows no amber highlight")
    # Around the first two rows of two posters, each key 60 ms after the last: within the
    # 150 ms fade of the poster just left.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", "Right", "Down",
                    "Left"], env=session.env, check=True)
    wait_until("the focus on the third poster",
               lambda: focused_list_item(tree) == ManyMoviesCatalogue.EXTRA[1], timeout=30)
    time.sleep(1.0)
    shown = amber_pixels(session, box)
    if shown > one_poster * 1.2:
        path = os.path.join(session.artifacts, "%s-grid.png" % session.name)
        session.grab().save_png(path)
        raise JourneyFailure("the grid shows %d amber pixels after three quick moves, where one "
                             "focused poster shows %d: a passed poster kept its highlight (%s)"
                             % (shown, one_poster, path))
    step("after three quick moves only the focused poster shows amber")


JOURNEYS = {
    "browser_preview_dead_channel": journey_preview_dead_channel,
    "browser_continue_watching": journey_continue_watching,
    "browser_favourite_from_dashboard": journey_favourite_from_dashboard,
    "browser_like_for_you": journey_like_for_you,
    "browser_tmdb_summary": journey_browser_tmdb_summary,
    "browser_grid_quick_moves": journey_grid_quick_moves,
}
