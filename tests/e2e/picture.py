"""Pictures read back from the X server, and reading text off them."""

import subprocess

from expectations import ScenarioFailure, expect


class Picture:
    """An RGB picture read back from the X server, 3 bytes a pixel, top row first."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ScenarioFailure(f"unexpected picture format {fields}")
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, data[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3]

    def crop(self, box):
        x, y, w, h = box
        return Picture(w, h, b"".join(self.row(y + j, x, x + w) for j in range(h)))

    def points(self, predicate, step=1):
        """Yields (x, y) of every step-th pixel in both directions whose (r, g, b) passes."""
        rgb = self.rgb
        for y in range(0, self.height, step):
            base = y * self.width * 3
            for x in range(0, self.width, step):
                i = base + x * 3
                if predicate(rgb[i], rgb[i + 1], rgb[i + 2]):
                    yield x, y

    def count(self, predicate, step=1):
        return sum(1 for _ in self.points(predicate, step))

    def bounds(self, predicate, step=1):
        """Bounding box (x0, y0, x1, y1), inclusive, of the passing pixels, or None."""
        xs, ys = [], []
        for x, y in self.points(predicate, step):
            xs.append(x)
            ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)

    def difference(self, other):
        """(number of differing pixels, inclusive bounding box or None)."""
        expect((self.width, self.height) == (other.width, other.height),
               f"pictures differ in size: {self.width}x{self.height} and "
               f"{other.width}x{other.height}")
        changed = 0
        x0 = y0 = 1 << 30
        x1 = y1 = -1
        for y in range(self.height):
            a, b = self.row(y), other.row(y)
            if a == b:
                continue
            for x in range(self.width):
                if a[x * 3:x * 3 + 3] != b[x * 3:x * 3 + 3]:
                    changed += 1
                    x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
        return changed, (None if changed == 0 else (x0, y0, x1, y1))

    def __eq__(self, other):
        return (isinstance(other, Picture) and (self.width, self.height) ==
                (other.width, other.height) and self.rgb == other.rgb)

    def __hash__(self):
        return hash((self.width, self.height, self.rgb))


def is_ink(r, g, b):
    """Dark text on the light backgrounds of the toolkit's widgets."""
    return min(r, g, b) < 128


# There is no way to ask the toolkit what a widget shows, so text is read from pictures: the
# dark pixels of a piece of screen are compared with the same text drawn by ImageMagick in the
# font that fontconfig gives the toolkit for "sans". The toolkit draws without kerning and
# ImageMagick with it, so the two rarely agree pixel for pixel; the candidate text that agrees
# best is taken as what the screen shows.

_rendered = {}


def ink_mask(picture):
    """The dark pixels of a picture, moved so that the top left of their bounds is 0, 0."""
    points = list(picture.points(is_ink))
    if not points:
        return None
    x0 = min(x for x, _ in points)
    y0 = min(y for _, y in points)
    return frozenset((x - x0, y - y0) for x, y in points)


def rendered_text(text, size):
    key = (text, size)
    if key not in _rendered:
        font = subprocess.run(["fc-match", "--format=%{file}", "sans"], capture_output=True,
                              text=True, check=True).stdout
        ppm = subprocess.run(["/usr/bin/convert", "-background", "white", "-fill", "black",
                              "-font", font, "-pointsize", str(size), "label:" + text,
                              "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        _rendered[key] = ink_mask(Picture.from_ppm(ppm))
    return _rendered[key]


def text_distance(mask, other):
    """Share of pixels inked in one mask and not the other, at the best of a few small
    shifts; 0 for identical masks, 1 for disjoint ones."""
    best = 1.0
    for dx in (-2, -1, 0, 1, 2):
        for dy in (-1, 0, 1):
            shifted = frozenset((x + dx, y + dy) for x, y in other)
            best = min(best, len(mask ^ shifted) / len(mask | shifted))
    return best


def read_text(picture, candidates, size):
    """Which of the candidate texts the picture shows: (text, distance), or (None, 1.0) for
    a picture without ink."""
    mask = ink_mask(picture)
    if mask is None:
        return None, 1.0
    scored = [(text_distance(mask, rendered_text(text, size)), text) for text in candidates]
    distance, text = min(scored)
    return text, distance
