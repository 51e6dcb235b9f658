#!/usr/bin/env python3
"""The quick-setup page in a real browser: Debian's chromium driven by playwright-core, which is
installed from npm into a folder of this test's own on first use. A page of another site, served
on another port, tries to post a profile through the same browser and gets nothing in.

run_browser_test.py PEER_PROGRAM WORK_FOLDER
"""

import json
import os
import subprocess
import sys

from playwright_setup import CHROMIUM, HERE, BrowserMissing, ensure_playwright

PIN = "4821"


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def main():
    peer_program, work = sys.argv[1], sys.argv[2]
    try:
        module = ensure_playwright(work)
    except BrowserMissing as missing:
        fail(str(missing))
    peer = subprocess.Popen([peer_program, PIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    try:
        first = peer.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            fail("the service did not start")
        base = "http://127.0.0.1:%s" % first[1]
        env = dict(os.environ, HOME=work)
        driven = subprocess.run(["node", os.path.join(HERE, "form_test.mjs"), module, CHROMIUM,
                                 base, PIN], capture_output=True, text=True, timeout=180, env=env)
        print(driven.stdout)
        if driven.returncode != 0:
            fail("the browser run failed:\n" + driven.stderr[-4000:])
    finally:
        peer.stdin.close()
        rest = peer.stdout.read()
        peer.wait(timeout=20)
    lines = driven.stdout.splitlines()
    expect = ["SUCCESS Profile Sent!", "SUCCESS Profile Sent!",
              "ALERT Incorrect or invalid PIN code entered.", "CROSS-SITE 403 403"]
    if lines[:4] != expect:
        fail("the browser saw %r, expected %r" % (lines, expect))
    if any(line.startswith("BLOCKED") for line in lines):
        fail("the page asked for something beyond loopback: %r" % lines)
    profiles = [json.loads(line[len("PROFILE "):]) for line in rest.splitlines()
                if line.startswith("PROFILE ")]
    wanted = [{"name": "Browser M3U", "url": "http://127.0.0.1:9/list.m3u"},
              {"name": "Browser Panel", "url": "xtream://http://127.0.0.1:9:::ali:::şifré1ü"}]
    if profiles != wanted:
        fail("the service received %r, expected %r" % (profiles, wanted))
    print("the browser filled the form twice, saw the success pages and the wrong-PIN alert; "
          "a page of another site got nothing in")


if __name__ == "__main__":
    main()
