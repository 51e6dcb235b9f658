"""Global search from the dashboard, played from a result; the guide settings page loads the
user's own guide address."""

import os

import pyatspi

from harness import step, wait_until
from catalogue import MOVIES, Catalogue, write
from steps import focus_to, focused_list_item, new_m3u_profile, video_box, wait_full_screen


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
    switch = tree.find("the Sport switch", name="Sport", role="toggle button")
    session.click_node(switch)
    wait_until("the switch to turn off",
               lambda: not tree.states(switch).contains(pyatspi.STATE_CHECKED), timeout=10)
    step("Sport switched off")
    session.key("Escape")
    tree.find("the News category", role="label", name="News", timeout=30)
    tree.gone("the Sport category to go", role="label", name="Sport", timeout=30)
    step("the browser no longer lists Sport")


JOURNEYS = {
    "search_hide_category": journey_hide_category,
    "search_play_result": journey_play_result,
    "search_guide_settings": journey_guide_settings,
}
