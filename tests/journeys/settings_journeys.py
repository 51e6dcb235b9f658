"""The settings hub: reached from the dashboard; the language changes the dashboard's texts at
once; a backup exported on one run restores the profile on a fresh home folder; a damaged backup
is refused and every profile is still there at the next start."""

import json
import os

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import (answer_file_dialog, dashboard_counts, focus_to, new_m3u_profile,
                   page_background_shown, see_welcome)

SETTINGS = "Settings"


def open_settings_by_pointer(session):
    tree = session.atspi
    session.click_node(tree.find("the dashboard's settings button", role="push button",
                                 name=SETTINGS, timeout=20))
    tree.find("the hub's language tile", role="push button", name="Language Options",
              timeout=20)
    tree.find("the version line", role="label", name="Valdora IPTV Player v1.0.71")
    step("the settings hub shows")
    wait_until("the settings hub in the screen background colour",
               lambda: page_background_shown(session), timeout=10)
    step("the settings hub is painted in the screen background colour")


def journey_language(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    open_settings_by_pointer(session)

    focus_to(session, "the language tile", lambda t, n: t.name(n) == "Language Options")
    session.key("Return")
    german = tree.find("the German row", role="push button", name="Deutsch", timeout=20)
    english = tree.find("the English row", role="push button", name="English")
    if tree.description(english) != "selected":
        raise JourneyFailure("English is not marked: %r" % tree.description(english))
    step("the language screen marks English")
    session.click_node(german)

    # The stack restarts at the dashboard, now in German: the movie tile reads "FILM".
    tree.find("the German movie tile", role="push button", name="FILM", timeout=60)
    tree.find("the German settings button", role="push button", name="Einstellungen",
              timeout=20)
    if tree.find_all(role="push button", name="Deutsch"):
        raise JourneyFailure("the language screen is still shown")
    step("the dashboard speaks German")


def use_fresh_home(session):
    """Points the next start at an empty home folder, as on another machine."""
    home = os.path.join(session.root, "second-home")
    dirs = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
    }
    for path in dirs.values():
        os.makedirs(path, exist_ok=True)
    session.env.update(dirs)


def open_backup_screen(session):
    open_settings_by_pointer(session)
    focus_to(session, "the backup tile", lambda t, n: t.name(n) == "Backup & Restore")
    session.key("Return")


def journey_backup_restore(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    open_backup_screen(session)
    export = tree.find("the export button", role="push button", name="Export Settings",
                       timeout=20)
    session.click_node(export)
    path = os.path.join(session.root, "exports", "my-backup.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    answer_file_dialog(session, path, select_all=True)
    tree.find("the success message", role="label", name="Backup file saved.", timeout=20)
    if not os.path.exists(path):
        raise JourneyFailure("no backup file at %s" % path)
    mode = os.stat(path).st_mode & 0o777
    if mode != 0o600:
        raise JourneyFailure("the backup file has mode %o, not 600" % mode)
    step("the backup file is written, owner only")
    session.stop_app()

    use_fresh_home(session)
    session.start_app()
    see_welcome(session)
    focus_to(session, "the restore button", lambda t, n: t.name(n) == "Restore from Backup",
             limit=40)
    session.key("Return")
    answer_file_dialog(session, path, select_all=False)
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})
    step("the restored profile loads on the fresh home folder")


def journey_bad_backup_keeps_profiles(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    path = os.path.join(session.root, "imports", "broken-backup.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"app": "valdora_iptv_player", "backupVersion": 1,
                   "data": {"app_lang": "de", "iptv_profiles": "[{broken"}}, out)

    open_backup_screen(session)
    card = tree.find("the import button", role="push button", name="Import Settings",
                     timeout=20)
    session.click_node(card)
    tree.find("the import question", role="label",
              name="This will overwrite your current profiles and settings. Continue?",
              timeout=20)
    confirms = wait_until("the dialog's import button",
                          lambda: [n for n in tree.find_all(role="push button",
                                                            name="Import Settings")
                                   if n != card], timeout=20)
    session.click_node(confirms[-1])
    answer_file_dialog(session, path, select_all=False)
    tree.find("the refusal", role="label", name="Invalid or corrupted backup file.", timeout=20)
    if tree.find_all(role="label", contains="Settings imported"):
        raise JourneyFailure("the refused backup is reported as imported")
    step("the damaged backup is refused with the import error")
    session.stop_app()

    session.start_app()
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})
    tree.find("the dashboard's English settings button", role="push button", name=SETTINGS,
              timeout=20)
    step("the next start opens the stored profile, in the language it had")


JOURNEYS = {
    "settings_language": journey_language,
    "settings_backup_restore": journey_backup_restore,
    "settings_bad_backup_keeps_profiles": journey_bad_backup_keeps_profiles,
}
