"""PNG files as the tools and the tests write them: 8 bits a channel, no interlace, every row
unfiltered, and UTF-8 text chunks (iTXt) for notes. The same pixels give the same bytes."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode(width, height, rows, alpha=False, level=9, notes=None):
    """A PNG of `rows` (each the bytes of one row: RGB, or RGBA with alpha), with notes
    (keyword: text) as uncompressed UTF-8 text chunks; zlib's `level` for the pixels."""
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    texts = b"".join(_chunk(b"iTXt", keyword.encode("latin-1") + b"\0\0\0\0\0" + text.encode())
                     for keyword, text in (notes or {}).items())
    pixels = zlib.compress(b"".join(b"\0" + bytes(row) for row in rows), level)
    return SIGNATURE + _chunk(b"IHDR", header) + texts + _chunk(b"IDAT", pixels) + _chunk(b"IEND", b"")


def notes(data):
    """The uncompressed UTF-8 text chunks (iTXt) of a PNG's bytes, by keyword."""
    found, pos = {}, len(SIGNATURE)
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"iTXt":
            keyword, rest = body.split(b"\0", 1)
            if rest[0] == 0:  # not compressed
                language, rest = rest[2:].split(b"\0", 1)
                translated, text = rest.split(b"\0", 1)
                found[keyword.decode("latin-1")] = text.decode()
        pos += 12 + length
    return found
