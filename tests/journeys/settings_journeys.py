"""The settings hub: reached from the dashboard; the language changes the dashboard's texts at
once; a backup exported on one run restores the profile on a fresh home folder."""

import os

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import dashboard_counts, focus_to, new_m3u_profile, page_background_shown, see_welcome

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


def journey_backup_restore(session):
    catalogue = Catalogue(session)
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    open_settings_by_pointer(session)
    focus_to(session, "the backup tile", lambda t, n: t.name(n) == "Backup & Restore")
    session.key("Return")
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


JOURNEYS = {
    "settings_language": journey_language,
    "settings_backup_restore": journey_backup_restore,
}
