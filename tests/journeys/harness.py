"""Runs the real player the way a user meets it, and reads what it shows.

A Session starts, each on its own: an X server (Xvfb on a free display, its screen mirrored to
a file so pixels can be read), the openbox window manager, a private D-Bus session with the
accessibility bus, the fake provider on 127.0.0.1 serving files made at test time, and the
player with a fresh home folder. Input reaches the player only as X events (xdotool, XTest);
what it shows is read through the accessibility tree (AT-SPI) and the screen's pixels.
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
PROVIDER = os.path.join(SOURCE_DIR, "tests", "fixtures", "provider.py")
SCREEN_W, SCREEN_H = 1920, 1080

# A loaded machine (sanitised build, software GL) is slow: waits are generous, and every wait
# polls, so a quick machine does not pay for them.
SLOW = float(os.environ.get("JOURNEY_TIME_SCALE", "1"))


class JourneyFailure(AssertionError):
    pass


def step(text):
    print("[journey] " + text, flush=True)


def wait_until(what, probe, timeout=20.0, interval=0.1):
    """Polls probe() until it returns something true and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout * SLOW
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the tree changes under a walk: try again
            last_error = error
        if time.monotonic() > deadline:
            detail = " (last error: %r)" % last_error if last_error else ""
            raise JourneyFailure("timed out waiting for " + what + detail)
        time.sleep(interval)


class Screen:
    """The X screen as Xvfb mirrors it into a file in XWD format: read without any tool."""

    def __init__(self, path):
        self.path = path

    def grab(self):
        with open(self.path, "rb") as f:
            data = f.read()
        header = struct.unpack(">25I", data[:100])
        header_size, ncolors = header[0], header[19]
        width, height = header[4], header[5]
        bits_per_pixel, bytes_per_line = header[11], header[12]
        if bits_per_pixel != 32:
            raise JourneyFailure("unexpected screen depth %d" % bits_per_pixel)
        offset = header_size + ncolors * 12
        return Picture(data[offset:offset + bytes_per_line * height], width, height,
                       bytes_per_line)


class Picture:
    def __init__(self, pixels, width, height, stride):
        self.pixels = pixels
        self.width = width
        self.height = height
        self.stride = stride

    def pixel(self, x, y):
        i = y * self.stride + x * 4
        b, g, r = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return r, g, b

    def samples(self, box, step_count=24):
        """A grid of pixels inside box (x, y, w, h), inset from its edges."""
        x, y, w, h = box
        out = []
        for j in range(1, step_count):
            for i in range(1, step_count):
                px = min(self.width - 1, max(0, x + w * i // step_count))
                py = min(self.height - 1, max(0, y + h * j // step_count))
                out.append(self.pixel(px, py))
        return out

    def save_png(self, path):
        import zlib
        rows = []
        for y in range(self.height):
            row = bytearray(b"\0")
            base = y * self.stride
            line = self.pixels[base:base + self.width * 4]
            for x in range(0, len(line), 4):
                row += bytes((line[x + 2], line[x + 1], line[x]))
            rows.append(bytes(row))
        raw = zlib.compress(b"".join(rows), 3)

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", raw))
            f.write(chunk(b"IEND", b""))


def distinct_colours(samples):
    return len(set((r // 16, g // 16, b // 16) for r, g, b in samples))


def difference(a, b):
    """The share of sample points whose colour differs clearly between two grabs."""
    changed = sum(1 for p, q in zip(a, b) if max(abs(p[i] - q[i]) for i in range(3)) > 24)
    return changed / max(1, len(a))


class Session:
    """Everything one journey runs in; use as a context manager."""

    def __init__(self, name, binary):
        self.name = name
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="journey-%s-" % name)
        self.artifacts = os.environ.get("JOURNEY_ARTIFACTS", os.path.join(self.root, "artifacts"))
        os.makedirs(self.artifacts, exist_ok=True)
        self.web = os.path.join(self.root, "web")
        os.makedirs(self.web)
        self.processes = []
        self.closers = []
        self.app = None
        self.app_log = None
        self.env = None
        self.port = None
        self.screen = None
        self.atspi = None

    # --- set-up ---

    def __enter__(self):
        try:
            self._start_display()
            self._start_bus()
            self._start_window_manager()
            self._start_provider()
            self._make_home()
            import accessible
            self.atspi = accessible.Tree(self)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None:
            self.keep_evidence()
        self.close()
        return False

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        fbdir = os.path.join(self.root, "fb")
        os.makedirs(fbdir)
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (SCREEN_W, SCREEN_H), "-fbdir", fbdir, "-nolisten", "tcp",
             "-noreset", "+extension", "GLX", "+extension", "RANDR"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.root, "xvfb.log"), "wb"), start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30 * SLOW
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or xvfb.poll() is not None:
                raise JourneyFailure("Xvfb did not start")
            piece = os.read(read_end, 16)
            if not piece:
                raise JourneyFailure("Xvfb did not report its display")
            number += piece
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.screen = Screen(os.path.join(fbdir, "Xvfb_screen0"))
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "LANG": "en_US.UTF-8",
            "LC_ALL": "en_US.UTF-8",
            "GDK_BACKEND": "x11",
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "0",
            "GTK_A11Y": "atspi",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.env.setdefault("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1")

    def _start_bus(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise JourneyFailure("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The test reads the tree through the same buses as the player.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = self.display
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def _start_window_manager(self):
        ready = os.path.join(self.root, "openbox-ready")
        self._spawn(["openbox", "--startup", "touch " + ready], stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.root, "openbox.log"), "wb"))
        wait_until("the window manager", lambda: os.path.exists(ready), timeout=30)

    def _start_provider(self):
        provider = self._spawn([sys.executable, PROVIDER, "--root", self.web, "--watch-stdin"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=open(os.path.join(self.root, "provider.log"), "wb"))
        line = provider.stdout.readline().decode()
        if not line.startswith("PORT "):
            raise JourneyFailure("the provider did not start")
        self.port = int(line.split()[1])
        self.provider = provider

    def at_close(self, undo):
        """Runs undo() when the session closes, after its processes have ended."""
        self.closers.append(undo)

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path.lstrip("/"))

    def _make_home(self):
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        dirs = {
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
        }
        for path in dirs.values():
            os.makedirs(path, exist_ok=True)
        self.env.update(dirs)

    # --- the player ---

    def start_app(self):
        log_path = os.path.join(self.artifacts, "%s-player.log" % self.name)
        self.app_log = open(log_path, "ab")
        self.app = self._spawn([self.binary], stdout=self.app_log, stderr=subprocess.STDOUT,
                               cwd=self.env["HOME"])
        step("player started (pid %d)" % self.app.pid)
        self.atspi.wait_for_app(self.app.pid)
        self.window = wait_until("the player's window", self._find_window, timeout=60)
        wait_until("the window to have the input focus",
                   lambda: self.active_window() == self.window, timeout=20)

    def stop_app(self):
        """Closes the window as a user would (the window manager's Alt+F4) and waits for exit."""
        if self.app is None:
            return
        self.key("alt+F4")
        try:
            self.app.wait(timeout=30 * SLOW)
        except subprocess.TimeoutExpired:
            raise JourneyFailure("the player did not quit after its window was closed")
        finally:
            if self.app.poll() is None:
                self.app.kill()
                self.app.wait()
        code = self.app.returncode
        self.processes.remove(self.app)
        self.app = None
        self.atspi.forget_app()
        if code not in (0,):
            raise JourneyFailure("the player exited with status %d" % code)

    def assert_app_alive(self):
        if self.app is not None and self.app.poll() is not None:
            raise JourneyFailure("the player exited (status %d)" % self.app.returncode)

    def _find_window(self):
        self.assert_app_alive()
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                             env=self.env, capture_output=True, text=True)
        ids = [int(x) for x in out.stdout.split()]
        return ids[-1] if ids else None

    def active_window(self):
        out = subprocess.run(["xdotool", "getactivewindow"], env=self.env, capture_output=True,
                             text=True)
        return int(out.stdout.strip()) if out.returncode == 0 and out.stdout.strip() else None

    def window_box(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.window)],
                             env=self.env, capture_output=True, text=True, check=True)
        values = dict(line.split("=", 1) for line in out.stdout.split())
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    # --- input: X events only ---

    def key(self, *names):
        self.assert_app_alive()
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=True)

    def type_text(self, text):
        self.assert_app_alive()
        subprocess.run(["xdotool", "type", "--delay", "15", "--clearmodifiers", text],
                       env=self.env, check=True)

    def click(self, x, y, button=1):
        self.assert_app_alive()
        subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)),
                        "click", str(button)], env=self.env, check=True)

    def click_node(self, node):
        x, y, w, h = self.atspi.box(node)
        if w <= 0 or h <= 0:
            raise JourneyFailure("%s has no area to click" % self.atspi.describe(node))
        self.click(x + w // 2, y + h // 2)

    # --- pixels ---

    def grab(self):
        return self.screen.grab()

    def wait_for_motion(self, what, box, timeout=30):
        """Waits until the picture inside box changes between two grabs a moment apart."""
        def moving():
            first = self.grab().samples(box)
            time.sleep(0.4)
            second = self.grab().samples(box)
            return difference(first, second) > 0.02 and distinct_colours(second) > 4
        return wait_until(what, moving, timeout=timeout, interval=0.2)

    def keep_evidence(self):
        try:
            path = os.path.join(self.artifacts, "%s-failure.png" % self.name)
            self.grab().save_png(path)
            step("screen at the failure: " + path)
            if self.atspi and self.app is not None:
                dump = os.path.join(self.artifacts, "%s-failure-tree.txt" % self.name)
                with open(dump, "w") as f:
                    f.write(self.atspi.dump())
                step("accessibility tree at the failure: " + dump)
            if self.app_log is not None:
                step("player output: " + self.app_log.name)
        except Exception as error:
            step("could not keep the evidence: %r" % error)

    # --- tear-down ---

    def close(self):
        if self.app_log is not None:
            self.app_log.flush()
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except OSError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except OSError:
                    pass
                process.wait()
        self.processes = []
        for undo in reversed(self.closers):
            undo()
        self.closers = []
        if os.environ.get("JOURNEY_KEEP") != "1":
            shutil.rmtree(os.path.join(self.root, "home"), ignore_errors=True)
            shutil.rmtree(self.web, ignore_errors=True)
            shutil.rmtree(os.path.join(self.root, "fb"), ignore_errors=True)
