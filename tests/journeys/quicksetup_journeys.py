"""Quick setup: the welcome screen's QR button shows a PIN and the setup address. A guesser on the
network (a small HTTP client) sends wrong PINs until the service stops taking anything; the
screen says so and offers to go on, which shows a new PIN. The phone (headless Chromium on the
setup page at the shown address) then sends a profile with it, and the player opens that
profile's dashboard."""

import base64
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.request

from harness import SOURCE_DIR, JourneyFailure, step
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import dashboard_counts, focus_to, see_welcome

BROWSER_DIR = os.path.join(SOURCE_DIR, "tests", "quicksetup", "browser")
sys.path.insert(0, BROWSER_DIR)
from playwright_setup import CHROMIUM, ensure_playwright  # noqa: E402

CHALLENGE = "VALDORA"
WRONG_PIN_LIMIT = 5
PIN_CHECK_GAP = 1.0  # seconds after a wrong PIN during which no PIN is checked


def encrypt(text, pin):
    """What the setup page does: UTF-16 code units XOR the PIN, as UTF-8, in Base64."""
    raw = text.encode("utf-16-le", "surrogatepass")
    units = [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]
    mixed = [u ^ ord(pin[i % len(pin)]) for i, u in enumerate(units)]
    joined = b"".join(u.to_bytes(2, "little") for u in mixed).decode("utf-16-le", "surrogatepass")
    return base64.b64encode(joined.encode("utf-8")).decode("ascii")


def send(setup, body):
    request = urllib.request.Request(setup + "/submit", data=json.dumps(body).encode("utf-8"),
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8")


def shown_pin(tree):
    label = tree.find("the PIN", role="label", contains="PIN: ", timeout=30)
    match = re.search(r"PIN: (\d{4})", tree.name(label) or tree.text(label))
    if not match:
        raise JourneyFailure("no four-digit PIN on %r" % tree.name(label))
    return match.group(1)


def phone_sends(session, setup, pin, name, playlist):
    """The phone's browser opens the setup page, fills it in and sends it; returns what it
    showed."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(session.binary)))
    module = ensure_playwright(os.path.join(build, "browser-test"))
    done = subprocess.run(["node", os.path.join(BROWSER_DIR, "phone_send.mjs"), module, CHROMIUM,
                           setup, pin, name, playlist], capture_output=True, text=True,
                          timeout=180, env=dict(os.environ, HOME=session.root))
    if done.returncode != 0:
        raise JourneyFailure("the phone's browser failed: %s" % done.stderr[-3000:])
    lines = done.stdout.splitlines()
    if any(line.startswith("BLOCKED") for line in lines):
        raise JourneyFailure("the setup page asked for more than its own host: %r" % lines)
    return lines[0] if lines else ""


def journey_quicksetup_phone_profile(session):
    catalogue = Catalogue(session)
    playlist = catalogue.playlist()
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    focus_to(session, "the quick-setup button",
             lambda t, n: t.name(n) == "QUICK SETUP WITH QR CODE")
    session.key("Return")
    pin = shown_pin(tree)
    address = tree.find("the setup address", role="label", contains=":8765", timeout=10)
    setup = tree.name(address) or tree.text(address)
    if not re.fullmatch(r"http://[0-9.]+:8765", setup):
        raise JourneyFailure("the setup address is %r" % setup)
    step("the screen shows PIN %s and %s" % (pin, setup))

    with urllib.request.urlopen(setup + "/", timeout=10) as page:
        if "Send to TV" not in page.read().decode("utf-8"):
            raise JourneyFailure("the setup page is not the form")
    step("the form page answers at the shown address")

    wrong = "1111" if pin != "1111" else "2222"
    guess = {"challenge": encrypt(CHALLENGE, wrong), "type": "m3u", "name": "Guess",
             "m3uUrl": encrypt(playlist, wrong)}
    for _ in range(WRONG_PIN_LIMIT):
        time.sleep(PIN_CHECK_GAP + 0.1)
        status, text = send(setup, guess)
        if status != 400 or text != "Incorrect or invalid PIN code entered.":
            raise JourneyFailure("a wrong PIN answered %d %r" % (status, text))
    step("%d wrong PINs are refused" % WRONG_PIN_LIMIT)
    tree.find("the lock-out text", role="label", contains="Too many wrong PINs", timeout=10)
    tree.wait_focus("the way on to have the focus",
                    lambda node: tree.name(node) == "Continue with a new PIN")
    time.sleep(PIN_CHECK_GAP + 0.1)
    status, _ = send(setup, {"challenge": encrypt(CHALLENGE, pin), "type": "m3u",
                             "name": "Guess", "m3uUrl": encrypt(playlist, pin)})
    if status != 429:
        raise JourneyFailure("the locked service answered the right PIN with %d" % status)
    step("the screen says the service takes nothing now, and even the right PIN is refused")

    session.key("Return")
    pin = shown_pin(tree)
    step("the user goes on and the screen shows PIN %s" % pin)

    shown = phone_sends(session, setup, pin, "Phone List", playlist)
    if shown != "SUCCESS Profile Sent!":
        raise JourneyFailure("the phone's page showed %r" % shown)
    step("the phone's browser shows the success page")
    tree.find("the received line", role="label",
              name="Profile received successfully! Saving...", timeout=10)
    step("the screen shows the profile as received")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})
    step("the sent profile's dashboard is open")


JOURNEYS = {
    "quicksetup_phone_profile": journey_quicksetup_phone_profile,
}
