#!/usr/bin/python3
"""Memory over time in the real player: zaps in the full-screen player, then preview switches
in the live browser, on the journeys' loopback clips, driven by X input events only.

After every switch it samples the player's resident memory, threads and open files from /proc
and prints one line each hundred switches; at the end, per phase, the growth per hundred
switches after the warm-up (the first hundred):
  zap        switches=500 rss_mb=... threads=... fds=... growth_mb_per_100=...
Usage: bench/soak.py [--player BIN] [--zaps N] [--previews N] [--interval SECONDS]
                     [--env NAME=VALUE]...
It starts its own virtual display (as the journeys do); the release build by default. It runs
with the system Python, whose python3-pyatspi the test packages install.
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "journeys"))

from harness import JourneyFailure, Session, wait_until  # noqa: E402
from catalogue import LIVE_CHANNELS, Catalogue  # noqa: E402
from player_journeys import focus_first_live_channel, openings  # noqa: E402
from steps import (close_player_by_keys, focused_list_item, new_m3u_profile,  # noqa: E402
                   video_box, wait_full_screen)

WARM_UP = 100
# Channel down, down, up, up: every press opens another of the three channels.
ZAP_KEYS = ["Page_Down", "Page_Down", "Page_Up", "Page_Up"]
# The live list's rows, top to bottom, on the journeys' 1920 x 1080 screen.
ROW_PITCH = 86
PREVIEW_ROWS = [1, 2, 1, 0]


def sample(pid):
    """(resident MB, threads, open files) of the process."""
    rss_mb = threads = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss_mb = int(line.split()[1]) / 1024
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss_mb, threads, len(os.listdir("/proc/%d/fd" % pid))


def zap(key):
    """A key press in the full-screen player; done when the player has opened another entry."""
    def act(session):
        opened = openings(session)
        session.key(key)
        wait_until("an opening after %s" % key, lambda: openings(session) > opened,
                   timeout=30, interval=0.05)
    return act


def tap_row(row):
    """A click on the live list's row; done when the preview plays the channel tapped."""
    def act(session):
        tree = session.atspi
        x, y, w, h = tree.box(tree.find("the channel list", role="list", name="Live Channels",
                                        timeout=10))
        session.click(x + w // 2, y + 40 + row * ROW_PITCH)
        name = LIVE_CHANNELS[row][0]
        wait_until("%r chosen" % name, lambda: focused_list_item(tree) == name, timeout=30)
        preview = tree.find("the preview", name="Preview", timeout=30)
        session.wait_for_motion("the preview of %r to play" % name, tree.box(preview))
    return act


def switch(session, action, interval):
    """One action that opens another entry, then the rest of the interval."""
    started = time.monotonic()
    action(session)
    rest = interval - (time.monotonic() - started)
    if rest > 0:
        time.sleep(rest)


def run_phase(session, name, actions, count, interval):
    """count switches by the actions in turn; prints samples and returns the growth per hundred switches."""
    pid = session.app.pid
    samples = []
    for n in range(1, count + 1):
        switch(session, actions[(n - 1) % len(actions)], interval)
        samples.append(sample(pid))
        if n % 100 == 0 or n == count:
            rss_mb, threads, fds = samples[-1]
            print("%-8s switches=%d rss_mb=%.1f threads=%d fds=%d" % (
                name, n, rss_mb, threads, fds), flush=True)
    if count <= WARM_UP:
        return None
    growth = (samples[-1][0] - samples[WARM_UP - 1][0]) * 100 / (count - WARM_UP)
    print("%-8s switches=%d start_rss_mb=%.1f warm_rss_mb=%.1f end_rss_mb=%.1f "
          "threads=%d..%d fds=%d..%d growth_mb_per_100=%.2f" % (
              name, count, samples[0][0], samples[WARM_UP - 1][0], samples[-1][0],
              min(s[1] for s in samples), max(s[1] for s in samples),
              min(s[2] for s in samples), max(s[2] for s in samples), growth), flush=True)
    return growth


def soak(session, zaps, previews, interval):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    new_m3u_profile(session, catalogue)
    focus_first_live_channel(session)
    if zaps:
        session.key("Return")
        wait_full_screen(session)
        session.wait_for_motion("the first channel to play", video_box(session), timeout=40)
        run_phase(session, "zap", [zap(key) for key in ZAP_KEYS], zaps, interval)
        close_player_by_keys(session)
        wait_until("the live list again", lambda: focused_list_item(session.atspi),
                   timeout=30)
    if previews:
        run_phase(session, "preview", [tap_row(row) for row in PREVIEW_ROWS], previews,
                  interval)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--player", default=os.path.join(
        SOURCE_DIR, "build", "release", "bin", "valdora_iptv_player"))
    parser.add_argument("--zaps", type=int, default=500)
    parser.add_argument("--previews", type=int, default=500)
    parser.add_argument("--interval", type=float, default=1.5,
                        help="seconds from one switch to the next (at least the opening)")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the player (repeatable)")
    args = parser.parse_args()
    os.environ.setdefault("JOURNEY_ARTIFACTS", tempfile.mkdtemp(prefix="soak-"))
    started = time.monotonic()
    try:
        with Session("soak", os.path.abspath(args.player)) as session:
            session.env.update(item.split("=", 1) for item in args.env)
            soak(session, args.zaps, args.previews, args.interval)
            session.stop_app()
    except JourneyFailure as failure:
        print("soak failed: %s (logs in %s)" % (failure, os.environ["JOURNEY_ARTIFACTS"]),
              file=sys.stderr)
        return 1
    print("soak done in %.0f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
