"""The multi-view: from the dashboard two and then four channels play side by side, a tile is
chosen by key and by pointer, the picker changes a channel, and closing returns to the
dashboard with every player released."""

import math
import os
import time

from harness import JourneyFailure, step, wait_until
from catalogue import LIVE_CHANNELS, MOVIES, Catalogue, make_fading_hls
from steps import (dashboard_counts, focus_to, inside, new_m3u_profile, pick_by_keyboard,
                   save_and_personalise, see_welcome, slot, type_into, wait_full_screen,
                   wait_slot_plays)

AMBER = (255, 193, 7)


def open_multiview(session):
    catalogue = Catalogue(session)
    catalogue.make_clips()
    session.start_app()
    new_m3u_profile(session, catalogue)
    tree = session.atspi
    session.click_node(tree.find("the Multi-View button", role="push button", name="Multi-View"))
    tree.find("the multi-view's title", contains="Multi-View Media Split", timeout=30)
    step("the multi-view shows")


DEAD_CHANNEL = "Dead Channel"
FADING_CHANNEL = "Fading HLS"


class ExtraChannelCatalogue(Catalogue):
    """The journeys' playlist with one more live channel at a path of the provider."""

    def __init__(self, session, name, path):
        super().__init__(session)
        self.extra = (name, path)

    def playlist(self):
        url = super().playlist()
        name, path = self.extra
        with open(os.path.join(self.web, "playlist.m3u"), "a", encoding="utf-8") as f:
            f.write('#EXTINF:-1 tvg-name="%s" group-title="News",%s\n%s\n'
                    % (name, name, self.session.url(path)))
        return url


def open_multiview_with_dead_channel(session):
    """A channel whose address answers 404."""
    catalogue = ExtraChannelCatalogue(session, DEAD_CHANNEL, "live/missing.ts")
    catalogue.make_clips()
    open_multiview_with_extra(session, catalogue)


def open_multiview_with_extra(session, catalogue):
    session.start_app()
    see_welcome(session)
    type_into(session, "Profile Name", "Journey M3U")
    type_into(session, "M3U Link", catalogue.playlist())
    save_and_personalise(session)
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS) + 1, "MOVIE": len(MOVIES)})
    enter_multiview(session)


def enter_multiview(session):
    tree = session.atspi
    session.click_node(tree.find("the Multi-View button", role="push button", name="Multi-View"))
    tree.find("the multi-view's title", contains="Multi-View Media Split", timeout=30)
    step("the multi-view shows")


def find_in_slot(session, number, what, role=None, name=None, contains=None, timeout=20):
    """A showing node of the given kind that lies over slot number's picture."""
    tree = session.atspi

    def probe():
        sx, sy, sw, sh = tree.box(slot(session, number))
        for node in tree.find_all(role=role, name=name, contains=contains):
            x, y, w, h = tree.box(node)
            cx, cy = x + w // 2, y + h // 2
            if w > 0 and h > 0 and sx <= cx < sx + sw and sy <= cy < sy + sh:
                return node
        return None
    return wait_until(what, probe, timeout=timeout)


def add_buttons(session):
    return session.atspi.find_all(role="push button", name="Add Channel")


def empty_slot(session):
    """The Add Channel button of the first empty slot."""
    return session.atspi.find("an empty slot's Add Channel", role="push button",
                              name="Add Channel")


def pick_by_pointer(session, row=0):
    """In the open picker: clicks a row of the list (the first category's tab is shown)."""
    tree = session.atspi
    channels = tree.find("the picker's channel list", role="list", name="Channel Picker")
    x, y, w, h = tree.box(channels)
    session.click(x + w // 2, y + 6 + 26 + row * 58)


def is_amber(pixel):
    return all(abs(a - b) < 40 for a, b in zip(pixel, AMBER))


def wait_active(session, number):
    """The active tile wears the amber border, the others do not."""
    def only_active():
        picture = session.grab()
        for n in (1, 2):
            x, y, w, h = session.atspi.box(slot(session, n))
            # The border runs along the tile's left edge, just inside its 4-pixel margin.
            left = [picture.pixel(x - 3 + dx, y + h // 2) for dx in range(0, 4)]
            if any(is_amber(p) for p in left) != (n == number):
                return False
        return True
    wait_until("slot %d to be the active one" % number, only_active, timeout=30)
    step("slot %d is active" % number)


def click_control(session, number, name, done):
    """The active tile's controls hide after 4 s: a press on its picture shows them again, as a
    user does before reaching for one of its buttons. Returns once done() holds."""
    tree = session.atspi
    for attempt in range(6):
        x, y, w, h = tree.box(slot(session, number))
        # Never where the pointer already is: xdotool's synchronous move would wait for ever.
        session.click(x + w // 3 + 5 + 3 * attempt, y + h // 2 + 5)
        try:
            button = tree.find("the %s button" % name, role="push button", name=name,
                               timeout=4)
            bx, by, bw, bh = tree.box(button)
        except JourneyFailure:
            continue
        if bx >= 0 and by >= 0:
            session.click(bx + bw // 2, by + bh // 2)
            try:
                wait_until("the %s button to act" % name, done, timeout=10)
                return
            except JourneyFailure:
                continue
    raise JourneyFailure("the %s button of slot %d never acted" % (name, number))


def white_share(picture, box):
    """The share of the box's samples that are near white: the channel buttons' thin arrows
    take a few of them, the picture under the buttons none."""
    samples = picture.samples(box)
    return len([p for p in samples if min(p) > 200]) / max(1, len(samples))


def red_share_of(picture, box):
    """The share of the box's samples that are the Remove icon's red."""
    samples = picture.samples(box)
    return len([p for p in samples if p[0] > 180 and p[1] < 110 and p[2] < 110]) / \
        max(1, len(samples))


def disc_spread(picture, box):
    """How far apart the colours of a round button's disc are, read on a circle around its
    icon: a solid disc reads one colour, a see-through one changes with the picture under it
    and vanishes over a black side bar."""
    x, y, w, h = box
    cx, cy, r = x + w / 2, y + h / 2, min(w, h) * 0.36
    ring = [picture.pixel(int(cx + r * math.cos(a * math.pi / 8)),
                          int(cy + r * math.sin(a * math.pi / 8))) for a in range(16)]
    return max(max(p[c] for p in ring) - min(p[c] for p in ring) for c in range(3))


CONTROLS = ("Remove", "Channel up", "Channel down")


def controls_in(tree, tile):
    """The boxes of the showing controls that lie over the tile, by name."""
    x, y, w, h = tile
    boxes = {}
    for node in tree.find_all(role="push button"):
        name = tree.name(node)
        if name in CONTROLS:
            box = tree.box(node)
            cx, cy = box[0] + box[2] // 2, box[1] + box[3] // 2
            if box[2] > 0 and x <= cx < x + w and y <= cy < y + h:
                boxes[name] = box
    return boxes


def controls_drawn(session, number, size):
    """A press on the playing picture of the active tile shows its controls: the Remove button's
    red icon and the channel buttons' white arrows are drawn over the picture, inside the tile,
    on solid discs that read whole over any picture.
    The controls hide again after 4 s, and the tree is read slowly under load: the buttons are
    found in one reading and the screen is grabbed once. The screen is kept as evidence."""
    tree = session.atspi
    for attempt in range(6):
        # Read again each time: the tiles move while the window changes its size.
        tile = tree.box(slot(session, number))
        x, y, w, h = tile
        session.click(x + w // 3 + 9 + 3 * attempt, y + h // 2 + 7)
        time.sleep(0.5)
        try:
            boxes = controls_in(tree, tile)
        except Exception as error:  # the tree changes under a walk, or answers late: try again
            step("the tree could not be read (%r)" % error)
            continue
        picture = session.grab()
        if len(boxes) < len(CONTROLS):
            step("slot %d shows only %s" % (number, sorted(boxes)))
            continue
        for name, box in boxes.items():
            if not inside(box, tile):
                raise JourneyFailure("the %s button at %r runs past slot %d's tile %r at %s"
                                     % (name, box, number, tile, size))
        shares = (red_share_of(picture, boxes["Remove"]),
                  white_share(picture, boxes["Channel up"]),
                  white_share(picture, boxes["Channel down"]))
        step("slot %d's controls: red %.2f, white %.2f and %.2f" % ((number,) + shares))
        if shares[0] > 0.05 and shares[1] > 0.004 and shares[2] > 0.004:
            for name in ("Channel up", "Channel down"):
                spread = disc_spread(picture, boxes[name])
                if spread > 40:
                    picture.save_png(os.path.join(session.artifacts, "%s-disc-%s.png"
                                                  % (session.name, size)))
                    raise JourneyFailure("the %s button's disc of slot %d changes with the "
                                         "picture under it (spread %d) at %s"
                                         % (name, number, spread, size))
            path = os.path.join(session.artifacts, "%s-slot%d-%s.png"
                                % (session.name, number, size))
            picture.save_png(path)
            step("slot %d's controls are drawn over its picture at %s (%s)" % (number, size, path))
            return
    raise JourneyFailure("slot %d's Remove and channel buttons are never drawn over its playing "
                         "picture at %s" % (number, size))


def frame_pixel(pixel):
    """The frame's band around a picture: greys from the tile's dark colour to the focus ring's
    white, or the active slot's amber blended with them at its edges; never a colour of the
    picture."""
    r, g, b = pixel
    grey = max(pixel) - min(pixel) < 45
    amber = r > g > b and b < 70 and abs(g - 0.76 * r) < 30
    return grey or amber


def band_rows(tile):
    """The pixels of the band just inside each tile's edge, along its straight sides."""
    x, y, w, h = tile
    points = []
    for inset in range(1, 5):
        for i in range(w // 4, 3 * w // 4, 4):
            points += [(x + i, y + h - 1 - inset)]
        for j in range(h // 4, 3 * h // 4, 4):
            points += [(x + inset, y + j), (x + w - 1 - inset, y + j)]
    return points


def pictures_inside_frames(session, count, size):
    """Each tile's picture stays inside its frame: the band along the tile's bottom and sides
    shows the frame, never the picture running past it. Read again a few times while the tiles
    may still be moving after a change of the window's size."""
    tree = session.atspi
    for attempt in range(5):
        tiles = [tree.box(slot(session, number)) for number in range(1, count + 1)]
        picture = session.grab()
        past = [(number, point) for number, tile in enumerate(tiles, 1)
                for point in band_rows(tile) if not frame_pixel(picture.pixel(*point))]
        if not past:
            step("every picture stays inside its tile's frame at %s" % size)
            return
        time.sleep(1)
    picture.save_png(os.path.join(session.artifacts, "%s-frames-%s.png" % (session.name, size)))
    number, point = past[0]
    raise JourneyFailure("slot %d's picture runs past its frame at %r (%r) at %s: %d pixels"
                         % (number, point, picture.pixel(*point), size, len(past)))


def picker_open(session):
    return session.atspi.find_all(role="text", name="Search by channel name...")


def click_change(session, number):
    click_control(session, number, "Change", lambda: picker_open(session))


def mpv_threads(pid):
    """How many of the program's threads belong to libmpv."""
    count = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("mpv") or name in ("core", "demux", "vo", "ao", "cache"):
            count += 1
    return count


def journey_multiview_two_then_four(session):
    open_multiview(session)
    tree = session.atspi
    if len(add_buttons(session)) != 2:
        raise JourneyFailure("the multi-view does not open with two empty slots")

    # Slot 1 by keyboard.
    focus_to(session, "slot 1's Add Channel", lambda t, n: t.name(n) == "Add Channel")
    session.key("Return")
    pick_by_keyboard(session, LIVE_CHANNELS[0][0])
    wait_slot_plays(session, 1)

    # Slot 2 by pointer.
    session.click_node(tree.find("slot 2's Add Channel", role="push button", name="Add Channel"))
    pick_by_pointer(session, row=1)
    wait_slot_plays(session, 2)
    controls_drawn(session, 1, "two-1280x720")

    session.click_node(tree.find("the layout choice 4", role="push button", name="4"))
    wait_until("two more empty slots", lambda: len(add_buttons(session)) == 2, timeout=10)
    step("the four layout shows two more empty slots")
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, LIVE_CHANNELS[2][0])
    wait_slot_plays(session, 3)
    session.click_node(empty_slot(session))
    pick_by_pointer(session, row=0)
    wait_slot_plays(session, 4)
    for number in (1, 2):
        wait_slot_plays(session, number)
    step("four channels play side by side")
    controls_drawn(session, 1, "four-1280x720")
    pictures_inside_frames(session, 4, "four-1280x720")
    session.key("F11")
    wait_full_screen(session)
    controls_drawn(session, 1, "four-1920x1080")
    pictures_inside_frames(session, 4, "four-1920x1080")


def journey_multiview_select_change_close(session):
    open_multiview(session)
    tree = session.atspi
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, LIVE_CHANNELS[0][0])
    wait_slot_plays(session, 1)
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, LIVE_CHANNELS[1][0])
    wait_slot_plays(session, 2)
    wait_active(session, 1)
    controls_drawn(session, 1, "two-1280x720")
    before = mpv_threads(session.app.pid)
    step("%d libmpv threads while two slots play" % before)

    # By key: the tile's focus and Enter.
    focus_to(session, "slot 2", lambda t, n: t.name(n) == "Slot 2")
    session.key("Return")
    wait_active(session, 2)
    # By pointer: a press on the first tile's picture.
    x, y, w, h = tree.box(slot(session, 1))
    session.click(x + w // 3, y + h // 2)
    wait_active(session, 1)

    # The active slot's Change button opens the picker; the pick replaces the channel.
    click_change(session, 1)
    pick_by_keyboard(session, LIVE_CHANNELS[2][0])
    wait_until("slot 1 to show the new channel",
               lambda: LIVE_CHANNELS[2][0] in tree.description(slot(session, 1)), timeout=15)
    wait_slot_plays(session, 1)

    session.key("Escape")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS), "MOVIE": 1})
    wait_until("every libmpv thread to end", lambda: mpv_threads(session.app.pid) == 0,
               timeout=20)
    step("back on the dashboard with every player released")


def wait_failing(session, number):
    """The slot shows that its stream fails: reconnecting, or already its error view."""
    tree = session.atspi

    def failing():
        texts = [tree.text_of(node) for node in tree.find_all(role="label")]
        return any(t.startswith("Reconnecting (") or t == "Connection Error" for t in texts)
    wait_until("slot %d to show its failing stream" % number, failing, timeout=60)
    step("slot %d shows its failing stream" % number)


def journey_multiview_failing_slot(session):
    """A channel that answers 404: its slot can be removed and changed while it reconnects,
    ends in the error view after its retries, and a removed slot stays gone."""
    open_multiview_with_dead_channel(session)
    tree = session.atspi

    # Removed while it reconnects: the slot empties at once and stays empty.
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, DEAD_CHANNEL)
    wait_failing(session, 1)
    click_control(session, 1, "Remove", lambda: len(add_buttons(session)) == 2)
    step("the failing slot is removed")
    time.sleep(10)
    if len(add_buttons(session)) != 2:
        raise JourneyFailure("the removed slot came back")

    # Changed while it reconnects: the picked channel plays in its place.
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, DEAD_CHANNEL)
    wait_failing(session, 1)
    click_change(session, 1)
    pick_by_keyboard(session, LIVE_CHANNELS[1][0])
    wait_until("slot 1 to show %s" % LIVE_CHANNELS[1][0],
               lambda: LIVE_CHANNELS[1][0] in tree.description(slot(session, 1)), timeout=15)
    wait_slot_plays(session, 1)
    step("the failing slot was changed to a working channel")

    # Left alone, the stream that never opens ends in the error view, whose close empties it.
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, DEAD_CHANNEL)
    find_in_slot(session, 2, "slot 2's error view", role="label", contains="Connection Error",
                 timeout=90)
    step("the failing slot shows its error view after its retries")
    find_in_slot(session, 2, "the error view's retry", role="push button", name="Try Again")
    close = find_in_slot(session, 2, "the error view's close", role="push button",
                         name="Remove")
    session.click_node(close)
    wait_until("slot 2 to be empty", lambda: len(add_buttons(session)) == 1, timeout=10)

    # The next opening brings back the working channel and nothing of the failing one.
    session.key("Escape")
    dashboard_counts(session, {"LIVE": len(LIVE_CHANNELS) + 1, "MOVIE": len(MOVIES)})
    enter_multiview(session)
    wait_until("slot 1 to come back with %s" % LIVE_CHANNELS[1][0],
               lambda: LIVE_CHANNELS[1][0] in tree.description(slot(session, 1)), timeout=15)
    wait_slot_plays(session, 1)
    if len(add_buttons(session)) != 1:
        raise JourneyFailure("a removed slot came back on the next opening")
    step("only the working channel came back")


def journey_multiview_fading_hls(session):
    """An HLS channel that plays its first segments and then fails: its slot says so, ends in
    the error view with retry and close soon after, and a click low on the failed slot makes it
    the active one. A playing slot's Remove still acts 5 s after the slot was chosen."""
    catalogue = ExtraChannelCatalogue(session, FADING_CHANNEL, "hls/fading/index.m3u8")
    catalogue.make_clips()
    make_fading_hls(os.path.join(session.web, "hls", "fading"),
                    os.path.join(session.web, "clips", "live.ts"))
    open_multiview_with_extra(session, catalogue)
    tree = session.atspi

    session.click_node(empty_slot(session))
    pick_by_keyboard(session, LIVE_CHANNELS[0][0])
    wait_slot_plays(session, 1)
    session.click_node(empty_slot(session))
    pick_by_keyboard(session, FADING_CHANNEL)
    wait_slot_plays(session, 2)
    wait_failing(session, 2)
    find_in_slot(session, 2, "slot 2's error view", role="label", contains="Connection Error",
                 timeout=30)
    find_in_slot(session, 2, "the error view's retry", role="push button", name="Try Again")
    close = find_in_slot(session, 2, "the error view's close", role="push button",
                         name="Remove")
    step("the fading channel ends in its error view")

    # A press low on the failed slot, below its error view, chooses it.
    x, y, w, h = tree.box(slot(session, 1))
    session.click(x + w // 3, y + h // 2)
    wait_active(session, 1)
    x, y, w, h = tree.box(slot(session, 2))
    session.click(x + w // 2, y + h * 7 // 8)
    wait_active(session, 2)
    session.click_node(close)
    wait_until("slot 2 to be empty", lambda: len(add_buttons(session)) == 1, timeout=10)

    # The pointer stays over the chosen slot: its controls stay for the click.
    x, y, w, h = tree.box(slot(session, 1))
    session.click(x + w // 3 + 7, y + h // 2 + 3)
    wait_active(session, 1)
    time.sleep(5)
    remove = find_in_slot(session, 1, "slot 1's Remove", role="push button", name="Remove",
                          timeout=3)
    session.click_node(remove)
    wait_until("slot 1 to be empty", lambda: len(add_buttons(session)) == 2, timeout=10)
    step("Remove acts 5 s after the slot was chosen")


JOURNEYS = {
    "multiview_two_then_four": journey_multiview_two_then_four,
    "multiview_select_change_close": journey_multiview_select_change_close,
    "multiview_failing_slot": journey_multiview_failing_slot,
    "multiview_fading_hls": journey_multiview_fading_hls,
}
