#!/usr/bin/env python3
"""Journeys through the real player.

run.py JOURNEY PLAYER_BINARY runs one journey; run.py --list prints every journey's name, one a
line, followed by " blocked" for a journey the program cannot complete yet.

Journeys live in the modules named *_journeys.py beside this file, one module an area; each
module has a JOURNEYS table (name -> function of a Session) and may have a BLOCKED table
(name -> the fault that stops it). Each journey starts the player in a session of its own (see
harness.py), drives it only with X input events and checks at each step what the screen shows.
"""

import glob
import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import Session, step  # noqa: E402


def load_journeys():
    """All journeys by name, and the names of the blocked ones."""
    journeys, blocked = {}, set()
    for path in sorted(glob.glob(os.path.join(HERE, "*_journeys.py"))):
        module = importlib.import_module(os.path.basename(path)[:-3])
        for name, journey in module.JOURNEYS.items():
            if name in journeys:
                raise SystemExit("journey %r is defined twice (%s)" % (name, path))
            journeys[name] = journey
        blocked.update(getattr(module, "BLOCKED", {}))
    return journeys, blocked


def main():
    journeys, blocked = load_journeys()
    if sys.argv[1:] == ["--list"]:
        for name in journeys:
            print(name + (" blocked" if name in blocked else ""))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in journeys:
        print("usage: run.py {--list | JOURNEY PLAYER_BINARY}; journeys: %s" %
              ", ".join(journeys), file=sys.stderr)
        return 2
    name, binary = sys.argv[1], sys.argv[2]
    started = time.monotonic()
    with Session(name, binary) as session:
        journeys[name](session)
        session.stop_app()
    step("%s passed in %.0f s" % (name, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
