"""Hostile outside things the player meets and must live through: pictures that would take
gigabytes, a cache folder on a full disk."""

import os
import subprocess
import time

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue, write
from steps import click_first_channel, dashboard_counts, focused_list_item, new_m3u_profile

# Memory the player may gain while it meets the hostile pictures.
RSS_ALLOWANCE_MB = 100


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise JourneyFailure("no resident size for process %d" % pid)


def hostile_logo_playlist(session, count):
    """A playlist whose every channel's logo is a 30000 x 30000 PNG or a body that never ends."""
    url = session.url
    logos = [url("png?width=30000&height=30000"), url("endless?ctype=image/png")]
    lines = ["#EXTM3U"]
    for i in range(count):
        lines.append('#EXTINF:-1 tvg-logo="%s&n=%d" group-title="Hostile",Hostile %02d'
                     % (logos[i % 2], i, i + 1))
        lines.append(url("live/%d.ts" % (i + 1)))
    write(os.path.join(session.web, "playlist.m3u"), "\n".join(lines) + "\n")
    return url("playlist.m3u")


def journey_hostile_logos(session):
    """Channel logos that declare 30000 x 30000 pixels or never end: the live list keeps
    answering the arrow keys and the player's memory stays near where it was."""
    count = 12
    catalogue = Catalogue(session)
    catalogue.playlist = lambda: hostile_logo_playlist(session, count)
    # A small quarantine, so that the sanitised build's memory shows what the player keeps.
    session.env["ASAN_OPTIONS"] += ":quarantine_size_mb=16"
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue, counts={"LIVE": count})
    click_first_channel(session)
    start_mb = resident_mb(session.app.pid)
    step("resident memory with the live list open: %.0f MB" % start_mb)
    peak_mb = start_mb
    for press in range(count - 1):
        before = focused_list_item(tree)
        session.key("Down")
        wait_until("the list to answer Down (press %d, on %r)" % (press + 1, before),
                   lambda: focused_list_item(tree) not in (None, before), timeout=10)
        peak_mb = max(peak_mb, resident_mb(session.app.pid))
    # The endless bodies go on arriving after the last key: watch them for a while.
    watch_until = time.monotonic() + 10
    while time.monotonic() < watch_until:
        session.assert_app_alive()
        peak_mb = max(peak_mb, resident_mb(session.app.pid))
        time.sleep(0.5)
    step("peak resident memory with the hostile logos: %.0f MB" % peak_mb)
    if peak_mb > start_mb + RSS_ALLOWANCE_MB:
        raise JourneyFailure("the player grew from %.0f to %.0f MB" % (start_mb, peak_mb))
    session.key("Up")
    wait_until("the list to answer Up", lambda: focused_list_item(tree) is not None)
    step("the live list answered every key within bounded memory")


def full_file_system(session, where):
    """Mounts a small tmpfs at where and fills it to the last block; unmounted at the close."""
    os.makedirs(where, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,mode=0755", "tmpfs", where],
                   check=True)
    session.at_close(lambda: subprocess.run(["umount", "-l", where]))
    filler = subprocess.run(["dd", "if=/dev/zero", "of=" + os.path.join(where, "filler"),
                             "bs=64k"], capture_output=True)
    if b"No space left" not in filler.stderr:
        raise JourneyFailure("the cache folder did not fill: %r" % filler.stderr)
    free = os.statvfs(where)
    step("cache folder full (%d blocks free)" % free.f_bavail)


def journey_full_cache_folder(session):
    """The cache folder on a file system with no room left: the preview of a channel plays and
    the player keeps running."""
    if os.geteuid() != 0:
        raise JourneyFailure("this journey mounts a full file system and runs as root")
    catalogue = Catalogue(session)
    catalogue.make_clips()
    full_file_system(session, session.env["XDG_CACHE_HOME"])
    session.start_app()
    tree = session.atspi
    new_m3u_profile(session, catalogue)
    click_first_channel(session)
    preview = tree.find("the preview", name="Preview", timeout=30)
    session.wait_for_motion("the preview to play", tree.box(preview), timeout=40)
    time.sleep(2)
    session.assert_app_alive()
    step("the preview plays with the cache folder full")
    session.key("Escape")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})


JOURNEYS = {
    "hostile_logos": journey_hostile_logos,
    "full_cache_folder": journey_full_cache_folder,
}
