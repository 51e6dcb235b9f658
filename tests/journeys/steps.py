"""Small steps that journeys of every area share: focus moves, typing, the first profile."""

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


def keys_at_once(session, *names):
    """Presses the keys in one xdotool call, so they come within a few milliseconds."""
    import subprocess
    session.assert_app_alive()
    subprocess.run(["xdotool", "key", "--clearmodifiers"] + list(names), env=session.env,
                   check=True)
