#!/usr/bin/env python3
"""Draws the pictures of the getting-started wizard and writes them next to this file.

Needs a python3 with PyQt5.   python3 make_images.py
Each picture is a small sketch of Ruva's window that points out the part a wizard page
talks about; the part in question is drawn in colour, the rest in quiet greys.
"""
import os
import sys

from PyQt5.QtCore import QPointF, QRectF, Qt
from PyQt5.QtGui import QColor, QFont, QGuiApplication, QImage, QPainter, QPen, QPolygonF

W, H = 420, 230
HERE = os.path.dirname(os.path.abspath(__file__))

C = {
    'frame': '#5b6673', 'title': '#dfe4ea', 'menu': '#f2f4f6', 'paper': '#ffffff',
    'grey': '#c9d0d8', 'text': '#5b6673', 'keyword': '#2a5db0', 'string': '#3d8b3d',
    'comment': '#8a94a0', 'accent': '#e07b1f', 'accent_l': '#fdf0e3', 'shell': '#fbfbf4',
    'prompt': '#1d6a31', 'sel': '#cfe2fa', 'star': '#e2a400',
}


def font(size, bold=False, mono=False):
    f = QFont('DejaVu Sans Mono' if mono else 'DejaVu Sans')
    f.setPixelSize(size)
    f.setBold(bold)
    return f


def text(p, x, y, s, color='text', size=10, bold=False, mono=False):
    p.setFont(font(size, bold, mono))
    p.setPen(QColor(C.get(color, color)))
    p.drawText(QPointF(x, y), s)


def box(p, r, fill, edge='frame', width=1.0):
    p.setPen(QPen(QColor(C.get(edge, edge)), width))
    p.setBrush(QColor(C.get(fill, fill)))
    p.drawRect(r)


def window(p):
    box(p, QRectF(4.5, 4.5, W - 9, H - 9), 'menu', 'frame', 1.5)
    box(p, QRectF(4.5, 4.5, W - 9, 16), 'title', 'frame', 1.5)
    text(p, 12, 16, 'Ruva', size=9, bold=True)
    x = 12
    for name in ('File', 'Edit', 'View', 'Settings', 'Shell', 'Run', 'Tools', 'Help'):
        text(p, x, 33, name, size=9)
        x += 9 + 6.2 * len(name)


CODE = [
    [('import ', 'keyword'), ('numpy ', 'text'), ('as ', 'keyword'), ('np', 'text')],
    [],
    [('## Make the data', 'comment')],
    [('x = np.linspace(0, 6, 100)', 'text')],
    [('y = np.sin(x)', 'text')],
    [],
    [('## Show it', 'comment')],
    [('print', 'keyword'), ('(', 'text'), ("'max'", 'string'), (', y.max())', 'text')],
]


def editor(p, r, active=False, tabs=('analysis.py', 'tools.py'), main_tab=None):
    edge = 'accent' if active else 'frame'
    box(p, r, 'paper', edge, 2 if active else 1)
    x = r.left() + 4
    for i, name in enumerate(tabs):
        w = 8 + 6.3 * len(name) + (12 if name == main_tab else 0)
        box(p, QRectF(x, r.top() + 3, w, 15), 'paper' if i == 0 else 'grey', 'frame')
        tx = x + 4
        if name == main_tab:
            star(p, QPointF(x + 8, r.top() + 10.5), 5)
            tx += 12
        text(p, tx, r.top() + 14, name, size=9)
        x += w + 2
    y = r.top() + 32
    for n, line in enumerate(CODE):
        if y > r.bottom() - 4:
            break
        text(p, r.left() + 4, y, '%d' % (n + 1), 'comment', 9, mono=True)
        cx = r.left() + 20
        for part, color in line:
            text(p, cx, y, part, color, 9, mono=True)
            cx += 5.45 * len(part)
        y += 12


def shell(p, r, active=False, tabs=('Python 3.11',), lines=None):
    edge = 'accent' if active else 'frame'
    box(p, r, 'shell', edge, 2 if active else 1)
    x = r.left() + 4
    for i, name in enumerate(tabs):
        w = 10 + 6.3 * len(name)
        box(p, QRectF(x, r.top() + 3, w, 15), 'shell' if i == 0 else 'grey', 'frame')
        text(p, x + 5, r.top() + 14, name, size=9)
        x += w + 2
    lines = lines or [('>>> ', 'x = 3'), ('>>> ', 'x * 2'), ('', '6'), ('>>> ', '')]
    y = r.top() + 34
    for prompt, rest in lines:
        if y > r.bottom() - 4:
            break
        text(p, r.left() + 6, y, prompt, 'prompt', 9, True, True)
        text(p, r.left() + 6 + 5.45 * len(prompt), y, rest, 'text', 9, mono=True)
        y += 12


def star(p, c, r):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(QPointF(c.x() + rr * math.cos(a), c.y() + rr * math.sin(a)))
    p.setPen(QPen(QColor('#986f00'), 0.8))
    p.setBrush(QColor(C['star']))
    p.drawPolygon(QPolygonF(pts))


def popup(p, x, y, items, highlight=(), width=170, checks=None):
    h = 6 + 15 * len(items)
    box(p, QRectF(x + 3, y + 3, width, h), '#00000022', '#00000000')
    box(p, QRectF(x, y, width, h), 'paper', 'frame')
    for i, item in enumerate(items):
        top = y + 3 + 15 * i
        if item == '-':
            p.setPen(QPen(QColor(C['grey']), 1))
            p.drawLine(QPointF(x + 6, top + 7.5), QPointF(x + width - 6, top + 7.5))
            continue
        if item in highlight:
            box(p, QRectF(x + 2, top, width - 4, 15), 'accent_l', 'accent')
        left = x + 8
        if checks is not None:
            box(p, QRectF(x + 7, top + 3.5, 8, 8), 'paper', 'frame')
            if item in checks:
                p.setPen(QPen(QColor(C['prompt']), 1.6))
                p.drawLine(QPointF(x + 8.5, top + 7.5), QPointF(x + 10.5, top + 10))
                p.drawLine(QPointF(x + 10.5, top + 10), QPointF(x + 14, top + 5))
            left = x + 20
        text(p, left, top + 11.5, item, size=9, bold=item in highlight)


def arrow(p, a, b, label):
    p.setPen(QPen(QColor(C['accent']), 3, Qt.SolidLine, Qt.RoundCap))
    p.drawLine(a, b)
    d = b - a
    n = (d.x() ** 2 + d.y() ** 2) ** 0.5
    ux, uy = d.x() / n, d.y() / n
    head = QPolygonF([b, QPointF(b.x() - 10 * ux + 6 * uy, b.y() - 10 * uy - 6 * ux),
                      QPointF(b.x() - 10 * ux - 6 * uy, b.y() - 10 * uy + 6 * ux)])
    p.setBrush(QColor(C['accent']))
    p.drawPolygon(head)
    text(p, (a.x() + b.x()) / 2 - 12, (a.y() + b.y()) / 2 - 8, label, 'accent', 11, True)


def two_components(p):
    window(p)
    editor(p, QRectF(10, 40, 230, 180), True)
    shell(p, QRectF(250, 40, 160, 180), True)
    arrow(p, QPointF(170, 150), QPointF(300, 150), 'Run')
    text(p, 90, 214, 'editor', 'accent', 12, True)
    text(p, 310, 214, 'shell', 'accent', 12, True)


def editor_page(p):
    window(p)
    editor(p, QRectF(10, 40, 260, 180), True, ('analysis.py', 'main.py', 'tools.py'), 'main.py')
    shell(p, QRectF(280, 40, 130, 180))
    popup(p, 100, 60, ['Save', 'Save as...', 'Close', '-', 'Run file', 'Run file as script',
                       '-', 'Pin/Unpin', 'Set/Unset as MAIN file'],
          ('Set/Unset as MAIN file',), 160)


def shell1(p):
    window(p)
    editor(p, QRectF(10, 40, 180, 180))
    shell(p, QRectF(200, 40, 210, 180), True, ('Python 3.11', 'Python 3.9'),
          [('>>> ', 'import sys'), ('>>> ', 'sys.version[:4]'), ('', "'3.11'"),
           ('>>> ', 'for i in range(3): print(i)'), ('', '0'), ('', '1'), ('', '2'),
           ('>>> ', '')])


def shell2(p):
    window(p)
    box(p, QRectF(40, 40, 340, 180), 'menu', 'accent', 2)
    text(p, 50, 56, 'Shell configurations', size=10, bold=True)
    fields = [('name', 'Python 3.11'), ('exe', '/usr/bin/python3'), ('gui', 'Qt5'),
              ('pythonPath', ''), ('startupScript', '$PYTHONSTARTUP'), ('startDir', '~/work')]
    y = 78
    for key, value in fields:
        text(p, 52, y, key, size=9)
        box(p, QRectF(140, y - 11, 226, 15), 'paper', 'frame')
        text(p, 144, y, value, size=9, mono=True)
        if key == 'gui':
            for i, g in enumerate(('None', 'Qt5', 'Tk', 'Asyncio')):
                bx = 140 + 56 * i
                box(p, QRectF(bx + 2, y - 8, 8, 8), 'paper' if g != 'Qt5' else 'accent', 'frame')
            box(p, QRectF(140, y - 11, 226, 15), 'paper', 'frame')
            for i, g in enumerate(('None', 'Qt5', 'Tk', 'Asyncio')):
                bx = 140 + 56 * i
                p.setBrush(QColor(C['accent'] if g == 'Qt5' else C['paper']))
                p.setPen(QPen(QColor(C['frame']), 1))
                p.drawEllipse(QRectF(bx + 3, y - 8, 8, 8))
                text(p, bx + 14, y, g, size=9)
        y += 22


def run1(p):
    window(p)
    editor(p, QRectF(10, 40, 250, 180))
    shell(p, QRectF(270, 40, 140, 180))
    box(p, QRectF(235, 23, 30, 14), 'accent_l', 'accent')
    text(p, 238, 33, 'Run', 'accent', 9, True)
    popup(p, 190, 38, ['Run file as script', 'Run main file as script', '-',
                       'Execute selection', 'Execute line and print result', 'Execute cell',
                       'Execute file', 'Execute main file'],
          ('Execute selection', 'Execute cell', 'Execute file'), 190)


def tools1(p):
    window(p)
    editor(p, QRectF(10, 40, 250, 180))
    shell(p, QRectF(270, 40, 140, 180))
    box(p, QRectF(270, 23, 36, 14), 'accent_l', 'accent')
    text(p, 273, 33, 'Tools', 'accent', 9, True)
    popup(p, 220, 38, ['File browser', 'Interactive help', 'Logger', 'Source structure',
                       'Editor list', '-', 'Reload tools', 'Save tools layout'],
          (), 170, checks=('File browser', 'Source structure'))


def tools2(p):
    window(p)
    box(p, QRectF(10, 40, 120, 85), 'paper', 'accent', 2)
    text(p, 16, 54, 'Source structure', 'accent', 9, True)
    for i, (indent, name) in enumerate([(0, 'class Model'), (10, 'def fit'), (10, 'def predict'),
                                        (0, 'def main'), (0, '## Show it')]):
        text(p, 18 + indent, 70 + 12 * i, name, 'keyword' if 'def' in name or 'class' in name
             else 'comment', 9, mono=True)
    box(p, QRectF(10, 130, 120, 90), 'paper', 'accent', 2)
    text(p, 16, 144, 'File browser', 'accent', 9, True)
    for i, name in enumerate(['data/', 'analysis.py', 'main.py', 'tools.py', 'README.md']):
        text(p, 18, 160 + 12 * i, name, 'text', 9, mono=True)
    editor(p, QRectF(136, 40, 160, 180))
    box(p, QRectF(302, 40, 108, 180), 'paper', 'accent', 2)
    text(p, 308, 54, 'Interactive help', 'accent', 9, True)
    text(p, 308, 72, 'np.linspace', 'keyword', 9, True, True)
    for i, line in enumerate(['Return evenly', 'spaced numbers', 'over a given', 'interval.']):
        text(p, 308, 88 + 12 * i, line, 'text', 9)


PICTURES = {
    'ruva_two_components.png': two_components,
    'ruva_editor.png': editor_page,
    'ruva_shell1.png': shell1,
    'ruva_shell2.png': shell2,
    'ruva_run1.png': run1,
    'ruva_tools1.png': tools1,
    'ruva_tools2.png': tools2,
}


def main():
    app = QGuiApplication(sys.argv[:1] + ['-platform', 'offscreen'])
    for name, draw in PICTURES.items():
        image = QImage(W, H, QImage.Format_ARGB32)
        image.fill(Qt.transparent)
        p = QPainter(image)
        p.setRenderHint(QPainter.Antialiasing)
        p.setRenderHint(QPainter.TextAntialiasing)
        draw(p)
        p.end()
        image.save(os.path.join(HERE, name))
    del app


if __name__ == '__main__':
    main()
