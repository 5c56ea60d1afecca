#!/usr/bin/python3
"""End-to-end test of the calculator's window: the real `vadevuz` in Xvfb under openbox, driven
with xdotool as a person would, read back through the clipboard.

    window_e2e.py PATH_TO_VADEVUZ [--screenshot FILE.png] [--exit-limit-ms MS]
                  [--round-trip-limit-ms MS]

The machine may be busy (the worker of a long evaluation takes a core of its own): the timed
checks report their figures and fail only past gross limits. bench/window_timing.py measures
the same figures against their targets.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import TestFailure, XSession, run_checks, wait_for  # noqa: E402

WINDOW_TITLE = "Serie S(k)"
OUTER = (225, 110, 604, 437)
# Client-area centres of the controls.
EDIT1, EDIT2, EDIT3 = (208, 200), (180, 240), (316, 280)
CALCOLA, ESCI = (356, 240), (80, 360)

# The result field while a sum runs: the share done, from about a second on with the time left.
PROGRESS = re.compile(r"Calcolo in corso\.\.\. \d{1,2}%|\d{1,2}%, ancora (oltre )?\d+ \w+")

AQUA, LIME, SILVER, WORKSPACE = (0, 255, 255), (0, 255, 0), (192, 192, 192), (0x9F, 0x9F, 0x9F)


def check(condition, message):
    if not condition:
        raise TestFailure(message)
    print(f"ok: {message}")


class Program:
    """One run of vadevuz in the session."""

    def __init__(self, session, executable, env=None, arguments=()):
        self.session = session
        self.log = tempfile.TemporaryFile()
        self.process = session.start([executable, *arguments], env=env, stdout=self.log,
                                     stderr=self.log)
        self.window = session.wait_window(WINDOW_TITLE)
        # The window is placed once it has been framed; wait until it stands still.
        wait_for(lambda: session.outer_geometry(self.window) == OUTER, 5,
                 f"the outer geometry {OUTER}")
        session.xdotool("windowactivate", "--sync", str(self.window))
        self.origin = session.client_origin(self.window)

    def at(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def click(self, point, button=1):
        x, y = self.at(point)
        # mousemove --sync waits for a motion, which never comes with the pointer there already.
        where = dict(line.split("=", 1) for line in
                     self.session.xdotool("getmouselocation", "--shell").split())
        if (int(where["X"]), int(where["Y"])) != (x, y):
            self.session.xdotool("mousemove", "--sync", str(x), str(y))
        self.session.xdotool("click", str(button))

    def enter(self, field, text):
        """Clicks into the field, selects everything and types `text` over it."""
        self.click(field)
        self.session.xdotool("key", "ctrl+a", "BackSpace")
        if text:
            self.session.xdotool("type", "--delay", "15", text)

    def read(self, field):
        """The field's text, copied to the clipboard. A window that has only just appeared may
        miss the first click and keys, so the copy is tried again, as a person would."""
        for attempt in range(3):
            marker = f"<unread {time.monotonic()}>"
            subprocess.run(["xclip", "-selection", "clipboard"], input=marker, text=True,
                           env=self.session.env, timeout=10, check=True)
            self.click(field)
            self.session.xdotool("key", "ctrl+a", "ctrl+c")
            try:
                return wait_for(
                    lambda: (lambda t: t if t != marker else None)(self.session.clipboard()),
                    5 if attempt == 2 else 2, "the clipboard")
            except TestFailure:
                if attempt == 2:
                    raise

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, how):
        try:
            code = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"vadevuz still running 10 s after {how}")
        self.log.seek(0)
        output = self.log.read().decode(errors="replace").strip()
        check(code == 0, f"exit code 0 after {how} (got {code}{'; ' + output if output else ''})")


LONG_Q, LONG_K = "0.99999999", "10"  # about 3e10 terms: minutes


def long_evaluation_timings(session, executable, env, round_trips=5):
    """Starts a long evaluation and times the window while it runs: returns the seconds of
    `round_trips` clipboard requests answered by its event loop, and the seconds from the click
    on Esci to the end of the process."""
    program = Program(session, executable, env=env)
    program.enter(EDIT1, LONG_Q)
    program.enter(EDIT2, LONG_K)
    program.click(CALCOLA)
    time.sleep(0.5)
    # Copying the result field (which interrupts nothing) makes the program the clipboard's
    # owner; its answers to clipboard requests then time its event loop.
    progress = program.read(EDIT3)
    check(PROGRESS.fullmatch(progress), f"the result field shows {progress!r}")
    trips = [session.clipboard_round_trip() for _ in range(round_trips)]
    x, y = program.at(ESCI)
    session.xdotool("mousemove", "--sync", str(x), str(y))
    # A blocking wait sees the end at once; the timer ends a program that hangs.
    killer = threading.Timer(10, program.process.kill)
    killer.start()
    started = time.monotonic()
    session.xdotool("click", "1")
    program.process.wait()
    took = time.monotonic() - started
    killer.cancel()
    program.wait_exit("Esci during a long evaluation")
    return trips, took


def comma_locale(folder):
    """it_IT.UTF-8 compiled into `folder`, so that no locale must be installed."""
    result = subprocess.run(["localedef", "-i", "it_IT", "-f", "UTF-8",
                             os.path.join(folder, "it_IT.UTF-8")], capture_output=True, timeout=60)
    if result.returncode not in (0, 1) or not os.path.isdir(os.path.join(folder, "it_IT.UTF-8")):
        raise TestFailure("localedef could not build it_IT.UTF-8")
    return folder


def without_display(executable):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    result = subprocess.run([executable], env=env, capture_output=True, text=True, timeout=30)
    check(result.returncode == 1, f"exit code 1 without a display (got {result.returncode})")
    expected = "Exception ENoDisplay in module vadevuz at 00000000.\nCannot open the display.\n"
    check(result.stderr == expected, "the last-resort text on standard error without a display")


def quit_signals(session, executable, env):
    """SIGTERM, SIGHUP and SIGINT end the program as Esci does, also while it evaluates and while
    the error box is open: exit code 0 and nothing on standard error."""
    def ended_quietly(program, how):
        program.wait_exit(how)
        program.log.seek(0)
        output = program.log.read().decode(errors="replace").strip()
        check(output == "", f"nothing on standard error after {how} ({output!r})")

    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        program = Program(session, executable, env=env)
        program.process.send_signal(number)
        ended_quietly(program, number.name)

    program = Program(session, executable, env=env)
    session.xdotool("mousemove", "0", "0")  # away: a move to where the pointer is never syncs
    program.enter(EDIT1, "0.99999999")
    program.enter(EDIT2, "10")
    program.click(CALCOLA)
    time.sleep(0.5)
    progress = program.read(EDIT3)
    check(PROGRESS.fullmatch(progress), f"an evaluation runs ({progress!r})")
    program.process.send_signal(signal.SIGTERM)
    ended_quietly(program, "SIGTERM during a long evaluation")

    program = Program(session, executable, env=env)
    program.enter(EDIT1, "abc")
    program.click(CALCOLA)
    session.wait_window("vadevuz", timeout=10)
    program.process.send_signal(signal.SIGTERM)
    ended_quietly(program, "SIGTERM while the error box is open")
    check(session.window_titled("vadevuz") is None, "the error box is gone too")


def toolkit_options_ignored(session, executable, env):
    """The program reads no command line: Qt's own options change nothing."""
    program = Program(session, executable, env=env,
                      arguments=("-qwindowtitle", "X", "-reverse", "-platform", "offscreen",
                                 "-style", "Windows"))
    check(session.window_titled("X") is None, "-qwindowtitle X leaves the title Serie S(k)")
    session.xdotool("mousemove", "0", "0")
    x0, y0 = program.origin
    check(session.pixel(x0 + 209, y0 + 1) == AQUA and
          session.pixel(x0 + 144 + 73 - 8, y0 + 224 + 16) == SILVER,
          "-reverse does not mirror the layout")
    program.click(ESCI)  # where it stands unmirrored
    program.wait_exit("Esci, with Qt's options on the command line")


def scaled_screens(executable):
    """At QT_SCALE_FACTOR 1.5 and 2 on a 1280 by 1024 screen the whole frame is on the screen
    and the client area is as high as at 1 in logical pixels."""
    for scale in (1.5, 2.0):
        with XSession(screen="1280x1024x24") as session:
            env = dict(session.env, LC_ALL="C.UTF-8", QT_SCALE_FACTOR=str(scale))
            process = session.start([executable], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            window = session.wait_window(WINDOW_TITLE)

            def placed():
                x, y, width, height = session.outer_geometry(window)
                return x + width <= 1280 and y + height <= 1024 and x >= 0 and y >= 0

            wait_for(placed, 5, f"the whole frame on the screen at scale {scale}")
            client = session.x.create_resource_object("window", window).get_geometry()
            expected = (OUTER[3] - 25) * scale  # openbox's frame: 20 above, 5 below
            check(abs(client.height - expected) <= 1,
                  f"at scale {scale} the client area is {client.height} device pixels high, "
                  f"not {expected}")
            process.terminate()
            process.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vadevuz")
    parser.add_argument("--screenshot")
    parser.add_argument("--exit-limit-ms", type=int, default=1000,
                        help="how soon Esci must end a program that is evaluating")
    parser.add_argument("--round-trip-limit-ms", type=int, default=1000,
                        help="how soon the window must answer while it evaluates")
    args = parser.parse_args()
    executable = os.path.abspath(args.vadevuz)

    without_display(executable)
    scaled_screens(executable)

    with XSession() as session:
        point_locale = dict(session.env, LC_ALL="C.UTF-8")

        # Geometry, typing, Calcola, reading back, the error box, Esci.
        program = Program(session, executable, env=point_locale)
        frame = session.outer_window(program.window)
        info = session.run("xwininfo", "-id", hex(frame))
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        reported = tuple(int(fields[name]) for name in
                         ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        check(reported == OUTER, f"xwininfo gives the frame at {reported}")
        left, right, top, bottom = session.frame_extents(program.window)
        check(program.origin == (OUTER[0] + left, OUTER[1] + top),
              f"the client area starts inside the frame at {program.origin}")
        # At start the focus is in the q field: typing goes there.
        session.xdotool("type", "--delay", "15", "0.5")
        session.xdotool("key", "Tab")
        session.xdotool("type", "--delay", "15", "3")
        program.click(CALCOLA)
        check(program.read(EDIT3) == "S(k)= 52", "q 0.5, k 3 gives S(k)= 52")
        # Alt with a letter is no text: the q field keeps what it had.
        program.click(EDIT1)
        session.xdotool("key", "End", "alt+c", "alt+x")
        check(program.read(EDIT1) == "0.5", "Alt+C and Alt+X type nothing into the q field")

        x0, y0 = program.origin
        check(session.pixel(x0 + 2, y0 + 2) == WORKSPACE, "the workspace colour around the controls")
        check(session.pixel(x0 + 209, y0 + 1) == AQUA, "Label7 on aqua")
        check(session.pixel(x0 + 176 + 281 - 8, y0 + 264 + 16) == LIME, "the lime result field")
        check(session.pixel(x0 + 144 + 73 - 8, y0 + 224 + 16) == SILVER, "the silver k field")
        if args.screenshot:
            # The focus away from the result, the pointer resting on it: its tooltip shows.
            program.click(EDIT2)
            x, y = program.at(EDIT3)
            session.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(1.5)
            session.screenshot(args.screenshot, *OUTER)

        program.enter(EDIT1, "2")
        program.enter(EDIT2, "1")
        program.click(CALCOLA)
        check(program.read(EDIT1) == "0.5", "q 2 is replaced by 0.5")
        check(program.read(EDIT3) == "S(k)= 4", "and gives S(k)= 4")

        # "Andamento della somma": the last item of the result field's context menu opens the
        # path of the result in a window of its own; Escape closes it, Ctrl+G opens it again.
        program.click(EDIT3, button=3)
        time.sleep(0.3)
        session.xdotool("key", "Up")
        started = time.monotonic()
        session.xdotool("key", "Return")
        view = session.wait_window("Andamento della somma", timeout=10)
        took = time.monotonic() - started
        print(f"figure: the menu item to the window of the path: {took * 1000:.0f} ms")
        check(took < 0.5, f"the window of the path opens within 0.5 s ({took * 1000:.0f} ms)")
        if args.screenshot:
            time.sleep(0.5)
            session.screenshot(args.screenshot.replace(".png", "-path.png"),
                               *session.outer_geometry(view))
        session.xdotool("windowactivate", "--sync", str(view))
        session.xdotool("key", "Escape")
        wait_for(lambda: session.window_titled("Andamento della somma") is None, 10,
                 "Escape to close the window of the path")
        session.xdotool("windowactivate", "--sync", str(program.window))
        session.xdotool("key", "ctrl+g")
        view = session.wait_window("Andamento della somma", timeout=10)
        session.xdotool("windowactivate", "--sync", str(view))
        session.xdotool("key", "Escape")
        wait_for(lambda: session.window_titled("Andamento della somma") is None, 10,
                 "Escape to close it again")
        session.xdotool("windowactivate", "--sync", str(program.window))
        check(program.read(EDIT3) == "S(k)= 4", "the main window keeps its result")

        # A pasted text is kept up to its first line break, from the clipboard (Ctrl+V) and
        # from the selection (the middle button).
        program.enter(EDIT1, "")
        subprocess.run(["xclip", "-selection", "clipboard"], input="0.25\n3\n", text=True,
                       env=session.env, timeout=10, check=True)
        session.xdotool("key", "ctrl+v")
        check(program.read(EDIT1) == "0.25", "Ctrl+V of 0.25, LF, 3, LF gives 0.25")
        program.enter(EDIT1, "")
        subprocess.run(["xclip", "-selection", "primary"], input="0.75\r\n1", text=True,
                       env=session.env, timeout=10, check=True)
        program.click(EDIT1, button=2)
        check(program.read(EDIT1) == "0.75", "the middle button's paste of 0.75, CR, LF, 1 gives 0.75")

        program.enter(EDIT1, "abc")
        program.click(CALCOLA)
        box = session.wait_window("vadevuz", timeout=10)
        check(box != program.window, "a refused text opens the error box titled vadevuz")
        if args.screenshot:
            time.sleep(0.2)
            session.screenshot(args.screenshot.replace(".png", "-error-box.png"),
                               *session.outer_geometry(box))
        program.click(ESCI)  # the main window takes no input while the box is open
        time.sleep(0.3)
        check(program.alive() and session.window_titled("vadevuz") == box,
              "Esci does nothing while the box is open")
        session.xdotool("windowactivate", "--sync", str(box))
        session.xdotool("key", "Return")
        wait_for(lambda: session.window_titled("vadevuz") is None, 10, "the box to close")
        check(program.alive(), "the program goes on after the box")
        active = wait_for(lambda: session.xdotool("getactivewindow").strip(), 5, "an active window")
        check(int(active) == program.window, "the main window is active again")
        check(program.read(EDIT1) == "abc", "the q field keeps the refused text")
        program.click(ESCI)
        program.wait_exit("Esci")

        # A long evaluation runs beside the window, which keeps answering; Esci ends the
        # program at once.
        trips, took = long_evaluation_timings(session, executable, point_locale)
        figures = ", ".join(f"{t * 1000:.1f}" for t in trips)
        print(f"figure: clipboard round trips while evaluating: {figures} ms")
        print(f"figure: Esci to the end of the process: {took * 1000:.0f} ms")
        slowest = max(trips)
        check(slowest * 1000 < args.round_trip_limit_ms,
              f"the window answers within {args.round_trip_limit_ms} ms while it evaluates "
              f"(slowest {slowest * 1000:.1f} ms)")
        check(took * 1000 < args.exit_limit_ms,
              f"and Esci ended it within {args.exit_limit_ms} ms ({took * 1000:.0f} ms)")

        # The window manager's close request.
        program = Program(session, executable, env=point_locale)
        session.run("wmctrl", "-i", "-c", hex(program.window))
        program.wait_exit("the window manager's close request")

        # A comma locale, read at start-up; the close keystroke ends the program.
        locales = tempfile.TemporaryDirectory(prefix="vadevuz-locale-")
        locale_env = dict(session.env, LOCPATH=comma_locale(locales.name), LC_ALL="it_IT.UTF-8")
        program = Program(session, executable, env=locale_env)
        program.enter(EDIT1, "")
        program.enter(EDIT2, "")
        program.click(CALCOLA)
        check(program.read(EDIT3) == "S(k)= 1,001", "empty fields in a comma locale give S(k)= 1,001")
        check(program.read(EDIT1) == "0,001", "and the q field shows 0,001")
        session.xdotool("key", "alt+F4")
        program.wait_exit("Alt+F4")

        quit_signals(session, executable, point_locale)
        toolkit_options_ignored(session, executable, point_locale)
    print("window_e2e: all checks passed")


if __name__ == "__main__":
    run_checks(main)
