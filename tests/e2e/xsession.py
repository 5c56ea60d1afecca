"""A private X session for driving the real program: Xvfb on a free display, optionally openbox,
and small helpers over python3-xlib, xdotool and xclip. Every process started here is stopped
by its own handle when the session closes; every wait has a timeout."""

import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from Xlib import X, Xatom, display as xdisplay


# The desktop's settings that change a Qt program's looks and sizes: none of them reaches the
# programs started here, which get the style whose colours the tests check instead.
DESKTOP_SETTINGS = ("QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
                    "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI")
TESTED_STYLE = "Fusion"


class TestFailure(Exception):
    pass


def run_checks(main):
    """Runs main(); a failed check ends the program with its message and exit status 1."""
    try:
        main()
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)


def wait_for(predicate, timeout, what, interval=0.02):
    """Polls `predicate` until it returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class XSession:
    def __init__(self, window_manager=True, screen="1024x768x24"):
        self.processes = []
        self._probe = None
        self.runtime_dir = tempfile.mkdtemp(prefix="vadevuz-xdg-")
        os.chmod(self.runtime_dir, 0o700)
        self.display_name = self._start_server(screen)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")
                    and k not in DESKTOP_SETTINGS}
        self.env.update(DISPLAY=self.display_name, XDG_RUNTIME_DIR=self.runtime_dir,
                        QT_STYLE_OVERRIDE=TESTED_STYLE)
        self.x = xdisplay.Display(self.display_name)
        self.root = self.x.screen().root
        if window_manager:
            self.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
            wait_for(self._window_manager_running, 10, "openbox")

    def _start_server(self, screen):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.processes.append(server)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise TestFailure("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise TestFailure("Xvfb ended before reporting its display")
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def _atom(self, name):
        return self.x.intern_atom(name)

    def _window_manager_running(self):
        prop = self.root.get_full_property(self._atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
        return prop is not None and len(prop.value) > 0

    def start(self, command, env=None, **kwargs):
        process = subprocess.Popen(command, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def run(self, *command, timeout=10, check=True):
        result = subprocess.run(list(command), env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise TestFailure(f"{command} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *arguments):
        return self.run("xdotool", *arguments)

    # Windows -------------------------------------------------------------------------------

    def top_windows(self):
        """Viewable top-level client windows as (id, title), from the server's tree: the
        windows the program itself made, with or without a window manager's frame."""
        found = []
        self.x.sync()

        def visit(window, depth):
            try:
                attributes = window.get_attributes()
                title = window.get_full_property(self._atom("_NET_WM_NAME"), self._atom("UTF8_STRING"))
                if title is not None and attributes.map_state == X.IsViewable:
                    found.append((window.id, title.value.decode("utf-8", "replace")))
                    return
                if depth < 3:
                    for child in window.query_tree().children:
                        visit(child, depth + 1)
            except Exception:  # a window vanishing while it is looked at
                pass

        for child in self.root.query_tree().children:
            visit(child, 1)
        return found

    def window_titled(self, title):
        for window_id, name in self.top_windows():
            if name == title:
                return window_id
        return None

    def wait_window(self, title, timeout=15):
        return wait_for(lambda: self.window_titled(title), timeout, f"a window titled {title!r}")

    def outer_window(self, window_id):
        """The window's frame: its ancestor right under the root window (itself unframed)."""
        window = self.x.create_resource_object("window", window_id)
        while True:
            parent = window.query_tree().parent
            if parent.id == self.root.id:
                return window.id
            window = parent

    def outer_geometry(self, window_id):
        """(x, y, width, height) of the window with its frame."""
        frame = self.x.create_resource_object("window", self.outer_window(window_id))
        geometry = frame.get_geometry()
        return geometry.x, geometry.y, geometry.width, geometry.height

    def client_origin(self, window_id):
        window = self.x.create_resource_object("window", window_id)
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y

    def frame_extents(self, window_id):
        window = self.x.create_resource_object("window", window_id)
        prop = window.get_full_property(self._atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        return tuple(prop.value) if prop is not None else (0, 0, 0, 0)

    def pixel(self, x, y):
        image = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
        blue, green, red = image.data[0], image.data[1], image.data[2]
        return red, green, blue

    def screenshot(self, path, x, y, width, height):
        """Writes the screen rectangle as an RGB PNG."""
        data = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        rows = bytearray()
        for row in range(height):
            rows.append(0)
            line = data[row * width * 4:(row + 1) * width * 4]
            for i in range(0, len(line), 4):
                rows += bytes((line[i + 2], line[i + 1], line[i]))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" +
                      chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))

    def clipboard_round_trip(self, timeout=5.0):
        """Asks the owner of the clipboard for its text and returns the seconds until the answer
        arrives. The owner answers from its event loop, so this is how long a program that owns
        the clipboard takes to respond."""
        if self._probe is None:
            self._probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        clipboard, target = self._atom("CLIPBOARD"), self._atom("UTF8_STRING")
        started = time.monotonic()
        self._probe.convert_selection(clipboard, target, self._atom("VADEVUZ_PROBE"),
                                      X.CurrentTime)
        self.x.flush()
        while time.monotonic() - started < timeout:
            if not select.select([self.x.fileno()], [], [], 0.05)[0] and not self.x.pending_events():
                continue
            answer = self.x.next_event()
            if answer.type == X.SelectionNotify and answer.requestor.id == self._probe.id:
                if answer.property == X.NONE:
                    raise TestFailure("the clipboard's owner refused the request")
                return time.monotonic() - started
        raise TestFailure(f"no answer from the clipboard's owner within {timeout} s")

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", check=False)

    # End -----------------------------------------------------------------------------------

    def close(self):
        try:
            self.x.close()
        except Exception:
            pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=5)
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
