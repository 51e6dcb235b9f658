"""Debian's chromium and playwright-core, which is installed from npm into a folder of the build
on first use; shared by the real-browser test and the quick-setup journey."""

import fcntl
import os
import subprocess

PLAYWRIGHT = "playwright-core@1.66.0"
CHROMIUM = "/usr/bin/chromium"
HERE = os.path.dirname(os.path.abspath(__file__))


class BrowserMissing(Exception):
    pass


def ensure_playwright(folder):
    """The playwright-core module folder, installed into `folder` when it is not there yet. A lock
    keeps two test programs from installing into the same folder at once."""
    if not os.access(CHROMIUM, os.X_OK):
        raise BrowserMissing("Debian's chromium is not installed (scripts/deps installs it)")
    os.makedirs(folder, exist_ok=True)
    module = os.path.abspath(os.path.join(folder, "node_modules", "playwright-core"))
    with open(os.path.join(folder, ".install-lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(module):
            done = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix",
                                   folder, PLAYWRIGHT], capture_output=True, text=True,
                                  timeout=300)
            if done.returncode != 0 or not os.path.isdir(module):
                raise BrowserMissing("npm could not install %s: %s"
                                     % (PLAYWRIGHT, done.stderr[-2000:]))
    return module
