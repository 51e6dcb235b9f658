"""The full-screen player: zapping with the arrow keys and the in-player channel panel."""

import json
import os
import sqlite3
import time

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, Catalogue
from steps import (focus_to, keys_at_once, new_m3u_profile, on_list_item, video_box,
                   wait_full_screen)

ALL_CATEGORY = "All"
OPENING_LOG = "[Video] hwdec="


def shown_entry(session, name, escape=True):
    """Escape shows the overlays and Tab focuses their back button, which keeps them up; their
    info bar names the entry being played."""
    tree = session.atspi
    if escape:
        session.key("Escape")
    session.key("Tab")
    tree.find("the info bar naming %r" % name, role="label", name=name, timeout=60)
    step("the player shows %r" % name)


def openings(session):
    """How many entries the player has opened: it logs the decoder of every opening."""
    session.app_log.flush()
    with open(session.app_log.name, encoding="utf-8", errors="replace") as log:
        return sum(line.startswith(OPENING_LOG) for line in log)


def fresh(tree, node):
    """node with its cached texts dropped: under load the accessibility bus's events come late,
    and a read from the cache would answer what was before."""
    node.clearCache()
    return node


def panel_list(session, what, name):
    """The panel's list named name. Whether it holds the keyboard focus is read from how it
    answers the keys (its description names its focused row and changes at once): GTK reports
    the focused state from an idle callback, and while the full-screen picture redraws every
    frame on a loaded machine such a callback waited 45 s (measured)."""
    tree = session.atspi
    node = tree.find(what, role="list", name=name, timeout=60)
    wait_until("%s to name its focused row" % what,
               lambda: tree.description(fresh(tree, node)), timeout=30)
    return node


def focus_row(session, what, name, row, limit=10):
    """Down in the panel's list named name until its focused row is row; each press is seen to
    land in the list before the next, so none runs past the row."""
    tree = session.atspi
    node = panel_list(session, what, name)
    for _ in range(limit):
        current = tree.description(fresh(tree, node))
        if current == row:
            return
        session.key("Down")
        wait_until("the focus in %s to move on from %r" % (what, current),
                   lambda: tree.description(fresh(tree, node)) != current, timeout=30)
    raise JourneyFailure("%r never took the focus in %s; it is on %r" % (
        row, what, tree.description(fresh(tree, node))))


def overlays_hidden():
    """The overlays hide 3 s after an entry opens; the accessibility tree is read too slowly
    under load to watch them go."""
    time.sleep(4)


def focus_first_live_channel(session):
    """From the dashboard: the live browser's list of every channel, its first one focused."""
    tree = session.atspi
    focus_to(session, "the live tile", lambda t, n: t.name(n).upper() == "LIVE", key="Tab")
    session.key("Return")
    tree.find("the channel list", role="list", name="Live Channels", timeout=30)
    # The player zaps through the list of the chosen category; "All" holds every live channel.
    focus_to(session, "the category of every channel",
             lambda t, n: t.name(n) == ALL_CATEGORY and t.role(n) != "label", key="Tab")
    session.key("Return")
    first = LIVE_CHANNELS[0][0]
    focus_to(session, "the first channel",
             lambda t, n: on_list_item(t, n) and t.description(n) == first, key="Tab")


def play_first_live_channel(session):
    """From a new profile through the live channel list of every channel to its first one,
    played full screen; answers the picture's box."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    new_m3u_profile(session, catalogue)
    focus_first_live_channel(session)
    first = LIVE_CHANNELS[0][0]
    session.key("Return")
    wait_full_screen(session)
    box = video_box(session)
    session.wait_for_motion("the first channel to play", box, timeout=40)
    step("full screen plays %r" % first)
    return box


def journey_player_zapping(session):
    tree = session.atspi
    box = play_first_live_channel(session)
    first = LIVE_CHANNELS[0][0]

    # With the overlays hidden the arrows zap: two quick presses open only the third entry.
    overlays_hidden()
    opened = openings(session)
    # In one call, so the second press comes well within the 400 ms before the opening.
    keys_at_once(session, "Right", "Right")
    third = LIVE_CHANNELS[2][0]
    shown_entry(session, third)
    # The entry left plays on until the new one opens.
    wait_until("the third channel to open", lambda: openings(session) > opened, timeout=60)
    session.wait_for_motion("the third channel to play", box, timeout=40)
    if openings(session) != opened + 1:
        raise JourneyFailure("two quick zaps opened %d entries, not only the last one" % (
            openings(session) - opened))
    step("two quick zaps opened only %r" % third)

    # With the overlays up, Escape opens the panel on its category list; Enter picks a
    # category, then an entry of it.
    session.key("Escape")
    wanted = LIVE_CHANNELS[1][1]
    focus_row(session, "the category list", "Categories", wanted)
    session.key("Return")
    second = LIVE_CHANNELS[1][0]
    focus_row(session, "the category's channels", wanted, second)
    session.key("Return")
    shown_entry(session, second, escape=False)
    session.wait_for_motion("the picked channel to play", box, timeout=40)

    # By pointer: the overlays' up arrow zaps to the previous channel of the category.
    session.click_node(tree.find("the zap arrow up", role="push button",
                                 name="Previous channel", timeout=30))
    tree.find("the info bar naming %r" % first, role="label", name=first, timeout=60)
    session.wait_for_motion("the previous channel to play", box, timeout=40)
    step("the up arrow zapped to %r" % first)


def entries_list(session):
    """The channel-list panel's list, once it names its focused row."""
    tree = session.atspi

    def shown():
        for node in tree.find_all(role="list"):
            if tree.name(node) not in ("Categories", "Live Channels") and \
                    tree.description(fresh(tree, node)):
                return node
        return None
    return wait_until("the category's channels", shown, timeout=60)


def focus_back_button(session):
    """Tab from the picture: the first control it reaches is the overlays' back button."""
    tree = session.atspi
    session.key("Tab")
    tree.wait_focus("the back button", lambda n: tree.name(n) == "Back", timeout=60)
    step("the first Tab reached the back button")


def journey_player_way_out(session):
    """The keyboard and the pointer find the way out: the first Tab lands on the back button,
    the arrows stay inside the open panels, and the back button closes the player from over an
    open panel."""
    tree = session.atspi
    box = play_first_live_channel(session)
    overlays_hidden()
    focus_back_button(session)

    # Escape opens the panel on its categories, Enter shows the entries of one; Right stays in
    # them, so Enter plays the focused entry and closes the panel.
    session.key("Escape")
    panel_list(session, "the category list", "Categories")
    session.key("Return")
    entries_list(session)
    session.key("Right")
    session.key("Return")
    tree.gone("the panel to close after the pick", role="list", name="Categories", timeout=60)
    step("Right stayed in the panel; Enter played its entry")
    session.wait_for_motion("the picked channel to play", box, timeout=40)

    # Over the open panel the back button shows, clear of the panel's rows, and closes the
    # player.
    focus_back_button(session)
    session.key("Escape")
    rows = tree.box(panel_list(session, "the category list", "Categories"))
    back = tree.find("the back button", role="push button", name="Back", timeout=30)
    edge = tree.box(back)
    if edge[1] + edge[3] > rows[1]:
        raise JourneyFailure("the back button %r runs over the category rows from y %d"
                             % (edge, rows[1]))
    step("the back button lies clear of the open panel's rows")
    session.click_node(back)
    tree.find("the channel list again", role="list", name="Live Channels", timeout=60)
    step("the back button over the open panel closed the player")


REFUSED = "Bu adres oynatılamaz: desteklenmeyen adres türü (file://)"


def journey_player_planted_local_favourite(session):
    """A favourite whose address is a local clip outside the downloads folder, as a restored
    backup can plant one, is refused like a hostile playlist's entry: opened from the favourites
    it shows the player's error view with the unsupported-address text instead of playing."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.stop_app()
    clip = os.path.join(session.web, "live", "1.ts")
    planted = [{"name": "Planted", "url": "file://" + clip, "type": "Movie",
                "category": "Films"}]
    db = os.path.join(session.env["XDG_DATA_HOME"], "valdora_iptv_player", "settings.db")
    with sqlite3.connect(db) as connection:
        connection.execute("INSERT OR REPLACE INTO settings (key, type, value, ord) "
                           "VALUES ('iptv_favorites', 'string', ?, "
                           "(SELECT IFNULL(MAX(ord), 0) + 1 FROM settings))",
                           (json.dumps(planted),))
    step("a favourite of a local clip is planted in the store")

    session.start_app()
    session.click_node(tree.find("the dashboard's favourites button", role="push button",
                                 name="Favorites", timeout=60))
    wait_until("the favourites grid with the planted entry",
               lambda: any(tree.description(n) == "Planted" for n in tree.find_all(role="list")),
               timeout=30)
    focus_to(session, "the favourites grid",
             lambda t, n: t.role(n) == "list" and t.description(n) == "Planted", limit=40)
    session.key("Return")
    tree.find("the player's refusal", role="label", name=REFUSED, timeout=60)
    step("the player refuses the local address and does not play it")


JOURNEYS = {
    "player_planted_local_favourite": journey_player_planted_local_favourite,
    "player_zapping": journey_player_zapping,
    "player_way_out": journey_player_way_out,
}
