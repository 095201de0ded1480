#!/usr/bin/env python3
"""What a terminal emulator shows against the cells the program sent it.

    screen_cells.py TYPESCRIPT SHOT.ppm X Y WIDTH HEIGHT COLUMNS ROWS [--marks OUT.ppm]

TYPESCRIPT holds the bytes the program wrote (recorded by script(1)); its
picture's cells are rebuilt from the last time the alternate screen was
entered. SHOT is a screenshot of the whole screen; X Y WIDTH HEIGHT is the
terminal window's inside (without its X border) and COLUMNS x ROWS its size
in cells: a cell is WIDTH / COLUMNS pixels wide (whole pixels, the rest is
the terminal's inner border, shared on both sides), the same for the height.

Each picture cell is checked against what was sent:
  black  a cell sent as black: at most 2 % of its pixels differ from black
         (a stale stroke of an earlier picture, a glyph spilling over from a
         neighbour, a missing-glyph box);
  lit    a cell sent with a colour: each of its colours covers its share of
         the cell (a block character drawn whole, not as a box or not at all);
  balls  the lit cells that hold a colour other than white (the balls and
         their icons): counted apart, checked as lit cells;
  line   the centre line's cells: every pixel row of each holds the line's
         white, so that the line is not dashed;
  top    the top line's cells (the cell row where most cells are sent white
         above black or black above white, right across): each pixel row
         sent white is white and each sent black is black, but for at most
         one row at each edge of the block, between the colours or at the
         cell's top or foot (the font's smoothing of a block that ends inside
         a pixel row: a faint grey row, never two, never a gap in the line);
  margin a cell never written since the screen was cleared: left in the
         terminal's own background (white in some), where the screen around
         the picture is to be black; every such cell fails.
Prints a line for each cell that fails, then one line of counts:
  cell WxH black N F lit N F balls N F line COLUMN N F top ROW N F margin N
(N cells of the kind, F of them failed; COLUMN is - where no centre line
was sent, ROW - where no top line was found); exits 1 where a cell fails. --marks writes the screenshot with the
failing cells framed, for a look.
"""
import sys

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
CUBE = (0, 95, 135, 175, 215, 255)


def xterm_colour(n):
    if n >= 232:
        g = 8 + (n - 232) * 10
        return (g, g, g)
    if n >= 16:
        n -= 16
        return (CUBE[n // 36], CUBE[n // 6 % 6], CUBE[n % 6])
    return None  # the theme's: the checks leave those cells alone


# Where a block character puts its foreground, as rectangles in quarters
# (quadrants) or in sixths of the height by halves of the width (sextants):
# (x0, y0, x1, y1) in units of the cell, fractions of 1.
def quadrant_boxes(bits):
    boxes = []
    for i in range(4):
        if bits & (1 << i):
            x, y = i % 2, i // 2
            boxes.append((x / 2, y / 2, (x + 1) / 2, (y + 1) / 2))
    return boxes


QUADRANT_BITS = {
    0x2598: 1, 0x259D: 2, 0x2580: 3, 0x2596: 4, 0x258C: 5, 0x259E: 6, 0x259B: 7,
    0x2597: 8, 0x259A: 9, 0x2590: 10, 0x259C: 11, 0x2584: 12, 0x2599: 13, 0x259F: 14, 0x2588: 15,
}


def sextant_bits(code):
    n = code - 0x1FB00 + 1
    if n >= 21:
        n += 1
    if n >= 42:
        n += 1
    return n


def foreground_boxes(code):
    """The foreground's rectangles of a block character, None for other text."""
    if code == 0x20:
        return []
    if code in QUADRANT_BITS:
        return quadrant_boxes(QUADRANT_BITS[code])
    if 0x1FB00 <= code <= 0x1FB3B:
        bits = sextant_bits(code)
        return [((i % 2) / 2, (i // 2) / 3, (i % 2 + 1) / 2, (i // 2 + 1) / 3) for i in range(6) if bits & (1 << i)]
    return None


class Screen:
    """The cells the bytes leave, for the sequences a picture is written with."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.clear()

    def clear(self):
        self.cells = [[(0x20, None, None)] * self.columns for _ in range(self.rows)]
        # the cells written since the screen was last cleared
        self.written = [[False] * self.columns for _ in range(self.rows)]
        self.fg = self.bg = None
        self.reverse = False
        self.x = self.y = 0

    def sgr(self, params):
        numbers = [int(p) if p else 0 for p in params.split(';')] if params else [0]
        i = 0
        while i < len(numbers):
            p = numbers[i]
            if p == 0:
                self.fg = self.bg = None
                self.reverse = False
            elif p == 7:
                self.reverse = True
            elif p == 27:
                self.reverse = False
            elif p == 39:
                self.fg = None
            elif p == 49:
                self.bg = None
            elif p in (38, 48) and i + 1 < len(numbers):
                if numbers[i + 1] == 2 and i + 4 < len(numbers):
                    colour = tuple(numbers[i + 2:i + 5])
                    i += 4
                elif numbers[i + 1] == 5 and i + 2 < len(numbers):
                    colour = xterm_colour(numbers[i + 2])
                    i += 2
                else:
                    colour = None
                    i += 1
                if p == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            i += 1

    def put(self, code):
        if 0 <= self.y < self.rows and 0 <= self.x < self.columns:
            fg, bg = (self.bg, self.fg) if self.reverse else (self.fg, self.bg)
            self.cells[self.y][self.x] = (code, fg, bg)
            self.written[self.y][self.x] = True
        # no automatic margins while the picture is shown: the last column stays
        self.x = min(self.x + 1, self.columns - 1)

    def feed(self, data):
        text = data.decode('utf-8', 'replace')
        i = 0
        n = len(text)
        while i < n:
            ch = text[i]
            if ch == '\x1b' and i + 1 < n and text[i + 1] == '[':
                j = i + 2
                while j < n and not ('@' <= text[j] <= '~'):
                    j += 1
                if j >= n:
                    break
                params, final = text[i + 2:j], text[j]
                i = j + 1
                if params.startswith('?'):
                    continue
                if final == 'm':
                    self.sgr(params)
                elif final == 'H':
                    parts = (params.split(';') + ['', ''])[:2]
                    self.y = (int(parts[0]) if parts[0] else 1) - 1
                    self.x = (int(parts[1]) if parts[1] else 1) - 1
                elif final == 'C':
                    self.x = min(self.x + (int(params) if params else 1), self.columns - 1)
                elif final == 'J' and params == '2':
                    self.cells = [[(0x20, None, None)] * self.columns for _ in range(self.rows)]
                    self.written = [[False] * self.columns for _ in range(self.rows)]
                continue
            if ch == '\x1b':
                i += 2
                continue
            if ch == '\r':
                self.x = 0
            elif ch == '\n':
                self.y = min(self.y + 1, self.rows - 1)
            elif ch >= ' ':
                self.put(ord(ch))
            i += 1


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit('%s: not an 8-bit PPM' % path)
    return int(fields[1]), int(fields[2]), bytearray(data[pos + 1:])


def near(a, b, tolerance=48):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance and abs(a[2] - b[2]) <= tolerance


def main(argv):
    marks = None
    if '--marks' in argv:
        k = argv.index('--marks')
        marks = argv[k + 1]
        del argv[k:k + 2]
    if len(argv) != 9:
        sys.exit(__doc__)
    typescript, shot = argv[1], argv[2]
    x, y, width, height, columns, rows = (int(v) for v in argv[3:9])
    screen = Screen(columns, rows)
    with open(typescript, 'rb') as f:
        data = f.read()
    start = data.rfind(b'\x1b[?1049h')
    if start < 0:
        sys.exit('no picture in %s' % typescript)
    screen.feed(data[start:])

    image_width, image_height, pixels = read_ppm(shot)
    cell_w, cell_h = width // columns, height // rows
    left, top = x + (width - cell_w * columns) // 2, y + (height - cell_h * rows) // 2
    if left + cell_w * columns > image_width or top + cell_h * rows > image_height:
        sys.exit('the window lies outside the screenshot')

    def pixel(px, py):
        o = 3 * (py * image_width + px)
        return (pixels[o], pixels[o + 1], pixels[o + 2])

    # the centre line: the picture's column with the most cells holding white
    # in a vertical stroke (the frame's top line is horizontal, the strip's
    # glyphs are short)
    def shown(code, fg, bg, fx, fy):
        boxes = foreground_boxes(code)
        return fg if any(b[0] <= fx < b[2] and b[1] <= fy < b[3] for b in boxes) else bg

    def stroke(code, fg, bg):
        """True for a cell that holds white from its top to its bottom."""
        if foreground_boxes(code) is None or bg is None:
            return False
        return any(all(shown(code, fg, bg, fx, (k + 0.5) / 6) == WHITE for k in range(6)) for fx in (0.25, 0.75))

    strokes = {}
    for r in range(rows):
        for c in range(columns):
            code, fg, bg = screen.cells[r][c]
            if stroke(code, fg, bg):
                strokes[c] = strokes.get(c, 0) + 1
    line_column = max(strokes, key=strokes.get) if strokes and max(strokes.values()) >= rows // 3 else None

    # the colour sent for each pixel row of a cell where every row is one
    # colour right across and both white and black rows are sent (None for
    # any other cell)
    def band_rows(code, fg, bg):
        boxes = foreground_boxes(code)
        if boxes is None or bg is None or (boxes and fg is None):
            return None
        rows_sent = []
        for j in range(cell_h):
            fy = (j + 0.5) / cell_h
            seen = set()
            for fx in (0.25, 0.75):
                inside = any(b[0] <= fx < b[2] and b[1] <= fy < b[3] for b in boxes)
                seen.add(fg if inside else bg)
            if len(seen) != 1:
                return None
            rows_sent.append(seen.pop())
        if set(rows_sent) != {WHITE, BLACK}:
            return None
        return rows_sent

    # the band cells of each cell row, by column
    bands = {}
    for r in range(rows):
        found = {c: band_rows(*screen.cells[r][c]) for c in range(columns) if screen.written[r][c]}
        found = {c: sent for c, sent in found.items() if sent is not None}
        if found:
            bands[r] = found
    top_row = max(bands, key=lambda r: len(bands[r])) if bands else None
    if top_row is not None and len(bands[top_row]) < columns // 3:
        top_row = None

    failed = {'black': [], 'lit': [], 'balls': [], 'line': [], 'top': [], 'margin': []}
    counts = {'black': 0, 'lit': 0, 'balls': 0, 'line': 0, 'top': 0, 'margin': 0}
    for r in range(rows):
        for c in range(columns):
            code, fg, bg = screen.cells[r][c]
            if not screen.written[r][c]:
                # left in the terminal's own background: a margin not painted
                counts['margin'] += 1
                failed['margin'].append((c, r, 'never written: the terminal\'s own background'))
                continue
            boxes = foreground_boxes(code)
            if boxes is None or bg is None or (boxes and fg is None):
                continue  # text, or the terminal's own colours
            x0, y0 = left + c * cell_w, top + r * cell_h
            if not boxes:
                fg = bg
            if fg == BLACK and bg == BLACK:
                counts['black'] += 1
                differing = sum(1 for j in range(cell_h) for i in range(cell_w)
                                if not near(pixel(x0 + i, y0 + j), BLACK, 24))
                if differing * 50 > cell_w * cell_h:
                    failed['black'].append((c, r, '%d of %d pixels not black' % (differing, cell_w * cell_h)))
                continue
            # each pixel whose centre lies in a foreground rectangle should
            # show the foreground, the others the background; the pixels along
            # the rectangles' edges may be either (a terminal rounds them its
            # own way, and smooths them)
            counts['lit'] += 1
            wrong = 0
            judged = 0
            white_rows = [False] * cell_h
            for j in range(cell_h):
                for i in range(cell_w):
                    fx, fy = (i + 0.5) / cell_w, (j + 0.5) / cell_h
                    inside = any(b[0] <= fx < b[2] and b[1] <= fy < b[3] for b in boxes) if boxes else True
                    edge = any(abs(fx - e) < 1.0 / cell_w for b in boxes for e in (b[0], b[2]) if 0 < e < 1) or \
                        any(abs(fy - e) < 1.0 / cell_h for b in boxes for e in (b[1], b[3]) if 0 < e < 1)
                    seen = pixel(x0 + i, y0 + j)
                    if seen == WHITE or near(seen, WHITE, 24):
                        white_rows[j] = True
                    if edge:
                        continue
                    judged += 1
                    if not near(seen, fg if inside else bg):
                        wrong += 1
            ball = any(colour not in (BLACK, WHITE) for colour in ((fg, bg) if boxes else (bg,)))
            counts['balls'] += ball
            if judged and wrong * 10 > judged:
                failed['balls' if ball else 'lit'].append(
                    (c, r, '%d of %d pixels not as sent (U+%04X)' % (wrong, judged, code)))
            if c == line_column and stroke(code, fg, bg):
                counts['line'] += 1
                gaps = white_rows.count(False)
                if gaps:
                    failed['line'].append((c, r, '%d of %d pixel rows without the line' % (gaps, cell_h)))
            sent_rows = bands[top_row].get(c) if r == top_row else None
            if sent_rows is not None:
                counts['top'] += 1
                # a row may be smoothed where the block ends inside it: at an
                # edge between the sent colours, or at the cell's top or foot
                # where the font's block falls a fraction short of the cell
                changes = [j for j in range(1, cell_h) if sent_rows[j] != sent_rows[j - 1]]
                wrong_rows, first_wrong = 0, ''
                smoothed = {}
                for j in range(cell_h):
                    row_seen = [pixel(x0 + i, y0 + j) for i in range(cell_w)]
                    off = [p for p in row_seen if not near(p, sent_rows[j], 24)]
                    if not off:
                        continue
                    edge = next((e for e in changes if j in (e - 1, e)), None)
                    if edge is None and j in (0, cell_h - 1):
                        edge = -j - 1
                    if edge is None:
                        wrong_rows += 1
                        first_wrong = first_wrong or ' (row %d: #%02X%02X%02X)' % ((j,) + off[0])
                    else:
                        smoothed[edge] = smoothed.get(edge, 0) + 1
                if wrong_rows or any(n > 1 for n in smoothed.values()):
                    failed['top'].append((c, r, '%d pixel rows not as sent%s, %d smoothed at %d edges'
                                          % (wrong_rows, first_wrong, sum(smoothed.values()), len(smoothed))))

    for kind in ('black', 'lit', 'balls', 'line', 'top', 'margin'):
        for c, r, why in failed[kind]:
            print('%s cell %d,%d: %s' % (kind, c, r, why))
    print('cell %dx%d black %d %d lit %d %d balls %d %d line %s %d %d top %s %d %d margin %d'
          % (cell_w, cell_h, counts['black'], len(failed['black']), counts['lit'], len(failed['lit']) + len(failed['balls']),
             counts['balls'], len(failed['balls']), '-' if line_column is None else line_column,
             counts['line'], len(failed['line']), '-' if top_row is None else top_row,
             counts['top'], len(failed['top']), counts['margin']))
    if marks:
        for kind in failed:
            for c, r, _ in failed[kind]:
                x0, y0 = left + c * cell_w, top + r * cell_h
                for i in range(cell_w):
                    for j in (0, cell_h - 1):
                        o = 3 * ((y0 + j) * image_width + x0 + i)
                        pixels[o:o + 3] = b'\xff\x00\xff'
                for j in range(cell_h):
                    for i in (0, cell_w - 1):
                        o = 3 * ((y0 + j) * image_width + x0 + i)
                        pixels[o:o + 3] = b'\xff\x00\xff'
        with open(marks, 'wb') as f:
            f.write(b'P6\n%d %d\n255\n' % (image_width, image_height))
            f.write(pixels)
    return 1 if any(failed.values()) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
