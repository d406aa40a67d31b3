"""Small PNG icons for the platform links, drawn at start.

Each icon is a filled rounded square in the platform's colour with a lighter mark in the
middle; zlib does the compression, the chunk layout is the plain PNG container.
"""

import struct
import zlib

ICON_SIZE = 32

_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_rgba_png(width, height, pixel):
    """pixel(x, y) returns an (r, g, b, a) tuple of 0..255 values."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type "none" for every row
        for x in range(width):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        _PNG_SIGNATURE
        + _chunk(b"IHDR", header)
        + _chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        + _chunk(b"IEND", b"")
    )


def _rounded_square(colour, mark):
    size = ICON_SIZE
    radius = 7
    centre = (size - 1) / 2.0

    def pixel(x, y):
        # Outside the rounded corners: transparent.
        cx = min(max(x, radius), size - 1 - radius)
        cy = min(max(y, radius), size - 1 - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius**2:
            return (0, 0, 0, 0)
        if (x - centre) ** 2 + (y - centre) ** 2 <= 36:
            return mark + (255,)
        return colour + (255,)

    return encode_rgba_png(size, size, pixel)


def make_icon(colour):
    mark = tuple(min(255, c + (255 - c) // 2) for c in colour)
    return _rounded_square(colour, mark)
