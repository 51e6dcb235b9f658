"""The profile manager: profiles added by a bulk paste, reordered, guarded by a PIN and opened;
and a first profile made from a playlist file by keys alone."""

import os

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import (answer_file_dialog, broken_profile_to_manager, dashboard_counts, focus_to,
                   new_m3u_profile, own_clipboard, save_and_personalise, see_welcome)


def card(tree, name):
    """The text part of a profile card (a push button named after the profile)."""
    found = [n for n in tree.find_all(role="push button", name=name)
             if "Tap to switch" in tree.description(n) or "active" in tree.description(n)]
    return found[0] if found else None


def card_order(tree, names):
    """The names in the order their cards stand, top to bottom."""
    boxes = {}
    for name in names:
        node = card(tree, name)
        if node is None:
            return None
        boxes[name] = tree.box(node)[1]
    return sorted(names, key=lambda n: boxes[n])


def bulk_paste(session, lines, count):
    """Opens bulk add from the manager, pastes the clipboard and adds the profiles (keys)."""
    tree = session.atspi
    own_clipboard(session, "\n".join(lines) + "\n")
    focus_to(session, "the bulk-add action", lambda t, n: t.name(n) == "Bulk add")
    session.key("Return")
    tree.find("the paste button", role="push button", name="Paste from clipboard", timeout=20)
    focus_to(session, "the paste button", lambda t, n: t.name(n) == "Paste from clipboard")
    session.key("Return")
    label = "Add %d profiles" % count
    tree.find("the add button for %d" % count, role="push button", name=label, timeout=20)
    tree.find("the summary", role="label", contains="%d M3U" % count, timeout=10)
    step("the preview counts %d new profiles" % count)
    focus_to(session, "the add button", lambda t, n: t.name(n) == label)
    session.key("Return")
    tree.find("the profile manager again", role="label", name="My Profiles", timeout=20)


def journey_profiles_bulk_reorder(session):
    catalogue = Catalogue(session)
    playlist = catalogue.playlist()
    session.start_app()
    tree = session.atspi
    broken_profile_to_manager(session)
    bulk_paste(session, ["Alpha = " + playlist, "Beta = " + playlist + "?second=1"], 2)
    names = ["Broken", "Alpha", "Beta"]
    wait_until("three cards in their stored order",
               lambda: card_order(tree, names) == names, timeout=20)
    step("the manager lists %r" % names)
    wait_until("a status line on Alpha's card",
               lambda: "Working" in tree.description(card(tree, "Alpha")), timeout=40)
    step("Alpha's status reads Working")

    focus_to(session, "the reorder toggle", lambda t, n: t.name(n) == "Reorder profiles")
    session.key("Return")
    tree.find("the reorder hint", role="label", contains="Drag by the handle", timeout=10)
    for _ in range(2):
        focus_to(session, "Beta's up arrow", lambda t, n: t.name(n) == "Move up" and
                 t.description(n) == "Beta", limit=40)
        session.key("Return")
        wait_until("Beta to move up", lambda: card_order(tree, names)[0] == "Beta" or
                   card_order(tree, names)[1] == "Beta", timeout=10)
    wait_until("Beta at the top", lambda: card_order(tree, names) == ["Beta", "Broken", "Alpha"],
               timeout=10)
    step("Beta moved to the top by keys")
    focus_to(session, "the done toggle", lambda t, n: t.name(n) == "OK", limit=40)
    session.key("Return")
    tree.gone("the reorder hint", role="label", contains="Drag by the handle", timeout=10)
    step("reorder mode ended")


def journey_profiles_pin_switch(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    playlist = catalogue.playlist()
    session.start_app()
    tree = session.atspi
    broken_profile_to_manager(session)
    bulk_paste(session, ["Family = " + playlist], 1)
    family = wait_until("Family's card", lambda: card(tree, "Family"), timeout=20)

    # With the pointer: the pencil of Family's card, the personalisation tile, a new PIN.
    pencil = wait_until("Family's edit button", lambda: [
        n for n in tree.find_all(role="push button", name="Edit")
        if tree.description(n) == "Family"], timeout=10)[0]
    session.click_node(pencil)
    tile = tree.find("the edit dialog's personalisation tile", role="push button",
                     name="Personalize Profile", timeout=20)
    session.click_node(tile)
    session.click_node(tree.find("the PIN set button", role="push button", name="Set",
                                 timeout=20))
    tree.find("the PIN card", role="label", name="Set PIN (4 digits)", timeout=20)
    type_pin(session, "1357")
    tree.gone("the PIN card", role="label", name="Set PIN (4 digits)", timeout=20)
    save_topmost(session, "the personalisation sheet")
    tree.gone("the personalisation sheet", role="push button", name="Set", timeout=20)
    save_topmost(session, "the edit dialog")
    tree.gone("the edit dialog", role="push button", name="Personalize Profile", timeout=20)
    step("Family is guarded by a PIN")

    family = wait_until("Family's card", lambda: card(tree, "Family"), timeout=20)
    session.click_node(family)
    tree.find("the PIN card", role="label", name="Enter PIN", timeout=20)
    type_pin(session, "1357")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})
    step("Family's dashboard opened through its PIN")

    # The home view's profile action, by keys: the manager takes the dashboard's place.
    focus_to(session, "the dashboard's profile action", lambda t, n: t.name(n) == "My Profiles")
    session.key("Return")
    tree.find("the profile manager's title", role="label", name="My Profiles", timeout=30)
    wait_until("Broken's card", lambda: card(tree, "Broken"), timeout=20)
    step("the dashboard's profile action opened the manager")

    # Broken's dashboard (its playlist is missing), its editor, and back: the manager again.
    session.click_node(card(tree, "Broken"))
    tree.find("the error view's retry button", role="push button", name="Try Again", timeout=60)
    focus_to(session, "the error view's edit button", lambda t, n: t.name(n) == "Edit")
    session.key("Return")
    tree.find("the editor's save button", role="push button", name="SAVE AND START", timeout=20)
    session.key("Escape")
    tree.find("the profile manager's title", role="label", name="My Profiles", timeout=30)
    tree.gone("the editor", role="push button", name="SAVE AND START", timeout=20)
    step("back from the profile editor lands on the manager")


def journey_profiles_slow_server(session):
    """Six playlists on a server that answers every request 8 s late: the status check, three at
    a time, finds every one working."""
    catalogue = Catalogue(session)
    playlist = catalogue.playlist()
    session.start_app()
    tree = session.atspi
    broken_profile_to_manager(session)
    names = ["Slow %d" % n for n in range(1, 7)]
    bulk_paste(session, ["%s = %s?delay_head=8000&n=%d" % (name, playlist, n)
                         for n, name in enumerate(names, 1)], len(names))
    wait_until("six cards", lambda: card_order(tree, names) is not None, timeout=20)

    def statuses():
        return {name: tree.description(card(tree, name)) for name in names}
    try:
        wait_until("every slow profile checked", lambda: all(
            "Checking" not in text for text in statuses().values()), timeout=90)
    except JourneyFailure:
        raise JourneyFailure("still checking: %r" % statuses())
    verdicts = statuses()
    if not all("Working" in text for text in verdicts.values()):
        raise JourneyFailure("not every slow profile reads Working: %r" % verdicts)
    step("all six slow profiles read Working")


def journey_profiles_back_to_dashboard(session):
    """My Profiles opened from the dashboard takes its place; Back, by keys and by the arrow,
    returns to the dashboard."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    counts = {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)}

    def open_manager():
        focus_to(session, "the dashboard's profile action",
                 lambda t, n: t.name(n) == "My Profiles")
        session.key("Return")
        tree.find("the profile manager's title", role="label", name="My Profiles", timeout=30)
        wait_until("the profile's card", lambda: card(tree, "Journey M3U"), timeout=20)

    open_manager()
    session.key("Escape")
    dashboard_counts(session, counts)
    step("Escape from the manager returns to the dashboard")
    open_manager()
    arrow = wait_until("the manager's back arrow", lambda: tree.find_all(
        role="push button", name="Back"), timeout=10)[0]
    session.click_node(arrow)
    dashboard_counts(session, counts)
    step("the manager's back arrow returns to the dashboard")


def type_pin(session, digits):
    tree = session.atspi
    for digit in digits:
        keys = tree.find_all(role="push button", name=digit)
        if not keys:
            raise JourneyFailure("no keypad key %s" % digit)
        session.click_node(keys[-1])


def save_topmost(session, what):
    """Presses the Save button of the topmost layer (the last one in the tree)."""
    tree = session.atspi
    saves = wait_until("the Save button of " + what,
                       lambda: tree.find_all(role="push button", name="Save"), timeout=20)
    session.click_node(saves[-1])


def amber_edge(picture, box):
    """Whether the box's left edge is drawn in the focus amber."""
    x, y, w, h = box
    for dx in range(-2, 3):
        r, g, b = picture.pixel(x + dx, y + h // 2)
        if r > 200 and 140 < g < 220 and b < 90:
            return True
    return False


def journey_profiles_playlist_file_by_keys(session):
    """A first profile from a playlist file on disk, by keys alone: the welcome page opens with
    its name field focused and drawn so, Tab reaches the folder button, the file dialog takes a
    typed path, and the saved profile opens its dashboard."""
    catalogue = Catalogue(session)
    catalogue.make_clips()
    catalogue.playlist()
    path = os.path.join(session.web, "playlist.m3u")
    session.start_app()
    see_welcome(session)
    tree = session.atspi
    name = tree.wait_focus("the name field", lambda n: tree.name(n).startswith("Profile Name"))
    wait_until("the name field's focus to be drawn",
               lambda: amber_edge(session.grab(), tree.box(name)), timeout=10)
    step("the welcome page opens on its name field, drawn")
    session.type_text("Local List")
    focus_to(session, "the folder button", lambda t, n: t.name(n) == "Pick M3U file")
    session.key("Return")
    answer_file_dialog(session, path, select_all=False)
    link = tree.find("the link field", role="text", name="M3U Link")
    wait_until("the file in the link field",
               lambda: tree.text(link).endswith("/playlist.m3u"), timeout=15)
    step("the link field holds the chosen file")
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})


JOURNEYS = {
    "profiles_playlist_file_by_keys": journey_profiles_playlist_file_by_keys,
    "profiles_bulk_reorder": journey_profiles_bulk_reorder,
    "profiles_pin_switch": journey_profiles_pin_switch,
    "profiles_slow_server": journey_profiles_slow_server,
    "profiles_back_to_dashboard": journey_profiles_back_to_dashboard,
}
