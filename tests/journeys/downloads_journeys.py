"""Downloads: a movie downloaded from the player, followed live on the downloads page, kept
across a restart, played from disk and deleted; a download cancelled, kept across a restart as
resumable and resumed to its end."""

import os
import time

from harness import JourneyFailure, step, wait_until
from catalogue import MOVIES, Catalogue
from steps import (close_player_by_keys, focus_movie_in_grid, focus_to, new_m3u_profile,
                   on_list_item, video_box, wait_full_screen)

MOVIE = MOVIES[0][0]
# Slow enough to watch: the clip (about 5 MB) takes about a minute to arrive, so the transfer
# still runs when the downloads page opens on a loaded machine and no completion dialog comes up
# over the player before the journey has left it; still above the clip's bit rate, so the movie
# plays without stalling from the same address.
RATE = 80000


class SlowMovies(Catalogue):
    """The journeys' catalogue with movies that arrive at RATE bytes a second."""

    def playlist(self):
        url = super().playlist()
        path = os.path.join(self.web, "playlist.m3u")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(".mp4\n", ".mp4?rate=%d\n" % RATE))
        return url


def downloaded_file(session):
    return os.path.join(session.env["HOME"], "Downloads", "Valdora IPTV", MOVIE + ".mp4")


def clip_size(session):
    return os.path.getsize(os.path.join(session.web, "movie", "1.mp4"))


def player_download_button(session):
    """The player's overlays hide after a few seconds: a tap shows them again."""
    tree = session.atspi
    x, y, w, h = session.window_box()
    for _ in range(6):
        session.click(x + w // 2, y + h // 2)
        try:
            return tree.find("the player's download button", role="push button",
                             name="Download", timeout=4)
        except JourneyFailure:
            continue
    raise JourneyFailure("the player's download button never showed")


def start_movie_download(session):
    """From the dashboard: the movie in full screen, its download button, the dialog sent to
    the background, and back on the dashboard."""
    tree = session.atspi
    focus_movie_in_grid(session, MOVIE)
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the movie to play", video_box(session), timeout=40)
    step("the movie plays")
    # The overlays hide after a few seconds: on a loaded machine they may have gone by the time
    # the click comes (the button then has no place on the screen), and a user clicks again.
    for attempt in range(3):
        button = player_download_button(session)
        x, y, w, h = tree.box(button)
        if x >= 0 and y >= 0:
            session.click(x + w // 2, y + h // 2)
            try:
                tree.find("the progress dialog", role="label", name="Downloading...", timeout=15)
                break
            except JourneyFailure:
                pass
        if attempt == 2:
            raise JourneyFailure("the player's download button never opened the progress dialog")
    session.click_node(tree.find("the background button", role="push button",
                                 name="Continue in Background"))
    tree.gone("the progress dialog to close", role="push button", name="Continue in Background")
    step("the download runs in the background")
    close_player_by_keys(session)
    # The user presses Escape once the browser is back, with its grid focused.
    tree.wait_focus("the movie grid again", lambda n: on_list_item(tree, n), timeout=30)
    session.key("Escape")
    tree.find("the dashboard", role="push button", name="Downloads", timeout=30)
    step("back from the player and the browser")


def first_download(session):
    """A first start with the slow catalogue, the movie's download started, and the downloads
    page open while it runs."""
    catalogue = SlowMovies(session)
    catalogue.make_clips()
    session.start_app()
    new_m3u_profile(session, catalogue)
    start_movie_download(session)
    open_downloads(session)


def open_downloads(session):
    tree = session.atspi
    button = tree.find("the dashboard's downloads button", role="push button",
                       name="Downloads", timeout=60)
    session.click_node(button)
    tree.find("the downloads page's title", role="label", name="Downloads", timeout=20)
    step("the downloads page shows")


def finished_card(session, timeout):
    return session.atspi.find("the finished movie's card", role="push button", name=MOVIE,
                              timeout=timeout)


def watch_live_progress(session):
    """The running card's bar names its percentage; it has to move while we look."""
    tree = session.atspi
    bar = tree.find("the running download's bar", role="progress bar", name=MOVIE, timeout=20)
    first = tree.description(bar)
    seen = {first}

    def moved():
        bars = tree.find_all(role="progress bar", name=MOVIE)
        if not bars:
            return None
        seen.add(tree.description(bars[0]))
        return len(seen) >= 3 or None
    wait_until("the running download's percentage to move (from %r)" % first, moved, timeout=30)
    step("the running download moves: %s" % ", ".join(sorted(seen)))


def journey_movie(session):
    tree = session.atspi
    first_download(session)
    watch_live_progress(session)
    card = finished_card(session, timeout=180)
    size = tree.description(card)
    if os.path.getsize(downloaded_file(session)) != clip_size(session):
        raise JourneyFailure("the downloaded file is %d bytes, the clip %d" % (
            os.path.getsize(downloaded_file(session)), clip_size(session)))
    step("the movie is finished (%s) and byte for byte on disk" % size)

    session.stop_app()
    session.start_app()
    open_downloads(session)
    card = finished_card(session, timeout=30)
    step("the finished movie is listed after a restart")
    focus_to(session, "the finished movie's card", lambda t, n: t.name(n) == MOVIE)
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the downloaded movie to play", video_box(session), timeout=40)
    step("the downloaded movie plays from disk")
    close_player_by_keys(session)
    finished_card(session, timeout=30)

    delete = wait_until("the movie's delete button", lambda: next(
        (n for n in tree.find_all(role="push button", name="Delete")
         if tree.description(n) == MOVIE), None), timeout=20)
    session.click_node(delete)
    tree.find("the delete confirmation", role="label", name="Delete downloaded content?")
    focus_to(session, "the dialog's delete button",
             lambda t, n: t.name(n) == "Delete" and not t.description(n))
    session.key("Return")
    tree.find("the empty downloads page", role="label", name="No downloaded content yet.",
              timeout=20)
    if os.path.exists(downloaded_file(session)):
        raise JourneyFailure("the deleted movie's file is still on disk")
    step("the movie and its file are deleted")


def amber(pixel):
    r, g, b = pixel
    return r > 230 and 160 < g < 215 and b < 60


def whole_ring(session, node, what):
    """The focused control's amber ring shows on each of its four sides on the screen."""
    x, y, w, h = session.atspi.box(node)
    sides = {"top": [(x + i, y - 2) for i in range(w)],
             "bottom": [(x + i, y + h + 1) for i in range(w)],
             "left": [(x - 2, y + j) for j in range(h)],
             "right": [(x + w + 1, y + j) for j in range(h)]}

    def drawn():
        picture = session.grab()
        return [side for side, points in sides.items()
                if not any(amber(picture.pixel(px, py)) for px, py in points)] or None
    try:
        wait_until("a side without ring", lambda: not drawn(), timeout=3)
    except JourneyFailure:
        raise JourneyFailure("the focus ring of %s at %r is cut on its %s"
                             % (what, (x, y, w, h), ", ".join(drawn() or [])))
    step("the focus ring of %s is whole" % what)


def journey_resume(session):
    tree = session.atspi
    first_download(session)
    tree.find("the running download's bar", role="progress bar", name=MOVIE, timeout=20)
    cancel = focus_to(session, "the running download's cancel button",
                      lambda t, n: t.name(n) == "Cancel" and t.description(n) == MOVIE)
    del cancel
    session.key("Return")
    tree.find("the incomplete downloads' heading", role="label", name="Incomplete Downloads",
              timeout=20)
    # The cancelled row is gone: the focus lands next to it, never on a control that cancels or
    # deletes, so a second Enter destroys nothing.
    landed = tree.wait_focus("the focus after the cancel", lambda n: tree.role(n) == "push button")
    if tree.name(landed) in ("Cancel All", "Cancel", "Delete", "Clear All"):
        raise JourneyFailure("after the cancel the focus is on %s" % tree.describe(landed))
    step("after the cancel the focus is on %s" % tree.describe(landed))
    partial = os.path.getsize(downloaded_file(session))
    if not 0 < partial < clip_size(session):
        raise JourneyFailure("the partial file holds %d of %d bytes" % (partial,
                                                                         clip_size(session)))
    step("the cancelled download is listed as incomplete (%d bytes)" % partial)

    session.stop_app()
    time.sleep(1)
    session.start_app()
    open_downloads(session)
    resume = wait_until("the movie's resume button", lambda: next(
        (n for n in tree.find_all(role="push button", name="Resume")
         if tree.description(n) == MOVIE), None), timeout=20)
    step("the incomplete download is still offered after a restart")
    session.click_node(resume)
    tree.find("the completion dialog", role="label", name="Download complete", timeout=180)
    close = tree.wait_focus("the completion dialog's close button",
                            lambda n: tree.name(n) == "Close" and tree.role(n) == "push button")
    whole_ring(session, close, "the completion dialog's close button")
    session.key("Escape")
    finished_card(session, timeout=30)
    if os.path.getsize(downloaded_file(session)) != clip_size(session):
        raise JourneyFailure("the resumed file is %d bytes, the clip %d" % (
            os.path.getsize(downloaded_file(session)), clip_size(session)))
    tree.gone("the incomplete downloads' heading", role="label", name="Incomplete Downloads")
    step("the resumed download is finished and byte for byte on disk")


JOURNEYS = {
    "downloads_movie": journey_movie,
    "downloads_resume": journey_resume,
}
