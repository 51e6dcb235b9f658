"""Global search from the dashboard, played from a result, and a show found once that opens in
the Series browser (M3U and panel); the guide settings page loads the user's own guide address."""

import os

import pyatspi

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, PANEL_SERIES, Catalogue, write
from steps import (dashboard_counts, inside, focus_to, focused_list_item, new_m3u_profile,
                   new_xtream_profile, page_background_shown, save_and_personalise, see_welcome,
                   type_into, video_box, wait_full_screen)

# An M3U show of six episodes in two seasons, and a movie whose name shares the searched word.
SHOW = "Ocean Detectives"
EPISODES = ["%s S%02d E%02d" % (SHOW, season, episode)
            for season in (1, 2) for episode in (1, 2, 3)]
SHOW_MOVIE = "Ocean Life"


def journey_play_result(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.click_node(tree.find("the dashboard's search button", role="push button",
                                 name="Search", timeout=20))
    field = tree.find("the search field", role="text", name="Search Live TV, Movie or Series...",
                      timeout=20)
    tree.wait_focus("the search field", lambda n: tree.name(n) == tree.name(field))
    tree.find("the start text", role="label", name="Type to start searching...")
    step("the search page shows with the focus in its field")
    wait_until("the search page in the screen background colour",
               lambda: page_background_shown(session), timeout=10)
    step("the search page's body is painted in the screen background colour")

    movie = MOVIES[0][0]
    session.type_text(movie.split()[0].lower())
    results = tree.find("the result list", role="list", name="Search", timeout=20)
    del results
    focus_to(session, "the first result", lambda t, n: focused_list_item(t) == movie, key="Tab")
    step("the result %r is focused" % movie)
    session.key("Return")
    wait_full_screen(session)
    session.wait_for_motion("the result to play", video_box(session), timeout=40)
    step("the result plays full screen")


def open_search(session):
    tree = session.atspi
    session.click_node(tree.find("the dashboard's search button", role="push button",
                                 name="Search", timeout=20))
    field = tree.find("the search field", role="text", name="Search Live TV, Movie or Series...",
                      timeout=20)
    tree.wait_focus("the search field", lambda n: tree.name(n) == tree.name(field))
    return tree.find("the start text", role="label", name="Type to start searching...")


def seasons_shown(session, seasons):
    tree = session.atspi
    for season in seasons:
        tree.find("the chip of season %d" % season, role="push button",
                  name="SEASON %d" % season, timeout=30)
    step("the Series browser opens on the show, its seasons shown")


def journey_search_show_once(session):
    """Typing a word of an M3U show lists the show once, followed by the next match; a tap on
    it opens the Series browser on that show."""
    url = session.url
    lines = ["#EXTM3U"]
    for i, (name, group) in enumerate(LIVE_CHANNELS, 1):
        lines += ['#EXTINF:-1 group-title="%s",%s' % (group, name), url("live/%d.ts" % i)]
    for i, name in enumerate(EPISODES, 1):
        lines += ['#EXTINF:-1 group-title="Series",%s' % name, url("series/%d.mp4" % i)]
    lines += ['#EXTINF:-1 group-title="Movies",%s' % SHOW_MOVIE, url("movie/1.mp4")]
    write(os.path.join(session.web, "shows.m3u"), "\n".join(lines) + "\n")
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    type_into(session, "Profile Name", "Journey Shows")
    type_into(session, "M3U Link", url("shows.m3u"))
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": 1, "SERIES": len(EPISODES)})
    open_search(session)
    session.type_text("ocean")
    results = tree.find("the result list", role="list", name="Search", timeout=20)
    focus_to(session, "the first result", lambda t, n: focused_list_item(t) == EPISODES[0],
             key="Tab")
    session.key("Down")
    try:
        wait_until("the second result", lambda: focused_list_item(tree) == SHOW_MOVIE,
                   timeout=10)
    except JourneyFailure:
        raise JourneyFailure("the result after the show is %r, not the movie %r"
                             % (focused_list_item(tree), SHOW_MOVIE))
    step("the show is one result, the movie the next")
    x, y, w, h = tree.box(results)
    session.click(x + w // 3, y + 30)
    seasons_shown(session, (1, 2))


def journey_search_panel_show(session):
    """A panel series found by search opens the Series browser on it, with its seasons."""
    catalogue = Catalogue(session)
    session.start_app()
    new_xtream_profile(session, catalogue)
    open_search(session)
    session.type_text(PANEL_SERIES.lower())
    session.atspi.find("the result list", role="list", name="Search", timeout=20)
    focus_to(session, "the show's result", lambda t, n: focused_list_item(t) == PANEL_SERIES,
             key="Tab")
    session.key("Return")
    seasons_shown(session, (1, 2))


def journey_guide_settings(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.click_node(tree.find("the dashboard's settings button", role="push button",
                                 name="Settings", timeout=20))
    focus_to(session, "the guide tile", lambda t, n: t.name(n) == "EPG Program Guide")
    session.key("Return")
    field = tree.find("the address field", role="text", name="EPG URL", timeout=20)

    def save_address(address):
        session.click_node(field)
        session.key("ctrl+a")
        session.type_text(address)
        wait_until("the typed address", lambda: tree.text(field) == address)
        focus_to(session, "the save button", lambda t, n: t.name(n) == "Save")
        session.key("Return")

    # An address that fails first: the reset drops the playlist's guide and the card turns red.
    save_address(session.url("missing-guide.xml"))
    tree.gone("the loaded card to go", role="label", name="EPG loaded successfully", timeout=60)
    tree.gone("the loading card to go", role="label", name="Loading EPG...", timeout=60)
    step("a failing address leaves no guide")
    write(os.path.join(session.web, "own-guide.xml"), catalogue.guide())
    save_address(session.url("own-guide.xml"))
    tree.find("the loaded card", role="label", name="EPG loaded successfully", timeout=60)
    step("the own guide address is saved and loaded")
    session.click_node(tree.find("the reload button", role="push button", name="Reload EPG"))
    tree.find("the loaded card again", role="label", name="EPG loaded successfully", timeout=60)
    step("the guide reloads")


def reclassify_menu_beside_its_button(session):
    """The first row's reclassify menu opens whole inside the window, next to its button at the
    row's right end."""
    tree = session.atspi
    button = tree.find("the reclassify button", role="push button",
                       name="Move this category to another section", timeout=10)
    session.click_node(button)
    option = tree.find("the menu's first option", role="push button", name="Automatic (default)",
                       timeout=10)
    x, y, w, h = tree.box(option)
    bx, by, bw, bh = tree.box(button)
    if not inside((x, y, w, h), session.window_box()) or x + w < bx:
        raise JourneyFailure("the reclassify menu at %r is not beside its button at %r"
                             % ((x, y, w, h), (bx, by, bw, bh)))
    step("the reclassify menu opens beside its button")
    session.key("Escape")
    tree.gone("the reclassify menu to close", role="push button", name="Automatic (default)")


def journey_hide_category(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    session.click_node(tree.find("the live tile", role="push button", name="LIVE"))
    tree.find("the Sport category", role="label", name="Sport", timeout=30)
    step("the browser lists the Sport category")
    session.click_node(tree.find("the manage button", role="push button",
                                 name="Manage Categories", timeout=20))
    tree.find("the manager's hint", role="label",
              name="Drag to reorder, use the switch to hide/show.", timeout=20)
    reclassify_menu_beside_its_button(session)
    switch = tree.find("the Sport switch", name="Sport", role="toggle button")
    session.click_node(switch)
    wait_until("the switch to turn off",
               lambda: not tree.states(switch).contains(pyatspi.STATE_CHECKED), timeout=10)
    step("Sport switched off")
    session.key("Escape")
    tree.find("the News category", role="label", name="News", timeout=30)
    tree.gone("the Sport category to go", role="label", name="Sport", timeout=30)
    step("the browser no longer lists Sport")


RECLASSIFY = "Move this category to another section"


def manager_row_control(session, category, role, name):
    """Moves the focus by keys to the control of `category`'s row in the category manager."""
    tree = session.atspi
    focus_to(session, "the %s switch" % category,
             lambda t, n: t.role(n) == "toggle button" and t.name(n) == category)
    if role == "toggle button":
        return tree.focus()
    return focus_to(session, "the %s row's %s" % (category, name),
                    lambda t, n: t.role(n) == role and t.name(n) == name)


def reclassify_by_keys(session, category, section):
    """Opens the reclassify menu of `category`'s row by keys and chooses `section`."""
    manager_row_control(session, category, "push button", RECLASSIFY)
    session.key("Return")
    session.atspi.find("the reclassify menu", role="push button", name=section, timeout=10)
    # The menu may open with the focus on the entry in use: the wanted one is above or below.
    try:
        focus_to(session, "the %s entry" % section, lambda t, n: t.name(n) == section,
                 key="Down", limit=4)
    except JourneyFailure:
        focus_to(session, "the %s entry" % section, lambda t, n: t.name(n) == section,
                 key="Up", limit=4)
    session.key("Return")
    session.atspi.gone("the reclassify menu to close", role="push button",
                       name="Automatic (default)")


def open_manager_by_keys(session):
    tree = session.atspi
    focus_to(session, "the manage button", lambda t, n: t.name(n) == "Manage Categories")
    session.key("Return")
    tree.find("the manager's hint", role="label",
              name="Drag to reorder, use the switch to hide/show.", timeout=20)


def journey_hide_and_move_every_category(session):
    """Every live category of a panel hidden or moved to the movies, by keys: the live browser
    keeps its way to the manager, which still lists the moved category with where it went, and
    moving it back to automatic brings it back into the live browser."""
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_xtream_profile(session, catalogue)
    focus_to(session, "the live tile", lambda t, n: t.name(n) == "LIVE")
    session.key("Return")
    tree.find("the Panel Sport category", role="label", name="Panel Sport", timeout=30)
    step("the live browser lists Panel News and Panel Sport")

    open_manager_by_keys(session)
    switch = manager_row_control(session, "Panel News", "toggle button", "Panel News")
    session.key("space")
    wait_until("the Panel News switch to turn off",
               lambda: not tree.states(switch).contains(pyatspi.STATE_CHECKED), timeout=10)
    reclassify_by_keys(session, "Panel Sport", "Movies")
    tree.find("the moved row's note", role="label", name="Moved to: Movies", timeout=10)
    step("Panel News hidden and Panel Sport moved to the movies")

    session.key("Escape")
    tree.find("the empty view", role="label", name="No content found in this category.",
              timeout=30)
    open_manager_by_keys(session)
    tree.find("the moved category in the live manager", role="toggle button",
              name="Panel Sport", timeout=10)
    tree.find("where it went", role="label", name="Moved to: Movies", timeout=10)
    step("the live manager still lists Panel Sport, moved to the movies")

    reclassify_by_keys(session, "Panel Sport", "Automatic (default)")
    tree.gone("the moved note to go", role="label", name="Moved to: Movies", timeout=10)
    session.key("Escape")
    tree.find("Panel Sport back in the live browser", role="label", name="Panel Sport",
              timeout=30)
    wait_until("its channels in the list",
               lambda: any(tree.description(n) == "Panel Sport A"
                           for n in tree.find_all(role="list", name="Live Channels")), timeout=30)
    if tree.find_all(role="label", name="Panel News"):
        raise JourneyFailure("the hidden Panel News shows in the live browser")
    step("Panel Sport is back in the live browser, Panel News stays hidden")


JOURNEYS = {
    "search_show_once": journey_search_show_once,
    "search_panel_show": journey_search_panel_show,
    "search_hide_category": journey_hide_category,
    "search_hide_and_move_every_category": journey_hide_and_move_every_category,
    "search_play_result": journey_play_result,
    "search_guide_settings": journey_guide_settings,
}
