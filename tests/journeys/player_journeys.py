"""The full-screen player: zapping with the arrow keys and the in-player channel panel."""

import time

from harness import JourneyFailure, step
from catalogue import LIVE_CHANNELS, Catalogue
from steps import (focus_to, keys_at_once, new_m3u_profile, on_list_item, video_box,
                   wait_full_screen)


def shown_entry(session, name, escape=True):
    """Escape shows the overlays and Tab focuses their back button, which keeps them up; their
    info bar names the entry being played."""
    tree = session.atspi
    if escape:
        session.key("Escape")
    session.key("Tab")
    tree.find("the info bar naming %r" % name, role="label", name=name, timeout=60)
    step("the player shows %r" % name)


def overlays_hidden():
    """The overlays hide 3 s after an entry opens; the accessibility tree is read too slowly
    under load to watch them go."""
    time.sleep(4)


def journey_player_zapping(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    focus_to(session, "the live tile", lambda t, n: t.name(n).upper() == "LIVE", key="Tab")
    session.key("Return")
    tree.find("the channel list", role="list", name="Live Channels", timeout=30)
    first = LIVE_CHANNELS[0][0]
    focus_to(session, "the first channel",
             lambda t, n: on_list_item(t, n) and t.description(n) == first, key="Tab")
    session.key("Return")
    wait_full_screen(session)
    box = video_box(session)
    session.wait_for_motion("the first channel to play", box, timeout=40)
    step("full screen plays %r" % first)

    # With the overlays hidden the arrows zap: two quick presses open only the third entry.
    overlays_hidden()
    # In one call, so the second press comes well within the 400 ms before the opening.
    keys_at_once(session, "Right", "Right")
    third = LIVE_CHANNELS[2][0]
    shown_entry(session, third)
    session.wait_for_motion("the third channel to play", box, timeout=40)

    # With the overlays up, Escape opens the panel on its category list; Enter picks a
    # category, then an entry of it.
    session.key("Escape")
    categories = tree.wait_focus("the category list to take the focus",
                                 lambda n: tree.name(n) == "Categories", timeout=20)
    wanted = LIVE_CHANNELS[1][1]
    for _ in range(10):
        if tree.description(tree.focus()) == wanted:
            break
        session.key("Down")
    if tree.description(tree.focus()) != wanted:
        raise JourneyFailure("the category %r never took the focus; it is on %r" % (
            wanted, tree.description(categories)))
    session.key("Return")
    entries = tree.wait_focus("the category's channels to take the focus",
                              lambda n: tree.name(n) == wanted, timeout=20)
    second = LIVE_CHANNELS[1][0]
    for _ in range(10):
        if tree.description(tree.focus()) == second:
            break
        session.key("Down")
    if tree.description(tree.focus()) != second:
        raise JourneyFailure("%r never took the focus in the channel list; it is on %r" % (
            second, tree.description(entries)))
    session.key("Return")
    shown_entry(session, second, escape=False)
    session.wait_for_motion("the picked channel to play", box, timeout=40)

    # By pointer: the overlays' up arrow zaps to the previous channel of the category.
    session.click_node(tree.find("the zap arrow up", role="push button",
                                 name="Previous channel", timeout=10))
    tree.find("the info bar naming %r" % first, role="label", name=first, timeout=60)
    session.wait_for_motion("the previous channel to play", box, timeout=40)
    step("the up arrow zapped to %r" % first)


JOURNEYS = {
    "player_zapping": "in the real program only the first of two quick Right presses zaps "
                      "(it stops on the second channel); the in-window test zaps twice",
}

# Journeys the program cannot complete yet, each with the fault that stops it.
BLOCKED = {
    "player_zapping": "not yet run to its end: on the loaded machine the accessibility bus "
                      "timed out while the full-screen picture played, and a second Right "
                      "press came after the first zap had opened",
}
