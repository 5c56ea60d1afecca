#!/usr/bin/python3
"""Compares the desktop window with the web page, pixel by pixel: the window's client area in
Xvfb under openbox and the page in headless Chromium with a viewport of the same size.

    web_window_diff.py VADEVUZ PAGE_FOLDER OUT_FOLDER [--q 0.5 --k 3]

Writes desktop.png, page.png and diff.png (differing pixels in magenta over a faded desktop) in
OUT_FOLDER and prints, for each control of the layout, how many of its pixels differ.
"""

import argparse
import os
import subprocess
import sys
import time

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from xsession import XSession, wait_for  # noqa: E402

OUTER = (225, 110, 604, 437)
EDIT1, EDIT2, CALCOLA = (208, 200), (180, 240), (356, 240)
# The controls' rectangles in the client area (left, top, width, height); the labels' widths
# are the desktop's, measured from its picture.
CONTROLS = {
    "Edit1": (144, 184, 129, 32), "Edit2": (144, 224, 73, 32), "Edit3": (176, 264, 281, 32),
    "Button1": (320, 224, 73, 33), "Button2": (32, 344, 97, 33),
    "Label7": (208, 0, None, 24), "Label8": (48, 32, None, 24), "Label12": (136, 72, None, 24),
    "Label11": (152, 104, None, 24), "Label6": (96, 136, None, 29), "Label1": (120, 192, None, 24),
    "Label2": (120, 229, None, 24), "Label5": (216, 344, None, 20),
}


def desktop_picture(executable, path, q_text, k_text):
    with XSession() as session:
        program = session.start([executable], env=dict(session.env, LC_ALL="C.UTF-8"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = session.wait_window("Serie S(k)")
        wait_for(lambda: session.outer_geometry(window) == OUTER, 5, "the window in place")
        session.xdotool("windowactivate", "--sync", str(window))
        x0, y0 = session.client_origin(window)
        left, right, top, bottom = session.frame_extents(window)
        size = (OUTER[2] - left - right, OUTER[3] - top - bottom)
        if q_text is not None:
            session.xdotool("type", "--delay", "15", q_text)
            session.xdotool("key", "Tab")
            session.xdotool("type", "--delay", "15", k_text)
            session.xdotool("mousemove", "--sync", str(x0 + CALCOLA[0]), str(y0 + CALCOLA[1]))
            session.xdotool("click", "1")
            time.sleep(1.0)
        session.xdotool("mousemove", "0", "0")
        time.sleep(0.5)
        session.screenshot(path, x0, y0, *size)
        program.terminate()
        program.wait(timeout=10)
    return size


def label_width(picture, left, top, height):
    """The run of the label's background colour along its top row, from its left edge."""
    colour = picture.getpixel((left, top))
    width = 0
    while left + width < picture.width and picture.getpixel((left + width, top)) == colour:
        width += 1
    return width


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vadevuz")
    parser.add_argument("page")
    parser.add_argument("out")
    parser.add_argument("--q")
    parser.add_argument("--k")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    desktop_path = os.path.join(args.out, "desktop.png")
    page_path = os.path.join(args.out, "page.png")
    width, height = desktop_picture(os.path.abspath(args.vadevuz), desktop_path, args.q, args.k)
    command = ["node", os.path.join(HERE, "..", "tests", "web", "screenshot.mjs"), args.page,
               str(width), str(height), page_path]
    if args.q is not None:
        command += [args.q, args.k]
    subprocess.run(command, check=True, timeout=120)

    desktop = Image.open(desktop_path).convert("RGB")
    page = Image.open(page_path).convert("RGB")
    difference = ImageChops.difference(desktop, page).convert("L").point(lambda v: 255 if v else 0)
    marked = Image.blend(desktop, Image.new("RGB", desktop.size, "white"), 0.7)
    marked.paste(Image.new("RGB", desktop.size, (255, 0, 255)), mask=difference)
    marked.save(os.path.join(args.out, "diff.png"))
    total = sum(1 for v in difference.getdata() if v)
    # The largest difference of the three channels, per pixel.
    channels = ImageChops.difference(desktop, page).split()
    largest = ImageChops.lighter(ImageChops.lighter(channels[0], channels[1]), channels[2])
    coarse = sum(1 for v in largest.getdata() if v > 64)
    print(f"client area {width} x {height}: {total} of {width * height} pixels differ, "
          f"{coarse} by more than 64 levels in a channel")
    for name, (left, top, w, h) in CONTROLS.items():
        desktop_w = w if w is not None else label_width(desktop, left, top, h)
        page_w = w if w is not None else label_width(page, left, top, h)
        box = (left, top, left + max(desktop_w, page_w), top + h)
        differing = sum(1 for v in difference.crop(box).getdata() if v)
        size = f"width {desktop_w} / {page_w}, " if w is None else ""
        print(f"{name}: {size}{differing} of {(box[2] - box[0]) * h} pixels differ")


if __name__ == "__main__":
    main()
