#!/usr/bin/env python3
"""Writes panel.svg, the chiller front panel behind the Virtual Panel window.

The window lays its display lines, lamps and invisible key areas over this picture, so the geometry below is
in the window's client twips; the picture is shown from client y = -240, hence PICTURE_TOP.
Run: python3 make-panel.py > panel.svg
"""

import random
import sys

WIDTH, HEIGHT = 9000, 5955
PICTURE_TOP = 240
FONT = "DejaVu Sans, Liberation Sans, Arial, sans-serif"

DISPLAY_LINES = [(1245, 465, 5550, 285), (1245, 735, 5550, 285)]

# name, left, top, width, height (client twips)
LAMPS = [
    ("POWER", 8025, 720, 255, 135),
    ("COMPRESSOR", 8040, 2085, 255, 135),
    ("PUMP", 8040, 2790, 255, 135),
    ("ALARM", 8040, 3480, 255, 135),
]

# letter, left, top, width, height (client twips), key style, legend
KEYS = [
    ("A", 615, 1890, 555, 525, "slate", ("PAGE", "up")),
    ("B", 600, 2610, 555, 525, "slate", ("PAGE", "down")),
    ("C", 630, 3315, 555, 525, "slate", ("CH 1",)),
    ("D", 600, 4005, 555, 525, "slate", ("CH 2",)),
    ("E", 630, 4725, 555, 525, "slate", ("CH 3",)),
    ("F", 2025, 1935, 555, 525, "amber", ("CLEAR",)),
    ("G", 2715, 1890, 1245, 525, "blue", ("ENTER",)),
    ("H", 1995, 2595, 555, 525, "light", ("7",)),
    ("I", 2715, 2595, 555, 525, "light", ("8",)),
    ("J", 3390, 2580, 555, 525, "light", ("9",)),
    ("K", 2010, 3300, 555, 525, "light", ("4",)),
    ("L", 2700, 3315, 555, 525, "light", ("5",)),
    ("M", 3390, 3300, 555, 525, "light", ("6",)),
    ("N", 1980, 4005, 555, 525, "light", ("1",)),
    ("O", 2730, 3990, 555, 525, "light", ("2",)),
    ("P", 3390, 3975, 555, 525, "light", ("3",)),
    ("Q", 1995, 4725, 1245, 525, "light", ("0",)),
    ("R", 3420, 4695, 555, 525, "light", (".",)),
    ("S", 4785, 1890, 555, 525, "graphite", ("+/\u2212",)),
    ("T", 4755, 2595, 555, 1230, "graphite", ("up", "UP")),
    ("U", 4770, 4020, 555, 1215, "graphite", ("down", "DOWN")),
    ("V", 6180, 1845, 1230, 525, "green", ("RUN/STOP",)),
    ("W", 6180, 2550, 1245, 525, "graphite", ("PUMP",)),
    ("X", 6195, 3285, 1245, 525, "graphite", ("MENU",)),
    ("Y", 6180, 3990, 1260, 525, "graphite", ("DISPLAY",)),
    ("Z", 6210, 4665, 1155, 525, "red", ("ALARM", "RESET")),
]

# Plates behind the key groups: heading, left, right, bottom (client twips); the top is shared.
# The window's row of check boxes and Exit button lies from client y 5280 down, so plates stop there.
GROUP_TOP = 1545
GROUPS = [
    ("CHANNEL", 465, 1320, 5295),
    ("KEYPAD", 1845, 4110, 5295),
    ("SET POINT", 4575, 5520, 5295),
    ("CONTROL", 6060, 7560, 5295),
    ("STATUS", 7650, 8775, 3840),
]
VENT = (7650, 8775, 4005, 5205)  # left, right, top, bottom of the cooling-air grille

# skirt top, skirt bottom, face top, face bottom, edge, legend
KEY_STYLES = {
    "light": ("#ffffff", "#9ea3a8", "#fbfbfa", "#dfe1e2", "#7d8389", "#1c242d"),
    "slate": ("#8aa0b8", "#2f3f51", "#6f86a0", "#4b6079", "#26323f", "#ffffff"),
    "graphite": ("#7d858f", "#262b31", "#5d646d", "#3d434a", "#1d2126", "#ffffff"),
    "amber": ("#ffd58a", "#a86d0c", "#f7c060", "#e09a2a", "#7a5008", "#2a1c00"),
    "blue": ("#86bdf0", "#124a80", "#4d9be0", "#2369ad", "#0e3a66", "#ffffff"),
    "green": ("#8fd494", "#1f5e24", "#52b158", "#2f8534", "#1a4d1e", "#ffffff"),
    "red": ("#f29a96", "#7f1d19", "#da5650", "#b0312b", "#661612", "#ffffff"),
}


def pic(top):
    return top + PICTURE_TOP


class Svg:
    def __init__(self):
        self.parts = []

    def add(self, text):
        self.parts.append(text)

    def rect(self, x, y, w, h, r=0, fill="none", stroke=None, sw=0, extra=""):
        s = f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}"'
        if r:
            s += f' rx="{r:g}" ry="{r:g}"'
        s += f' fill="{fill}"'
        if stroke:
            s += f' stroke="{stroke}" stroke-width="{sw:g}"'
        self.add(s + extra + "/>")

    def text(self, x, y, size, content, fill, bold=False, anchor="middle"):
        weight = ' font-weight="bold"' if bold else ""
        self.add(
            f'<text x="{x:g}" y="{y:g}" font-family="{FONT}" font-size="{size:g}"{weight} '
            f'text-anchor="{anchor}" fill="{fill}">{content}</text>'
        )

    def vgradient(self, gid, stops):
        self.add(f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">')
        for offset, colour, *opacity in stops:
            op = f' stop-opacity="{opacity[0]:g}"' if opacity else ""
            self.add(f'  <stop offset="{offset:g}" stop-color="{colour}"{op}/>')
        self.add("</linearGradient>")


def triangle(svg, cx, cy, size, up, fill):
    half = size / 2
    h = size * 0.8
    if up:
        pts = f"M{cx - half:g} {cy + h / 2:g} L{cx + half:g} {cy + h / 2:g} L{cx:g} {cy - h / 2:g} Z"
    else:
        pts = f"M{cx - half:g} {cy - h / 2:g} L{cx + half:g} {cy - h / 2:g} L{cx:g} {cy + h / 2:g} Z"
    svg.add(f'<path d="{pts}" fill="{fill}"/>')


def defs(svg):
    svg.add("<defs>")
    svg.vgradient("housing", [(0, "#e6e8ea"), (0.5, "#d7dadd"), (1, "#c5c9cd")])
    svg.vgradient("band", [(0, "#3b4a5a"), (1, "#1f2934")])
    svg.vgradient("bezel", [(0, "#0b1015"), (1, "#4a5767")])
    svg.vgradient("lcd", [(0, "#17301a"), (1, "#2a5128")])
    svg.vgradient("plate", [(0, "#c3c8cd"), (1, "#d2d6da")])
    svg.vgradient("chrome", [(0, "#f4f6f8"), (0.5, "#a7adb4"), (1, "#5f666e")])
    svg.vgradient("darkchrome", [(0, "#8d99a6"), (0.5, "#4b5663"), (1, "#1b222a")])
    svg.vgradient("lampglass", [(0, "#3a3f44"), (1, "#1c1f22")])
    svg.add('<radialGradient id="badge" cx="0.4" cy="0.35" r="0.7">')
    svg.add('  <stop offset="0" stop-color="#4aa3e8"/>')
    svg.add('  <stop offset="1" stop-color="#0f4c8a"/>')
    svg.add("</radialGradient>")
    for name, (st, sb, ft, fb, _edge, _legend) in KEY_STYLES.items():
        svg.vgradient(f"skirt-{name}", [(0, st), (1, sb)])
        svg.vgradient(f"face-{name}", [(0, ft), (1, fb)])
    svg.add("</defs>")


def housing(svg):
    svg.rect(0, 0, WIDTH, HEIGHT, fill="url(#housing)")
    # A fixed seed keeps the brushed grain identical from one run to the next.
    rnd = random.Random(7)
    y = 8
    while y < HEIGHT:
        colour = "#ffffff" if rnd.random() < 0.55 else "#000000"
        svg.add(
            f'<line x1="0" y1="{y}" x2="{WIDTH}" y2="{y}" stroke="{colour}" stroke-width="6" '
            f'stroke-opacity="{rnd.uniform(0.02, 0.06):.3f}"/>'
        )
        y += rnd.choice((15, 22, 30, 37, 45))
    svg.rect(15, 15, WIDTH - 30, HEIGHT - 30, 60, stroke="#ffffff", sw=20, extra=' stroke-opacity="0.7"')
    svg.rect(4, 4, WIDTH - 8, HEIGHT - 8, 70, stroke="#7f868d", sw=8)


def band(svg):
    x, y, w, h = 150, 300, 8700, 1320
    svg.rect(x + 10, y + 25, w, h, 90, fill="#000000", extra=' fill-opacity="0.18"')
    svg.rect(x, y, w, h, 90, fill="url(#band)", stroke="#161d25", sw=15)
    svg.add(
        f'<path d="M{x + 90} {y + 22} L{x + w - 90} {y + 22}" stroke="#ffffff" stroke-width="12" '
        f'stroke-opacity="0.18"/>'
    )


def display(svg):
    left = DISPLAY_LINES[0][0]
    top = pic(DISPLAY_LINES[0][1])
    right = DISPLAY_LINES[0][0] + DISPLAY_LINES[0][2]
    bottom = pic(DISPLAY_LINES[1][1] + DISPLAY_LINES[1][3])
    # Recessed bezel: dark at the top, catching light at the bottom edge.
    svg.rect(left - 210, top - 210, right - left + 420, bottom - top + 420, 80, fill="url(#bezel)",
             stroke="#0c1116", sw=15)
    svg.rect(left - 135, top - 135, right - left + 270, bottom - top + 270, 50, fill="#0a0e12")
    margin = 60
    svg.rect(left - margin, top - margin, right - left + 2 * margin, bottom - top + 2 * margin, 25,
             fill="url(#lcd)", stroke="#050807", sw=15)
    # Glass reflection across the upper part of the window.
    gx, gy = left - margin, top - margin
    svg.add(
        f'<path d="M{gx + 60:g} {gy + 20:g} L{gx + 2400:g} {gy + 20:g} L{gx + 1900:g} {bottom + margin - 20:g} '
        f'L{gx + 60:g} {bottom + margin - 20:g} Z" fill="#ffffff" fill-opacity="0.05"/>'
    )


def brand(svg):
    cx, cy, r = 7330, 600, 165
    svg.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#badge)" stroke="#0b3358" stroke-width="12"/>')
    arm = []
    for k in range(6):
        arm.append(
            f'<path d="M{cx} {cy} L{cx} {cy - 115} M{cx - 38} {cy - 80} L{cx} {cy - 42} L{cx + 38} {cy - 80}" '
            f'transform="rotate({60 * k} {cx} {cy})"/>'
        )
    svg.add('<g fill="none" stroke="#ffffff" stroke-width="22" stroke-linecap="round" stroke-linejoin="round">')
    for a in arm:
        svg.add("  " + a)
    svg.add("</g>")
    svg.text(7560, 710, 330, "Glemo", "#ffffff", bold=True, anchor="start")
    svg.add(
        '<path d="M7570 800 q 90 -45 180 0 t 180 0 t 180 0 t 180 0 t 180 0" fill="none" stroke="#4aa3e8" '
        'stroke-width="24" stroke-linecap="round"/>'
    )


def thermometer(svg):
    x, top, bottom = 400, 700, 1120
    svg.rect(x - 55, top - 55, 110, bottom - top + 60, 55, fill="#d5dde6")
    svg.add(f'<circle cx="{x}" cy="{bottom + 40}" r="110" fill="#d5dde6"/>')
    svg.rect(x - 25, top + 180, 50, bottom - top - 150, 25, fill="#3f8fd8")
    svg.add(f'<circle cx="{x}" cy="{bottom + 40}" r="78" fill="#3f8fd8"/>')
    for k in range(5):
        ty = top + 40 + k * 80
        svg.add(f'<path d="M{x + 80} {ty} L{x + 150} {ty}" stroke="#d5dde6" stroke-width="18"/>')
    svg.text(x + 200, 1020, 230, "\u00b0C", "#d5dde6", bold=True, anchor="start")


def vent(svg):
    left, right, top, bottom = VENT
    y = pic(top)
    while y + 60 <= pic(bottom):
        svg.rect(left + 40, y + 14, right - left - 80, 60, 30, fill="#ffffff", extra=' fill-opacity="0.8"')
        svg.rect(left + 40, y, right - left - 80, 60, 30, fill="#2e343a")
        y += 150


def group_plates(svg):
    top = pic(GROUP_TOP)
    for heading, left, right, bottom in GROUPS:
        w, h = right - left, pic(bottom) - top
        # Stamped recess: a dark rim at the top left, a light one at the bottom right.
        svg.rect(left + 12, top + 12, w, h, 70, fill="#ffffff", extra=' fill-opacity="0.75"')
        svg.rect(left - 6, top - 6, w, h, 70, fill="#8a9096", extra=' fill-opacity="0.55"')
        svg.rect(left, top, w, h, 65, fill="url(#plate)")
        svg.text((left + right) / 2, top + 170, 150, heading, "#2c3845")


def lamp(svg, name, left, top, width, height, on_band):
    y = pic(top)
    cx = left + width / 2
    ring = 75
    svg.rect(left - ring + 12, y - ring + 25, width + 2 * ring, height + 2 * ring, 60, fill="#000000",
             extra=' fill-opacity="0.25"')
    svg.rect(left - ring, y - ring, width + 2 * ring, height + 2 * ring, 60,
             fill="url(#darkchrome)" if on_band else "url(#chrome)", stroke="#30363d", sw=12)
    svg.rect(left - 30, y - 30, width + 60, height + 60, 30, fill="#101316")
    svg.rect(left, y, width, height, 12, fill="url(#lampglass)")
    if on_band:
        svg.text(cx, y + height + ring + 180, 135, name, "#d5dde6")
    else:
        svg.text(cx, y - ring - 55, 135, name, "#1f2933")


def key(svg, letter, left, top, width, height, style, legend):
    x, y, w, h = left, pic(top), width, height
    edge, ink = KEY_STYLES[style][4], KEY_STYLES[style][5]
    svg.add(f"<!-- key {letter} -->")
    svg.rect(x - 5, y + 10, w + 35, h + 50, 85, fill="#000000", extra=' fill-opacity="0.10"')
    svg.rect(x + 15, y + 30, w, h, 65, fill="#000000", extra=' fill-opacity="0.28"')
    svg.rect(x, y, w, h, 65, fill=f"url(#skirt-{style})", stroke=edge, sw=15)
    fx, fy, fw, fh = x + 30, y + 25, w - 60, h - 80
    svg.rect(fx, fy, fw, fh, 45, fill=f"url(#face-{style})")
    svg.add(
        f'<path d="M{fx + 45:g} {fy + 12:g} L{fx + fw - 45:g} {fy + 12:g}" stroke="#ffffff" stroke-width="10" '
        f'stroke-opacity="0.45" stroke-linecap="round"/>'
    )
    cx, cy = fx + fw / 2, fy + fh / 2
    if len(legend) == 1:
        text = legend[0]
        if text.isdigit() or text == ".":
            svg.text(cx, cy + 90, 250, text, ink, bold=True)
        elif text.startswith("+"):
            svg.text(cx, cy + 70, 200, text, ink, bold=True)
        elif w > 1000:
            svg.text(cx, cy + 62, 170, text, ink, bold=True)
        elif text.startswith("CH"):
            svg.text(cx, cy + 60, 165, text, ink, bold=True)
        else:
            svg.text(cx, cy + 52, 145, text, ink)
    elif legend[1] in ("up", "down"):
        svg.text(cx, cy - 20, 145, legend[0], ink)
        triangle(svg, cx, cy + 95, 150, legend[1] == "up", ink)
    elif legend[0] in ("up", "down"):
        triangle(svg, cx, cy - 90, 260, legend[0] == "up", ink)
        svg.text(cx, cy + 200, 150, legend[1], ink, bold=True)
    else:
        svg.text(cx, cy - 28, 150, legend[0], ink, bold=True)
        svg.text(cx, cy + 142, 150, legend[1], ink, bold=True)


def main():
    svg = Svg()
    svg.add('<?xml version="1.0" encoding="UTF-8"?>')
    svg.add(
        f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
        f'width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">'
    )
    svg.add("<title>Glemo chiller front panel</title>")
    svg.add("<!-- Generated by make-panel.py; edit the generator, not this file. -->")
    defs(svg)
    housing(svg)
    band(svg)
    display(svg)
    brand(svg)
    thermometer(svg)
    group_plates(svg)
    vent(svg)
    for name, left, top, width, height in LAMPS:
        lamp(svg, name, left, top, width, height, on_band=(name == "POWER"))
    for k in KEYS:
        key(svg, *k)
    svg.add("</svg>")
    sys.stdout.buffer.write(("\n".join(svg.parts) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
