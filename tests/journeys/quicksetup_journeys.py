"""Quick setup: the welcome screen's QR button shows a PIN and the setup address; a phone (here a
small HTTP client on loopback) sends a profile, and the player opens that profile's dashboard."""

import base64
import json
import re
import urllib.error
import urllib.request

from harness import JourneyFailure, step
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue
from steps import dashboard_counts, focus_to, see_welcome

CHALLENGE = "VALDORA"
SETUP = "http://127.0.0.1:8765"


def encrypt(text, pin):
    """What the setup page does: UTF-16 code units XOR the PIN, as UTF-8, in Base64."""
    raw = text.encode("utf-16-le", "surrogatepass")
    units = [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]
    mixed = [u ^ ord(pin[i % len(pin)]) for i, u in enumerate(units)]
    joined = b"".join(u.to_bytes(2, "little") for u in mixed).decode("utf-16-le", "surrogatepass")
    return base64.b64encode(joined.encode("utf-8")).decode("ascii")


def send(body):
    request = urllib.request.Request(SETUP + "/submit", data=json.dumps(body).encode("utf-8"),
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8")


def journey_quicksetup_phone_profile(session):
    catalogue = Catalogue(session)
    playlist = catalogue.playlist()
    session.start_app()
    tree = session.atspi
    see_welcome(session)
    focus_to(session, "the quick-setup button",
             lambda t, n: t.name(n) == "QUICK SETUP WITH QR CODE")
    session.key("Return")
    pin_label = tree.find("the PIN", role="label", contains="PIN: ", timeout=30)
    match = re.search(r"PIN: (\d{4})", tree.name(pin_label) or tree.text(pin_label))
    if not match:
        raise JourneyFailure("no four-digit PIN on %r" % tree.name(pin_label))
    pin = match.group(1)
    address = tree.find("the setup address", role="label", contains=":8765", timeout=10)
    step("the screen shows PIN %s and %s" % (pin, tree.name(address) or tree.text(address)))

    with urllib.request.urlopen(SETUP + "/", timeout=10) as page:
        if "Send to TV" not in page.read().decode("utf-8"):
            raise JourneyFailure("the setup page is not the form")
    step("the form page answers")

    wrong = "1111" if pin != "1111" else "2222"
    status, text = send({"challenge": encrypt(CHALLENGE, wrong), "type": "m3u",
                         "name": "Phone", "m3uUrl": encrypt(playlist, wrong)})
    if status != 400 or text != "Incorrect or invalid PIN code entered.":
        raise JourneyFailure("a wrong PIN answered %d %r" % (status, text))
    step("a wrong PIN is refused")

    status, text = send({"challenge": encrypt(CHALLENGE, pin), "type": "m3u",
                         "name": "Phone List", "m3uUrl": encrypt(playlist, pin)})
    if status != 200 or "Profile Sent!" not in text:
        raise JourneyFailure("the right PIN answered %d %r" % (status, text[:200]))
    tree.find("the received line", role="label",
              name="Profile received successfully! Saving...", timeout=10)
    step("the screen shows the profile as received")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": len(MOVIES)})
    step("the sent profile's dashboard is open")


JOURNEYS = {
    "quicksetup_phone_profile": journey_quicksetup_phone_profile,
}
