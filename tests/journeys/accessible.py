"""Reads the player's accessibility tree (AT-SPI) the way a screen reader does."""

import time

import pyatspi
from gi.repository import GLib

from harness import JourneyFailure, step, wait_until

# Subtrees that are not on the screen are skipped: they are not what the user sees, and a
# walk through them over D-Bus is slow.
SKIP_HIDDEN = True


class Tree:
    def __init__(self, session):
        self.session = session
        self.root = None
        # The node that last announced it took the focus: reading the focus from the events a
        # screen reader gets is one call, where a walk of the tree is hundreds.
        self._announced = None
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1:
            self._announced = event.source

    def _pump_events(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def wait_for_app(self, pid):
        def find():
            self.session.assert_app_alive()
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid:
                    return app
            return None
        self.root = wait_until("the player on the accessibility bus", find, timeout=60,
                               interval=0.25)

    def forget_app(self):
        self.root = None
        self._announced = None

    # --- reading nodes ---

    @staticmethod
    def role(node):
        return node.getRoleName()

    @staticmethod
    def name(node):
        return node.name or ""

    @staticmethod
    def description(node):
        return node.description or ""

    @staticmethod
    def states(node):
        return node.getState()

    def showing(self, node):
        state = node.getState()
        return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)

    def focused(self, node):
        return node.getState().contains(pyatspi.STATE_FOCUSED)

    def box(self, node):
        """The node's area on the screen: (x, y, width, height)."""
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (extents.x, extents.y, extents.width, extents.height)

    def text(self, node):
        """What a label or field shows: its text, else its name."""
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return self.name(node)

    def describe(self, node):
        try:
            extra = self.description(node)
            return "%s %r%s" % (self.role(node), self.name(node),
                                " (%r)" % extra if extra else "")
        except Exception:
            return "<gone>"

    # --- walking ---

    def walk(self, node=None):
        """Every showing node under node (the window's content when None), depth first."""
        node = node or self.root
        if node is None:
            raise JourneyFailure("the player is not on the accessibility bus")
        stack = [node]
        while stack:
            current = stack.pop()
            if current is None:
                continue
            if current is not self.root and SKIP_HIDDEN and not self.showing(current):
                continue
            yield current
            count = current.childCount
            # Very wide containers are the virtual lists' cells or big tables; their focus is
            # read from the list itself.
            for i in range(min(count, 400) - 1, -1, -1):
                stack.append(current.getChildAtIndex(i))

    def find_all(self, role=None, name=None, contains=None, node=None):
        out = []
        for item in self.walk(node):
            if role is not None and self.role(item) != role:
                continue
            label = self.name(item)
            if name is not None and label != name:
                continue
            if contains is not None and contains.lower() not in (
                    label + " " + self.text_of(item)).lower():
                continue
            out.append(item)
        return out

    def text_of(self, node):
        role = self.role(node)
        if role in ("label", "text", "entry", "password text", "heading", "static"):
            try:
                return self.text(node)
            except Exception:
                return ""
        return ""

    def find(self, what, role=None, name=None, contains=None, timeout=20, node=None):
        """Waits for a showing node that matches and returns it."""
        def probe():
            self.session.assert_app_alive()
            found = self.find_all(role=role, name=name, contains=contains, node=node)
            return found[0] if found else None
        return wait_until(what, probe, timeout=timeout)

    def gone(self, what, role=None, name=None, contains=None, timeout=20):
        def probe():
            self.session.assert_app_alive()
            return not self.find_all(role=role, name=name, contains=contains)
        wait_until(what, probe, timeout=timeout)

    def focus(self):
        """The node that has the keyboard focus, or None."""
        self._pump_events()
        announced = self._announced
        if announced is not None:
            try:
                if self.focused(announced) and self.showing(announced):
                    return announced
            except Exception:  # gone since it announced itself
                pass
        for item in self.walk():
            if self.focused(item):
                return item
        return None

    def wait_focus(self, what, test, timeout=15):
        """Waits until the focused node passes test(node) and returns it."""
        def probe():
            self.session.assert_app_alive()
            node = self.focus()
            return node if node is not None and test(node) else None
        try:
            return wait_until(what, probe, timeout=timeout)
        except JourneyFailure:
            node = self.focus()
            raise JourneyFailure("timed out waiting for %s; the focus is on %s" % (
                what, self.describe(node) if node is not None else "nothing"))

    def wait_focus_moved(self, before, timeout=1.5):
        """Waits until the focus leaves the node before (None: nothing had it) and returns the
        node that has it then; returns the current focus when it has not moved by timeout."""
        deadline = time.monotonic() + timeout
        while True:
            self.session.assert_app_alive()
            try:
                node = self.focus()
            except Exception:  # the tree changes under a walk: try again
                node = before
            if node is not None and node != before:
                return node
            if time.monotonic() > deadline:
                return node
            time.sleep(0.05)

    def all_texts(self):
        """Every label's text on the screen, for assertions about what is shown."""
        out = []
        for item in self.walk():
            if self.role(item) in ("label", "heading"):
                value = self.text(item)
                if value:
                    out.append(value)
        return out

    def wait_text(self, what, test, timeout=20):
        def probe():
            self.session.assert_app_alive()
            texts = self.all_texts()
            hit = [t for t in texts if test(t)]
            return hit[0] if hit else None
        return wait_until(what, probe, timeout=timeout)

    def dump(self):
        lines = []

        def visit(node, depth):
            if node is None or depth > 60:
                return
            try:
                showing = self.showing(node)
                extra = ""
                if self.focused(node):
                    extra += " [FOCUSED]"
                if not showing and node is not self.root:
                    lines.append("  " * depth + "(hidden) " + self.describe(node))
                    return
                try:
                    extra += " " + repr(self.box(node))
                except Exception:
                    pass
                text = self.text_of(node)
                if text and text != self.name(node):
                    extra += " text=%r" % text
                lines.append("  " * depth + self.describe(node) + extra)
                for i in range(min(node.childCount, 400)):
                    visit(node.getChildAtIndex(i), depth + 1)
            except Exception as error:
                lines.append("  " * depth + "<error %r>" % error)

        visit(self.root, 0)
        return "\n".join(lines) + "\n"


def settle(seconds=0.3):
    """A short pause for an animation the user would also wait for (focus fades take 150 ms)."""
    time.sleep(seconds)


__all__ = ["Tree", "settle", "step"]
