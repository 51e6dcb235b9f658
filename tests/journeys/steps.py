"""Small steps that journeys of every area share: focus moves, typing, the first profile."""

import os
import subprocess
import time

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES

WELCOME_TITLE = "VALDORA IPTV"
SAVE_AND_START = "SAVE AND START"
PERSONALIZE = "Personalize Profile"


def name_starts(prefix):
    return lambda tree, node: tree.name(node).startswith(prefix)


def focus_to(session, what, test, key="Tab", limit=30):
    """Presses key until the focused node passes test(tree, node); returns that node."""
    tree = session.atspi
    node = tree.focus()
    for _ in range(limit):
        try:
            if node is not None and test(tree, node):
                return node
        except Exception:  # the node went away under the test: read the focus again
            node = tree.focus()
            continue
        session.key(key)
        node = tree.wait_focus_moved(node)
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


def new_m3u_profile(session, catalogue, counts=None):
    """From the first start to the dashboard of a playlist profile, keyboard only; the dashboard
    shows counts, by default those of the shared catalogue."""
    url = catalogue.playlist()
    see_welcome(session)
    type_into(session, "Profile Name", "Journey M3U")
    type_into(session, "M3U Link", url)
    save_and_personalise(session)
    dashboard_counts(session, counts or {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})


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


CLIPBOARD_OWNER = r"""
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
Gtk.init([])
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
print("ready", flush=True)
Gtk.main()
"""


def own_clipboard(session, text):
    """Puts text on the session's clipboard, held by a small GTK program until the session ends."""
    owner = session._spawn(["/usr/bin/python3", "-c", CLIPBOARD_OWNER, text],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if owner.stdout.readline().decode().strip() != "ready":
        raise JourneyFailure("the clipboard owner did not start")
    step("the clipboard holds %d lines" % len(text.splitlines()))


def broken_profile_to_manager(session):
    """A first profile whose playlist is missing, its error view, and Switch Profile to the
    profile manager, keyboard only."""
    tree = session.atspi
    see_welcome(session)
    type_into(session, "Profile Name", "Broken")
    type_into(session, "M3U Link", session.url("missing/playlist.m3u"))
    focus_to(session, "the save-and-start button",
             lambda t, n: t.name(n) == SAVE_AND_START, limit=40)
    session.key("Return")
    tree.find("the personalisation sheet", role="label", name=PERSONALIZE, timeout=20)
    # The sheet's own Save, with the pointer: it is the last Save button in the tree.
    session.click_node(wait_until("the sheet's save button", lambda: tree.find_all(
        role="push button", name="Save"), timeout=10)[-1])
    tree.gone("the personalisation sheet to close", role="label", name=PERSONALIZE)
    tree.find("the error view's retry button", role="push button", name="Try Again", timeout=60)
    focus_to(session, "the switch button", lambda t, n: t.name(n) == "Switch Profile")
    session.key("Return")
    tree.find("the profile manager's title", role="label", name="My Profiles", timeout=30)
    step("the profile manager shows")


def new_xtream_profile(session, catalogue):
    """From the first start to the dashboard of the test panel's profile, keyboard only."""
    counts = catalogue.panel()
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
    return counts


def click_first_channel(session):
    """From the dashboard, by pointer: the live browser and a click on its first channel, which
    takes the focus; returns the channel's name."""
    tree = session.atspi
    session.click_node(tree.find("the live tile", role="push button", name="LIVE"))
    channels = tree.find("the channel list", role="list", name="Live Channels", timeout=30)
    x, y, w, h = tree.box(channels)
    session.click(x + w // 2, y + 40)
    # A loaded machine answers the accessibility bus slowly.
    wait_until("the clicked channel focused", lambda: focused_list_item(tree), timeout=45)
    return focused_list_item(tree)


def keys_at_once(session, *names):
    """Presses the keys in one xdotool call, so they come within a few milliseconds."""
    import subprocess
    session.assert_app_alive()
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(names), env=session.env,
                   check=True)


def close_player_by_keys(session):
    """Escape shows the player's hidden overlays; over shown ones it opens the channel panel,
    which a second Escape closes with the overlays left up. Tab then puts the focus on their back
    button, which keeps them up, and Enter closes the player."""
    tree = session.atspi
    before = tree.focus()
    session.key("Escape")
    node = tree.wait_focus_moved(before)
    if node is not None and tree.name(node) == "Categories":
        session.key("Escape")
        tree.wait_focus_moved(node)
    focus_to(session, "the player's back button",
             lambda t, n: t.name(n) == "Back" and t.role(n) == "push button",
             key="Tab", limit=20)
    session.key("Return")


def focus_movie_in_grid(session, movie):
    """From the dashboard by keys: the movie tile, Enter, and the focus on the grid's item,
    which must be `movie`."""
    focus_to(session, "the movie tile", lambda t, n: t.name(n).upper() == "MOVIE")
    session.key("Return")
    shown = session.atspi.description(focus_to(session, "the movie in the grid", on_list_item))
    if shown != movie:
        raise JourneyFailure("the focused item %r is not the playlist's movie" % shown)


def move_pointer(session, x, y):
    session.assert_app_alive()
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y))],
                   env=session.env, check=True)


def wiggle(session, x, y):
    """A pointer move near (x, y), which shows the controls bar."""
    def move():
        move_pointer(session, x, y)
        move_pointer(session, x + 20, y)
    return move


def find_while(session, what, refresh, attempts=8, **query):
    """Finds a node that shows only for a few seconds after `refresh()` (the overlays, the
    controls bar): the player renders video meanwhile, so a walk of the tree can be slow."""
    tree = session.atspi
    for _ in range(attempts):
        refresh()
        try:
            return tree.find(what, timeout=2.5, **query)
        except JourneyFailure:
            continue
    raise JourneyFailure("%s never showed" % what)


def press_action(session, name):
    """Shows the overlays with a tap on the picture and presses the action button `name`. The
    row keeps its place, so a button found once is pressed at the same spot again."""
    x, y, w, h = video_box(session)

    def show_overlays():
        session.click(x + w // 2, y + h // 3)
        time.sleep(0.3)

    def in_action_row():
        # The controls bar at the foot has an audio button of the same name.
        for node in session.atspi.find_all(role="push button", name=name):
            box = session.atspi.box(node)
            # A button that faded out meanwhile reads as having no area.
            if box[2] > 0 and box[3] > 0 and y <= box[1] < y + h // 4:
                return box
        return None

    boxes = session.__dict__.setdefault("action_boxes", {})
    if name not in boxes:
        for _ in range(8):
            show_overlays()
            try:
                boxes[name] = wait_until("the %s button" % name, in_action_row, timeout=2.5)
                break
            except JourneyFailure:
                continue
        else:
            raise JourneyFailure("the %s button never showed in the action row" % name)
    show_overlays()
    bx, by, bw, bh = boxes[name]
    session.click(bx + bw // 2, by + bh // 2)


def menu_rows(session, first):
    """The rows of the menu just opened, once its row `first` shows."""
    tree = session.atspi
    tree.find("the menu row %r" % first, role="push button", name=first, timeout=10)
    return tree


def shown_seconds(position):
    """The seconds of the position part of "MM:SS / MM:SS"."""
    minutes, seconds = position.split(" / ")[0].split(":")[-2:]
    return int(minutes) * 60 + int(seconds)


def slot(session, number):
    return session.atspi.find("slot %d" % number, role="panel", name="Slot %d" % number)


def pick_by_keyboard(session, query):
    """In the open picker: types into the search field, goes down into the list, picks."""
    tree = session.atspi
    try:
        tree.wait_focus("the picker's search field",
                        lambda n: tree.name(n) == "Search by channel name...", timeout=5)
    except JourneyFailure:
        # Opened by the pointer: the user clicks into the field before typing.
        session.click_node(tree.find("the picker's search field", role="text",
                                     name="Search by channel name..."))
    session.type_text(query)
    time.sleep(0.5)
    session.key("Down")
    # The list names its focused item in its description; the pick itself shows whether Down
    # moved the keyboard focus there (Return in the search field picks nothing).
    channels = tree.find("the picker's channel list", role="list", name="Channel Picker")
    wait_until("%r first in the picker" % query,
               lambda: query.lower() in tree.description(channels).lower(), timeout=15)
    time.sleep(0.3)
    session.key("Return")


def wait_slot_plays(session, number):
    session.wait_for_motion("slot %d to play" % number, session.atspi.box(slot(session, number)),
                            timeout=40)
    step("slot %d plays" % number)


def inside(box, outer):
    x, y, w, h = box
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


SCREEN_BACKGROUND = (0x0F, 0x17, 0x2A)


def page_background_shown(session):
    """The bottom strip of the window, below a page's contents, shows the screen background."""
    x, y, w, h = session.window_box()
    band = (x + w // 10, y + h * 7 // 8, w * 8 // 10, h // 12)
    return all(max(abs(p[i] - SCREEN_BACKGROUND[i]) for i in range(3)) <= 6
               for p in session.grab().samples(band, step_count=8))


def answer_file_dialog(session, path, select_all):
    """Types `path` into GTK's file dialog and accepts it."""
    tree = session.atspi
    wait_until("the file dialog", lambda: tree.find_all(role="file chooser"), timeout=20)
    session.key("ctrl+a" if select_all else "ctrl+l")
    session.type_text(path)
    wait_until("the typed path in the dialog",
               lambda: any(tree.text(n) == path or tree.text(n) == os.path.basename(path)
                           for n in tree.find_all(role="text")), timeout=20)
    # The location field's completion may take the first Enter, as it does for a user.
    for _ in range(3):
        session.key("Return")
        try:
            wait_until("the file dialog to close",
                       lambda: not tree.find_all(role="file chooser"), timeout=8)
            return
        except JourneyFailure:
            continue
    raise JourneyFailure("the file dialog stayed open after Enter")
