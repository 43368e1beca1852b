#!/usr/bin/env python3
"""Draws Ruva's 16 x 16 icon set and writes one PNG per icon next to this file.

Needs a python3 with PyQt5.
    python3 make_icons.py                 # write resources/icons/<name>.png
    python3 make_icons.py --sheet /tmp    # also write contact sheets (4x, light and dark)

Every icon is vector drawing with antialiasing on a 16 x 16 canvas.  Coloured
shapes carry a darker edge and neutral shapes are light paper with a dark edge,
so each icon reads on a light and on a dark background.
"""
import math
import os
import sys

from PyQt5.QtCore import QPointF, QRectF, Qt
from PyQt5.QtGui import (QColor, QFont, QGuiApplication, QImage, QPainter,
                         QPainterPath, QPen)

PALETTE = {
    'edge': '#3c4652', 'paper': '#fbfcfd', 'fold': '#dfe5ec', 'rule': '#a3aebb',
    'text': '#71808f', 'metal': '#b4bdc7',
    'green': '#3dae55', 'green_d': '#1d6a31',
    'red': '#e2453e', 'red_d': '#8d1f1a',
    'blue': '#3a7fdb', 'blue_d': '#1c4a8e', 'sky': '#cfe2fa',
    'yellow': '#f8c832', 'yellow_d': '#986f00',
    'tan': '#e9b553', 'tan_d': '#8f6216',
    'white': '#ffffff',
}


def col(c):
    return QColor(PALETTE.get(c, c))


def pen(c, w=1.0, cap=Qt.RoundCap):
    return QPen(col(c), w, Qt.SolidLine, cap, Qt.RoundJoin)


def poly(*pts, closed=True):
    path = QPainterPath(QPointF(*pts[0]))
    for q in pts[1:]:
        path.lineTo(QPointF(*q))
    if closed:
        path.closeSubpath()
    return path


def rrect(x, y, w, h, r=1.0):
    path = QPainterPath()
    path.addRoundedRect(QRectF(x, y, w, h), r, r)
    return path


def ellipse(cx, cy, rx, ry=None):
    path = QPainterPath()
    path.addEllipse(QPointF(cx, cy), rx, rx if ry is None else ry)
    return path


def arc(cx, cy, r, start, sweep):
    """Circular arc; angles in degrees, counter-clockwise, 0 at three o'clock."""
    rect = QRectF(cx - r, cy - r, 2 * r, 2 * r)
    path = QPainterPath()
    path.arcMoveTo(rect, start)
    path.arcTo(rect, start, sweep)
    return path


def shape(p, path, fill, edge='edge', w=1.0):
    p.setPen(pen(edge, w) if edge else Qt.NoPen)
    p.setBrush(col(fill) if fill else Qt.NoBrush)
    p.drawPath(path)


def stroke(p, path, c, edge, w=2.0, cap=Qt.RoundCap):
    """A line of colour c with a one pixel edge on every side."""
    p.setBrush(Qt.NoBrush)
    p.setPen(pen(edge, w + 2, cap))
    p.drawPath(path)
    p.setPen(pen(c, w, cap))
    p.drawPath(path)


def line(p, x0, y0, x1, y1, c='text', w=1.0, cap=Qt.FlatCap):
    p.setPen(pen(c, w, cap))
    p.drawLine(QPointF(x0, y0), QPointF(x1, y1))


# ---------------------------------------------------------------- helpers

def frame(p, x=0.5, y=1.5, w=15, h=13):
    """A window: light body, blue title bar, dark edge."""
    shape(p, rrect(x, y, w, h, 1.5), 'blue', None)
    shape(p, rrect(x + 1, y + 3.5, w - 2, h - 4.5, 0.5), 'paper', None)
    shape(p, rrect(x, y, w, h, 1.5), None, 'blue_d')
    p.setPen(pen('white', 1.0))
    p.drawPoint(QPointF(x + w - 2.5, y + 2))


def sheet(p, x=2.5, y=0.5, w=11, h=15, fold=4, rules=True):
    """A white page with a folded top-right corner and optional text rules."""
    shape(p, poly((x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)), 'paper')
    shape(p, poly((x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)), 'fold')
    if rules:
        yy = math.floor(y + 4) + 0.5
        while yy < y + h - 1.5:
            right = x + w - 2 if yy > y + fold + 0.5 else x + w - fold - 1
            line(p, x + 2, yy, right, yy, 'rule')
            yy += 2


def plus(p, cx, cy, r=3.5, w=2.0):
    path = poly((cx - r, cy), (cx + r, cy), closed=False)
    path.moveTo(cx, cy - r)
    path.lineTo(cx, cy + r)
    stroke(p, path, 'green', 'green_d', w, Qt.SquareCap)


def cross(p, cx, cy, r=3.0, w=2.0):
    path = poly((cx - r, cy - r), (cx + r, cy + r), closed=False)
    path.moveTo(cx + r, cy - r)
    path.lineTo(cx - r, cy + r)
    stroke(p, path, 'red', 'red_d', w)


def play(p, cx, cy, s=5.0, c='green'):
    """A right-pointing triangle of height 2s centred on (cx, cy)."""
    shape(p, poly((cx - s * 0.8, cy - s), (cx + s, cy), (cx - s * 0.8, cy + s)), c, c + '_d')


def head(p, path, hl, hw, c, edge):
    """An arrow head of length hl and half width hw on the end of a path."""
    end = path.pointAtPercent(1.0)
    a = math.radians(path.angleAtPercent(1.0))
    dx, dy = math.cos(a), -math.sin(a)
    nx, ny = -dy, dx
    shape(p, poly((end.x() + dx * hl, end.y() + dy * hl), (end.x() + nx * hw, end.y() + ny * hw),
                  (end.x() - nx * hw, end.y() - ny * hw)), c, edge)
    return end, dx, dy


def arrow(p, path, c='blue', w=2.0, hl=3.5, hw=3.5):
    """Stroke a path and put an arrow head on its end."""
    p.setBrush(Qt.NoBrush)
    p.setPen(pen(c + '_d', w + 2))
    p.drawPath(path)
    end, dx, dy = head(p, path, hl, hw, c, c + '_d')
    body = QPainterPath(path)
    body.lineTo(end.x() + dx * 1.0, end.y() + dy * 1.0)
    p.setBrush(Qt.NoBrush)
    p.setPen(pen(c, w, Qt.FlatCap))
    p.drawPath(body)


def circle_arrows(p, cx, cy, r, c='green', w=1.6, hl=2.5, hw=2.6):
    arrow(p, arc(cx, cy, r, 160, 115), c, w, hl, hw)
    arrow(p, arc(cx, cy, r, -20, 115), c, w, hl, hw)


def gear(p, cx, cy, r, teeth=8, c='metal', hole=0.38):
    path = QPainterPath()
    n = teeth * 4
    for i in range(n):
        a = 2 * math.pi * (i - 0.5) / n
        rr = r if i % 4 in (0, 1) else r * 0.72
        pt = QPointF(cx + rr * math.cos(a), cy + rr * math.sin(a))
        path.moveTo(pt) if i == 0 else path.lineTo(pt)
    path.closeSubpath()
    path.addEllipse(QPointF(cx, cy), r * hole, r * hole)
    shape(p, path, c)


def star(p, cx, cy, r, c='yellow'):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    shape(p, poly(*pts), c, c + '_d')


def floppy(p, x=1.5, y=1.5, s=13.0):
    k = s / 13.0
    shape(p, poly((x, y), (x + s - 2 * k, y), (x + s, y + 2 * k), (x + s, y + s), (x, y + s)), 'blue', 'blue_d')
    shape(p, QPainterPath(rrect(x + 3 * k, y, 7 * k, 4.5 * k, 0.3)), 'metal', 'blue_d')
    shape(p, QPainterPath(rrect(x + 7.5 * k, y + 1 * k, 1.5 * k, 2.5 * k, 0.2)), 'blue_d', None)
    shape(p, rrect(x + 2 * k, y + 7 * k, s - 4 * k, s - 7 * k, 0.3), 'paper', 'blue_d')
    if s >= 10:
        line(p, x + 3.5 * k, y + 9.5 * k, x + s - 3.5 * k, y + 9.5 * k, 'rule')


def pencil(p, x0, y0, x1, y1, w=3.0):
    """A pencil from its back end (x0, y0) to its tip (x1, y1)."""
    L = math.hypot(x1 - x0, y1 - y0)
    p.save()
    p.translate(x0, y0)
    p.rotate(math.degrees(math.atan2(y1 - y0, x1 - x0)))
    h = w / 2
    shape(p, poly((0, -h), (L - 3, -h), (L, 0), (L - 3, h), (0, h)), 'yellow', 'yellow_d')
    shape(p, poly((L - 3, -h), (L, 0), (L - 3, h)), '#f3dcb4', 'yellow_d')
    shape(p, poly((L - 1.2, -0.6), (L, 0), (L - 1.2, 0.6)), 'edge', None)
    shape(p, poly((0, -h), (1.8, -h), (1.8, h), (0, h)), '#f08a9a', 'red_d')
    p.restore()


def balloon(p, x, y, w, h, tail_left=True):
    path = rrect(x, y, w, h, 2.5)
    tx = x + 3 if tail_left else x + w - 3
    tail_x = tx - 0.5 if tail_left else tx + 1.5
    path.addPath(poly((tx - 1.5, y + h - 1), (tx + 2, y + h - 1), (tail_x, y + h + 3)))
    shape(p, path.simplified(), 'paper')
    line(p, x + 2.5, y + h / 2 - 1, x + w - 2.5, y + h / 2 - 1, 'rule')
    line(p, x + 2.5, y + h / 2 + 1, x + w - 4.5, y + h / 2 + 1, 'rule')


def bars(p, rows, c='text'):
    """Text lines two pixels high; rows are (top row, left, right)."""
    for top, left, right in rows:
        shape(p, QPainterPath(rrect(left, top, right - left, 2, 0.4)), c, None)


def disc(p, cx, cy, r, c):
    shape(p, ellipse(cx, cy, r), c, c + '_d')


def question(p, cx, cy, s=1.0):
    path = arc(cx, cy - 2.2 * s, 2.2 * s, 160, -230)
    path.lineTo(cx, cy + 1.2 * s)
    p.setBrush(Qt.NoBrush)
    p.setPen(pen('white', 1.8 * s))
    p.drawPath(path)
    shape(p, ellipse(cx, cy + 3.6 * s, 1.05 * s), 'white', None)


def bolt(p, cx, cy, s=1.0):
    pts = [(1.5, -5.5), (-2.5, 0.8), (0, 0.8), (-1.5, 5.5), (2.8, -1.2), (0.2, -1.2), (1.8, -5.5)]
    shape(p, poly(*[(cx + a * s, cy + b * s) for a, b in pts]), 'yellow', 'yellow_d')


def wrench(p, x0, y0, x1, y1):
    """An open-ended wrench from its handle end (x0, y0) to its jaw (x1, y1)."""
    L = math.hypot(x1 - x0, y1 - y0)
    p.save()
    p.translate(x0, y0)
    p.rotate(math.degrees(math.atan2(y1 - y0, x1 - x0)))
    path = rrect(0, -1.5, L - 2, 3, 1.5)
    path.addEllipse(QPointF(L - 2.5, 0), 3.4, 3.4)
    jaw = QPainterPath()
    jaw.addRect(QRectF(L - 2.8, -1.3, 5, 2.6))
    shape(p, path.simplified().subtracted(jaw), 'metal')
    p.restore()


def script_mark(p, cx, cy):
    gear(p, cx, cy, 2.9, 6, 'text', 0.35)


# ---------------------------------------------------------------- icons

ICONS = {}


def icon(fn):
    ICONS[fn.__name__.rstrip('_')] = fn
    return fn


@icon
def add(p):
    plus(p, 8, 8, 5.5, 3.0)


@icon
def application(p):
    frame(p)
    bars(p, [(7, 3, 13), (10, 3, 10)], c='rule')


def app_with(p):
    frame(p, 0.5, 0.5, 14, 12)


@icon
def application_add(p):
    app_with(p)
    plus(p, 11.5, 11.5, 3.0)


@icon
def application_cascade(p):
    frame(p, 0.5, 0.5, 10, 8.5)
    frame(p, 5.5, 5.5, 10, 9.5)


@icon
def application_edit(p):
    app_with(p)
    pencil(p, 15.0, 6.0, 6.5, 14.5)


@icon
def application_eraser(p):
    app_with(p)
    p.save()
    p.translate(11.5, 11.5)
    p.rotate(-40)
    shape(p, rrect(-4.5, -2.2, 9, 4.4, 0.8), '#f08a9a', 'red_d')
    shape(p, rrect(-4.5, -2.2, 3.5, 4.4, 0.8), 'sky', 'blue_d')
    p.restore()


@icon
def application_go(p):
    app_with(p)
    arrow(p, poly((7.5, 12), (11.5, 12), closed=False), 'green', 2.2, 3.2, 3.5)


@icon
def application_lightning(p):
    app_with(p)
    bolt(p, 11.5, 10.5)


@icon
def application_pause(p):
    app_with(p)
    shape(p, rrect(7.5, 8.5, 3, 7, 0.5), 'blue', 'blue_d')
    shape(p, rrect(12.0, 8.5, 3, 7, 0.5), 'blue', 'blue_d')


@icon
def application_refresh(p):
    app_with(p)
    disc(p, 11.3, 11.3, 4.4, 'green')
    circle_arrows_white(p, 11.3, 11.3)


def circle_arrows_white(p, cx, cy):
    """A white circular arrow for a green refresh badge."""
    path = arc(cx, cy, 2.3, 100, 250)
    p.setBrush(Qt.NoBrush)
    p.setPen(pen('white', 1.3, Qt.FlatCap))
    p.drawPath(path)
    head(p, path, 1.8, 1.7, 'white', None)


@icon
def application_shell(p):
    frame(p)
    p.setPen(pen('edge', 1.6))
    p.drawPath(poly((3.5, 7), (6.5, 9.5), (3.5, 12), closed=False))
    line(p, 8, 12.2, 12.5, 12.2, 'edge', 1.6)


@icon
def application_view_tile(p):
    frame(p)
    for x in (2.5, 8.5):
        for y in (6.0, 10.0):
            shape(p, rrect(x, y, 5, 3, 0.4), 'sky', 'blue')


@icon
def application_wrench(p):
    app_with(p)
    wrench(p, 6.0, 15.0, 13.0, 8.0)


@icon
def arrow_in(p):
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        arrow(p, poly((8 + sx * 7, 8 + sy * 7), (8 + sx * 4.2, 8 + sy * 4.2), closed=False), 'blue', 1.6, 2.4, 2.4)


def curved(p, mirror):
    path = QPainterPath(QPointF(3, 12.5))
    path.cubicTo(QPointF(2, 5), QPointF(8, 3.5), QPointF(11, 6.5))
    if mirror:
        p.translate(16, 0)
        p.scale(-1, 1)
    arrow(p, path, 'blue', 2.2, 3.8, 3.8)


@icon
def arrow_redo(p):
    curved(p, False)


@icon
def arrow_undo(p):
    curved(p, True)


@icon
def arrow_refresh(p):
    circle_arrows(p, 8, 8, 5.2, 'green', 2.0, 3.2, 3.3)


@icon
def arrow_rotate_clockwise(p):
    arrow(p, arc(8, 8.5, 5.2, 140, -260), 'blue', 2.0, 3.2, 3.3)


@icon
def bug_delete(p):
    p.setPen(pen('text', 1.1))
    for y, dx in ((6.5, 4.3), (9.5, 5), (12.5, 4.3)):
        p.drawLine(QPointF(7.5 - dx, y - 1), QPointF(7.5, y))
        p.drawLine(QPointF(7.5 + dx, y - 1), QPointF(7.5, y))
    p.drawLine(QPointF(6, 3.5), QPointF(4.5, 1))
    p.drawLine(QPointF(9, 3.5), QPointF(10.5, 1))
    shape(p, ellipse(7.5, 9.5, 3.6, 5), '#d7823a', '#6b3810')
    shape(p, ellipse(7.5, 4.8, 2.3, 1.8), '#a0561e', '#6b3810')
    line(p, 7.5, 6.5, 7.5, 14.3, '#6b3810', 1.0)
    cross(p, 12.0, 12.0, 2.6, 1.8)


@icon
def cancel(p):
    disc(p, 8, 8, 7, 'red')
    path = poly((5, 5), (11, 11), closed=False)
    path.moveTo(11, 5)
    path.lineTo(5, 11)
    p.setPen(pen('white', 2.2))
    p.drawPath(path)


@icon
def cog(p):
    gear(p, 8, 8, 7.3, 8)


@icon
def comment_add(p):
    balloon(p, 0.5, 1.5, 14, 9)
    plus(p, 11.5, 11.5, 3.0)


@icon
def comment_delete(p):
    balloon(p, 0.5, 1.5, 14, 9)
    cross(p, 11.8, 11.8, 2.5)


@icon
def comments(p):
    balloon(p, 0.5, 0.5, 11, 7.5)
    balloon(p, 4.5, 5.5, 11, 7, tail_left=False)


@icon
def cut(p):
    p.setBrush(Qt.NoBrush)
    stroke(p, poly((4.5, 1), (10.8, 11), closed=False), 'metal', 'edge', 1.6)
    stroke(p, poly((11.5, 1), (5.2, 11), closed=False), 'metal', 'edge', 1.6)
    for cx in (4.3, 11.7):
        stroke(p, ellipse(cx, 12.3, 2.3), 'red', 'red_d', 1.4)
    shape(p, ellipse(8, 7.2, 0.8), 'edge', None)


@icon
def debug_continue(p):
    play(p, 8.5, 8, 6.2)


@icon
def debug_next(p):
    bars(p, [(11, 1, 15)])
    path = QPainterPath(QPointF(2.5, 10))
    path.cubicTo(QPointF(2.5, 1.5), QPointF(11, 1.5), QPointF(11.5, 6.5))
    arrow(p, path, 'blue', 2.0, 3.2, 3.3)
    bars(p, [(14, 1, 15)])


@icon
def debug_quit(p):
    shape(p, rrect(2.5, 2.5, 11, 11, 1.2), 'red', 'red_d')


@icon
def debug_return(p):
    p.setPen(pen('text', 2.0, Qt.SquareCap))
    p.drawPath(poly((2.5, 5.5), (2.5, 13.5), (13.5, 13.5), (13.5, 5.5), closed=False))
    arrow(p, poly((8, 11.5), (8, 4.5), closed=False), 'blue', 2.2, 3.5, 3.8)


@icon
def debug_step(p):
    bars(p, [(13, 1, 15)])
    path = QPainterPath(QPointF(2.5, 3))
    path.cubicTo(QPointF(8, 2), QPointF(10, 4), QPointF(10, 8.2))
    arrow(p, path, 'blue', 2.0, 3.2, 3.3)


@icon
def disk(p):
    floppy(p)


@icon
def disk_as(p):
    floppy(p, 0.5, 0.5, 12.5)
    pencil(p, 15.5, 7.5, 7.5, 15.5)


@icon
def disk_multiple(p):
    floppy(p, 0.5, 0.5, 10.5)
    floppy(p, 5, 5, 10.5)


@icon
def error_add(p):
    disc(p, 7, 7, 6.3, 'red')
    line(p, 7, 3.4, 7, 8, 'white', 2.0)
    shape(p, ellipse(7, 10.3, 1.1), 'white', None)
    plus(p, 12.3, 12.3, 2.7, 1.8)


def lens(p, cx, cy, r):
    stroke(p, poly((cx + r * 0.75, cy + r * 0.75), (cx + r * 1.9, cy + r * 1.9), closed=False), 'tan', 'tan_d', 2.4)
    shape(p, ellipse(cx, cy, r), 'sky', None)
    stroke(p, ellipse(cx, cy, r), 'metal', 'edge', 1.3)
    p.setPen(pen('white', 1.0))
    p.drawPath(arc(cx, cy, r * 0.55, 100, 70))


@icon
def find(p):
    sheet(p, 0.5, 0.5, 10.5, 14, 3.5)
    lens(p, 9.5, 9.5, 3.4)


@icon
def magnifier(p):
    lens(p, 6.5, 6.5, 4.8)


@icon
def flag_green(p):
    path = QPainterPath(QPointF(4, 2))
    path.cubicTo(QPointF(7, 0.5), QPointF(9, 3.5), QPointF(14.5, 2.5))
    path.lineTo(14.5, 9.5)
    path.cubicTo(QPointF(9, 10.5), QPointF(7, 7.5), QPointF(4, 9))
    path.closeSubpath()
    shape(p, path, 'green', 'green_d')
    stroke(p, poly((3, 1.5), (3, 15), closed=False), 'metal', 'edge', 1.2)


@icon
def folder_page(p):
    shape(p, poly((0.5, 3.5), (0.5, 1.5), (5.5, 1.5), (7, 3.5), (15.5, 3.5), (15.5, 14.5), (0.5, 14.5)), 'tan', 'tan_d')
    sheet(p, 3.5, 0.5, 9, 9, 3, rules=False)
    line(p, 5, 5.5, 11, 5.5, 'rule')
    line(p, 5, 7.5, 11, 7.5, 'rule')
    shape(p, poly((0.5, 6.5), (15.5, 6.5), (15.5, 14.5), (0.5, 14.5)), '#f6cd72', 'tan_d')


@icon
def help_(p):
    disc(p, 8, 8, 7, 'blue')
    question(p, 8, 7.2)


@icon
def information(p):
    disc(p, 8, 8, 7, 'blue')
    shape(p, ellipse(8, 4.5, 1.2), 'white', None)
    line(p, 8, 6.7, 8, 12.2, 'white', 2.2)


@icon
def keyboard(p):
    shape(p, rrect(0.5, 3.5, 15, 10, 1.5), '#e9edf1')
    for r, (y, xs) in enumerate(((5.5, range(6)), (8.0, range(6)))):
        for i in xs:
            shape(p, QPainterPath(rrect(2 + i * 2.1 + r * 0.6, y, 1.4, 1.4, 0.2)), 'text', None)
    shape(p, rrect(4, 10.6, 8, 1.4, 0.2), 'text', None)


@icon
def overlay_disk(p):
    floppy(p, 9.5, 9.5, 6)


@icon
def overlay_star(p):
    star(p, 4, 4, 3.6)


@icon
def overlay_thumbnail(p):
    shape(p, rrect(8.5, 9.5, 7, 6, 0.5), 'paper')
    shape(p, poly((9.5, 14.5), (11.5, 12), (12.7, 13.3), (13.5, 12.4), (14.5, 14.5)), 'green', None)
    shape(p, ellipse(13.3, 11.3, 0.8), 'yellow', None)


@icon
def page_add(p):
    sheet(p, 1.5, 0.5, 11, 15)
    plus(p, 11.8, 11.8, 3.0)


@icon
def page_delete(p):
    sheet(p, 1.5, 0.5, 11, 15)
    cross(p, 12.0, 12.0, 2.5)


@icon
def page_delete_all(p):
    sheet(p, 0.5, 0.5, 9, 12, 3)
    sheet(p, 3.5, 2.5, 9, 13, 3)
    cross(p, 12.3, 12.3, 2.4)


@icon
def page_white(p):
    sheet(p)


@icon
def page_white_copy(p):
    sheet(p, 0.5, 0.5, 9.5, 12, 3)
    sheet(p, 4.5, 3.5, 10, 12, 3)


@icon
def page_white_dirty(p):
    sheet(p)
    path = QPainterPath()
    for a in range(0, 180, 60):
        t = math.radians(a + 90)
        path.moveTo(8 + 3.3 * math.cos(t), 10 + 3.3 * math.sin(t))
        path.lineTo(8 - 3.3 * math.cos(t), 10 - 3.3 * math.sin(t))
    stroke(p, path, '#f08c2b', '#8f4a08', 1.6)


@icon
def page_white_gear(p):
    sheet(p, 1.5, 0.5, 11, 15)
    gear(p, 11.5, 11.5, 4.2, 8)


@icon
def paste_plain(p):
    shape(p, rrect(1.5, 2.5, 13, 13, 1.2), 'tan', 'tan_d')
    shape(p, rrect(3.5, 4.5, 9, 9.5, 0.4), 'paper', 'tan_d')
    for y in (7.5, 9.5, 11.5):
        line(p, 5, y, 11, y, 'rule')
    shape(p, rrect(5.5, 1, 5, 3, 0.8), 'metal')


def puzzle(p, x, y, s):
    """A puzzle piece: knobs on top and right, sockets on left and bottom."""
    k = s / 13.0
    body = rrect(x, y + 3 * k, 9.5 * k, 9.5 * k, 1)
    body.addEllipse(QPointF(x + 4.75 * k, y + 2.2 * k), 2 * k, 2 * k)
    body.addEllipse(QPointF(x + 10.3 * k, y + 7.75 * k), 2 * k, 2 * k)
    body = body.simplified()
    body = body.subtracted(ellipse(x - 0.3 * k, y + 7.75 * k, 1.8 * k))
    body = body.subtracted(ellipse(x + 4.75 * k, y + 12.8 * k, 1.8 * k))
    shape(p, body, 'sky', 'blue_d')


@icon
def plugin(p):
    puzzle(p, 1.5, 0.5, 14)


@icon
def plugin_refresh(p):
    puzzle(p, 0.5, 0.5, 12)
    disc(p, 11.3, 11.3, 4.4, 'green')
    circle_arrows_white(p, 11.3, 11.3)


def run_arrow(p):
    play(p, 11, 10.5, 4.5)


@icon
def run_cell(p):
    line(p, 6, 1.5, 16, 1.5, 'blue', 1.0)
    line(p, 6, 14.5, 16, 14.5, 'blue', 1.0)
    bars(p, [(4, 7, 15), (7, 7, 13), (10, 7, 15)])
    play(p, 3, 8, 3.3)


@icon
def run_file(p):
    sheet(p, 1.5, 0.5, 10.5, 15, 3.5)
    run_arrow(p)


@icon
def run_file_script(p):
    sheet(p, 1.5, 0.5, 10.5, 15, 3.5, rules=False)
    script_mark(p, 5.5, 5.5)
    run_arrow(p)


@icon
def run_line(p):
    bars(p, [(2, 8, 15), (12, 8, 15)], c='rule')
    bars(p, [(7, 8, 15)])
    play(p, 3.5, 8, 3.3)


@icon
def run_lines(p):
    bars(p, [(2, 8, 15), (5.5, 8, 13), (9, 8, 15), (12.5, 8, 12)])
    play(p, 3.5, 8, 3.3)


@icon
def run_mainfile(p):
    sheet(p, 1.5, 0.5, 10.5, 15, 3.5, rules=False)
    star(p, 5.8, 5.5, 3.6)
    run_arrow(p)


@icon
def run_mainfile_script(p):
    sheet(p, 1.5, 0.5, 10.5, 15, 3.5, rules=False)
    star(p, 5.3, 4.6, 3.1)
    script_mark(p, 4.6, 11.4)
    run_arrow(p)


@icon
def star_(p):
    star(p, 8, 8.6, 7.5)


@icon
def style(p):
    path = ellipse(7.5, 8, 7, 6.2)
    path = path.subtracted(ellipse(10.5, 11.2, 1.6))
    shape(p, path, '#f1d9ae', 'tan_d')
    for (x, y), c in (((4.2, 6.5), 'red'), ((7.5, 4.5), 'yellow'), ((11, 6), 'blue'), ((4.8, 10.3), 'green')):
        shape(p, ellipse(x, y, 1.4), c, c + '_d')


@icon
def sum_(p):
    path = poly((12.5, 4.5), (12.5, 2.5), (3.5, 2.5), (8.5, 8), (3.5, 13.5), (12.5, 13.5), (12.5, 11.5), closed=False)
    stroke(p, path, 'blue', 'blue_d', 1.8, Qt.SquareCap)


@icon
def text_align_justify(p):
    bars(p, [(y, 1, 15) for y in (2, 5, 8, 11)] + [(14, 1, 9)])


@icon
def text_align_right(p):
    bars(p, [(2, 3, 15), (5, 7, 15), (8, 1, 15), (11, 5, 15), (14, 9, 15)])


def indent(p, inward):
    bars(p, [(2, 1, 15), (5, 7, 15), (8, 7, 15), (11, 7, 15), (14, 1, 15)])
    tip, back = (5.5, 0.5) if inward else (0.5, 5.5)
    shape(p, poly((back, 5.5), (tip, 9), (back, 12.5)), 'blue', 'blue_d')


@icon
def text_indent(p):
    indent(p, True)


@icon
def text_indent_remove(p):
    indent(p, False)


@icon
def text_padding_right(p):
    bars(p, [(2, 1, 10), (5, 1, 8), (8, 1, 10), (11, 1, 7), (14, 1, 10)])
    shape(p, QPainterPath(rrect(11, 1, 3, 14, 0)), 'sky', None)
    line(p, 14.5, 0, 14.5, 16, 'blue', 1.0)


@icon
def wand(p):
    stroke(p, poly((2, 14), (9.5, 6.5), closed=False), 'edge', 'white', 1.6)
    line(p, 8.3, 7.7, 9.7, 6.3, 'white', 1.6)
    for cx, cy, r in ((12, 4, 3.2), (6.5, 3, 1.8), (13, 9.5, 1.8)):
        path = poly((cx, cy - r), (cx + r * 0.28, cy - r * 0.28), (cx + r, cy), (cx + r * 0.28, cy + r * 0.28),
                    (cx, cy + r), (cx - r * 0.28, cy + r * 0.28), (cx - r, cy), (cx - r * 0.28, cy - r * 0.28))
        shape(p, path, 'yellow', 'yellow_d', 0.8)


# ---------------------------------------------------------------- output

def render(fn, scale=1):
    img = QImage(16 * scale, 16 * scale, QImage.Format_ARGB32)
    img.fill(Qt.transparent)
    p = QPainter(img)
    p.setRenderHint(QPainter.Antialiasing)
    p.scale(scale, scale)
    fn(p)
    p.end()
    return img


def contact_sheet(icons, background, ink, path):
    cols, cell_w, cell_h, zoom = 6, 190, 86, 4
    rows = (len(icons) + cols - 1) // cols
    img = QImage(cols * cell_w, rows * cell_h, QImage.Format_ARGB32)
    img.fill(QColor(background))
    p = QPainter(img)
    p.setFont(QFont('DejaVu Sans', 8))
    for i, (name, small) in enumerate(sorted(icons.items())):
        x, y = (i % cols) * cell_w + 8, (i // cols) * cell_h + 6
        p.drawImage(x, y, small.scaled(16 * zoom, 16 * zoom))
        p.drawImage(x + 16 * zoom + 8, y + 24, small)
        p.setPen(QColor(ink))
        p.drawText(x, y + 76, name)
    p.end()
    img.save(path)


def main(argv):
    app = QGuiApplication(['make_icons', '-platform', 'offscreen'])  # fonts for the contact sheet
    here = os.path.dirname(os.path.abspath(__file__))
    icons = {name: render(fn) for name, fn in ICONS.items()}
    for name, img in icons.items():
        img.save(os.path.join(here, name + '.png'))
    if '--sheet' in argv:
        out = argv[argv.index('--sheet') + 1]
        contact_sheet(icons, '#f4f4f4', '#202020', os.path.join(out, 'icons_sheet_light.png'))
        contact_sheet(icons, '#262a30', '#e0e0e0', os.path.join(out, 'icons_sheet_dark.png'))
    del app


if __name__ == '__main__':
    main(sys.argv[1:])
